// The printer: the device "PRN" is the file PRN.TXT in the current
// directory. Text is given in code page 866 as the program holds it and is
// written as UTF-8 with CR LF line ends, appended, as paper would pile up.
#pragma once

#include <cstdio>
#include <string_view>

namespace console {

// Status bits as the PC BIOS reports them.
constexpr int kPrinterTimeout = 0x01;
constexpr int kPrinterIoError = 0x08;
constexpr int kPrinterSelected = 0x10;
constexpr int kPrinterOutOfPaper = 0x20;
constexpr int kPrinterNotBusy = 0x80;
constexpr int kPrinterReady = kPrinterNotBusy | kPrinterSelected;  // 0x90

constexpr const char* kPrinterFile = "PRN.TXT";

int printer_status();  // kPrinterReady while PRN.TXT can be written, else I/O error + out of paper
int printer_init();    // nothing to reset on a file; gives the status

// The "PRN" stream opened in mode "w"; closed when it goes out of scope.
class Printer {
 public:
  Printer() = default;
  ~Printer() { close(); }
  Printer(const Printer&) = delete;
  Printer& operator=(const Printer&) = delete;

  bool open();  // false when PRN.TXT cannot be opened
  bool is_open() const { return file_ != nullptr; }
  void close();
  bool write(std::string_view cp866);  // '\n' goes out as CR LF
  int printf(const char* fmt, ...) __attribute__((format(printf, 2, 3)));

 private:
  std::FILE* file_ = nullptr;
};

}  // namespace console

// The printer as a file: status, init and the text stream.
#include "printer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <string>

#include "cp866.h"

namespace console {

int printer_status() {
  // Writable without creating it: an existing file opens for appending,
  // a missing one needs a writable directory.
  bool writable = false;
  if (const int fd = ::open(kPrinterFile, O_WRONLY | O_APPEND); fd >= 0) {
    writable = true;
    ::close(fd);
  } else {
    writable = errno == ENOENT && access(".", W_OK) == 0;
  }
  return writable ? kPrinterReady : kPrinterIoError | kPrinterOutOfPaper;
}

int printer_init() { return printer_status(); }

bool Printer::open() {
  close();
  std::signal(SIGXFSZ, SIG_IGN);  // past a file-size limit a write fails instead of ending the program
  file_ = std::fopen(kPrinterFile, "ab");
  return file_ != nullptr;
}

void Printer::close() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
}

bool Printer::write(std::string_view cp866) {
  if (!file_) return false;
  std::string out;
  out.reserve(cp866.size() * 2);
  for (char c : cp866) {
    if (c == '\n') {
      out += "\r\n";
    } else if (static_cast<unsigned char>(c) < 0x20) {
      if (c != '\0') out += c;  // printer controls (CR, tab, form feed) go as they are
    } else {
      append_utf8(out, kCp866[static_cast<unsigned char>(c)]);
    }
  }
  return std::fwrite(out.data(), 1, out.size(), file_) == out.size() && std::fflush(file_) == 0;
}

int Printer::printf(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  va_list copy;
  va_copy(copy, args);
  const int n = std::vsnprintf(nullptr, 0, fmt, copy);
  va_end(copy);
  std::string text(n > 0 ? static_cast<std::size_t>(n) + 1 : 1, '\0');
  if (n > 0) std::vsnprintf(text.data(), text.size(), fmt, args);
  va_end(args);
  if (n <= 0) return n;
  text.resize(static_cast<std::size_t>(n));
  return write(text) ? n : -1;
}

}  // namespace console

// Helpers of the file tests: a store filled with varied records, and
// byte-level file building.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "TEST.h"
#include "scenario.h"

namespace filetest {

using Bytes = std::vector<uint8_t>;

// Lines 0..imax, comments 1..cn and labels 1..mn with distinct contents.
void fill_store(int imax, int cn, int mn);

// A copy of the whole store, to prove that it did not change.
struct Snapshot {
  Snapshot();
  bool unchanged() const;
  number lines[kLines];
  comment comments[kComments];
  met1 labels[kLabels];
};

Bytes field(const char* text6);          // a 6-byte header field, zero-padded
Bytes header(int imax, int cn, int mn);  // the three fields as decimal text
void add16(Bytes& b, int v);
void add_line(Bytes& b, int metka, int address, int row, int code, int ncomment);
void add_comment(Bytes& b, const char* text);  // 26 bytes
void add_label(Bytes& b, int address, const char* text);  // 9 bytes
void write_file(const std::string& name, const Bytes& bytes);
Bytes read_file(const std::string& name);
std::string beside_tests(const std::string& name);  // a path in the build directory

// A file-size limit (ulimit -f) for the life of the object. SIGXFSZ keeps
// its default action, which ends the process, unless the code under test
// deals with it.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(long bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  unsigned long long old_cur_;  // the soft limit before
};

}  // namespace filetest

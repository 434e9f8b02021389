// Helpers of the file tests: a store filled with varied records, and
// byte-level file building.
#include "files_support.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "TEST.h"

namespace filetest {

// Gives the file tests known contents to save, open and compare. One part fills the global arrays
// numb, text and met and copies them, so that a later comparison shows a change. Another appends
// raw bytes to a vector in file order: header, lines, comments, labels. The rest reads and writes
// whole files and lowers the process's file-size limit so that writes fail.
void fill_store(int imax, int cn, int mn) {
  for (int j = 0; j <= imax; ++j) {
    numb[j].metka = static_cast<int16_t>(mn > 0 ? j % (mn + 1) : 0);
    numb[j].number = static_cast<uint16_t>(0x0800 + j);
    // The high byte stays in 0..249 and the low byte wraps at 256: for j = 5 they are 35 and 65,
    // giving 0x2341.
    numb[j].mcod = static_cast<uint16_t>((j * 7 % 250) << 8 | (j * 13 & 0xFF));
    numb[j].ncomment = static_cast<int16_t>(cn > 0 ? j % (cn + 1) : 0);
  }
  for (int c = 1; c <= cn; ++c) std::snprintf(text[c].comm, sizeof text[c].comm, "  remark %d", c);
  for (int m = 1; m <= mn; ++m) {
    met[m].nmet = static_cast<uint16_t>(0x0800 + m);
    std::snprintf(met[m].vmetka, sizeof met[m].vmetka, "L%d", m % 1000);
  }
}

Snapshot::Snapshot() {
  std::memcpy(lines, numb, sizeof lines);
  std::memcpy(comments, text, sizeof comments);
  std::memcpy(labels, met, sizeof labels);
}

bool Snapshot::unchanged() const {
  return std::memcmp(lines, numb, sizeof lines) == 0 && std::memcmp(comments, text, sizeof comments) == 0 &&
         std::memcmp(labels, met, sizeof labels) == 0;
}

Bytes field(const char* text6) {
  // A text of six characters or more fills the field and leaves no ending zero.
  Bytes b(6, 0);
  std::memcpy(b.data(), text6, std::min<std::size_t>(6, std::strlen(text6)));
  return b;
}

Bytes header(int imax, int cn, int mn) {
  Bytes out;
  for (int v : {imax, cn, mn}) {
    char s[16];
    std::snprintf(s, sizeof s, "%d", v);
    Bytes f = field(s);
    out.insert(out.end(), f.begin(), f.end());
  }
  return out;
}

void add16(Bytes& b, int v) {
  b.push_back(static_cast<uint8_t>(v & 0xFF));
  b.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}

void add_line(Bytes& b, int metka, int address, int row, int code, int ncomment) {
  add16(b, metka);
  add16(b, address);
  // The code is the low byte and so comes first in the file: row 201 with code 0x3E gives 0xC93E,
  // written as 3E C9.
  add16(b, row << 8 | code);
  add16(b, ncomment);
}

void add_comment(Bytes& b, const char* text) {
  Bytes rec(26, 0);
  std::memcpy(rec.data(), text, std::strlen(text));
  b.insert(b.end(), rec.begin(), rec.end());
}

void add_label(Bytes& b, int address, const char* text) {
  add16(b, address);
  Bytes rec(7, 0);
  std::memcpy(rec.data(), text, std::strlen(text));
  b.insert(b.end(), rec.begin(), rec.end());
}

void write_file(const std::string& name, const Bytes& bytes) {
  std::ofstream out(name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes read_file(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string beside_tests(const std::string& name) {
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  // readlink writes no ending zero, so its count sets the length. On failure s is empty, npos + 1
  // wraps to 0, and the bare name comes back.
  std::string s(path, n > 0 ? static_cast<std::size_t>(n) : 0);
  return s.substr(0, s.rfind('/') + 1) + name;
}

FileSizeLimit::FileSizeLimit(long bytes) {
  std::signal(SIGXFSZ, SIG_DFL);
  rlimit limit{};
  // Reading first keeps the hard limit as it is; lowering just the soft one lets the destructor
  // raise it again.
  getrlimit(RLIMIT_FSIZE, &limit);
  old_cur_ = limit.rlim_cur;
  limit.rlim_cur = static_cast<rlim_t>(bytes);
  setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit() {
  rlimit limit{};
  getrlimit(RLIMIT_FSIZE, &limit);
  limit.rlim_cur = static_cast<rlim_t>(old_cur_);
  setrlimit(RLIMIT_FSIZE, &limit);
  std::signal(SIGXFSZ, SIG_DFL);
}

}  // namespace filetest

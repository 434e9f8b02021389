// The scenario helper: a fresh screen and store, the scripted backend, and
// readers of the screen's text, attributes and the recorded beeps.
#include "scenario.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "cp866.h"

// Drives the trainer from scripted keys and lets a test inspect the result. Constructing a
// Scenario clears the global tables and installs its backend; type, key and ext then queue input
// there, run executes the code, and the readers look at the global console frame. Because that
// state is shared, only one Scenario should live at a time.
TempDir::TempDir() : old(std::filesystem::current_path()) {
  // A writable array, because mkdtemp replaces the X's in place.
  char pattern[] = "/tmp/t8080-test-XXXXXX";
  if (!mkdtemp(pattern)) std::abort();
  path = pattern;
  std::filesystem::current_path(path);
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overloads keep a failed cleanup from throwing out of the destructor.
  std::filesystem::current_path(old, ec);
  std::filesystem::remove_all(path, ec);
}

Scenario::Scenario() {
  console::reset_screen();
  std::memset(numb, 0, sizeof numb);
  std::memset(::text, 0, sizeof ::text);
  std::memset(met, 0, sizeof met);
  std::memset(numb2, 0, sizeof numb2);
  std::memset(text2, 0, sizeof text2);
  std::memset(met2, 0, sizeof met2);
  std::memset(buf, 0, sizeof buf);
  std::memset(buf_t, 0, sizeof buf_t);
  std::memset(buf3, 0, sizeof buf3);
  console::set_backend(&hb);
}

Scenario::~Scenario() { console::set_backend(nullptr); }

Scenario& Scenario::type(std::string_view utf8) {
  hb.type(utf8);
  return *this;
}
Scenario& Scenario::key(int byte) {
  hb.byte(byte);
  return *this;
}
Scenario& Scenario::ext(int scan_code) {
  hb.ext(scan_code);
  return *this;
}

// True when the body, or trainer_main for an empty function, returns by itself; false when
// ScriptEnd cut it off. Other exceptions pass through.
bool Scenario::run(const std::function<void()>& body) {
  try {
    if (body) {
      body();
    } else {
      trainer_main();
    }
    return true;
  } catch (const console::ScriptEnd&) {
    return false;
  }
}

std::string Scenario::text(int y, int x1, int x2) const {
  std::string cp;
  // Columns count from 1; the range is clipped to the screen, so x1 > x2 gives an empty string.
  for (int x = std::max(x1, 1); x <= std::min(x2, console::kCols); ++x)
    cp += static_cast<char>(read_cell(x, y).ch);
  return console::cp866_to_utf8(cp);
}

int Scenario::attr(int x, int y) const { return read_cell(x, y).attr; }
int Scenario::ch(int x, int y) const { return read_cell(x, y).ch; }
int Scenario::cursor_x() const { return console::frame().cursor_x; }
int Scenario::cursor_y() const { return console::frame().cursor_y; }

bool Scenario::beeped(int ms) const {
  return std::find(hb.tones.begin(), hb.tones.end(), console::Tone{1000, ms}) != hb.tones.end();
}

int load_bytes(const std::vector<int>& bytes, int base) {
  for (std::size_t k = 0; k < bytes.size(); ++k) {
    numb[k].number = static_cast<uint16_t>(base + k);
    numb[k].mcod = static_cast<uint16_t>(bytes[k]);
  }
  // The last line's index, as work's imax expects: three bytes give 2, none give -1.
  return static_cast<int>(bytes.size()) - 1;
}

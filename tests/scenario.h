// Runs the system on the headless backend: keys in, then the screen's text
// and attributes, the store and the recorded beeps out.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "conio.h"
#include "headless.h"
#include "keys.h"
#include "TEST.h"

// Puts bytes into the store's lines from address base on; returns imax.
int load_bytes(const std::vector<int>& bytes, int base = 0x0800);

// A new empty directory made the current one, for a test's files; the old
// one is restored and the directory removed afterwards.
struct TempDir {
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::filesystem::path path, old;
};

class Scenario {
 public:
  Scenario();   // fresh screen, empty store, this backend installed
  ~Scenario();  // the silent default backend again

  // Script.
  Scenario& type(std::string_view utf8);   // ordinary keys
  Scenario& key(int byte);                 // one ordinary key byte (13 Enter, 27 Esc, 8 BS)
  Scenario& ext(int scan_code);            // extended key: 0, scan code
  Scenario& enter() { return key(13); }
  Scenario& esc() { return key(27); }
  Scenario& f(int n) { return ext(console::scan::F1 + n - 1); }  // F1..F10

  // Runs body (default: the whole program, trainer_main) until it returns or
  // the script is exhausted. True when body returned by itself.
  bool run(const std::function<void()>& body = {});

  // Screen, absolute 1-based coordinates.
  std::string text(int y, int x1 = 1, int x2 = 80) const;  // UTF-8, NUL as blank
  int attr(int x, int y) const;
  int ch(int x, int y) const;   // the cp866 byte
  int cursor_x() const;
  int cursor_y() const;

  // Beeps: the recorded (Hz, ms) events.
  const std::vector<console::Tone>& tones() const { return hb.tones; }
  bool beeped(int ms) const;    // a 1000 Hz tone of ms milliseconds was recorded
  void clear_tones() { hb.tones.clear(); }

  console::HeadlessBackend hb;
};

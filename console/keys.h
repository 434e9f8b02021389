// PC scan codes of the extended keys, as getch delivers them after a 0 byte,
// and the decoding of terminal byte sequences into DOS key bytes.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace console::scan {
enum : int {
  F1 = 59, F2, F3, F4, F5, F6, F7, F8, F9, F10,  // 59..68
  Home = 71, Up = 72, PgUp = 73, Left = 75, Right = 77, End = 79, Down = 80, PgDn = 81,
  Ins = 82, Del = 83,
  AltQ = 16, AltW = 17, AltE = 18, AltR = 19, AltT = 20, AltY = 21, AltU = 22, AltI = 23,
  AltO = 24, AltP = 25, AltA = 30, AltS = 31, AltD = 32, AltF = 33, AltG = 34, AltH = 35,
  AltJ = 36, AltK = 37, AltL = 38, AltZ = 44, AltX = 45, AltC = 46, AltV = 47, AltB = 48,
  AltN = 49, AltM = 50,
};
}  // namespace console::scan

namespace console::key {
// The bytes of the ordinary keys the programs act on.
enum : int { Backspace = 8, Enter = 13, Esc = 27 };
// An extended key read whole (0, then its scan code) as one number.
constexpr int kExtended = 256;
constexpr int extended(int scan_code) { return kExtended + scan_code; }
}  // namespace console::key

namespace console {

// Keys some terminals lack (a vt220 has no F5, a vt100 no PgUp or PgDn):
// where the terminal's terminfo entry has no string for such a key, a
// control key stands in for it.
struct StandIn {
  char control;            // the byte of Ctrl+letter
  int scan;                // the key it gives
  const char* capability;  // the key's terminfo name
};
inline constexpr std::array<StandIn, 3> kStandIns = {{
    {'R' & 0x1F, scan::F5, "kf5"},
    {'B' & 0x1F, scan::PgUp, "kpp"},
    {'F' & 0x1F, scan::PgDn, "knp"},
}};

// Turns bytes read from a terminal (xterm, tmux/screen, the Linux console,
// vt100) into DOS key bytes: an ordinary key is its code page 866 byte (UTF-8
// Cyrillic included), an extended key is 0 followed by its scan code.
// Sequences it does not know are dropped. CR, LF and CR LF are each one Enter. A key whose bytes have not all come
// is kept until they do, or until the escape delay passes without a byte (a
// slow link spreads a sequence over several reads).
class KeyDecoder {
 public:
  explicit KeyDecoder(int escape_delay_ms = 100) : delay_ms_(escape_delay_ms) {}
  // From now on the stand-in's control key gives its key.
  void use(const StandIn& stand_in);
  // Feeds bytes as they arrive; appends the DOS bytes of the keys complete.
  void feed(std::string_view bytes, std::vector<int>& out);
  // How long to wait for more bytes before expire(); -1 when nothing would
  // expire: nothing is kept, or a UTF-8 character, which always waits for its
  // continuation bytes.
  int wait_ms() const;
  // No byte came within wait_ms(): what is kept is taken as it stands, so a
  // lone ESC is the Esc key and ESC + letter is Alt+letter.
  void expire(std::vector<int>& out);

 private:
  std::string_view::size_type decode_one(std::string_view s, std::vector<int>& out);
  std::string pending_;  // bytes of a key not yet complete
  bool after_cr_ = false;  // the last key was CR: an LF right after it is the same Enter
  int delay_ms_;
  std::array<int, 32> stand_in_scan_{};  // per control byte: the scan code it gives, 0 none
};

// The escape delay: the ESCDELAY variable in milliseconds, as ncurses
// programs read it (nullptr: unset), 100 when unset or not a number.
int escape_delay_ms(const char* escdelay);

}  // namespace console

// Decoding of what terminals send into the bytes DOS programs got from getch.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "keys.h"

namespace {

using console::KeyDecoder;
namespace scan = console::scan;

std::vector<int> decode(std::string_view bytes) {
  KeyDecoder d;
  std::vector<int> out;
  d.feed(bytes, out);
  return out;
}
std::vector<int> ext(int scan_code) { return {0, scan_code}; }

struct Case {
  const char* what;
  std::string bytes;
  std::vector<int> dos;
};

TEST(KeyDecoder, TerminalSequencesGiveDosKeys) {
  const std::vector<Case> cases = {
      // xterm
      {"xterm F1", "\x1bOP", ext(scan::F1)},
      {"xterm F2", "\x1bOQ", ext(scan::F2)},
      {"xterm F3", "\x1bOR", ext(scan::F3)},
      {"xterm F4", "\x1bOS", ext(scan::F4)},
      {"xterm F5", "\x1b[15~", ext(scan::F5)},
      {"xterm F6", "\x1b[17~", ext(scan::F6)},
      {"xterm F7", "\x1b[18~", ext(scan::F7)},
      {"xterm F8", "\x1b[19~", ext(scan::F8)},
      {"xterm F9", "\x1b[20~", ext(scan::F9)},
      {"xterm F10", "\x1b[21~", ext(scan::F10)},
      {"xterm Up", "\x1b[A", ext(scan::Up)},
      {"xterm Down", "\x1b[B", ext(scan::Down)},
      {"xterm Right", "\x1b[C", ext(scan::Right)},
      {"xterm Left", "\x1b[D", ext(scan::Left)},
      {"xterm app Up", "\x1bOA", ext(scan::Up)},
      {"xterm app Left", "\x1bOD", ext(scan::Left)},
      {"xterm Home", "\x1b[H", ext(scan::Home)},
      {"xterm End", "\x1b[F", ext(scan::End)},
      {"xterm app Home", "\x1bOH", ext(scan::Home)},
      {"xterm app End", "\x1bOF", ext(scan::End)},
      {"Ins", "\x1b[2~", ext(scan::Ins)},
      {"Del", "\x1b[3~", ext(scan::Del)},
      {"PgUp", "\x1b[5~", ext(scan::PgUp)},
      {"PgDn", "\x1b[6~", ext(scan::PgDn)},
      // tmux / screen
      {"tmux Home", "\x1b[1~", ext(scan::Home)},
      {"tmux End", "\x1b[4~", ext(scan::End)},
      // Linux console and rxvt
      {"linux F1", "\x1b[[A", ext(scan::F1)},
      {"linux F5", "\x1b[[E", ext(scan::F5)},
      {"rxvt F1", "\x1b[11~", ext(scan::F1)},
      {"rxvt F4", "\x1b[14~", ext(scan::F4)},
      {"rxvt Home", "\x1b[7~", ext(scan::Home)},
      {"rxvt End", "\x1b[8~", ext(scan::End)},
      // modifiers are stripped
      {"Ctrl+Up", "\x1b[1;5A", ext(scan::Up)},
      {"Shift+F1", "\x1b[1;2P", ext(scan::F1)},
      {"Shift+F5", "\x1b[15;2~", ext(scan::F5)},
      {"Ctrl+PgDn", "\x1b[6;5~", ext(scan::PgDn)},
      {"old xterm Shift+F2", "\x1bO2Q", ext(scan::F2)},
      // Alt+letter, both cases, and from the Russian layout
      {"Alt+n", "\x1bn", ext(scan::AltN)},
      {"Alt+N", "\x1bN", ext(scan::AltN)},
      {"Alt+k", "\x1bk", ext(scan::AltK)},
      {"Alt+c", "\x1b" "c", ext(scan::AltC)},
      {"Alt+p", "\x1bp", ext(scan::AltP)},
      {"Alt+w", "\x1bw", ext(scan::AltW)},
      {"Alt+r", "\x1br", ext(scan::AltR)},
      {"Alt+h", "\x1bh", ext(scan::AltH)},
      {"Alt+O alone", "\x1bO", ext(scan::AltO)},
      {"Alt+р (H key)", "\x1b\xd1\x80", ext(scan::AltH)},
      {"Alt+Т (N key)", "\x1b\xd0\xa2", ext(scan::AltN)},
      // ordinary keys
      {"Esc", "\x1b", {27}},
      {"Esc Esc", "\x1b\x1b", {27, 27}},
      {"Enter CR", "\r", {13}},
      {"Enter LF", "\n", {13}},
      {"Backspace DEL", "\x7f", {8}},
      {"Backspace BS", "\b", {8}},
      {"Tab", "\t", {9}},
      {"ASCII", "Az;=<", {'A', 'z', ';', '=', '<'}},
      {"д", "д", {164}},
      {"н", "н", {173}},
      {"Р and ё", "Рё", {0x90, 0xF1}},
      {"box drawing", "╬", {0xCE}},
      // several keys in one read
      {"burst", "a\x1b[Ab\x1bOPд", {'a', 0, scan::Up, 'b', 0, scan::F1, 164}},
  };
  for (const Case& c : cases) EXPECT_EQ(decode(c.bytes), c.dos) << c.what;
}

TEST(KeyDecoder, UnknownAndMalformedInputIsDropped) {
  const std::vector<Case> cases = {
      {"F12", "\x1b[24~", {}},
      {"unknown CSI", "\x1b[99z", {}},
      {"CSI with intermediates", "\x1b[1 q", {}},
      {"Shift+Tab", "\x1b[Z", {}},
      {"cut CSI", "\x1b[1", {}},
      {"ESC [ alone", "\x1b[", {}},
      {"cut linux F-key", "\x1b[[", {}},
      {"NUL", std::string(1, '\0'), {}},
      {"lone continuation byte", "\x80", {}},
      {"cut UTF-8", "\xd0", {}},
      {"bad UTF-8 then key", "\xd0x", {'x'}},
      {"overlong slash", "\xc0\xaf", {}},
      {"not in cp866", "€", {}},
      {"Alt+digit", "\x1b" "1", {}},
      {"Alt+€", "\x1b€", {}},
      {"garbage around keys", "\x1b[99z" "a" "\xff" "\x1b[A", {'a', 0, scan::Up}},
  };
  for (const Case& c : cases) EXPECT_EQ(decode(c.bytes), c.dos) << c.what;
}

TEST(KeyDecoder, RandomBytesNeverGiveABrokenExtendedKey) {
  // Whatever arrives, a 0 is always followed by a scan code the table knows.
  const std::vector<int> scans = {scan::F1,   scan::F2,   scan::F3,   scan::F4,  scan::F5,   scan::F6,
                                  scan::F7,   scan::F8,   scan::F9,   scan::F10, scan::Home, scan::Up,
                                  scan::PgUp, scan::Left, scan::Right, scan::End, scan::Down, scan::PgDn,
                                  scan::Ins,  scan::Del};
  unsigned state = 12345;
  auto next = [&] { return state = state * 1103515245u + 12345u, (state >> 16) & 0xFF; };
  for (int round = 0; round < 20000; ++round) {
    std::string bytes;
    const int n = 1 + static_cast<int>(next() % 12);
    for (int k = 0; k < n; ++k) {
      const unsigned b = next();
      bytes += static_cast<char>(b % 3 == 0 ? 0x1B : b % 5 == 0 ? '[' : b);
    }
    const std::vector<int> out = decode(bytes);
    for (std::size_t i = 0; i < out.size(); ++i) {
      ASSERT_TRUE(out[i] >= 0 && out[i] <= 255);
      if (out[i] != 0) continue;
      ASSERT_LT(i + 1, out.size());
      const int s = out[++i];
      const bool known = std::find(scans.begin(), scans.end(), s) != scans.end() ||
                         (s >= scan::AltQ && s <= scan::AltP) || (s >= scan::AltA && s <= scan::AltL) ||
                         (s >= scan::AltZ && s <= scan::AltM);
      ASSERT_TRUE(known) << s;
    }
  }
}

TEST(KeyDecoder, CutSequencesAskForTheRestOfTheBurst) {
  struct Wait {
    std::string bytes;
    bool more;
  };
  const std::vector<Wait> cases = {
      {"\x1b", true},  {"\x1b[", true}, {"\x1b[1", true}, {"\x1bO", true}, {"\x1b[[", true},
      {"\xd0", true},  {"a\xe2\x95", true}, {"\x1b\xd1", true},
      {"\x1b[A", false}, {"\x1bn", false}, {"д", false}, {"abc", false}, {"", false}, {"\x80", false},
  };
  for (const Wait& c : cases) EXPECT_EQ(KeyDecoder::needs_more(c.bytes), c.more) << c.bytes;
}

}  // namespace

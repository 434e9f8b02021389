// Decoding of what terminals send into the bytes DOS programs got from getch.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "keys.h"

namespace {

using console::KeyDecoder;
namespace scan = console::scan;

// The bytes in one read, then a pause longer than the escape delay.
std::vector<int> decode(std::string_view bytes) {
  // A fresh decoder for each call keeps a half-finished key or a remembered CR in one input from
  // leaking into the next.
  KeyDecoder d;
  std::vector<int> out;
  d.feed(bytes, out);
  // Settles whatever feed() held back: a lone ESC becomes 27, ESC O becomes Alt+O, and a cut "ESC
  // [ 1" gives nothing.
  d.expire(out);
  return out;
}
// An extended key takes two getch() results, a 0 and then the scan code, so the expected output
// holds two ints for one key.
std::vector<int> ext(int scan_code) { return {0, scan_code}; }

// Pieces of input with the pause before each; a reader waits wait_ms() for
// the next piece and calls expire() when the pause is longer.
struct Piece {
  int gap_ms;
  std::string bytes;
};
// The default must stay equal to KeyDecoder's own, because the random test compares arrive() with
// decode(), which uses the default constructor.
std::vector<int> arrive(const std::vector<Piece>& pieces, int escape_delay_ms = 100) {
  KeyDecoder d(escape_delay_ms);
  std::vector<int> out;
  for (const Piece& p : pieces) {
    // A negative wait_ms() means no time limit, so a pause of any length leaves the pending bytes
    // alone. 0 is a real delay, hence >= 0. A gap equal to the delay is still in time; only a
    // longer one ends the key. The gap is compared piece by piece, never summed.
    if (d.wait_ms() >= 0 && p.gap_ms > d.wait_ms()) d.expire(out);
    d.feed(p.bytes, out);
  }
  d.expire(out);
  return out;
}

struct Case {
  const char* what;
  std::string bytes;
  // The values successive getch() calls would return, with both halves of an extended key listed.
  std::vector<int> dos;
};

TEST(KeyDecoder, TerminalSequencesGiveDosKeys) {
  // Some literals are cut in two because a hex escape takes every hex digit after it: "\x1bc"
  // would be one escape, while "\x1b" "c" is ESC and then c. The Meta rows follow from setting bit
  // 7: n is 0x6E, with the bit 0xEE, which is U+00EE, î.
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
      // vt100
      {"vt100 F5", "\x1bOt", ext(scan::F5)},
      {"vt100 F6", "\x1bOu", ext(scan::F6)},
      {"vt100 F7", "\x1bOv", ext(scan::F7)},
      {"vt100 F8", "\x1bOl", ext(scan::F8)},
      {"vt100 F9", "\x1bOw", ext(scan::F9)},
      {"vt100 F10", "\x1bOx", ext(scan::F10)},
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
      // xterm's default Meta: the letter with its eighth bit set, as UTF-8
      {"xterm Meta+n", "î", ext(scan::AltN)},
      {"xterm Meta+N", "Î", ext(scan::AltN)},
      {"xterm Meta+k", "ë", ext(scan::AltK)},
      {"xterm Meta+a", "á", ext(scan::AltA)},
      {"xterm Meta+z", "ú", ext(scan::AltZ)},
      // ordinary keys
      {"Esc", "\x1b", {27}},
      {"Esc Esc", "\x1b\x1b", {27, 27}},
      {"Enter CR", "\r", {13}},
      {"Enter LF", "\n", {13}},
      {"pasted lines ending in CR LF: one Enter each", "a\r\nb\r\n", {'a', 13, 'b', 13}},
      {"LF CR: two Enters", "\n\r", {13, 13}},
      {"CR CR: two Enters", "\r\r", {13, 13}},
      {"LF LF: two Enters", "\n\n", {13, 13}},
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
  // A rejected sequence must vanish whole, or its tail would show up as typed letters; a bad UTF-8
  // lead, though, must not take the good key after it along, so D0 followed by x still gives x.
  // NUL is built with a count because a plain literal would end at it and test an empty string. C0
  // AF is a two-byte spelling of 2F, the slash, which UTF-8 forbids.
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
      {"glyphs drawn at control bytes", "a←♪◘○⌂b", {'a', 'b'}},
      {"Alt+digit", "\x1b" "1", {}},
      {"Alt+€", "\x1b€", {}},
      {"xterm Meta+digit", "±", {}},
      {"xterm Meta+[", "Û", {}},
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
  // The fixed seed makes every run use the same inputs, so a failure can be repeated.
  unsigned state = 12345;
  // The assignment binds tighter than the comma, so the state is stepped first and bits 16 to 23
  // of the new state are returned. The low bits of such a generator repeat quickly and are left
  // out; unsigned overflow wraps by definition.
  auto next = [&] { return state = state * 1103515245u + 12345u, (state >> 16) & 0xFF; };
  for (int round = 0; round < 20000; ++round) {
    std::string bytes;
    const int n = 1 + static_cast<int>(next() % 12);
    for (int k = 0; k < n; ++k) {
      const unsigned b = next();
      // Favours ESC and [ so that many rounds reach the sequence parser: 9 becomes ESC, 10 becomes
      // [, and 11 stays 11.
      bytes += static_cast<char>(b % 3 == 0 ? 0x1B : b % 5 == 0 ? '[' : b);
    }
    const std::vector<int> out = decode(bytes);
    // The same bytes in pieces with short pauses give the same keys.
    std::vector<Piece> pieces;
    for (std::size_t at = 0; at < bytes.size();) {
      const std::size_t len = 1 + next() % 4;
      // Gaps run from 0 to 99, always under the 100 ms delay, so arrive() never expires a key
      // between pieces. A longer gap could turn a split sequence into Esc and text, and the
      // comparison would fail. substr() shortens the last piece when len runs past the end.
      pieces.push_back({static_cast<int>(next() % 100), bytes.substr(at, len)});
      at += len;
    }
    ASSERT_EQ(arrive(pieces), out);
    for (std::size_t i = 0; i < out.size(); ++i) {
      ASSERT_TRUE(out[i] >= 0 && out[i] <= 255);
      if (out[i] != 0) continue;
      // A 0 at the very end would make a program take the next key pressed for a scan code.
      ASSERT_LT(i + 1, out.size());
      // Steps over the scan code so that the loop does not judge it again as a key of its own.
      const int s = out[++i];
      // The letters' scan codes run in sequence along each keyboard row, so three ranges cover Alt
      // with Q to P, A to L and Z to M.
      const bool known = std::find(scans.begin(), scans.end(), s) != scans.end() ||
                         (s >= scan::AltQ && s <= scan::AltP) || (s >= scan::AltA && s <= scan::AltL) ||
                         (s >= scan::AltZ && s <= scan::AltM);
      ASSERT_TRUE(known) << s;
    }
  }
}

TEST(KeyDecoder, CutKeysWaitForTheirRest) {
  struct Wait {
    std::string bytes;
    int ms;  // wait_ms() after the bytes: the escape delay, or -1
  };
  // An ESC may be a whole key, so only time can settle it. A UTF-8 lead is never a key by itself,
  // so a timeout would gain nothing.
  const std::vector<Wait> cases = {
      {"\x1b", 100},  {"\x1b[", 100}, {"\x1b[1", 100}, {"\x1bO", 100}, {"\x1b[[", 100}, {"a\x1b", 100},
      // a UTF-8 lead waits for good, after ESC too
      {"\xd0", -1},  {"a\xe2\x95", -1}, {"\x1b\xd1", -1},
      // nothing left to wait for
      {"\x1b[A", -1}, {"\x1bn", -1}, {"д", -1}, {"abc", -1}, {"", -1}, {"\x80", -1},
  };
  for (const Wait& c : cases) {
    KeyDecoder d;
    std::vector<int> out;
    // No expire() here: the test looks at what feed() alone leaves pending.
    d.feed(c.bytes, out);
    EXPECT_EQ(d.wait_ms(), c.ms) << c.bytes;
  }
}

TEST(KeyDecoder, CrLfSplitOverTwoReadsIsOneEnter) {
  // Each CR gives its 13 at once, and the decoder has to remember it across feed() calls to
  // swallow an LF that opens the next read.
  EXPECT_EQ(arrive({{0, "nop\r"}, {5, "\ninr a\r"}, {5, "\n"}}),
            (std::vector<int>{'n', 'o', 'p', 13, 'i', 'n', 'r', ' ', 'a', 13}));
}

TEST(KeyDecoder, SequencesSplitBySlowLinks) {
  struct Case {
    const char* what;
    std::vector<Piece> pieces;
    int delay;
    std::vector<int> dos;
  };
  // Once ESC has expired as the Esc key, the rest of F6's sequence has lost its introducer and
  // comes out as four typed characters.
  const std::vector<int> esc_then_text = {27, '[', '1', '7', '~'};
  // In the byte-by-byte F6 row the pauses add up to 240 ms, yet each is under 100, so the key
  // survives. The same 50 ms gap gives F6 with a delay of 100 and Esc plus text with 25.
  const std::vector<Case> cases = {
      {"F6, 50 ms after its ESC", {{0, "\x1b"}, {50, "[17~"}}, 100, ext(scan::F6)},
      {"F6 a byte at a time, 60 ms apart", {{0, "\x1b"}, {60, "["}, {60, "1"}, {60, "7"}, {60, "~"}}, 100,
       ext(scan::F6)},
      {"Up in two pieces", {{0, "\x1b["}, {90, "A"}}, 100, ext(scan::Up)},
      {"vt100 F7 split", {{0, "\x1bO"}, {40, "v"}}, 100, ext(scan::F7)},
      {"Alt+n split", {{0, "\x1b"}, {30, "n"}}, 100, ext(scan::AltN)},
      {"Esc, then text after the delay", {{0, "\x1b"}, {150, "[17~"}}, 100, esc_then_text},
      {"ESCDELAY=25 is honoured", {{0, "\x1b"}, {50, "[17~"}}, 25, esc_then_text},
      {"ESCDELAY=300 is honoured", {{0, "\x1b"}, {250, "[17~"}}, 300, ext(scan::F6)},
      {"Esc Esc", {{0, "\x1b"}, {200, "\x1b"}}, 100, {27, 27}},
      {"д split for a long time", {{0, "\xd0"}, {2000, "\xb4"}}, 100, {164}},
      {"╬ in three pieces", {{0, "\xe2"}, {500, "\x95"}, {500, "\xac"}}, 100, {0xCE}},
      {"Alt+р split after its ESC", {{0, "\x1b\xd1"}, {1000, "\x80"}}, 100, ext(scan::AltH)},
      {"keys around a split one", {{0, "a\x1b[1"}, {70, "5~b"}}, 100, {'a', 0, scan::F5, 'b'}},
  };
  for (const Case& c : cases) EXPECT_EQ(arrive(c.pieces, c.delay), c.dos) << c.what;
}

TEST(KeyDecoder, KeysBeforeAnUnfinishedOneComeAtOnce) {
  KeyDecoder d;
  std::vector<int> out;
  d.feed("a\x1b", out);
  // The a must not be held back with the ESC behind it.
  EXPECT_EQ(out, std::vector<int>{'a'});
  d.expire(out);
  // Both calls append to out, so the earlier a is still there.
  EXPECT_EQ(out, (std::vector<int>{'a', 27}));
  EXPECT_EQ(d.wait_ms(), -1);
}

TEST(KeyDecoder, StandInsGiveTheirKeysOnlyWhereUsed) {
  KeyDecoder plain, vt100;
  // Without F5 this is the set stand_ins_needed() is expected to give for vt100: PgUp and PgDn.
  for (const console::StandIn& s : console::kStandIns)
    if (s.scan != scan::F5) vt100.use(s);
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<int> plain, vt100;
  };
  const std::vector<Case> cases = {
      {"Ctrl+B", "\x02", {2}, ext(scan::PgUp)},
      {"Ctrl+F", "\x06", {6}, ext(scan::PgDn)},
      {"Ctrl+R, no stand-in here", "\x12", {0x12}, {0x12}},
      {"the real keys still", "\x1b[5~", ext(scan::PgUp), ext(scan::PgUp)},
      {"among other keys", "a\x06" "b", {'a', 6, 'b'}, {'a', 0, scan::PgDn, 'b'}},
  };
  for (const Case& c : cases) {
    // Pointers, because a copied decoder would not carry its state on to the next row.
    for (auto [decoder, want] : {std::pair{&plain, &c.plain}, std::pair{&vt100, &c.vt100}}) {
      std::vector<int> out;
      decoder->feed(c.bytes, out);
      // Clears anything pending, since the next row reuses this decoder.
      decoder->expire(out);
      EXPECT_EQ(out, *want) << c.what << (decoder == &plain ? "" : " (vt100)");
    }
  }
}

TEST(KeyDecoder, EscapeDelayFromTheEnvironment) {
  struct Case {
    const char* value;
    int ms;
  };
  // The whole value has to be a number: "25ms" falls back to 100 instead of being read as 25, and
  // so does a negative one. "0" is accepted as it stands, and a huge value is capped at 10000.
  for (const Case c : {Case{nullptr, 100}, Case{"", 100}, Case{"250", 250}, Case{"0", 0}, Case{"25ms", 100},
                       Case{"-5", 100}, Case{"99999999999", 10000}})
    EXPECT_EQ(console::escape_delay_ms(c.value), c.ms) << (c.value ? c.value : "(unset)");
}

}  // namespace

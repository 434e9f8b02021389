// The terminal backend's decisions: colours per colour count, which TERM is
// opened or refused, and the cursor's visibility and shape on real terminfo
// entries.
#include <curses.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "terminal.h"

namespace {

namespace term = console::term;
using term::Look;

// ---- colours ------------------------------------------------------------------

constexpr int kListing = 30;        // yellow on blue
constexpr int kActive = 126;        // yellow on light grey: active field, simulator's current line
constexpr int kTyped = 127;         // white on light grey: text typed on the editor's current line
constexpr int kHeader = 14;         // yellow on black
constexpr int kBlinkingWhite = 143;

TEST(TerminalColours, DosAttributesPerColourCount) {
  struct Case {
    const char* what;
    int colours, pairs;
    bool blink;
    int attr;
    Look look;
  };
  const unsigned bold = term::kBold, blink = term::kBlink, reverse = term::kReverse;
  const std::vector<Case> cases = {
      // 8 colours (xterm, screen, the Linux console): ANSI colours, bold for the bright half
      {"8: listing", 8, 64, true, kListing, {14, COLOR_YELLOW, COLOR_BLUE, bold}},
      // ... but light text on light grey, the terminal's white, is black
      {"8: active field", 8, 64, true, kActive, {56, COLOR_BLACK, COLOR_WHITE, 0}},
      {"8: typed text on the current line", 8, 64, true, kTyped, {56, COLOR_BLACK, COLOR_WHITE, 0}},
      {"8: light cyan on light grey", 8, 64, true, 0x7B, {56, COLOR_BLACK, COLOR_WHITE, 0}},
      {"8: blue on light grey stays", 8, 64, true, 0x71, {57, COLOR_BLUE, COLOR_WHITE, 0}},
      {"8: red on light grey stays", 8, 64, true, 0x74, {57 + 3, COLOR_RED, COLOR_WHITE, 0}},
      {"8: grey on grey stays hidden", 8, 64, true, 0x77, {63, COLOR_WHITE, COLOR_WHITE, 0}},
      {"8: white on blue stays", 8, 64, true, 0x1F, {15, COLOR_WHITE, COLOR_BLUE, bold}},
      {"8: header", 8, 64, true, kHeader, {6, COLOR_YELLOW, COLOR_BLACK, bold}},
      {"8: light grey", 8, 64, true, 7, {7, COLOR_WHITE, COLOR_BLACK, 0}},
      {"8: black on black is pair 0", 8, 64, true, 0, {0, COLOR_BLACK, COLOR_BLACK, 0}},
      {"8: dark grey", 8, 64, true, 8, {0, COLOR_BLACK, COLOR_BLACK, bold}},
      {"8: blinking white", 8, 64, true, kBlinkingWhite, {7, COLOR_WHITE, COLOR_BLACK, bold | blink}},
      {"8: blinking white, no blink", 8, 64, false, kBlinkingWhite, {7, COLOR_WHITE, COLOR_BLACK, bold}},
      // 16 colours: the bright ANSI colours
      {"16: listing", 16, 256, true, kListing, {30, 11, COLOR_BLUE, 0}},
      {"16: active field", 16, 256, true, kActive, {126, 11, COLOR_WHITE, 0}},
      {"16: blinking white", 16, 256, true, kBlinkingWhite, {15, 15, COLOR_BLACK, blink}},
      {"16: blinking white, no blink", 16, 256, false, kBlinkingWhite, {15, 15, COLOR_BLACK, bold}},
      // 88 colours (rxvt-unicode): the fixed 4 x 4 x 4 cube and greys
      {"88: listing", 88, 7744, true, kListing, {30, 77, 17, 0}},
      {"88: active field", 88, 7744, true, kActive, {126, 77, 85, 0}},
      {"88: blinking white", 88, 7744, true, kBlinkingWhite, {15, 79, 16, blink}},
      // 256 colours: the fixed 6 x 6 x 6 cube and greys
      {"256: listing", 256, 65536, true, kListing, {30, 227, 19, 0}},
      {"256: active field", 256, 65536, true, kActive, {126, 227, 248, 0}},
      {"256: blinking white", 256, 65536, true, kBlinkingWhite, {15, 231, 16, blink}},
      // direct colour: the VGA colours themselves
      {"direct: listing", 1 << 24, 65536, true, kListing, {30, 0xFFFF55, 0x0000AA, 0}},
      // no colours, or too few pairs for 8 x 8
      {"none: listing", 0, 0, true, kListing, {0, -1, -1, bold}},
      {"none: active field stands out", 0, 0, true, kActive, {0, -1, -1, reverse | bold}},
      {"none: light grey", 0, 0, true, 7, {0, -1, -1, 0}},
      {"none: blinking white", 0, 0, false, kBlinkingWhite, {0, -1, -1, bold}},
      {"8 colours, 63 pairs", 8, 63, true, kActive, {0, -1, -1, reverse | bold}},
  };
  for (const Case& c : cases) {
    const Look got = term::look_of(c.attr, c.colours, c.pairs, c.blink);
    EXPECT_EQ(got.pair, c.look.pair) << c.what;
    EXPECT_EQ(got.fg, c.look.fg) << c.what;
    EXPECT_EQ(got.bg, c.look.bg) << c.what;
    EXPECT_EQ(got.flags, c.look.flags) << c.what;
  }
}

TEST(TerminalColours, EveryAttributeFitsThePairsAndPairsAgree) {
  struct Terminal {
    int colours, pairs;
  };
  for (const Terminal t : {Terminal{8, 64}, Terminal{16, 256}, Terminal{88, 7744}, Terminal{256, 65536}}) {
    std::vector<Look> by_pair(t.pairs);
    std::vector<bool> used(t.pairs);
    for (int attr = 0; attr < 256; ++attr) {
      const Look look = term::look_of(attr, t.colours, t.pairs, true);
      ASSERT_GE(look.pair, 0);
      ASSERT_LT(look.pair, t.pairs) << t.colours << " colours, attribute " << attr;
      ASSERT_GE(look.fg, 0);
      if (used[look.pair]) {
        EXPECT_EQ(look.fg, by_pair[look.pair].fg) << t.colours << " colours, attribute " << attr;
        EXPECT_EQ(look.bg, by_pair[look.pair].bg) << t.colours << " colours, attribute " << attr;
      }
      by_pair[look.pair] = look;
      used[look.pair] = true;
    }
  }
}

// ---- which terminal -------------------------------------------------------------

TEST(TerminalChoice, FallbackAndRefusals) {
  using term::Entry;
  struct Case {
    const char* term;  // nullptr: unset
    Entry own;
    bool tty;
    Entry fallback;
    const char* open;     // empty: refused
    const char* message;  // a part of the message; empty: no message at all
  };
  const std::vector<Case> cases = {
      {"xterm-256color", Entry::Usable, true, Entry::Usable, "xterm-256color", ""},
      {"linux", Entry::Usable, true, Entry::Missing, "linux", ""},
      // a terminal the server lacks the entry of: xterm-256color, said once
      {"xterm-kitty", Entry::Missing, true, Entry::Usable, "xterm-256color", "TERM=xterm-kitty is not in"},
      {"alacritty", Entry::Missing, true, Entry::Usable, "xterm-256color", "so xterm-256color was used"},
      {nullptr, Entry::Missing, true, Entry::Usable, "xterm-256color", "TERM is not set"},
      {"", Entry::Missing, true, Entry::Usable, "xterm-256color", "TERM is not set"},
      {"foot", Entry::Missing, true, Entry::Missing, "", "TERM=foot is not in"},
      // no cursor addressing: refused, never replaced
      {"dumb", Entry::NoCursorAddressing, true, Entry::Usable, "", "TERM=dumb cannot place the cursor"},
      // no terminal at all: said so, whatever TERM is
      {"xterm-256color", Entry::Usable, false, Entry::Usable, "", "stdin and stdout must both be"},
      {"dumb", Entry::NoCursorAddressing, false, Entry::Usable, "", "stdin and stdout must both be"},
      {"xterm-kitty", Entry::Missing, false, Entry::Usable, "", "stdin and stdout must both be"},
      // what TERM holds is printed harmlessly
      {"x\x1b]0;owned\a", Entry::Missing, true, Entry::Usable, "xterm-256color", "TERM=x?]0;owned? is not"},
  };
  for (const Case& c : cases) {
    const char* what = c.term ? c.term : "(unset)";
    const term::TermChoice got = term::choose_terminal(c.term, c.own, c.fallback, c.tty);
    EXPECT_EQ(got.open, c.open) << what;
    if (*c.message) {
      EXPECT_NE(got.message.find(c.message), std::string::npos) << what << ": " << got.message;
      EXPECT_TRUE(got.message.ends_with('\n')) << what;
    } else {
      EXPECT_EQ(got.message, "") << what;
    }
  }
}

// ---- cursor ---------------------------------------------------------------------

TEST(TerminalCursor, StylePerTerminal) {
  struct Case {
    const char* what;
    const char* term;
    const char* ss;
    bool tmux, vte;
    term::CursorStyle style;
  };
  const term::CursorStyle decscusr = {"\x1b[1 q", "\x1b[3 q", "\x1b[0 q"};
  const std::vector<Case> cases = {
      // the user's own shape at exit, not terminfo's Se (a steady block)
      {"terminfo Ss", "xterm-256color", "\x1b[%p1%d q", false, false, decscusr},
      {"xterm without Ss", "xterm-256color", nullptr, false, false, decscusr},
      {"tmux without Ss", "tmux-256color", nullptr, false, false, decscusr},
      {"screen inside tmux", "screen-256color", nullptr, true, false, decscusr},
      {"screen alone", "screen-256color", nullptr, false, false, {}},
      {"VTE under another TERM", "ansi", nullptr, false, true, decscusr},
      {"rxvt-unicode without Ss", "rxvt-unicode-256color", nullptr, false, false, decscusr},
      {"st without Ss", "st-256color", nullptr, false, false, decscusr},
      {"Linux console", "linux", nullptr, false, false, {"\x1b[?6c", "\x1b[?2c", "\x1b[?0c"}},
      {"vt100", "vt100", nullptr, false, false, {}},
  };
  for (const Case& c : cases) {
    const term::CursorStyle got = term::cursor_style(c.term, c.ss, c.tmux, c.vte);
    EXPECT_EQ(got.block, c.style.block) << c.what;
    EXPECT_EQ(got.underline, c.style.underline) << c.what;
    EXPECT_EQ(got.reset, c.style.reset) << c.what;
  }
}

// What the terminal was sent, read back from the file ncurses writes to.
std::string sent(FILE* out) {
  std::string bytes;
  char b[4096];
  for (off_t at = 0;;) {
    const ssize_t n = pread(fileno(out), b, sizeof b, at);
    if (n <= 0) return bytes;
    bytes.append(b, static_cast<std::size_t>(n));
    at += n;
  }
}

// The cursor is visible when the last DEC mode 25 set or reset (ESC [ ? ...
// 25 h / l) turned it on and the Linux console's ESC [ ? N c, if any, did not
// make it invisible (N = 1).
bool cursor_visible(const std::string& bytes) {
  static const std::regex modes("\x1b\\[\\?([0-9;]+)([hl])");
  static const std::regex soft_cursor("\x1b\\[\\?([0-9]+)c");
  bool on = true;
  for (std::sregex_iterator it(bytes.begin(), bytes.end(), modes), end; it != end; ++it) {
    const std::string list = ";" + (*it)[1].str() + ";";
    if (list.find(";25;") != std::string::npos) on = (*it)[2] == "h";
  }
  std::string last;
  for (std::sregex_iterator it(bytes.begin(), bytes.end(), soft_cursor), end; it != end; ++it) last = (*it)[1];
  return on && last != "1";
}

TEST(TerminalCursor, EveryShapeLeavesTheCursorVisible) {
  for (const char* name : {"xterm-256color", "tmux-256color", "screen-256color", "linux"}) {
    FILE* out = std::tmpfile();
    FILE* in = std::fopen("/dev/null", "r");
    ASSERT_TRUE(out && in);
    SCREEN* screen = newterm(name, out, in);
    if (!screen) {
      std::fclose(out);
      std::fclose(in);
      GTEST_SKIP() << "no terminfo entry for " << name << " (install ncurses-base)";
    }
    const term::CursorStyle style = term::cursor_style(name, tigetstr("Ss"), false, false);
    // Every change of shape: hidden -> block -> normal -> hidden -> normal -> block -> hidden.
    for (int shape : {0, 1, 2, 0, 2, 1, 0}) {
      term::show_cursor(shape, style, fileno(out));
      refresh();
      const std::string bytes = sent(out);
      EXPECT_EQ(cursor_visible(bytes), shape != 0) << name << ", shape " << shape;
      const std::string& shaped = shape == 1 ? style.block : style.underline;
      if (shape != 0 && !shaped.empty()) {
        EXPECT_TRUE(bytes.ends_with(shaped)) << name << ", shape " << shape;
      }
    }
    const bool shapes = std::string_view(name) != "screen-256color";
    EXPECT_EQ(!style.block.empty(), shapes) << name;
    endwin();
    delscreen(screen);
    std::fclose(out);
    std::fclose(in);
  }
}

// ---- keys ---------------------------------------------------------------------------

TEST(TerminalKeys, StandInsForTheKeysAnEntryLacks) {
  struct Case {
    const char* term;
    std::vector<int> scans;  // the keys given stand-ins
  };
  namespace scan = console::scan;
  const std::vector<Case> cases = {
      {"vt220", {scan::F5}},  // its F5 is Break
      {"vt100", {scan::PgUp, scan::PgDn}},
      {"xterm", {}},
      {"linux", {}},
      {"tmux-256color", {}},
  };
  for (const Case& c : cases) {
    FILE* out = std::fopen("/dev/null", "w");
    FILE* in = std::fopen("/dev/null", "r");
    ASSERT_TRUE(out && in);
    SCREEN* screen = newterm(c.term, out, in);
    if (!screen) {
      std::fclose(out);
      std::fclose(in);
      GTEST_SKIP() << "no terminfo entry for " << c.term << " (install ncurses-base)";
    }
    std::vector<int> got;
    for (const console::StandIn& s : term::stand_ins_needed()) got.push_back(s.scan);
    EXPECT_EQ(got, c.scans) << c.term;
    endwin();
    delscreen(screen);
    std::fclose(out);
    std::fclose(in);
  }
}

}  // namespace

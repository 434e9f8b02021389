// The real terminal through ncursesw.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "keys.h"

namespace console {

// Sets up the terminal (UTF-8, raw, colours), installs the terminal backend,
// runs body and restores the terminal whatever happens (normal return,
// SIGINT, SIGTERM, SIGHUP, a crash signal). Returns body's result; refuses
// with a message on stderr and 1 when the terminal cannot show the screen.
int run_in_terminal(int (*body)());

}  // namespace console

// The terminal backend's decisions, kept apart from ncurses so that they can
// be tested for any terminal.
namespace console::term {

// ---- colours ---------------------------------------------------------------
enum : unsigned { kBold = 1, kBlink = 2, kReverse = 4 };

// How a DOS attribute is drawn: colour pair, the terminal colours the pair
// holds (foreground, background) and the flags above.
struct Look {
  int pair = 0;
  int fg = -1;
  int bg = -1;
  unsigned flags = 0;
  bool operator==(const Look&) const = default;
};

// For a terminal with `colours` colours and `pairs` colour pairs (pair 0
// included), which can blink or not. With 16 colours and 128 pairs each DOS
// colour has its own (the nearest fixed palette entry with 88 and 256
// colours, so the terminal's palette is never changed); with 8 colours and 64
// pairs the bright half is the low three bits with bold, and a light
// foreground on light grey (the terminal's white) turns black; with fewer, reverse
// for a background lighter than blue and bold for a bright foreground. Blink
// falls back to bold.
Look look_of(int attr, int colours, int pairs, bool can_blink);

// ---- which terminal ----------------------------------------------------------
constexpr std::string_view kFallbackTerm = "xterm-256color";

// What the terminfo database holds for a name.
enum class Entry { Missing, NoCursorAddressing, Usable };

// TERM to open (empty: refuse) and a message: the refusal, or the note that
// is said once on stderr after the program ends.
struct TermChoice {
  std::string open;
  std::string message;
};
// term: the TERM value, nullptr when unset; own / fallback: the entries for
// it and for kFallbackTerm; tty: stdin and stdout are both terminals.
TermChoice choose_terminal(const char* term, Entry own, Entry fallback, bool tty);

// ---- cursor shape --------------------------------------------------------------
// The sequences that give the cursor its shape; empty where the terminal has
// none (it is then only shown or hidden).
struct CursorStyle {
  std::string block;      // _SOLIDCURSOR
  std::string underline;  // _NORMALCURSOR
  std::string reset;      // the terminal's own shape, at exit
};
// term: the TERM in use; ss: its terminfo Ss string (nullptr when missing);
// in_tmux / in_vte: the program runs inside tmux / a VTE terminal.
CursorStyle cursor_style(std::string_view term, const char* ss, bool in_tmux, bool in_vte);

// ---- keys ----------------------------------------------------------------------
// The stand-ins (kStandIns) for the keys the current ncurses terminal's
// entry lacks.
std::vector<StandIn> stand_ins_needed();

// Shows the cursor of shape (0 hidden, 1 solid block, 2 normal) on the
// current ncurses screen: visible with curs_set(1) in every terminal, then
// shaped by writing the style's sequence to out_fd.
void show_cursor(int shape, const CursorStyle& style, int out_fd);

}  // namespace console::term

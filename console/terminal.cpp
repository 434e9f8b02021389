// The terminal backend over ncursesw: presents the cell frame (only the cells
// that changed), decodes the terminal's key bytes into DOS keys, rings the
// bell for a tone, and restores the terminal on every way out.
#include "terminal.h"

#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "backend.h"
#include "cp866.h"
#include "keys.h"

namespace console {
namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kPollEvery = std::chrono::milliseconds(1);      // terminal checks while running
constexpr auto kPresentEvery = std::chrono::milliseconds(15);  // frame rate while running
// kbhit calls between clock checks: a few microseconds of a run, and a
// clock read every 64 cost it a tenth of its speed.
constexpr int kKbhitInterval = 1024;
constexpr int kCtrlC = 3;

// A terminfo string the entry has (tigetstr gives -1 for a name it does not know).
bool has_capability(const char* capability) { return capability != nullptr && capability != reinterpret_cast<char*>(-1); }

// ---- colours ------------------------------------------------------------------

struct Rgb {
  int r, g, b;
};
// The VGA text palette in DOS colour order.
constexpr std::array<Rgb, 16> kVga = {{
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
}};
// DOS order is blue-green-red in the low bits, ANSI red-green-blue.
constexpr std::array<int, 8> kDosToAnsi = {0, 4, 2, 6, 1, 5, 3, 7};

// The entry nearest to an RGB colour in the fixed part of the 256-colour
// (6 x 6 x 6 cube, 24 greys) or 88-colour (4 x 4 x 4 cube, 8 greys) palette.
int nearest_fixed(Rgb c, bool palette256) {
  constexpr std::array<int, 6> levels256 = {0, 95, 135, 175, 215, 255};
  constexpr std::array<int, 4> levels88 = {0, 139, 205, 255};
  const int n = palette256 ? 6 : 4;
  const int greys = palette256 ? 24 : 8;
  auto level = [&](int i) { return palette256 ? levels256[i] : levels88[i]; };
  auto grey = [&](int i) { return palette256 ? 8 + 10 * i : 46 + i * 255 / 11; };
  auto dist = [](Rgb a, Rgb b) {
    return (a.r - b.r) * (a.r - b.r) + (a.g - b.g) * (a.g - b.g) + (a.b - b.b) * (a.b - b.b);
  };
  int best = 16, best_d = 1 << 30;
  for (int i = 0; i < n * n * n; ++i) {
    const Rgb p{level(i / (n * n)), level(i / n % n), level(i % n)};
    if (int d = dist(c, p); d < best_d) best = 16 + i, best_d = d;
  }
  for (int i = 0; i < greys; ++i) {
    const int v = grey(i);
    if (int d = dist(c, {v, v, v}); d < best_d) best = 16 + n * n * n + i, best_d = d;
  }
  return best;
}

constexpr int kDirectColours = 1 << 24;  // colour numbers are RGB values

// The terminal colour for DOS colour c (0-15) where 16 colours can be used.
int colour_of(int c, int colours) {
  const Rgb v = kVga[c];
  if (colours >= kDirectColours) return v.r << 16 | v.g << 8 | v.b;
  if (colours >= 88) return nearest_fixed(v, colours >= 256);
  return kDosToAnsi[c & 7] + (c & 8);
}

// Every DOS attribute's look on the terminal in use; pair 0 is black on
// black like the others, so 8 x 8 combinations fit 64 pairs.
class Palette {
 public:
  void setup() {
    int colours = 0, pairs = 0;
    if (has_colors() && start_color() != ERR) colours = COLORS, pairs = COLOR_PAIRS;
    const bool can_blink = has_capability(tigetstr("blink"));
    for (int a = 0; a < 256; ++a) looks_[a] = term::look_of(a, colours, pairs, can_blink);
    if (looks_[0].fg < 0) return;
    assume_default_colors(looks_[0].fg, looks_[0].bg);
    for (const term::Look& look : looks_)
      if (look.pair != 0) init_extended_pair(look.pair, look.fg, look.bg);
  }

  void of(int attr, attr_t& attrs, short& pair) const {
    const term::Look& look = looks_[attr & 0xFF];
    pair = static_cast<short>(look.pair);
    attrs = A_NORMAL;
    if (look.flags & term::kBold) attrs |= A_BOLD;
    if (look.flags & term::kBlink) attrs |= A_BLINK;
    if (look.flags & term::kReverse) attrs |= A_REVERSE;
  }

 private:
  std::array<term::Look, 256> looks_{};
};

// ---- signals and restoring -------------------------------------------------------

// A terminfo string without its padding ($<5>), which only tputs can honour.
std::string without_padding(std::string_view cap) {
  std::string s;
  for (std::size_t i = 0; i < cap.size(); ++i) {
    const std::size_t end = cap.find('>', i);
    if (cap.compare(i, 2, "$<") == 0 && end != std::string_view::npos) {
      i = end;
    } else {
      s += cap[i];
    }
  }
  return s;
}

volatile std::sig_atomic_t g_screen_active = 0;
int g_resize_pipe[2] = {-1, -1};
// Written after the screen is closed, also from a signal handler, so kept
// in fixed buffers: the screen's clearing and the cursor shape's reset
// (stdout), and the note (stderr).
std::array<char, 64> g_reset_sequence{};
std::array<char, 512> g_exit_note{};

void write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = write(fd, text.data(), text.size());
    if (n <= 0 && errno != EINTR) return;
    if (n > 0) text.remove_prefix(static_cast<std::size_t>(n));
  }
}

template <std::size_t N>
void keep(std::array<char, N>& buffer, std::string_view text) {
  const std::size_t n = std::min(text.size(), N - 1);
  std::copy_n(text.begin(), n, buffer.begin());
  buffer[n] = '\0';
}

void restore_terminal() {
  if (!g_screen_active) return;
  g_screen_active = 0;
  curs_set(1);
  endwin();
  write_all(STDOUT_FILENO, g_reset_sequence.data());
  write_all(STDERR_FILENO, g_exit_note.data());
}

void on_fatal_signal(int sig) {
  restore_terminal();
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

void on_resize(int) {
  const int saved = errno;
  const char b = 1;
  [[maybe_unused]] auto n = write(g_resize_pipe[1], &b, 1);
  errno = saved;
}

constexpr std::array kFatalSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV,
                                      SIGABRT, SIGBUS, SIGFPE, SIGILL};

void install_handlers() {
  struct sigaction sa {};
  sa.sa_handler = on_fatal_signal;
  sigemptyset(&sa.sa_mask);
  for (int sig : kFatalSignals) sigaction(sig, &sa, nullptr);
  struct sigaction wa {};
  wa.sa_handler = on_resize;
  sigemptyset(&wa.sa_mask);
  wa.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &wa, nullptr);
}

void remove_handlers() {
  for (int sig : kFatalSignals) std::signal(sig, SIG_DFL);
  std::signal(SIGWINCH, SIG_DFL);
}

// ---- the backend ---------------------------------------------------------------------

class TerminalBackend : public Backend {
 public:
  TerminalBackend(const Palette& palette, const term::CursorStyle& cursor_style, const std::vector<StandIn>& stand_ins)
      : palette_(palette), cursor_style_(cursor_style), decoder_(escape_delay_ms(std::getenv("ESCDELAY"))) {
    for (const StandIn& s : stand_ins) decoder_.use(s);
  }

  int read_byte(const Frame& frame) override {
    while (keys_.empty()) {
      present(frame);
      wait_for_input(frame, -1);
    }
    const int b = keys_.front();
    keys_.pop_front();
    return b;
  }

  bool key_waiting(const Frame& frame) override {
    const auto now = Clock::now();
    if (keys_.empty() && now - last_poll_ >= kPollEvery) {
      last_poll_ = now;
      wait_for_input(frame, 0);
    }
    if (now - last_present_ >= kPresentEvery) present(frame);
    return !keys_.empty();
  }

  int kbhit_interval() const override { return kKbhitInterval; }

  void present(const Frame& frame) override {
    last_present_ = Clock::now();
    drain_resize();
    if (LINES < kRows || COLS < kCols) {
      show_too_small();
      return;
    }
    if (!drawn_) {
      clearok(curscr, TRUE);
      erase();
    }
    for (int i = 0; i < kCols * kRows; ++i) {
      if (drawn_ && shown_[i] == frame.cells[i]) continue;
      draw_cell(i / kCols, i % kCols, frame.cells[i]);
      shown_[i] = frame.cells[i];
    }
    drawn_ = true;
    move(frame.cursor_y - 1, frame.cursor_x - 1);
    const int shape = frame.cursor_shape >= 0 && frame.cursor_shape < 3 ? frame.cursor_shape : 2;
    if (shape != cursor_shown_) term::show_cursor(shape, cursor_style_, STDOUT_FILENO);
    cursor_shown_ = shape;
    refresh();
  }

  void tone(int hz) override {
    if (hz > 0) beep();
  }
  void tone_off() override {}

  void sleep_ms(int ms, const Frame& frame) override {
    present(frame);
    const auto until = Clock::now() + std::chrono::milliseconds(ms);
    for (auto now = Clock::now(); now < until; now = Clock::now()) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count();
      pollfd p{g_resize_pipe[0], POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left) + 1) > 0) present(frame);
    }
  }

 private:
  void draw_cell(int row, int col, uint16_t cell) {
    char32_t glyph = kCp866[cell & 0xFF];
    if (glyph == U'\u00A0') glyph = U' ';
    const wchar_t text[2] = {static_cast<wchar_t>(glyph), L'\0'};
    attr_t attrs = A_NORMAL;
    short pair = 0;
    palette_.of(cell >> 8, attrs, pair);
    cchar_t cc;
    setcchar(&cc, text, attrs, pair, nullptr);
    mvadd_wch(row, col, &cc);
  }

  void show_too_small() {
    drawn_ = false;
    erase();
    curs_set(0);
    cursor_shown_ = -1;
    const std::wstring size = std::to_wstring(COLS) + L" x " + std::to_wstring(LINES);
    const std::pair<std::wstring, std::wstring> messages[] = {{L"Нужно окно не меньше 80 x 25,", L"сейчас " + size},
                                                               {L"terminal must be at least 80 x 25,", L"it is " + size},
                                                               {L"Ctrl+C - выход,", L"Ctrl+C leaves"}};
    // A narrow terminal gets the size on a row of its own, so that it is seen.
    std::vector<std::wstring> lines;
    for (const auto& [need, now] : messages) {
      if (static_cast<int>(need.size() + 1 + now.size()) <= COLS) {
        lines.push_back(need + L' ' + now);
      } else {
        lines.push_back(need);
        lines.push_back(now);
      }
    }
    const int top = std::max(0, (LINES - static_cast<int>(lines.size())) / 2);
    for (std::size_t k = 0; k < lines.size(); ++k) mvaddnwstr(top + static_cast<int>(k), 0, lines[k].c_str(), COLS);
    refresh();
  }

  void drain_resize() {
    char b[64];
    bool resized = false;
    while (read(g_resize_pipe[0], b, sizeof b) > 0) resized = true;
    if (!resized) return;
    winsize ws{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) resizeterm(ws.ws_row, ws.ws_col);
    drawn_ = false;
  }

  // Reads what the terminal sent, waiting up to timeout_ms (-1: for good)
  // for the first byte, and decodes it; a resize in between is presented.
  void wait_for_input(const Frame& frame, int timeout_ms) {
    std::array<pollfd, 2> fds = {pollfd{STDIN_FILENO, POLLIN, 0}, pollfd{g_resize_pipe[0], POLLIN, 0}};
    const int n = poll(fds.data(), fds.size(), timeout_ms);
    if (n <= 0) return;
    if (fds[1].revents & POLLIN) present(frame);
    if (!(fds[0].revents & (POLLIN | POLLHUP | POLLERR))) return;
    std::vector<int> decoded;
    read_available(decoded);
    // The rest of a sequence may lag on a slow link; each byte that comes
    // gives the next one the escape delay again.
    for (int wait = decoder_.wait_ms(); wait >= 0; wait = decoder_.wait_ms()) {
      pollfd p{STDIN_FILENO, POLLIN, 0};
      const int ready = poll(&p, 1, wait);
      if (ready > 0) {
        read_available(decoded);
      } else if (ready == 0 || errno != EINTR) {  // a resize in between does not end the wait
        decoder_.expire(decoded);
      }
    }
    if (LINES < kRows || COLS < kCols) {
      // Nobody can see what the keys would do; Ctrl+C is the way out of a
      // terminal that cannot grow (a real vt100 has 24 rows).
      if (std::find(decoded.begin(), decoded.end(), kCtrlC) != decoded.end()) std::raise(SIGINT);
      return;
    }
    keys_.insert(keys_.end(), decoded.begin(), decoded.end());
  }

  void read_available(std::vector<int>& decoded) {
    char b[256];
    const ssize_t n = read(STDIN_FILENO, b, sizeof b);
    if (n > 0) {
      decoder_.feed(std::string_view(b, static_cast<std::size_t>(n)), decoded);
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
      std::raise(SIGHUP);  // the terminal is gone
    }
  }

  const Palette& palette_;
  const term::CursorStyle& cursor_style_;
  int cursor_shown_ = -1;  // the shape last given to the terminal; -1 none yet
  KeyDecoder decoder_;
  std::deque<int> keys_;
  std::array<uint16_t, kCols * kRows> shown_{};
  bool drawn_ = false;
  Clock::time_point last_poll_{};
  Clock::time_point last_present_{};
};

bool use_utf8_locale() {
  auto utf8 = [] { return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0; };
  if (std::setlocale(LC_ALL, "") && utf8()) return true;
  for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"})
    if (std::setlocale(LC_ALL, name) && utf8()) return true;
  return false;
}

// What the terminfo database holds for a terminal name: opened as it will
// be, but on /dev/null.
term::Entry probe(const char* name) {
  if (name == nullptr || *name == '\0' || std::strchr(name, '/')) return term::Entry::Missing;
  FILE* out = std::fopen("/dev/null", "w");
  FILE* in = std::fopen("/dev/null", "r");
  term::Entry entry = term::Entry::Missing;
  if (out && in) {
    if (SCREEN* screen = newterm(name, out, in)) {
      const bool addressable = has_capability(tigetstr("cup")) && tigetflag("hc") <= 0;
      entry = addressable ? term::Entry::Usable : term::Entry::NoCursorAddressing;
      endwin();
      delscreen(screen);
    }
  }
  if (out) std::fclose(out);
  if (in) std::fclose(in);
  return entry;
}

// Sets the terminal up for the program and puts it back however the run ends.
class TerminalGuard {
 public:
  TerminalGuard() {
    if (!use_utf8_locale()) {
      refusal_ =
          "trainer8080: no UTF-8 locale can be set, and the screen's Russian texts need one; "
          "install one (C.UTF-8 or en_US.UTF-8, e.g. with the locales package) and set LANG to it\n";
      return;
    }
    const bool tty = isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
    const char* env_term = std::getenv("TERM");
    const term::Entry own = tty ? probe(env_term) : term::Entry::Missing;
    const term::Entry fallback =
        tty && own == term::Entry::Missing ? probe(std::string(term::kFallbackTerm).c_str()) : term::Entry::Missing;
    const term::TermChoice choice = term::choose_terminal(env_term, own, fallback, tty);
    if (choice.open.empty()) {
      refusal_ = choice.message;
      return;
    }
    if (pipe(g_resize_pipe) != 0) {
      refusal_ = "trainer8080: cannot set up the terminal (no pipe)\n";
      return;
    }
    for (int fd : g_resize_pipe) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    screen_ = newterm(choice.open.c_str(), stdout, stdin);
    if (!screen_) {
      refusal_ = "trainer8080: ncurses cannot open the terminal TERM=" + choice.open + "\n";
      return;
    }
    keep(g_exit_note, choice.message);
    g_screen_active = 1;
    install_handlers();
    std::atexit(restore_terminal);  // a body that calls exit() restores too
    raw();
    noecho();
    nonl();
    keypad(stdscr, FALSE);  // the key bytes are decoded here, not by ncurses
    intrflush(stdscr, FALSE);
    typeahead(-1);
    palette_.setup();
    cursor_style_ = term::cursor_style(choice.open, tigetstr("Ss"), std::getenv("TMUX") != nullptr,
                                       std::getenv("VTE_VERSION") != nullptr);
    stand_ins_ = term::stand_ins_needed();
    // Without an alternate screen the program's last screen would stay
    // under the shell's prompt.
    const char* clear = tigetstr("clear");
    const bool own_screen = has_capability(tigetstr("smcup"));
    keep(g_reset_sequence, (own_screen || !has_capability(clear) ? std::string() : without_padding(clear)) +
                               cursor_style_.reset);
  }
  ~TerminalGuard() {
    restore_terminal();
    remove_handlers();
    if (screen_) delscreen(screen_);
    for (int& fd : g_resize_pipe) {
      if (fd >= 0) close(fd);
      fd = -1;
    }
  }
  TerminalGuard(const TerminalGuard&) = delete;
  TerminalGuard& operator=(const TerminalGuard&) = delete;

  bool ok() const { return screen_ != nullptr; }
  const std::string& refusal() const { return refusal_; }
  const Palette& palette() const { return palette_; }
  const term::CursorStyle& cursor_style() const { return cursor_style_; }
  const std::vector<StandIn>& stand_ins() const { return stand_ins_; }

 private:
  SCREEN* screen_ = nullptr;
  Palette palette_;
  term::CursorStyle cursor_style_;
  std::vector<StandIn> stand_ins_;
  std::string refusal_;  // why the screen was not started
};

// Leaves the backend installed only while the body runs.
struct BackendInstall {
  explicit BackendInstall(Backend& b) { set_backend(&b); }
  ~BackendInstall() { set_backend(nullptr); }
  BackendInstall(const BackendInstall&) = delete;
  BackendInstall& operator=(const BackendInstall&) = delete;
};

}  // namespace

int run_in_terminal(int (*body)()) {
  TerminalGuard guard;
  if (!guard.ok()) {
    std::fputs(guard.refusal().c_str(), stderr);
    return 1;
  }
  TerminalBackend terminal(guard.palette(), guard.cursor_style(), guard.stand_ins());
  BackendInstall install(terminal);
  return body();
}

}  // namespace console

// ---- the decisions, for any terminal -------------------------------------------

namespace console::term {

namespace {
constexpr int kLightGrey = 7;
// With eight colours, the foregrounds that read below 3:1 on light grey in
// xterm's palette (#e5e5e5; bright colours as bold): green, cyan, brown and
// their bright halves, light magenta, white. Light grey itself is left as
// it is: grey on grey hides on purpose.
constexpr std::array<bool, 16> kFaintOnLightGrey = {false, false, true,  true,  false, false, true,  false,
                                                    false, false, true,  true,  false, true,  true,  true};
}  // namespace

Look look_of(int attr, int colours, int pairs, bool can_blink) {
  const int fg = attr & 0x0F, bg = (attr >> 4) & 7;
  Look look;
  if (attr & 0x80) look.flags |= can_blink ? kBlink : kBold;
  if (colours >= 16 && pairs >= 128) {
    look.pair = bg * 16 + fg;
    look.fg = colour_of(fg, colours);
    look.bg = colour_of(bg, colours);
  } else if (colours >= 8 && pairs >= 64) {
    if (bg == kLightGrey && kFaintOnLightGrey[fg]) {
      // Light grey is the terminal's white here: text on it must be dark.
      look.pair = bg * 8;
      look.fg = kDosToAnsi[0];
    } else {
      look.pair = bg * 8 + (fg & 7);
      look.fg = kDosToAnsi[fg & 7];
      if (fg & 8) look.flags |= kBold;
    }
    look.bg = kDosToAnsi[bg];
  } else {
    // Black and blue are the ground of every screen; a lighter background
    // (the current line, active fields, boxes) stands out in reverse.
    if (bg > 1) look.flags |= kReverse;
    if (fg & 8) look.flags |= kBold;
  }
  return look;
}

namespace {
// The terminal's family: its TERM up to the first '-' or '.'.
std::string_view family(std::string_view term) { return term.substr(0, term.find_first_of("-.")); }
}  // namespace

CursorStyle cursor_style(std::string_view term, const char* ss, bool in_tmux, bool in_vte) {
  // DECSCUSR: 1 blinking block, 3 blinking underline (the DOS cursors blink),
  // 0 the terminal's own shape, which the user may have set; terminfo's Se
  // is a steady block in most entries.
  if (has_capability(ss)) return {tiparm(ss, 1), tiparm(ss, 3), tiparm(ss, 0)};
  const std::string_view f = family(term);
  if (f == "linux") return {"\x1b[?6c", "\x1b[?2c", "\x1b[?0c"};  // the console's own: full block, underline
  constexpr std::array<std::string_view, 9> kDecscusr = {"xterm",     "tmux", "vte", "gnome", "konsole", "foot",
                                                         "alacritty", "rxvt", "st"};
  const bool known = std::find(kDecscusr.begin(), kDecscusr.end(), f) != kDecscusr.end();
  if (known || in_tmux || in_vte) return {"\x1b[1 q", "\x1b[3 q", "\x1b[0 q"};
  return {};
}

namespace {
// TERM as it may be printed: printable ASCII only, at most 64 characters.
std::string shown(const char* term) {
  std::string s;
  for (const char* c = term; *c && s.size() < 64; ++c) s += *c >= 0x20 && *c < 0x7F ? *c : '?';
  return s;
}
}  // namespace

TermChoice choose_terminal(const char* term, Entry own, Entry fallback, bool tty) {
  const std::string fb(kFallbackTerm);
  if (!tty)
    return {"", "trainer8080: needs a terminal: stdin and stdout must both be one, not a pipe or a file\n"};
  const bool unset = term == nullptr || *term == '\0';
  const std::string name = unset ? "" : "TERM=" + shown(term);
  if (!unset && own == Entry::Usable) return {term, ""};
  if (!unset && own == Entry::NoCursorAddressing)
    return {"", "trainer8080: " + name +
                    " cannot place the cursor; the program needs a full-screen terminal (for example TERM=" + fb +
                    ")\n"};
  const std::string what = unset ? "TERM is not set" : name + " is not in this system's terminfo database";
  if (fallback != Entry::Usable)
    return {"", "trainer8080: " + what + ", and neither is " + fb +
                    "; install ncurses-base (or ncurses-term) or set TERM to a terminal this system knows\n"};
  return {fb, "trainer8080: " + what + ", so " + fb + " was used" +
                  (unset ? "" : " (install the terminal's terminfo entry to use its own)") + "\n"};
}

std::vector<StandIn> stand_ins_needed() {
  std::vector<StandIn> needed;
  for (const StandIn& s : kStandIns)
    if (!has_capability(tigetstr(s.capability))) needed.push_back(s);
  return needed;
}

void show_cursor(int shape, const CursorStyle& style, int out_fd) {
  // curs_set(2) is cvvis, which some terminals (tmux's entries) take as
  // "blink" without turning the cursor on.
  curs_set(shape == 0 ? 0 : 1);
  const std::string& sequence = shape == 1 ? style.block : style.underline;
  if (shape == 0 || sequence.empty()) return;
  refresh();  // curs_set's own bytes go first: xterm's cnorm resets the blink
  write_all(out_fd, sequence);
}

}  // namespace console::term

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
#include <vector>

#include "backend.h"
#include "cp866.h"
#include "keys.h"

namespace console {
namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kPollEvery = std::chrono::milliseconds(1);      // terminal checks while running
constexpr auto kPresentEvery = std::chrono::milliseconds(15);  // frame rate while running
constexpr int kEscDelayMs = 25;                                // rest of a sequence after ESC
constexpr int kKbhitInterval = 64;                             // kbhit calls between clock checks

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

// The xterm 256-colour palette entry nearest to an RGB colour.
int nearest_xterm256(Rgb c) {
  constexpr std::array<int, 6> levels = {0, 95, 135, 175, 215, 255};
  auto dist = [](Rgb a, Rgb b) {
    return (a.r - b.r) * (a.r - b.r) + (a.g - b.g) * (a.g - b.g) + (a.b - b.b) * (a.b - b.b);
  };
  int best = 16, best_d = 1 << 30;
  for (int i = 0; i < 216; ++i) {
    const Rgb p{levels[i / 36], levels[i / 6 % 6], levels[i % 6]};
    if (int d = dist(c, p); d < best_d) best = 16 + i, best_d = d;
  }
  for (int i = 0; i < 24; ++i) {
    const int v = 8 + 10 * i;
    if (int d = dist(c, {v, v, v}); d < best_d) best = 232 + i, best_d = d;
  }
  return best;
}

enum class ColourMode { None, Eight, Sixteen };

class Palette {
 public:
  void setup() {
    if (!has_colors() || start_color() == ERR) return;
    if (COLORS >= 16 && COLOR_PAIRS > 128) {
      mode_ = ColourMode::Sixteen;
      std::array<int, 16> colour{};
      // The fixed 256-colour palette holds the VGA colours closely and
      // leaves the user's palette alone; redefining colours is for terminals
      // with fewer.
      const bool redefine = COLORS < 256 && can_change_color();
      for (int c = 0; c < 16; ++c) {
        if (COLORS >= 256) {
          colour[c] = nearest_xterm256(kVga[c]);
        } else if (redefine) {
          init_color(static_cast<short>(c), static_cast<short>(kVga[c].r * 1000 / 255),
                     static_cast<short>(kVga[c].g * 1000 / 255), static_cast<short>(kVga[c].b * 1000 / 255));
          colour[c] = c;
        } else {
          colour[c] = kDosToAnsi[c & 7] + (c & 8);
        }
      }
      for (int bg = 0; bg < 8; ++bg)
        for (int fg = 0; fg < 16; ++fg)
          init_pair(static_cast<short>(1 + bg * 16 + fg), static_cast<short>(colour[fg]), static_cast<short>(colour[bg]));
    } else if (COLORS >= 8 && COLOR_PAIRS > 64) {
      mode_ = ColourMode::Eight;
      for (int bg = 0; bg < 8; ++bg)
        for (int fg = 0; fg < 8; ++fg)
          init_pair(static_cast<short>(1 + bg * 8 + fg), static_cast<short>(kDosToAnsi[fg]),
                    static_cast<short>(kDosToAnsi[bg]));
    }
  }

  // The ncurses attributes and colour pair of a DOS attribute byte.
  void of(int attr, attr_t& attrs, short& pair) const {
    const int fg = attr & 0x0F, bg = (attr >> 4) & 7;
    attrs = (attr & 0x80) ? A_BLINK : A_NORMAL;
    switch (mode_) {
      case ColourMode::Sixteen:
        pair = static_cast<short>(1 + bg * 16 + fg);
        break;
      case ColourMode::Eight:
        pair = static_cast<short>(1 + bg * 8 + (fg & 7));
        if (fg & 8) attrs |= A_BOLD;
        break;
      case ColourMode::None:
        pair = 0;
        if (bg != 0) attrs |= A_REVERSE;
        if (fg & 8) attrs |= A_BOLD;
        break;
    }
  }

 private:
  ColourMode mode_ = ColourMode::None;
};

// ---- signals and restoring -------------------------------------------------------

volatile std::sig_atomic_t g_screen_active = 0;
int g_resize_pipe[2] = {-1, -1};

void restore_terminal() {
  if (g_screen_active) {
    g_screen_active = 0;
    endwin();
  }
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
  explicit TerminalBackend(const Palette& palette) : palette_(palette) {}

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
    constexpr std::array<int, 3> visibility = {0, 2, 1};  // _NOCURSOR, _SOLIDCURSOR, _NORMALCURSOR
    curs_set(frame.cursor_shape >= 0 && frame.cursor_shape < 3 ? visibility[frame.cursor_shape] : 1);
    move(frame.cursor_y - 1, frame.cursor_x - 1);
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
    const char* lines[] = {"Нужно окно не меньше 80 x 25", "terminal must be at least 80 x 25"};
    for (int k = 0; k < 2; ++k) mvaddstr(LINES / 2 - 1 + k, 0, lines[k]);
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
    std::string burst;
    read_available(burst);
    // The rest of an escape sequence or of a UTF-8 character may lag a little.
    for (int tries = 0; tries < 4 && KeyDecoder::needs_more(burst); ++tries) {
      pollfd p{STDIN_FILENO, POLLIN, 0};
      if (poll(&p, 1, kEscDelayMs) <= 0) break;
      read_available(burst);
    }
    std::vector<int> decoded;
    decoder_.feed(burst, decoded);
    if (LINES < kRows || COLS < kCols) return;  // nobody can see what the keys would do
    keys_.insert(keys_.end(), decoded.begin(), decoded.end());
  }

  void read_available(std::string& burst) {
    char b[256];
    const ssize_t n = read(STDIN_FILENO, b, sizeof b);
    if (n > 0) {
      burst.append(b, static_cast<std::size_t>(n));
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
      std::raise(SIGHUP);  // the terminal is gone
    }
  }

  const Palette& palette_;
  KeyDecoder decoder_;
  std::deque<int> keys_;
  std::array<uint16_t, kCols * kRows> shown_{};
  bool drawn_ = false;
  Clock::time_point last_poll_{};
  Clock::time_point last_present_{};
};

// Sets the terminal up for the program and puts it back however the run ends.
class TerminalGuard {
 public:
  TerminalGuard() {
    if (!std::setlocale(LC_ALL, "") || std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0)
      std::setlocale(LC_ALL, "C.UTF-8");
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) return;
    if (pipe(g_resize_pipe) != 0) return;
    for (int fd : g_resize_pipe) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    screen_ = newterm(nullptr, stdout, stdin);
    if (!screen_) return;
    g_screen_active = 1;
    install_handlers();
    std::atexit(restore_terminal);  // a body that calls exit() restores too
    raw();
    noecho();
    nonl();
    keypad(stdscr, FALSE);  // the key bytes are decoded here, not by ncurses
    intrflush(stdscr, FALSE);
    typeahead(-1);
    set_escdelay(kEscDelayMs);
    palette_.setup();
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
  const Palette& palette() const { return palette_; }

 private:
  SCREEN* screen_ = nullptr;
  Palette palette_;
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
    std::fputs("trainer8080: needs a terminal (stdin and stdout) that ncurses knows\n", stderr);
    return 1;
  }
  TerminalBackend terminal(guard.palette());
  BackendInstall install(terminal);
  return body();
}

}  // namespace console

// The speed workloads W1 and W2 of ../shared/bench (beside the source
// directory): first the fast path against the plain step loop on 5000
// random programs and on both workloads, with keys and stop addresses; then whole runs in the accelerated and the normal
// display, and, when simh's altairz80 is on the PATH, its no-MMU run of the
// same programs alternately with ours. Figures are medians of the rounds,
// each less the start-up of a program that halts at once.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "differential.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kTerminalKbhitInterval = 1024;  // console/terminal.cpp's

struct Workload {
  const char* name;
  const char* file;
  uint64_t instructions;  // to the HLT, the HLT included
  std::vector<int> bytes;
};

std::vector<int> read_bin(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<unsigned char> raw{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  return {raw.begin(), raw.end()};
}

// A run from 0100 with RAM 8000-9000 to the HLT, then F7.
differential::Case whole_run(const std::vector<int>& bytes, bool accelerated) {
  differential::Case c;
  c.name = "run";
  c.bytes = bytes;
  c.idle_polls = 1L << 40;
  c.kbhit_interval = kTerminalKbhitInterval;
  c.script = [accelerated](console::HeadlessBackend& b) {
    differential::start(b, "0100", "8000", "9000");
    if (accelerated) differential::accelerated(b);
    b.ext(console::scan::F5);
    differential::leave(b);
  };
  return c;
}

double seconds_of_run(const std::vector<int>& bytes, bool accelerated, uint64_t* steps = nullptr,
                      uint64_t* cycles = nullptr) {
  const differential::Case c = whole_run(bytes, accelerated);
  const auto t0 = Clock::now();
  const differential::Outcome o = differential::run(c, true);
  const double s = std::chrono::duration<double>(Clock::now() - t0).count();
  if (steps) *steps = o.m.steps;
  if (cycles) *cycles = o.m.cycles;
  return s;
}

// altairz80 with an ini of the given program, in dir; wall-clock seconds,
// or a negative value when it could not run.
double seconds_of_simh(const fs::path& dir, const std::string& ini) {
  const auto t0 = Clock::now();
  std::fflush(stdout);
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    std::freopen("/dev/null", "w", stdout);
    std::freopen("/dev/null", "w", stderr);
    std::freopen("/dev/null", "r", stdin);
    execlp("altairz80", "altairz80", ini.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  const double s = std::chrono::duration<double>(Clock::now() - t0).count();
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? s : -1;
}

bool on_path(const char* program) {
  const char* path = std::getenv("PATH");
  if (!path) return false;
  std::string p = path;
  std::size_t start = 0;
  while (start <= p.size()) {
    const std::size_t end = std::min(p.find(':', start), p.size());
    const fs::path candidate = fs::path(p.substr(start, end - start)) / program;
    if (access(candidate.c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// The fast path against the plain step loop on the long workloads.
bool check(const std::vector<Workload>& workloads) {
  bool ok = true;
  for (const Workload& w : workloads) {
    for (bool accelerated : {true, false}) {
      std::vector<differential::Case> cases;
      cases.push_back(whole_run(w.bytes, accelerated));
      differential::Case keys = whole_run(w.bytes, accelerated);
      keys.script = [accelerated](console::HeadlessBackend& b) {
        differential::start(b, "0100", "8000", "9000");
        if (accelerated) differential::accelerated(b);
        b.ext(console::scan::F5);
        for (long polls : {1L, 1000L, 33333L, 250000L}) {
          b.byte('x', polls);
          b.ext(console::scan::F5, console::HeadlessBackend::kNeverVisible);
        }
        differential::leave(b);
      };
      cases.push_back(keys);
      differential::Case stops = whole_run(w.bytes, accelerated);
      stops.script = [accelerated](console::HeadlessBackend& b) {
        differential::start(b, "0100", "8000", "9000");
        differential::stops(b, {"0110", "0118"});
        if (accelerated) differential::accelerated(b);
        for (int k = 0; k < 200; ++k) b.ext(console::scan::F5, console::HeadlessBackend::kNeverVisible);
        b.ext(console::scan::F6, console::HeadlessBackend::kNeverVisible);  // empty the stops
        b.ext(console::scan::F1, console::HeadlessBackend::kNeverVisible);
        for (int k = 0; k < 4; ++k) b.byte(13, console::HeadlessBackend::kNeverVisible);
        b.ext(console::scan::F5, console::HeadlessBackend::kNeverVisible);
        differential::leave(b);
      };
      cases.push_back(stops);
      const char* kinds[] = {"to HLT", "keys", "stops"};
      for (std::size_t k = 0; k < cases.size(); ++k) {
        differential::Outcome fast;
        const std::string d = differential::compare(cases[k], &fast);
        std::printf("check %s %s %s: %s (%llu instructions)\n", w.name, accelerated ? "accelerated" : "normal",
                    kinds[k], d.empty() ? "same" : "DIFFERENT", static_cast<unsigned long long>(fast.m.steps));
        if (!d.empty()) {
          std::printf("%s", d.c_str());
          ok = false;
        }
      }
    }
  }
  return ok;
}

// The test suite's random programs, many more of them.
bool check_random(int count) {
  std::mt19937 g(80800);
  int differing = 0;
  uint64_t instructions = 0;
  for (int n = 0; n < count; ++n) {
    const differential::Case c = differential::random_case(g, n);
    differential::Outcome fast;
    const std::string d = differential::compare(c, &fast);
    instructions += fast.m.steps;
    if (!d.empty()) {
      if (++differing <= 5) std::printf("check %s: DIFFERENT\n%s", c.name.c_str(), d.c_str());
    }
  }
  std::printf("check %d random programs (%llu instructions): %d different\n", count,
              static_cast<unsigned long long>(instructions), differing);
  return differing == 0;
}


// ---- the terminal run ------------------------------------------------------------
// The real program in an 80 x 25 session of a tmux server of our own: the
// program file opened from the start screen, the simulator started with RAM
// 8000-9000, the display chosen, then F5 until the header shows the time T
// of the whole run (the screen after the run).
class Terminal {
 public:
  Terminal(fs::path exe, fs::path dir) : exe_(std::move(exe)), dir_(std::move(dir)), socket_(dir_ / "tmux-0") {}
  ~Terminal() { tmux("kill-server"); }

  // Seconds from F5 to the final screen, or a negative value on failure;
  // a session that did not come up is tried once more. Each run has a
  // server of its own, so none meets the one before on its way out.
  double run(const fs::path& workspace, const std::string& name, bool accelerated, uint64_t cycles) {
    const double s = run_once(workspace, name, accelerated, cycles);
    return s >= 0 ? s : run_once(workspace, name, accelerated, cycles);
  }

 private:
  double run_once(const fs::path& workspace, const std::string& name, bool accelerated, uint64_t cycles) {
    char t[32];
    const std::string final_time(t, static_cast<std::size_t>(format_time(cycles, t)));
    tmux("kill-server");
    socket_ = dir_ / ("tmux-" + std::to_string(++runs_));
    const std::string command = "cd '" + workspace.string() + "' && env TERM=xterm-256color LANG=C.UTF-8 LC_ALL=C.UTF-8 '" +
                                exe_.string() + "'; sleep 60";
    tmux("new-session -d -s t -x 80 -y 25 \"" + command + "\"");
    if (!wait_for("F1-пpогpаммиpование")) return -1;
    keys("F2");
    if (!wait_for(name)) return -1;
    keys("Enter");
    if (!wait_for("0100")) return -1;
    keys("F8");
    if (!wait_for("КЛАВИШИ СИМУЛЯТОРА")) return -1;
    keys("Space");
    if (!wait_for("начальный адpес")) return -1;
    keys("-l 0100");
    if (!wait_for("начальный адpес ОЗУ")) return -1;
    keys("-l 8000");
    if (!wait_for("конечный адpес ОЗУ")) return -1;
    keys("-l 9000");
    if (!wait_for("Pегистp пpизнаков")) return -1;
    if (accelerated) {
      keys("F9");
      if (!wait_for("Ускоpенно")) return -1;
      keys("+");
      if (!wait_for("Ускоpенно", true)) return -1;
    }
    const auto t0 = Clock::now();
    keys("F5");
    while (header().find(final_time) == std::string::npos) {
      if (Clock::now() - t0 > std::chrono::seconds(60)) return -1;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    tmux("kill-server");
    return seconds;
  }

  int tmux(const std::string& args) {
    return std::system(("tmux -S '" + socket_.string() + "' " + args + " >/dev/null 2>&1").c_str());
  }
  void keys(const std::string& k) { tmux("send-keys -t t " + k); }
  std::string screen() {
    FILE* p = popen(("tmux -S '" + socket_.string() + "' capture-pane -t t -p 2>/dev/null").c_str(), "r");
    if (!p) return {};
    std::string s;
    char b[4096];
    for (std::size_t n; (n = std::fread(b, 1, sizeof b, p)) > 0;) s.append(b, n);
    pclose(p);
    return s;
  }
  std::string header() {
    const std::string s = screen();
    return s.substr(0, s.find('\n'));
  }
  // Until text is on the screen (or, gone, off it), at most ten seconds.
  bool wait_for(const std::string& text, bool gone = false) {
    const auto t0 = Clock::now();
    while ((screen().find(text) == std::string::npos) != gone) {
      if (Clock::now() - t0 > std::chrono::seconds(10)) {
        std::printf("  terminal: waited in vain for %s\"%s\"\n", gone ? "the end of " : "", text.c_str());
        return false;
      }
      usleep(5000);
    }
    return true;
  }

  fs::path exe_, dir_, socket_;
  int runs_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  const fs::path shared = fs::path(T8080_SOURCE_DIR) / ".." / "shared" / "bench";
  // Arguments: the number of rounds; "--no-check" leaves out the comparison;
  // W1 or W2 runs that workload alone.
  int rounds = 5;
  bool checked = true;
  std::string only;
  for (int a = 1; a < argc; ++a) {
    const std::string arg = argv[a];
    if (arg == "--no-check") checked = false;
    else if (arg == "W1" || arg == "W2") only = arg;
    else rounds = std::max(1, std::atoi(argv[a]));
  }
  bool ok = !checked || check_random(5000);
  if (!fs::exists(shared / "w1.bin") || !fs::exists(shared / "w2.bin")) {
    std::printf("workloads: skipped, no w1.bin and w2.bin in %s\n", shared.c_str());
    return ok ? 0 : 1;
  }
  std::vector<Workload> workloads = {
      {"W1", "w1.bin", 100'761'990, read_bin(shared / "w1.bin")},
      {"W2", "w2.bin", 58'827'458, read_bin(shared / "w2.bin")},
  };
  if (!only.empty())
    std::erase_if(workloads, [&](const Workload& w) { return w.name != only; });
  if (checked && !check(workloads)) ok = false;

  const fs::path dir = fs::temp_directory_path() / ("t8080-bench-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const bool simh = on_path("altairz80") && fs::exists(shared / "simh.ini");
  if (simh) {
    // The reference ini for each program, and for a program that halts at once.
    std::ifstream in(shared / "simh.ini");
    const std::string ini{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    for (const char* name : {"w1.bin", "w2.bin", "hlt.bin"}) {
      std::string text = ini;
      const std::size_t at = text.find("w2.bin");
      if (at != std::string::npos) text.replace(at, 6, name);
      std::ofstream(dir / (std::string(name) + ".ini")) << text;
      if (std::string(name) != "hlt.bin") fs::copy_file(shared / name, dir / name);
    }
    std::ofstream(dir / "hlt.bin", std::ios::binary) << static_cast<char>(0x76);
  } else {
    std::printf("altairz80 not on the PATH (Debian package simh): the project's figures alone\n");
  }

  // The terminal run needs tmux and the program and its tool beside this
  // benchmark; each program file in a workspace of its own. Its start-up
  // is a NOP and a HLT, so that row 2 changes.
  const fs::path here = fs::canonical("/proc/self/exe").parent_path();
  const bool terminal = on_path("tmux") && fs::exists(here / "trainer8080") && fs::exists(here / "t8080");
  auto program_file = [&](const std::string& name, const std::vector<int>& bytes) {
    const fs::path ws = dir / ("ws-" + name);
    fs::create_directories(ws);
    std::ofstream bin(dir / (name + ".raw"), std::ios::binary);
    for (int b : bytes) bin.put(static_cast<char>(b));
    bin.close();
    const std::string cmd = "'" + (here / "t8080").string() + "' from-bin '" + (dir / (name + ".raw")).string() +
                            "' 0100 '" + (ws / ("ZJ" + name)).string() + "' >/dev/null";
    return std::system(cmd.c_str()) == 0 ? ws : fs::path();
  };
  const fs::path start_ws = terminal ? program_file("ST", {0x00, 0x76}) : fs::path();
  if (!terminal) std::printf("tmux, trainer8080 or t8080 missing: no terminal run\n");
  Terminal tty(here / "trainer8080", dir);

  const std::vector<int> halt = {0x76};
  for (const Workload& w : workloads) {
    std::vector<double> fast, normal, reference, start_ours, start_simh, tty_fast, tty_normal, tty_start;
    uint64_t steps = 0, cycles = 0;
    const fs::path ws = terminal ? program_file(w.name, w.bytes) : fs::path();
    for (int r = 0; r < rounds; ++r) {
      start_ours.push_back(seconds_of_run(halt, true));
      fast.push_back(seconds_of_run(w.bytes, true, &steps, &cycles));
      normal.push_back(seconds_of_run(w.bytes, false));
      if (simh) {
        start_simh.push_back(seconds_of_simh(dir, "hlt.bin.ini"));
        reference.push_back(seconds_of_simh(dir, std::string(w.file) + ".ini"));
      }
      if (terminal && !ws.empty()) {
        tty_start.push_back(tty.run(start_ws, "ST", true, 4));  // NOP
        tty_fast.push_back(tty.run(ws, w.name, true, cycles));
        tty_normal.push_back(tty.run(ws, w.name, false, cycles));
      }
    }
    const uint64_t instructions = steps + 1;  // the HLT is not counted as a step
    if (instructions != w.instructions) {
      std::printf("%s: %llu instructions, expected %llu\n", w.name, static_cast<unsigned long long>(instructions),
                  static_cast<unsigned long long>(w.instructions));
      ok = false;
    }
    const double s0 = median(start_ours);
    const double ref = simh ? median(reference) - median(start_simh) : 0;
    std::printf("%s, %d rounds: M instructions/s%s\n", w.name, rounds, simh ? ", and as a ratio of altairz80 no-MMU" : "");
    auto line = [&](const char* what, double seconds) {
      std::printf("  %-24s %6.0f", what, instructions / seconds / 1e6);
      if (simh) std::printf("  %5.2f", ref / seconds);
      std::printf("\n");
    };
    const double accel = median(fast) - s0, norm = median(normal) - s0;
    if (simh) line("altairz80 no-MMU", ref);
    line("accelerated, headless", accel);
    line("normal, headless", norm);
    const bool tty_ok = !tty_fast.empty() && std::none_of(tty_fast.begin(), tty_fast.end(), [](double x) { return x < 0; }) &&
                        std::none_of(tty_normal.begin(), tty_normal.end(), [](double x) { return x < 0; }) &&
                        std::none_of(tty_start.begin(), tty_start.end(), [](double x) { return x < 0; });
    if (tty_ok) {
      const double t0 = median(tty_start);
      const double tf = median(tty_fast) - t0, tn = median(tty_normal) - t0;
      line("accelerated, terminal", tf);
      line("normal, terminal", tn);
      std::printf("  terminal/headless: accelerated %.2f, normal %.2f (F5 to the final screen in tmux, start-up %.3f s)\n",
                  accel / tf, norm / tn, t0);
    } else if (terminal) {
      std::printf("  the terminal run failed\n");
    }
  }
  fs::remove_all(dir);
  return ok ? 0 : 1;
}

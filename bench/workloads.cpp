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
  c.script = [accelerated](console::HeadlessBackend& b) {
    differential::start(b, "0100", "8000", "9000");
    if (accelerated) differential::accelerated(b);
    b.ext(console::scan::F5);
    differential::leave(b);
  };
  return c;
}

double seconds_of_run(const std::vector<int>& bytes, bool accelerated, uint64_t* steps = nullptr) {
  const differential::Case c = whole_run(bytes, accelerated);
  const auto t0 = Clock::now();
  const differential::Outcome o = differential::run(c, true);
  const double s = std::chrono::duration<double>(Clock::now() - t0).count();
  if (steps) *steps = o.m.steps;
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

}  // namespace

int main(int argc, char** argv) {
  const fs::path shared = fs::path(T8080_SOURCE_DIR) / ".." / "shared" / "bench";
  // Arguments: the number of rounds; "--no-check" leaves out the comparison.
  int rounds = 5;
  bool checked = true;
  for (int a = 1; a < argc; ++a) {
    if (std::string(argv[a]) == "--no-check") checked = false;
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
  if (checked && !check(workloads)) ok = false;

  const bool simh = on_path("altairz80") && fs::exists(shared / "simh.ini");
  fs::path dir;
  if (simh) {
    // The reference ini for each program, and for a program that halts at once.
    dir = fs::temp_directory_path() / ("t8080-bench-" + std::to_string(getpid()));
    fs::create_directories(dir);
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

  const std::vector<int> halt = {0x76};
  for (const Workload& w : workloads) {
    std::vector<double> fast, normal, reference, start_ours, start_simh;
    uint64_t steps = 0;
    for (int r = 0; r < rounds; ++r) {
      start_ours.push_back(seconds_of_run(halt, true));
      fast.push_back(seconds_of_run(w.bytes, true, &steps));
      normal.push_back(seconds_of_run(w.bytes, false));
      if (simh) {
        start_simh.push_back(seconds_of_simh(dir, "hlt.bin.ini"));
        reference.push_back(seconds_of_simh(dir, std::string(w.file) + ".ini"));
      }
    }
    const uint64_t instructions = steps + 1;  // the HLT is not counted as a step
    if (instructions != w.instructions) {
      std::printf("%s: %llu instructions, expected %llu\n", w.name, static_cast<unsigned long long>(instructions),
                  static_cast<unsigned long long>(w.instructions));
      ok = false;
    }
    const double s0 = median(start_ours);
    const double accel = median(fast) - s0, norm = median(normal) - s0;
    std::printf("%s: accelerated %.0f M instructions/s, normal display %.0f M/s (%d rounds)\n", w.name,
                instructions / accel / 1e6, instructions / norm / 1e6, rounds);
    if (simh) {
      const double ref = median(reference) - median(start_simh);
      std::printf("%s: altairz80 no-MMU %.0f M/s; ratio accelerated/altairz80 %.2f, normal/altairz80 %.2f\n",
                  w.name, instructions / ref / 1e6, ref / accel, ref / norm);
    }
  }
  if (simh) fs::remove_all(dir);
  return ok ? 0 : 1;
}

// The CP/M runner: memory laid out as CP/M leaves it for a program (the
// warm boot at 0000, the BDOS call at 0005 jumping to the BDOS entry that
// 0006 names as the top of the program's memory), the program at 0100, then
// the executor until the warm boot, a HLT, a code of no instruction or the
// instruction limit. At the BDOS entry the runner answers the call itself
// and returns to the caller.
#include "CPM.h"

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <system_error>

namespace cpm {

namespace {

std::string hex4(int v) {
  char s[8];
  std::snprintf(s, sizeof s, "%04X", v & 0xFFFF);
  return s;
}
std::string hex2(int v) {
  char s[4];
  std::snprintf(s, sizeof s, "%02X", v & 0xFF);
  return s;
}

// The runner's own messages start a line, also after console output that
// ended inside one.
std::ostream& message(std::ostream& err, bool& mid_line) {
  if (mid_line) err << '\n';
  mid_line = false;
  return err;
}

// A BDOS call from the program: false (with the reason in err) for a
// function the runner does not have.
bool bdos(i8080::PackedCpu& cpu, FlatBus& bus, std::ostream& out, std::ostream& err, bool& mid_line) {
  const int function = cpu.ron[R_C];
  switch (function) {
    case 2:  // console output: the character in E
      out.put(static_cast<char>(cpu.ron[R_E]));
      mid_line = cpu.ron[R_E] != '\n';
      return true;
    case 9: {  // print string: from DE up to '$'
      int a = cpu.ron[R_D] * 256 + cpu.ron[R_E];
      for (int n = 0; n < 65536 && bus.mem[a] != '$'; ++n, a = (a + 1) & 0xFFFF) {
        out.put(static_cast<char>(bus.mem[a]));
        mid_line = bus.mem[a] != '\n';
      }
      return true;
    }
    default:
      message(err, mid_line) << "BDOS function " << function << " (C = " << hex2(function) << "h) called from "
          << hex4(bus.osyo(cpu.SP) | bus.osyo(cpu.SP + 1) << 8) << "h: the runner has only functions 2 and 9\n";
      return false;
  }
}

}  // namespace

Result run(const std::vector<uint8_t>& program, uint64_t limit, std::ostream& out, std::ostream& err) {
  FlatBus bus;
  i8080::PackedCpu cpu;  // the flags in one byte: the faster form
  Result result;
  bus.mem[0x0000] = 0x76;  // never executed: reaching 0000 ends the run
  bus.mem[0x0005] = 0xC3;  // JMP BDOS
  bus.mem[0x0006] = kBdos & 0xFF;
  bus.mem[0x0007] = kBdos >> 8;
  bus.mem[kBdos] = 0xC9;   // RET, after the runner has answered
  for (std::size_t k = 0; k < program.size(); ++k) bus.mem[kTpa + k] = program[k];
  bus.pc = kTpa;
  cpu.SP = kBdos - 2;  // holding 0000: a RET from the program is a warm boot, as under CP/M

  auto finish = [&](int status) {
    result.status = status;
    result.cycles = cpu.cycles;
    out.flush();
    return result;
  };
  for (;;) {
    if (bus.pc == 0x0000) return finish(0);
    if (bus.pc == kBdos && !bdos(cpu, bus, out, err, result.mid_line)) return finish(1);
    if (result.instructions >= limit) {
      message(err, result.mid_line) << "stopped after " << limit << " instructions at " << hex4(bus.pc)
                                    << "h (--limit N sets the limit)\n";
      return finish(1);
    }
    const int at = bus.pc;
    const int com = bus.mem[at];
    const i8080::Event e = bus.step(cpu);
    switch (e) {
      case i8080::Event::Ok:
      case i8080::Event::Jumped:
      case i8080::Event::Outside:
        ++result.instructions;
        break;
      case i8080::Event::Halt:
        message(err, result.mid_line) << "HLT at " << hex4(at) << "h\n";
        return finish(1);
      case i8080::Event::Unknown:
        message(err, result.mid_line) << "code " << hex2(com) << "h at " << hex4(at) << "h is no 8080 instruction\n";
        return finish(1);
      case i8080::Event::HandBack:
        message(err, result.mid_line) << (com == 0xDB ? "IN" : "OUT") << " at " << hex4(at) << "h: the runner has no ports\n";
        return finish(1);
    }
  }
}

int main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  uint64_t limit = kDefaultLimit;
  bool stats = false;
  std::string file;
  for (std::size_t k = 0; k < args.size(); ++k) {
    const std::string& a = args[k];
    if (a == "--stats") {
      stats = true;
    } else if (a == "--limit") {
      if (k + 1 >= args.size()) {
        err << "t8080 cpm: --limit needs a number of instructions\n";
        return 2;
      }
      const std::string& n = args[++k];
      const auto [end, ec] = std::from_chars(n.data(), n.data() + n.size(), limit);
      if (ec == std::errc::result_out_of_range) {
        err << "t8080 cpm: --limit " << n << ": too large (at most " << UINT64_MAX << ")\n";
        return 2;
      }
      if (ec != std::errc{} || end != n.data() + n.size() || limit == 0) {
        err << "t8080 cpm: --limit " << n << ": not a positive number of instructions\n";
        return 2;
      }
    } else if (file.empty() && !(a.size() > 1 && a[0] == '-')) {
      file = a;
    } else {
      err << "usage: t8080 cpm [--limit N] [--stats] FILE.COM\n";
      return 2;
    }
  }
  if (file.empty()) {
    err << "usage: t8080 cpm [--limit N] [--stats] FILE.COM\n";
    return 2;
  }
  std::error_code ec;
  const auto status = std::filesystem::status(file, ec);
  if (!std::filesystem::exists(status)) {
    err << "t8080 cpm: " << file << ": no such file\n";
    return 1;
  }
  if (!std::filesystem::is_regular_file(status)) {
    err << "t8080 cpm: " << file << ": not a file\n";
    return 1;
  }
  std::ifstream in(file, std::ios::binary);
  std::vector<uint8_t> program{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (!in && !in.eof()) {
    err << "t8080 cpm: " << file << ": cannot read\n";
    return 1;
  }
  if (program.empty()) {
    err << "t8080 cpm: " << file << ": empty\n";
    return 1;
  }
  if (program.size() > static_cast<std::size_t>(kTpaBytes)) {
    err << "t8080 cpm: " << file << ": " << program.size() << " bytes; the memory from 0100h to the BDOS at "
        << hex4(kBdos) << "h holds " << kTpaBytes << "\n";
    return 1;
  }
  Result r = run(program, limit, out, err);
  if (stats) message(err, r.mid_line) << "instructions " << r.instructions << ", cycles " << r.cycles << "\n";
  return r.status;
}

}  // namespace cpm

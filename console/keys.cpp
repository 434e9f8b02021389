// Terminal byte sequences -> DOS key bytes. Every sequence the program knows
// is in kSequences; modifier parameters (ESC [ 1;5A, ESC [ 15;2~) are
// stripped first, so Ctrl or Shift with a key gives the key itself.
#include "keys.h"

#include <algorithm>
#include <array>
#include <string>

#include "cp866.h"

namespace console {
namespace {

constexpr int kEsc = 0x1B;
constexpr int kExtended = 0x100;  // code = kExtended | scan code: 0, then the scan code
constexpr int ext(int scan_code) { return kExtended | scan_code; }

struct Sequence {
  std::string_view bytes;
  int code;
};

// xterm, tmux/screen, the Linux console, rxvt and vt100, without modifiers.
constexpr std::array kSequences = {
    Sequence{"\x1bOP", ext(scan::F1)},    Sequence{"\x1b[11~", ext(scan::F1)},
    Sequence{"\x1b[[A", ext(scan::F1)},   Sequence{"\x1b[P", ext(scan::F1)},
    Sequence{"\x1bOQ", ext(scan::F2)},    Sequence{"\x1b[12~", ext(scan::F2)},
    Sequence{"\x1b[[B", ext(scan::F2)},   Sequence{"\x1b[Q", ext(scan::F2)},
    Sequence{"\x1bOR", ext(scan::F3)},    Sequence{"\x1b[13~", ext(scan::F3)},
    Sequence{"\x1b[[C", ext(scan::F3)},   Sequence{"\x1b[R", ext(scan::F3)},
    Sequence{"\x1bOS", ext(scan::F4)},    Sequence{"\x1b[14~", ext(scan::F4)},
    Sequence{"\x1b[[D", ext(scan::F4)},   Sequence{"\x1b[S", ext(scan::F4)},
    Sequence{"\x1b[15~", ext(scan::F5)},  Sequence{"\x1b[[E", ext(scan::F5)},
    Sequence{"\x1b[17~", ext(scan::F6)},  Sequence{"\x1b[18~", ext(scan::F7)},
    Sequence{"\x1b[19~", ext(scan::F8)},  Sequence{"\x1b[20~", ext(scan::F9)},
    Sequence{"\x1b[21~", ext(scan::F10)},
    Sequence{"\x1b[A", ext(scan::Up)},    Sequence{"\x1bOA", ext(scan::Up)},
    Sequence{"\x1b[B", ext(scan::Down)},  Sequence{"\x1bOB", ext(scan::Down)},
    Sequence{"\x1b[C", ext(scan::Right)}, Sequence{"\x1bOC", ext(scan::Right)},
    Sequence{"\x1b[D", ext(scan::Left)},  Sequence{"\x1bOD", ext(scan::Left)},
    Sequence{"\x1b[H", ext(scan::Home)},  Sequence{"\x1bOH", ext(scan::Home)},
    Sequence{"\x1b[1~", ext(scan::Home)}, Sequence{"\x1b[7~", ext(scan::Home)},
    Sequence{"\x1b[F", ext(scan::End)},   Sequence{"\x1bOF", ext(scan::End)},
    Sequence{"\x1b[4~", ext(scan::End)},  Sequence{"\x1b[8~", ext(scan::End)},
    Sequence{"\x1b[2~", ext(scan::Ins)},  Sequence{"\x1b[3~", ext(scan::Del)},
    Sequence{"\x1b[5~", ext(scan::PgUp)}, Sequence{"\x1b[6~", ext(scan::PgDn)},
    Sequence{"\x1bOM", '\r'},             // keypad Enter in application mode
    // vt100: F5-F10 on the keypad's PF row and below
    Sequence{"\x1bOt", ext(scan::F5)},   Sequence{"\x1bOu", ext(scan::F6)},
    Sequence{"\x1bOv", ext(scan::F7)},   Sequence{"\x1bOl", ext(scan::F8)},
    Sequence{"\x1bOw", ext(scan::F9)},   Sequence{"\x1bOx", ext(scan::F10)},
};

// Alt+letter: the letter's scan code, a..z.
constexpr std::array<int, 26> kAltScan = {
    scan::AltA, scan::AltB, scan::AltC, scan::AltD, scan::AltE, scan::AltF, scan::AltG,
    scan::AltH, scan::AltI, scan::AltJ, scan::AltK, scan::AltL, scan::AltM, scan::AltN,
    scan::AltO, scan::AltP, scan::AltQ, scan::AltR, scan::AltS, scan::AltT, scan::AltU,
    scan::AltV, scan::AltW, scan::AltX, scan::AltY, scan::AltZ,
};

// With the Russian layout on, Alt+key sends the Cyrillic letter on that key.
constexpr std::u32string_view kRussianLower = U"йцукенгшщзфывапролдячсмить";
constexpr std::u32string_view kRussianUpper = U"ЙЦУКЕНГШЩЗФЫВАПРОЛДЯЧСМИТЬ";
constexpr std::string_view kLatinKeys = "qwertyuiopasdfghjklzxcvbnm";
static_assert(kRussianLower.size() == 26 && kRussianUpper.size() == 26);

int alt_of(char32_t u) {
  if (u >= 'a' && u <= 'z') return ext(kAltScan[u - 'a']);
  if (u >= 'A' && u <= 'Z') return ext(kAltScan[u - 'A']);
  for (std::size_t i = 0; i < kLatinKeys.size(); ++i)
    if (kRussianLower[i] == u || kRussianUpper[i] == u) return ext(kAltScan[kLatinKeys[i] - 'a']);
  return -1;
}

int utf8_length(unsigned char lead) {
  return lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
}

bool is_param(unsigned char c) { return c >= 0x30 && c <= 0x3F; }
bool is_intermediate(unsigned char c) { return c >= 0x20 && c <= 0x2F; }
bool is_final(unsigned char c) { return c >= 0x40 && c <= 0x7E; }

// How many bytes the next key takes, and whether they are all there.
struct Piece {
  std::size_t length;
  bool complete;
};

Piece measure(std::string_view s) {
  const auto n = s.size();
  const auto b0 = static_cast<unsigned char>(s[0]);
  if (b0 != kEsc) {
    const std::size_t len = utf8_length(b0);
    if (len <= 1) return {1, true};  // ASCII, or a stray byte
    for (std::size_t k = 1; k < len && k < n; ++k)
      if ((static_cast<unsigned char>(s[k]) >> 6) != 2) return {1, true};  // a broken lead alone
    return n >= len ? Piece{len, true} : Piece{n, false};
  }
  if (n == 1) return {1, false};
  const auto b1 = static_cast<unsigned char>(s[1]);
  if (b1 == '[') {
    if (n == 2) return {2, false};
    if (s[2] == '[') return n >= 4 ? Piece{4, true} : Piece{3, false};
    std::size_t i = 2;
    while (i < n && is_param(static_cast<unsigned char>(s[i]))) ++i;
    while (i < n && is_intermediate(static_cast<unsigned char>(s[i]))) ++i;
    if (i == n) return {n, false};
    return is_final(static_cast<unsigned char>(s[i])) ? Piece{i + 1, true} : Piece{i, true};
  }
  if (b1 == 'O') {
    std::size_t i = 2;
    while (i < n && is_param(static_cast<unsigned char>(s[i]))) ++i;
    return i == n ? Piece{n, false} : Piece{i + 1, true};
  }
  if (b1 == kEsc) return {1, true};  // Esc, then whatever the second ESC starts
  if (b1 >= 0x80) {
    const Piece rest = measure(s.substr(1));
    return {rest.length + 1, rest.complete};
  }
  return {2, true};
}

// ESC [ 1;5A -> ESC [ A, ESC [ 15;2~ -> ESC [ 15~, ESC O 2P -> ESC O P.
std::string strip_modifiers(std::string_view seq) {
  const std::size_t head = 2;
  const char final_byte = seq.back();
  std::string_view params = seq.substr(head, seq.size() - head - 1);
  if (seq[1] == 'O') return std::string("\x1bO") + final_byte;
  if (const auto semi = params.find(';'); semi != std::string_view::npos) {
    params = params.substr(0, semi);
    if (params == "1" && final_byte != '~') params = {};
  }
  return std::string("\x1b[").append(params) + final_byte;
}

void emit(int code, std::vector<int>& out) {
  if (code < 0) return;
  if (code & kExtended) {
    out.push_back(0);
    out.push_back(code & 0xFF);
  } else {
    out.push_back(code);
  }
}

int plain_key(unsigned char b) {
  switch (b) {
    case 0: return -1;  // a NUL would read as the start of an extended key
    case '\n': return '\r';
    case 0x7F: return '\b';
    default: return b;
  }
}

int utf8_key(std::string_view bytes) {
  std::size_t pos = 0;
  const char32_t u = decode_utf8(bytes, pos);
  if (u < 0x80 || pos != bytes.size()) return -1;  // malformed or overlong
  // xterm's Meta sets the eighth bit by default (Alt+n arrives as U+00EE);
  // no letter of code page 866 lies there.
  if (u >= 0xC0 && u < 0x100) return alt_of(u - 0x80);
  // A glyph the code page draws at a control byte (←, ♪, ⌂ ...) would act as
  // Esc, Enter or Backspace; it is dropped like a missing character.
  const int c = unicode_to_cp866(u);
  return c >= 0 && (c < 32 || c == 127) ? -1 : c;
}

}  // namespace

std::string_view::size_type KeyDecoder::decode_one(std::string_view s, std::vector<int>& out) {
  // Pasted text may end its lines with CR LF: one Enter, not two.
  const bool lf_after_cr = after_cr_ && s[0] == '\n';
  after_cr_ = s[0] == '\r';
  if (lf_after_cr) return 1;
  const Piece piece = measure(s);
  const std::string_view seq = s.substr(0, piece.length);
  const auto b0 = static_cast<unsigned char>(seq[0]);
  if (b0 != kEsc) {
    if (!piece.complete) return piece.length;  // a cut UTF-8 character
    if (seq.size() > 1) {
      emit(utf8_key(seq), out);
    } else if (b0 < 0x20 && stand_in_scan_[b0] != 0) {
      emit(ext(stand_in_scan_[b0]), out);
    } else if (b0 < 0x80) {
      emit(plain_key(b0), out);
    }
    return piece.length;
  }
  if (seq.size() == 1) {
    emit(kEsc, out);
    return 1;
  }
  const auto b1 = static_cast<unsigned char>(seq[1]);
  const bool control_sequence = (b1 == '[' || b1 == 'O') && seq.size() > 2;
  if (control_sequence) {
    if (!piece.complete) return piece.length;
    const std::string key = seq[2] == '[' && b1 == '[' ? std::string(seq) : strip_modifiers(seq);
    for (const Sequence& known : kSequences)
      if (known.bytes == key) {
        emit(known.code, out);
        break;
      }
    return piece.length;
  }
  if (b1 < 0x80) {
    emit(alt_of(b1), out);  // also ESC O alone: Alt+O
  } else if (piece.complete) {
    std::size_t pos = 0;
    const std::string_view rest = seq.substr(1);
    const char32_t u = decode_utf8(rest, pos);
    if (pos == rest.size()) emit(alt_of(u), out);
  }
  return piece.length;
}

namespace {
constexpr std::size_t kLongestKey = 32;  // longer unfinished sequences are garbage
// A cut UTF-8 character, alone or after ESC: never a key by itself.
bool waits_for_utf8(std::string_view s) {
  const std::size_t lead = s[0] == kEsc && s.size() > 1 ? 1 : 0;
  return static_cast<unsigned char>(s[lead]) >= 0x80;
}
}  // namespace

void KeyDecoder::use(const StandIn& stand_in) {
  stand_in_scan_[static_cast<unsigned char>(stand_in.control) & 0x1F] = stand_in.scan;
}

void KeyDecoder::feed(std::string_view bytes, std::vector<int>& out) {
  pending_.append(bytes);
  std::string_view rest = pending_;
  while (!rest.empty()) {
    if (!measure(rest).complete && rest.size() < kLongestKey) break;
    rest.remove_prefix(decode_one(rest, out));
  }
  pending_.erase(0, pending_.size() - rest.size());
}

int KeyDecoder::wait_ms() const {
  if (pending_.empty() || waits_for_utf8(pending_)) return -1;
  return delay_ms_;
}

void KeyDecoder::expire(std::vector<int>& out) {
  // What is kept is one unfinished key reaching to the end of the bytes.
  if (wait_ms() < 0) return;
  decode_one(pending_, out);
  pending_.clear();
}

int escape_delay_ms(const char* escdelay) {
  constexpr int kDefault = 100, kLongest = 10000;
  if (escdelay == nullptr || *escdelay == '\0') return kDefault;
  int ms = 0;
  for (const char* c = escdelay; *c; ++c) {
    if (*c < '0' || *c > '9') return kDefault;
    ms = std::min(kLongest, ms * 10 + (*c - '0'));
  }
  return ms;
}

}  // namespace console

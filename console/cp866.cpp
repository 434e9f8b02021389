// Run-time conversions between code page 866 and UTF-8.
#include "cp866.h"

namespace console {

// The size of u picks one to four bytes; each continuation byte holds six bits. U+0434 gives 0xD0
// 0xB4.
void append_utf8(std::string& out, char32_t u) {
  if (u < 0x80) {
    out += static_cast<char>(u);
  } else if (u < 0x800) {
    out += static_cast<char>(0xC0 | (u >> 6));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else if (u < 0x10000) {
    out += static_cast<char>(0xE0 | (u >> 12));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (u >> 18));
    out += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  }
}

// Each decode moves pos by at least one, so the loop ends on malformed input too. U+FFFD is not in
// the table, so a bad byte becomes '?' and clears the flag.
std::string utf8_to_cp866(std::string_view utf8, bool* ok) {
  std::string out;
  bool all = true;
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    int c = unicode_to_cp866(decode_utf8(utf8, pos));
    if (c < 0) {
      all = false;
      c = '?';
    }
    out += static_cast<char>(c);
  }
  if (ok) *ok = all;
  return out;
}

std::string cp866_to_utf8(std::string_view cp866) {
  std::string out;
  // Without the unsigned cast, bytes from 0x80 up would index negatively where char is signed.
  for (char c : cp866) append_utf8(out, kCp866[static_cast<unsigned char>(c)]);
  return out;
}

}  // namespace console

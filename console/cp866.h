// Code page 866 <-> Unicode for all 256 codes, as a DOS screen shows them
// (control codes as their glyphs, box drawing, pseudographics), plus the
// "..."_cp literal that turns a UTF-8 source text into code page 866 bytes
// at compile time; a character the code page lacks fails the build.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace console {

inline constexpr std::array<char32_t, 256> kCp866 = {
    U' ',    U'☺', U'☻', U'♥', U'♦', U'♣', U'♠', U'•', U'◘', U'○', U'◙', U'♂', U'♀', U'♪', U'♫', U'☼',
    U'►',    U'◄', U'↕', U'‼', U'¶', U'§', U'▬', U'↨', U'↑', U'↓', U'→', U'←', U'∟', U'↔', U'▲', U'▼',
    U' ',    U'!', U'"', U'#', U'$', U'%', U'&', U'\'', U'(', U')', U'*', U'+', U',', U'-', U'.', U'/',
    U'0',    U'1', U'2', U'3', U'4', U'5', U'6', U'7', U'8', U'9', U':', U';', U'<', U'=', U'>', U'?',
    U'@',    U'A', U'B', U'C', U'D', U'E', U'F', U'G', U'H', U'I', U'J', U'K', U'L', U'M', U'N', U'O',
    U'P',    U'Q', U'R', U'S', U'T', U'U', U'V', U'W', U'X', U'Y', U'Z', U'[', U'\\', U']', U'^', U'_',
    U'`',    U'a', U'b', U'c', U'd', U'e', U'f', U'g', U'h', U'i', U'j', U'k', U'l', U'm', U'n', U'o',
    U'p',    U'q', U'r', U's', U't', U'u', U'v', U'w', U'x', U'y', U'z', U'{', U'|', U'}', U'~', U'⌂',
    U'А',    U'Б', U'В', U'Г', U'Д', U'Е', U'Ж', U'З', U'И', U'Й', U'К', U'Л', U'М', U'Н', U'О', U'П',
    U'Р',    U'С', U'Т', U'У', U'Ф', U'Х', U'Ц', U'Ч', U'Ш', U'Щ', U'Ъ', U'Ы', U'Ь', U'Э', U'Ю', U'Я',
    U'а',    U'б', U'в', U'г', U'д', U'е', U'ж', U'з', U'и', U'й', U'к', U'л', U'м', U'н', U'о', U'п',
    U'░',    U'▒', U'▓', U'│', U'┤', U'╡', U'╢', U'╖', U'╕', U'╣', U'║', U'╗', U'╝', U'╜', U'╛', U'┐',
    U'└',    U'┴', U'┬', U'├', U'─', U'┼', U'╞', U'╟', U'╚', U'╔', U'╩', U'╦', U'╠', U'═', U'╬', U'╧',
    U'╨',    U'╤', U'╥', U'╙', U'╘', U'╒', U'╓', U'╫', U'╪', U'┘', U'┌', U'█', U'▄', U'▌', U'▐', U'▀',
    U'р',    U'с', U'т', U'у', U'ф', U'х', U'ц', U'ч', U'ш', U'щ', U'ъ', U'ы', U'ь', U'э', U'ю', U'я',
    U'Ё',    U'ё', U'Є', U'є', U'Ї', U'ї', U'Ў', U'ў', U'°', U'∙', U'·', U'√', U'№', U'¤', U'■', U'\u00A0',
};
static_assert(kCp866[0xA4] == U'д' && kCp866[0xAD] == U'н' && kCp866[0xE0] == U'р');
static_assert(kCp866[0xB0] == U'░' && kCp866[0xDF] == U'▀' && kCp866[0xF0] == U'Ё');

// The code page 866 byte of a Unicode character, -1 when it has none.
// ASCII (control codes included) maps to itself.
constexpr int unicode_to_cp866(char32_t u) {
  if (u < 0x80) return static_cast<int>(u);
  for (int i = 0x80; i < 256; ++i)
    if (kCp866[i] == u) return i;
  for (int i = 1; i < 0x20; ++i)
    if (kCp866[i] == u) return i;
  if (u == U'⌂') return 0x7F;
  return -1;
}

// Decodes one UTF-8 sequence at s[pos]; advances pos. Malformed bytes give
// U+FFFD and advance by one.
constexpr char32_t decode_utf8(std::string_view s, std::size_t& pos) {
  auto b0 = static_cast<unsigned char>(s[pos]);
  int len = b0 < 0x80 ? 1 : (b0 >> 5) == 6 ? 2 : (b0 >> 4) == 14 ? 3 : (b0 >> 3) == 30 ? 4 : 0;
  if (len == 0 || pos + len > s.size()) {
    ++pos;
    return 0xFFFD;
  }
  char32_t u = len == 1 ? b0 : len == 2 ? (b0 & 0x1F) : len == 3 ? (b0 & 0x0F) : (b0 & 0x07);
  for (int k = 1; k < len; ++k) {
    auto b = static_cast<unsigned char>(s[pos + k]);
    if ((b >> 6) != 2) {
      ++pos;
      return 0xFFFD;
    }
    u = (u << 6) | (b & 0x3F);
  }
  pos += len;
  return u;
}

void append_utf8(std::string& out, char32_t u);
// Unmappable characters become '?'; *ok (when given) says whether all mapped.
std::string utf8_to_cp866(std::string_view utf8, bool* ok = nullptr);
// NUL shows as a blank, like an empty cell.
std::string cp866_to_utf8(std::string_view cp866);

template <std::size_t N>
struct Utf8Literal {
  char s[N]{};
  consteval Utf8Literal(const char (&a)[N]) {
    for (std::size_t i = 0; i < N; ++i) s[i] = a[i];
  }
  consteval std::size_t cp866_size() const {
    std::string_view v(s, N - 1);
    std::size_t pos = 0, n = 0;
    while (pos < v.size()) {
      if (unicode_to_cp866(decode_utf8(v, pos)) < 0) throw "character missing from code page 866";
      ++n;
    }
    return n;
  }
};

template <Utf8Literal L>
struct Cp866Text {
  static constexpr auto value = [] {
    std::array<char, L.cp866_size() + 1> out{};
    std::string_view v(L.s, sizeof(L.s) - 1);
    std::size_t pos = 0, n = 0;
    while (pos < v.size()) out[n++] = static_cast<char>(unicode_to_cp866(decode_utf8(v, pos)));
    return out;
  }();
};

}  // namespace console

// "метка"_cp is the NUL-terminated code page 866 text of the literal.
template <console::Utf8Literal L>
constexpr const char* operator""_cp() {
  return console::Cp866Text<L>::value.data();
}

// Program files. Sections: the file layout (parse, serialize, the safe
// write), the file name input, the save dialog, the file list and the open.
#include "FUNK1.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string_view>

#include "MENU_ME.h"
#include "backend.h"
#include "conio.h"
#include "cp866.h"
#include "keys.h"

// ---- the file layout ----------------------------------------------------------

namespace progfile {

namespace {

uint16_t get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
void put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v & 0xFF));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

// A 6-byte header field: an optional minus, at least one digit, a zero byte.
bool parse_field(const uint8_t* p, int& value) {
  int k = 0;
  bool negative = false;
  if (p[0] == '-') {
    negative = true;
    k = 1;
  }
  int v = 0, digits = 0;
  while (k < 6 && p[k] >= '0' && p[k] <= '9') {
    v = v * 10 + (p[k] - '0');
    ++digits;
    ++k;
  }
  if (digits == 0 || k >= 6 || p[k] != 0) return false;
  value = negative ? -v : v;
  return true;
}

void put_field(std::vector<uint8_t>& out, int value) {
  char field[7] = {};
  std::snprintf(field, sizeof field, "%d", value);
  out.insert(out.end(), field, field + 6);
}

}  // namespace

Fault parse(std::span<const uint8_t> bytes, const Limits& limits, Image& out) {
  if (bytes.size() < static_cast<std::size_t>(kHeaderBytes)) return Fault::short_file;
  int imax = 0, cn = 0, mn = 0;
  if (!parse_field(&bytes[0], imax) || !parse_field(&bytes[6], cn) || !parse_field(&bytes[12], mn))
    return Fault::not_a_number;
  if (imax < -1 || cn < 0 || mn < 0) return Fault::not_a_number;
  if (imax >= limits.lines || cn >= limits.comments || mn >= limits.labels) return Fault::too_large;
  // An empty program saved without any record: the header alone.
  if (imax == -1 && bytes.size() == static_cast<std::size_t>(kHeaderBytes)) {
    out = Image{-1, 0, 0, {}, {comment{}}, {met1{}}};
    return Fault::none;
  }
  const std::size_t size = static_cast<std::size_t>(labels_offset(imax, cn) + kLabelBytes * (mn + 1));
  if (bytes.size() < size) return Fault::short_file;
  if (bytes.size() > size) return Fault::long_file;

  Image image;
  image.imax = imax;
  image.cn = cn;
  image.mn = mn;
  const uint8_t* p = &bytes[kHeaderBytes];
  int marked = 0;
  for (int j = 0; j <= imax; ++j, p += kLineBytes) {
    number line{static_cast<int16_t>(get16(p)), get16(p + 2), get16(p + 4),
                static_cast<int16_t>(get16(p + 6))};
    if ((line.mcod >> 8) >= kTableRows || line.metka < 0 || line.metka > mn) return Fault::bad_record;
    if (limits.block) {
      if (line.ncomment != 0) ++marked;
    } else if (line.ncomment < 0 || line.ncomment > cn) {
      return Fault::bad_record;
    }
    image.lines.push_back(line);
  }
  // A block's commented lines take their texts in order: there must be enough.
  if (limits.block && marked > cn + 1) return Fault::bad_record;
  for (int j = 0; j <= cn; ++j, p += kCommentBytes) {
    comment c{};
    std::memcpy(c.comm, p, sizeof c.comm);
    c.comm[sizeof c.comm - 1] = 0;
    image.comments.push_back(c);
  }
  for (int j = 0; j <= mn; ++j, p += kLabelBytes) {
    met1 m{};
    m.nmet = get16(p);
    std::memcpy(m.vmetka, p + 2, sizeof m.vmetka);
    m.vmetka[sizeof m.vmetka - 1] = 0;
    image.labels.push_back(m);
  }
  out = std::move(image);
  return Fault::none;
}

std::vector<uint8_t> serialize(const number* numb, const comment* text, const met1* met, int imax,
                               int cn, int mn) {
  std::vector<uint8_t> out;
  out.reserve(static_cast<std::size_t>(labels_offset(imax, cn) + kLabelBytes * (mn + 1)));
  put_field(out, imax);
  put_field(out, cn);
  put_field(out, mn);
  for (int j = 0; j <= imax; ++j) {
    put16(out, static_cast<uint16_t>(numb[j].metka));
    put16(out, numb[j].number);
    put16(out, numb[j].mcod);
    put16(out, static_cast<uint16_t>(numb[j].ncomment));
  }
  for (int j = 0; j <= cn; ++j) {
    out.insert(out.end(), text[j].comm, text[j].comm + sizeof text[j].comm);
    out.push_back(0);
  }
  for (int j = 0; j <= mn; ++j) {
    put16(out, met[j].nmet);
    out.insert(out.end(), met[j].vmetka, met[j].vmetka + sizeof met[j].vmetka);
  }
  return out;
}

void load(const Image& image, number* numb, comment* text, met1* met, bool clear_lines) {
  if (clear_lines) clr_st(numb, text, met);
  std::copy(image.lines.begin(), image.lines.end(), numb);
  std::copy(image.comments.begin(), image.comments.end(), text);
  std::copy(image.labels.begin(), image.labels.end(), met);
}

bool read_bytes(const std::string& path, std::vector<uint8_t>& out) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  struct stat st {};
  if (fstat(fileno(file), &st) != 0 || !S_ISREG(st.st_mode)) {
    std::fclose(file);
    return false;
  }
  out.clear();
  uint8_t chunk[4096];
  std::size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
    out.insert(out.end(), chunk, chunk + n);
    // Nothing this long is a program file; stop before it eats memory.
    if (out.size() > (1u << 20)) break;
  }
  const bool ok = !std::ferror(file);
  std::fclose(file);
  return ok;
}

namespace {

// Written and flushed stage by stage, up to each of `ends`, so that a failure
// names its stage.
WriteFault write_in_stages(const std::string& path, const std::vector<uint8_t>& bytes, const std::size_t (&ends)[3]) {
  // Past a file-size limit a write fails instead of ending the program.
  std::signal(SIGXFSZ, SIG_IGN);
  const std::size_t slash = path.rfind('/');
  std::string temp = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) +
                     ".t8080-save-XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0) return WriteFault::open;
  fchmod(fd, 0644);
  std::FILE* file = fdopen(fd, "wb");
  if (!file) {
    close(fd);
    unlink(temp.c_str());
    return WriteFault::open;
  }
  constexpr WriteFault faults[3] = {WriteFault::lines, WriteFault::comments, WriteFault::labels};
  std::size_t from = 0;
  WriteFault fault = WriteFault::none;
  for (int s = 0; s < 3 && fault == WriteFault::none; ++s) {
    const std::size_t n = ends[s] - from;
    if ((n > 0 && std::fwrite(bytes.data() + from, 1, n, file) != n) || std::fflush(file) != 0)
      fault = faults[s];
    from = ends[s];
  }
  if (std::fclose(file) != 0 && fault == WriteFault::none) fault = WriteFault::labels;
  if (fault == WriteFault::none && std::rename(temp.c_str(), path.c_str()) != 0) fault = WriteFault::open;
  if (fault != WriteFault::none) unlink(temp.c_str());
  return fault;
}

}  // namespace

WriteFault write_safely(const std::string& path, const std::vector<uint8_t>& bytes, int imax, int cn) {
  const std::size_t ends[3] = {std::min(bytes.size(), static_cast<std::size_t>(comments_offset(imax))),
                               std::min(bytes.size(), static_cast<std::size_t>(labels_offset(imax, cn))),
                               bytes.size()};
  return write_in_stages(path, bytes, ends);
}

bool write_whole(const std::string& path, const std::vector<uint8_t>& bytes) {
  const std::size_t ends[3] = {bytes.size(), bytes.size(), bytes.size()};
  return write_in_stages(path, bytes, ends) == WriteFault::none;
}

std::string fault_text(Fault fault, const std::string& name) {
  switch (fault) {
    case Fault::none: return {};
    case Fault::not_a_number: return "Файл "_cp + name + ": не число в заголовке"_cp;
    case Fault::too_large: return "Файл "_cp + name + " не помещается"_cp;
    case Fault::short_file: return "Файл "_cp + name + " обоpван"_cp;
    case Fault::long_file: return "Файл "_cp + name + " длиннее заголовка"_cp;
    case Fault::bad_record: return "Файл "_cp + name + " испоpчен"_cp;
  }
  return {};
}

}  // namespace progfile

// ---- screen helpers -------------------------------------------------------------

namespace {

constexpr int kListAttr = dir;      // the list: yellow on blue
constexpr int kHighlight = undir;   // the chosen name: yellow on light grey
constexpr int kBoxAttr = undir;     // dialog box: yellow on light grey
constexpr int kFrameAttr = 14;      // header and key line: yellow on black
constexpr int kBoxLeft = 40, kBoxTop = 5, kBoxRight = 78, kBoxBottom = 7;
constexpr int kNameLength = 10;     // typed characters of a file name
constexpr int kRowsPerColumn = 24;
constexpr int kColumns = 3;
constexpr int kPerPage = kRowsPerColumn * kColumns;
constexpr int kColumnStep = 27;     // p of the first column is 15, then 42, 69
constexpr int kHighlightWidth = 15;
constexpr int kNameWidth = 12;      // a name ends at column p - 3


const char* const kHeader = "  метка  адpес   код     мнемокод/комментаpий     F8 выполнить"_cp;
const char* const kKeyLine = "F1 команды F2 вставить F3 удалить F4 ассемблеp F5 печать F6 меню F7 выход"_cp;

void write_at(int x, int y, std::string_view s) {
  gotoxy(x, y);
  cprintf("%.*s", static_cast<int>(s.size()), s.data());
}

// A key and, for an extended key, its scan code in `scan`.
int read_key(int& scan) {
  int c = getch();
  scan = 0;
  if (c == 0) scan = getch();
  return c;
}

// The cells under the dialog box, put back explicitly on every way out (not
// in a destructor: a test whose key script ends inside the dialog looks at
// the dialog as it stands); the editor's listing window is selected again
// with the attribute and cursor it had.
class SavedBox {
 public:
  SavedBox() : x_(console::frame().cursor_x), y_(console::frame().cursor_y), attr_(gettextattr()) {}
  void restore() const {
    cells_.restore();
    window(1, 2, 80, 24);
    textattr(attr_);
    gotoxy(x_, y_ - 1);
  }

 private:
  int x_, y_, attr_;
  console::SavedRect cells_{kBoxLeft, kBoxTop, kBoxRight, kBoxBottom};
};

void open_box() {
  window(kBoxLeft, kBoxTop, kBoxRight, kBoxBottom);
  textattr(kBoxAttr);
  clrscr();
}

// A message on the given row of the box, then a key. The rows from there
// down are cleared first, so no question stays under it.
void box_message(int row, const std::string& text) {
  window(kBoxLeft, kBoxTop + row - 1, kBoxRight, kBoxBottom);
  textattr(kBoxAttr);
  clrscr();
  window(kBoxLeft, kBoxTop, kBoxRight, kBoxBottom);
  write_at(1, row, text);
  int scan;
  read_key(scan);
}

// Header on row 1, key line on row 25, the listing window selected.
void draw_editor_frame() {
  window(1, 1, 80, 25);
  textattr(kFrameAttr);
  gotoxy(1, 1);
  clreol();
  write_at(1, 1, kHeader);
  gotoxy(1, 25);
  clreol();
  write_at(1, 25, kKeyLine);
  textattr(kListAttr);
  window(1, 2, 80, 24);
}

// ---- file names ---------------------------------------------------------------------

// A typed name (code page 866) may not leave the current directory.
bool name_allowed(std::string_view name) {
  if (name == "." || name == "..") return false;
  return name.find('/') == std::string_view::npos && name.find('\\') == std::string_view::npos;
}

bool has_control_character(std::string_view name) {
  return std::any_of(name.begin(), name.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < 32 || u == 127;
  });
}

// The typed name without its leading and trailing blanks.
std::string trimmed(std::string_view name) {
  const std::size_t first = name.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return std::string(name.substr(first, name.find_last_not_of(' ') - first + 1));
}

bool has_prefix(const std::string& name, std::string_view prefix) {
  if (name.size() < prefix.size()) return false;
  for (std::size_t k = 0; k < prefix.size(); ++k) {
    char c = name[k];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != prefix[k]) return false;
  }
  return true;
}

struct Entry {
  std::string file;   // the name on disk
  std::string shown;  // code page 866, without the prefix
  unsigned day, month, year;
  std::string dir;    // where it lies
};

// JDNAME.TXT beside JDNAME holds the demonstration's remarks: no program.
constexpr std::string_view kRemarksSuffix = ".TXT";

bool is_remarks_file(const std::string& name) {
  return name.size() > kRemarksSuffix.size() &&
         has_prefix(name.substr(name.size() - kRemarksSuffix.size()), kRemarksSuffix);
}

std::vector<Entry> scan_directory(const std::string& dir, std::string_view prefix) {
  std::vector<Entry> found;
  DIR* d = opendir(dir.c_str());
  if (!d) return found;
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (!has_prefix(name, prefix)) continue;
    if (prefix == "JD" && is_remarks_file(name)) continue;
    struct stat st {};
    if (stat((dir + "/" + name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    std::tm tm{};
    localtime_r(&st.st_mtime, &tm);
    found.push_back({name, console::utf8_to_cp866(name.substr(prefix.size())),
                     static_cast<unsigned>(tm.tm_mday), static_cast<unsigned>(tm.tm_mon + 1),
                     static_cast<unsigned>(tm.tm_year + 1900), dir});
  }
  closedir(d);
  std::sort(found.begin(), found.end(), [](const Entry& a, const Entry& b) { return a.file < b.file; });
  return found;
}

// The files a list offers: the current directory's; for the demonstration
// programs also those of the program's own data that no file here shadows.
std::vector<Entry> list_files(std::string_view prefix, bool with_builtin) {
  std::vector<Entry> entries = scan_directory(".", prefix);
  const std::string beside = with_builtin ? helpfile::data_dir() : std::string();
  if (beside.empty()) return entries;
  const std::size_t own = entries.size();
  for (Entry& e : scan_directory(beside, prefix)) {
    const bool shadowed = std::any_of(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(own),
                                      [&](const Entry& here) { return here.file == e.file; });
    if (!shadowed) entries.push_back(std::move(e));
  }
  return entries;
}

// ---- save ------------------------------------------------------------------------------

void show_answer(bool yes) {
  window(53, 7, 55, 7);
  textattr(yes ? 14 : kBoxAttr);
  clrscr();
  cprintf("%s", "Да"_cp);
  window(56, 7, 60, 7);
  textattr(yes ? kBoxAttr : 14);
  clrscr();
  cprintf("%s", "Нет"_cp);
}

// The existing-file question; true for "Да".
bool ask_overwrite() {
  _setcursortype(_NOCURSOR);
  window(kBoxLeft, kBoxTop, kBoxRight, kBoxBottom);
  textattr(kBoxAttr);
  write_at(1, 2, "Такой файл уже существует.Пеpеписать? "_cp);
  bool yes = true;
  for (;;) {
    show_answer(yes);
    int scan;
    const int c = read_key(scan);
    if (c == 0 && scan == console::scan::Left) yes = true;
    if (c == 0 && scan == console::scan::Right) yes = false;
    if (c == K_ENTER) return yes;
  }
}

// True when the file was written.
bool save_dialog(number* numb, comment* text, met1* met, int imax, int cn, int mn, char* buf_t) {
  std::string name;
  for (;;) {
    _setcursortype(_SOLIDCURSOR);
    open_box();
    write_at(1, 1, "Введите имя файла    "_cp);
    std::memset(buf_t, 0, 32);
    if (vvod1(kNameLength, buf_t) == K_ESC) return false;
    const std::string typed = trimmed(std::string_view(buf_t, strnlen(buf_t, kNameLength)));
    if (has_control_character(typed)) {
      box_message(2, "Недопустимый символ в имени"_cp);
      continue;
    }
    if (!name_allowed(typed)) {
      box_message(2, typed.find_first_not_of('.') == std::string::npos ? "Такое имя недопустимо"_cp
                                                                       : "Имя не может содеpжать / и \\"_cp);
      continue;
    }
    name = "ZJ" + typed;
    if (access(console::cp866_to_utf8(name).c_str(), F_OK) != 0 && errno == ENOENT) break;
    if (ask_overwrite()) break;
  }
  const std::string path = console::cp866_to_utf8(name);
  // Counts the store cannot hold would make a file no open accepts.
  if (imax >= kLines || cn < 0 || cn >= kComments || mn < 0 || mn >= kLabels) {
    box_message(2, "Нет записи/n"_cp);
    return false;
  }
  const int written = std::max(imax, -1);
  auto bytes = progfile::serialize(numb, text, met, written, cn, mn);
  if (imax < 0) bytes.resize(progfile::kHeaderBytes);  // no line: the header alone
  switch (progfile::write_safely(path, bytes, written, cn)) {
    case progfile::WriteFault::none: break;
    case progfile::WriteFault::open: box_message(2, "Не могу откpыть файл "_cp + name); return false;
    case progfile::WriteFault::lines: box_message(2, "Нет записи/n"_cp); return false;
    case progfile::WriteFault::comments: box_message(2, "Нет записи комментаpия/n"_cp); return false;
    case progfile::WriteFault::labels: box_message(2, "Нет записи меток         /n"_cp); return false;
  }
  if (imax < 0) {
    box_message(2, "Нет записи/n"_cp);
    return false;
  }
  window(50, 7, 78, 7);
  textattr(kBoxAttr);
  clrscr();
  cprintf("Записано пpогpамма %d байт"_cp, imax + 1);
  int scan;
  read_key(scan);
  return true;
}

int save_program(number* numb, comment* text, met1* met, int imax, int cn, int mn, char* buf_t) {
  const SavedBox box;
  const bool written = save_dialog(numb, text, met, imax, cn, mn, buf_t);
  box.restore();
  _setcursortype(_SOLIDCURSOR);
  return written ? imax : kNotSaved;
}

// ---- the file list -----------------------------------------------------------------------

int entry_column(int index) { return index % kPerPage / kRowsPerColumn; }
int entry_row(int index) { return 2 + index % kRowsPerColumn; }

// Text straight into the list's cells: the last cell of row 25 takes a
// character without scrolling the screen.
void put_cells(int x, int y, std::string_view s) { put_text(x, y, s, kListAttr); }

void draw_page(const std::vector<Entry>& entries, int page) {
  window(1, 1, 80, 25);
  textattr(kFrameAttr);
  clrscr();
  window(1, 2, 80, 25);
  textattr(kListAttr);
  clrscr();
  window(1, 1, 80, 25);
  const int pages = (static_cast<int>(entries.size()) + kPerPage - 1) / kPerPage;
  if (pages > 1) {
    textattr(kFrameAttr);
    gotoxy(60, 1);
    cprintf("Стpаница %d из %d"_cp, page + 1, pages);
    textattr(kListAttr);
  }
  const int first = page * kPerPage;
  const int last = std::min(static_cast<int>(entries.size()), first + kPerPage);
  for (int j = first; j < last; ++j) {
    const int p = 15 + kColumnStep * entry_column(j);
    std::string shown = entries[j].shown;
    if (static_cast<int>(shown.size()) > kNameWidth) shown = shown.substr(0, kNameWidth - 1) + "~";
    put_cells(p - 3 - static_cast<int>(shown.size()) + 1, entry_row(j), shown);
    char date[24];
    std::snprintf(date, sizeof date, " %2u.%2u %u", entries[j].day, entries[j].month, entries[j].year);
    put_cells(p + 1, entry_row(j), date);
  }
}

// The 15 cells under the highlight and one blank after them, in an attribute.
void paint_highlight(int index, int attr) {
  const int x0 = 1 + kColumnStep * entry_column(index);
  const int y = entry_row(index);
  for (int x = x0; x < x0 + kHighlightWidth; ++x) {
    const Cell cell = read_cell(x, y);
    poke(a_ozy, 2 * (80 * (y - 1) + (x - 1)), static_cast<uint16_t>(attr << 8 | cell.ch));
  }
  poke(a_ozy, 2 * (80 * (y - 1) + (x0 + kHighlightWidth - 1)), static_cast<uint16_t>(attr << 8 | ' '));
}

// The index chosen with Enter, or -1 for Esc.
int choose(const std::vector<Entry>& entries) {
  const int count = static_cast<int>(entries.size());
  int index = 0;
  draw_page(entries, 0);
  _setcursortype(_NOCURSOR);
  for (;;) {
    paint_highlight(index, kHighlight);
    int scan;
    const int c = read_key(scan);
    int next = index;
    if (c == K_ENTER) return index;
    if (c == K_ESC) return -1;
    if (c != 0) {
      soun_d(50);
      continue;
    }
    switch (scan) {
      case console::scan::Down: next = index + 1; break;
      case console::scan::Up: next = index - 1; break;
      case console::scan::Right: next = index + kRowsPerColumn; break;
      case console::scan::Left: next = index - kRowsPerColumn; break;
      case console::scan::PgDn: next = index / kPerPage < (count - 1) / kPerPage ? std::min(index + kPerPage, count - 1) : -1; break;
      case console::scan::PgUp: next = index >= kPerPage ? index - kPerPage : -1; break;
      default: continue;
    }
    if (next < 0 || next >= count) {
      soun_d(50);
      continue;
    }
    paint_highlight(index, kListAttr);
    if (next / kPerPage != index / kPerPage) draw_page(entries, next / kPerPage);
    index = next;
  }
}

// A message under the list's failure, then a key; true when the user gives up.
bool open_failed(const std::string& message) {
  open_box();
  write_at(1, 1, message);
  write_at(1, 2, "Повтоpите ввод или нажмите Esc"_cp);
  int scan;
  return read_key(scan) == K_ESC;
}

// Nothing to list: a word in the box until a key, the screen as it was.
void no_files(std::string_view prefix) {
  const SavedBox box;
  open_box();
  write_at(1, 2, "Нет файлов "_cp + std::string(prefix) + "...");
  int scan;
  read_key(scan);
  box.restore();
}

// ---- the remarks of a demonstration -------------------------------------------------------

char remarks_cells[2 * 76 * 21];  // the screen under the remarks page

// The remarks beside a demonstration's file, as many bytes as a help page
// may have; empty when there is no such file.
std::string read_remarks(const Entry& entry) {
  std::vector<uint8_t> bytes;
  if (!progfile::read_bytes(entry.dir + "/" + entry.file + std::string(kRemarksSuffix), bytes)) return {};
  bytes.resize(std::min(bytes.size(), helpfile::kMaxText));
  return std::string(bytes.begin(), bytes.end());
}

// The remarks on a page under a heading with the program's name, until a key.
void show_remarks(const Entry& entry, const std::string& remarks) {
  std::string page = "Демонстpационная пpогpамма "_cp + entry.shown;
  page = std::string((76 - std::min<std::size_t>(page.size(), 76)) / 2, ' ') + page + "\r\n\r\n";
  int lines = 0;
  for (std::size_t at = 0; at < remarks.size() && lines < helpfile::kRemarkLines; ++lines) {
    std::size_t end = remarks.find('\n', at);
    if (end == std::string::npos) end = remarks.size();
    std::string line = remarks.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    page += line.substr(0, helpfile::kRemarkColumns) + "\r\n";
    at = end + 1;
  }
  for (; lines < helpfile::kRemarkLines + 1; ++lines) page += "\r\n";
  page += "  Любая клавиша - к симулятоpу"_cp;
  page += '\0';
  window(1, 1, 80, 25);
  _setcursortype(_NOCURSOR);
  helpfile::text_page(page, remarks_cells);
}

int open_program(number* numb, comment* text, met1* met, int k, int* par) {
  const std::string_view prefix = k == M_DEMO ? "JD" : "ZJ";
  for (;;) {
    std::vector<Entry> entries = list_files(prefix, k == M_DEMO);
    if (entries.empty()) {
      no_files(prefix);
      return kOpenCancelled;
    }
    const int chosen = choose(entries);
    if (chosen < 0) break;
    const Entry& entry = entries[chosen];
    const std::string name_cp = console::utf8_to_cp866(entry.file);
    std::vector<uint8_t> bytes;
    if (!progfile::read_bytes(entry.dir + "/" + entry.file, bytes)) {
      if (open_failed("Не могу откpыть файл "_cp + name_cp)) break;
      continue;
    }
    progfile::Image image;
    const progfile::Fault fault = progfile::parse(bytes, progfile::kProgramLimits, image);
    if (fault != progfile::Fault::none) {
      if (open_failed(progfile::fault_text(fault, name_cp))) break;
      continue;
    }
    progfile::load(image, numb, text, met, true);
    par[P_FILE_LAST] = image.imax;
    par[P_FILE_COMMENTS] = image.cn;
    par[P_FILE_LABELS] = image.mn;
    draw_editor_frame();
    if (k == M_DEMO) {
      program_remarks = read_remarks(entry);
      if (!program_remarks.empty()) {
        clrscr();  // the listing window, still showing the file list
        show_remarks(entry, program_remarks);
        draw_editor_frame();
      }
    }
    _setcursortype(_NORMALCURSOR);
    return image.imax;
  }
  // The user gave up.
  for (int s = 0; s < 4; ++s) par[s] = 0;
  draw_editor_frame();
  _setcursortype(_NORMALCURSOR);
  return kOpenCancelled;
}

}  // namespace

// ---- the entry points -----------------------------------------------------------------------

int vvod1(int a, char* string) {
  int i = 0;
  for (;;) {
    int scan;
    int c = read_key(scan);
    if (c == K_ESC) return K_ESC;
    if (c == 0) {
      if (scan == console::scan::AltH) {
        c = 'p';
      } else if (scan == console::scan::Right) {
        if (++i >= a) return K_RIGHT;
        gotoxy(wherex() + 1, wherey());
        continue;
      } else if (scan == console::scan::Left) {
        if (i == 0) {
          soun_d(50);
        } else {
          --i;
          gotoxy(wherex() - 1, wherey());
        }
        continue;
      } else {
        continue;
      }
    }
    if (c == console::key::Backspace) {
      soun_d(50);
      if (i > 0) {
        --i;
        gotoxy(wherex() - 1, wherey());
        const auto& f = console::frame();
        const Cell cell = read_cell(f.cursor_x, f.cursor_y);
        poke(a_ozy, 2 * (80 * (f.cursor_y - 1) + (f.cursor_x - 1)), static_cast<uint16_t>(cell.attr << 8 | ' '));
      }
      continue;
    }
    if (c == K_ENTER) return i == 0 ? K_EMPTY_ENTER : K_DONE;
    string[i] = static_cast<char>(c);
    // The byte goes straight into the cell: a control code shows as its glyph.
    const auto& f = console::frame();
    const Cell cell = read_cell(f.cursor_x, f.cursor_y);
    poke(a_ozy, 2 * (80 * (f.cursor_y - 1) + (f.cursor_x - 1)), static_cast<uint16_t>(cell.attr << 8 | (c & 0xFF)));
    if (i >= a - 1) {
      soun_d(20);
    } else {
      ++i;
      gotoxy(wherex() + 1, wherey());
    }
  }
}

int wrrd(number* numb, comment* text, met1* met, int i, int imax, int cn, int mn, int k, int w,
         int* par, int f, char* buf_t) {
  if (k == M_SAVE) return save_program(numb, text, met, imax, cn, mn, buf_t);
  if (k == M_OWN || k == M_DEMO) return open_program(numb, text, met, k, par);
  return imax;
}

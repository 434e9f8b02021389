// The simulator's journal (F4, a step back) and its history view (F10).
//
// Two rings in static storage: kRecords records of the state before each
// change, and kLogCells old values of the cells written. A record is taken
// back by putting its state back and its cells back, newest first; a record
// of the automatic run's fast path covers a stretch of instructions and is
// taken back one instruction at a time by executing the stretch again, up
// to the instruction before the last, from the state it records. The
// history is rebuilt the same way, backwards from the machine as it is.
#include "WORK_UNDO.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>

#include "DATA.h"
#include "WORK_FAST.h"
#include "conio.h"
#include "cp866.h"
#include "keys.h"

namespace undo {

namespace detail {
uint32_t g_cells[kLogCells];
uint32_t g_logged = 0;
uint32_t g_marks[kRamCells];
uint32_t g_generation = 1;
}  // namespace detail

namespace {

using detail::g_cells;
uint32_t& g_written = detail::g_logged;

// A logged cell: a RAM address, or kPortCell + 256 x table + element.
constexpr uint32_t kPortCell = 0x10000;

struct Record {
  uint64_t cycles;       // T before, in clock cycles
  uint32_t written;      // g_written before: the record's cells follow from here
  uint32_t count;        // Run: instructions of the stretch; otherwise 1
  uint16_t SP, numozy;
  int16_t line, row, port_panel;
  std::array<uint8_t, 8> ron;  // registers by register code
  uint8_t flags;         // Z M C AC P in bits 0-4
  uint8_t inta;
  Kind kind;
};

static_assert(sizeof(Record) == 40, "the journal's size is stated in the README");
Record g_records[kRecords];
uint32_t g_total = 0;  // records made (less those taken back); the ring position
uint32_t g_first = 0;  // the oldest record still whole
bool g_open = false;   // the newest record is a stretch of the run that the next may continue

Record& at(uint32_t k) { return g_records[k & (kRecords - 1)]; }

uint8_t flags_of(const Machine& m) {
  uint8_t f = 0;
  for (int k = 0; k < 5; ++k) f |= static_cast<uint8_t>((m.pris[k] & 1) << k);
  return f;
}

Record state_of(Kind kind, const Machine& m, const Place& p) {
  Record r{};
  r.cycles = m.cycles;
  r.written = g_written;
  r.count = 1;
  r.SP = static_cast<uint16_t>(m.SP);
  r.numozy = m.numozy;
  r.line = static_cast<int16_t>(p.line);
  r.row = static_cast<int16_t>(p.row);
  r.port_panel = static_cast<int16_t>(p.port_panel);
  for (int k = 0; k < 8; ++k) r.ron[k] = static_cast<uint8_t>(m.ron[k]);
  r.flags = flags_of(m);
  r.inta = static_cast<uint8_t>(m.inta);
  r.kind = kind;
  return r;
}

void put_state(const Record& r, Machine& m, Place& p) {
  m.cycles = r.cycles;
  m.SP = r.SP;
  m.numozy = r.numozy;
  for (int k = 0; k < 8; ++k) m.ron[k] = r.ron[k];
  for (int k = 0; k < 5; ++k) m.pris[k] = (r.flags >> k) & 1;
  m.inta = r.inta;
  p.line = r.line;
  p.row = r.row;
  p.port_panel = r.port_panel;
}

bool registers_equal(const Record& r, const Machine& m) {
  for (int k = 0; k < 8; ++k)
    if (k != R_M && r.ron[k] != (m.ron[k] & 0xFF)) return false;
  return r.flags == flags_of(m) && r.SP == (m.SP & 0xFFFF) && r.inta == m.inta;
}

// The cell a log entry names, in m.
int* cell_of(Machine& m, uint32_t entry) {
  const uint32_t where = entry >> 8;
  if (where >= kPortCell) {
    auto& table = (where & 0x100) ? m.in_port : m.out_port;
    const uint32_t element = where & 0xFF;
    return element < table.size() ? &table[element] : nullptr;
  }
  const unsigned k = where - m.minozy;
  return where >= m.minozy && where <= m.maxozy ? &m.ozy[k] : nullptr;
}

// The record's cells back, newest first, down to its start.
void put_cells_back(Machine& m, uint32_t from) {
  while (g_written != from) {
    const uint32_t entry = g_cells[--g_written & (kLogCells - 1)];
    if (int* cell = cell_of(m, entry)) *cell = static_cast<int>(entry & 0xFF);
  }
}

// The first RAM address logged from `from` to `to`, or -1.
int first_ram_cell(uint32_t from, uint32_t to) {
  for (; from != to; ++from) {
    const uint32_t where = g_cells[from & (kLogCells - 1)] >> 8;
    if (where < kPortCell) return static_cast<int>(where);
  }
  return -1;
}

// A generation no cell is marked with: what the fast path writes from now
// on is logged again at its first write.
void new_generation() {
  if (++detail::g_generation == 0) {
    std::fill(std::begin(detail::g_marks), std::end(detail::g_marks), 0u);
    detail::g_generation = 1;
  }
}

// The newest record can be taken back while its cells are all in the log.
bool newest_whole() { return g_total != g_first && g_written - at(g_total - 1).written <= kLogCells; }

// Executes n instructions of a stretch on m from place p, as the fast path
// did, logging their cells.
void execute_again(Machine& m, Place& p, const number* numb, int imax, uint64_t n) {
  const uint64_t steps = m.steps;
  fast_replay(m, imax, numb[0].number, p.line, p.row, n);
  m.steps = steps;
}

}  // namespace

void clear() {
  g_total = g_first = 0;
  g_written = 0;
  g_open = false;
  new_generation();
}

void record(Kind kind, const Machine& m, const Place& place) {
  g_open = false;
  new_generation();
  at(g_total) = state_of(kind, m, place);
  ++g_total;
  if (g_total - g_first > kRecords) g_first = g_total - kRecords;
}

void drop_if_unchanged(const Machine& m) {
  if (g_total == g_first) return;
  const Record& r = at(g_total - 1);
  if (r.written == g_written && registers_equal(r, m) && r.cycles == m.cycles) --g_total;
}

void run_begins(const Machine& m, const Place& place, bool continues) {
  if (continues && g_open && g_total != g_first && at(g_total - 1).count < kStretch) return;
  record(Kind::Run, m, place);
  at(g_total - 1).count = 0;
}

void run_ends(uint64_t executed) {
  Record& r = at(g_total - 1);
  r.count = static_cast<uint32_t>(std::min<uint64_t>(r.count + executed, UINT32_MAX));
  g_open = r.count != 0;
  if (r.count == 0) --g_total;
}

void port_written(bool input, int element, int old) {
  const uint32_t where = kPortCell + (input ? 0x100u : 0u) + static_cast<uint32_t>(element & 0xFF);
  g_cells[g_written++ & (kLogCells - 1)] = where << 8 | (old & 0xFF);
}

bool take_back(Machine& m, Place& place, const number* numb, int imax, TakenBack& what) {
  if (!newest_whole()) return false;
  g_open = false;
  new_generation();  // the stretch executed again logs its cells anew
  Record& r = at(g_total - 1);
  what.kind = r.kind;
  const uint32_t end = g_written;
  put_cells_back(m, r.written);
  put_state(r, m, place);
  if (r.kind == Kind::Run && r.count > 1) {
    --r.count;
    execute_again(m, place, numb, imax, r.count);
  } else {
    --g_total;
  }
  // Executed again, the stretch logs the same cells as before, so the log
  // from here to the old end still holds what the instruction taken back wrote.
  what.first_address = first_ram_cell(g_written, end);
  return true;
}

// ---- the history ---------------------------------------------------------------

namespace {

Machine g_copy, g_scratch;  // the machine as it was, and a stretch executed again on it

struct Text {
  char* s;
  int n = 0;
  int limit = 80;
  void add(const char* text) {
    while (*text && n < limit) s[n++] = *text++;
    s[n] = '\0';
  }
};

// What a change did, items two blanks apart.
struct Changes {
  char text[81] = "";
  int n = 0;
  void add(const char* item) {
    Text t{text, n};
    if (n > 0) t.add("  ");
    t.add(item);
    n = t.n;
  }
};

constexpr const char* kRegisterNames[8] = {"B", "C", "D", "E", "H", "L", "", "A"};
constexpr const char* kFlagNames[5] = {"Z", "M", "C", "AC", "P"};
constexpr int kRegisterOrder[7] = {R_A, R_B, R_C, R_D, R_E, R_H, R_L};

void register_changes(Changes& c, const Record& before, const Machine& after) {
  char s[32];
  for (int r : kRegisterOrder) {
    if (before.ron[r] == (after.ron[r] & 0xFF)) continue;
    std::snprintf(s, sizeof s, "%s %02x\x1a%02x", kRegisterNames[r], before.ron[r], after.ron[r] & 0xFF);
    c.add(s);
  }
  for (int f = 0; f < 5; ++f) {
    const int was = (before.flags >> f) & 1;
    if (was == (after.pris[f] & 1)) continue;
    std::snprintf(s, sizeof s, "%s %d\x1a%d", kFlagNames[f], was, after.pris[f] & 1);
    c.add(s);
  }
  if (before.SP != (after.SP & 0xFFFF)) {
    std::snprintf(s, sizeof s, "SP %04x", after.SP & 0xFFFF);
    c.add(s);
  }
  if (before.inta != after.inta) c.add(after.inta == 0 ? "EI" : "DI");
}

// One written cell of m with its value now: "[8000] 12", or a port's value.
struct Written {
  uint32_t where;
  int value;
  int port;  // the port's address for a port's value, else -1
};

void cell_changes(Changes& c, const Written* w, int n) {
  char s[40];
  for (int k = 0; k < n; ++k) {
    if (w[k].where < kPortCell) {
      std::snprintf(s, sizeof s, "[%04x] %02x", w[k].where, w[k].value & 0xFF);
    } else if (w[k].port >= 0) {
      std::snprintf(s, sizeof s, (w[k].where & 0x100) ? "ввод %02x: %02x"_cp : "вывод %02x: %02x"_cp,
                    w[k].port & 0xFF, w[k].value & 0xFF);
    } else {
      continue;
    }
    c.add(s);
  }
}

// The cells logged from `from` to `to` are put back into g_copy, newest
// first, and listed with the values they had, oldest first.
void put_back_listing(Changes& c, uint32_t from, uint32_t to) {
  Written w[8];
  int n = 0;
  for (uint32_t k = to; k != from;) {
    const uint32_t entry = g_cells[--k & (kLogCells - 1)];
    int* cell = cell_of(g_copy, entry);
    if (!cell) continue;
    const uint32_t where = entry >> 8;
    int port = -1;
    if (where >= kPortCell && (where & 0xFF) >= 2 && (where & 1) == 0) port = *(cell - 1);
    if (n < 8 && (where < kPortCell || port >= 0)) w[n++] = {where, *cell, port};
    *cell = static_cast<int>(entry & 0xFF);
  }
  std::reverse(w, w + n);
  cell_changes(c, w, n);
}

const char* caption_of(Kind kind) {
  switch (kind) {
    case Kind::Interrupt: return "пpеpывание"_cp;
    case Kind::Registers: return "пpавка pегистpов"_cp;
    case Kind::Ram: return "окно ОЗУ"_cp;
    default: return "";
  }
}

// Address, the instruction's bytes and its mnemonic as the listing writes
// them, then the changes; a change of no instruction has its caption.
void write_row(char* out, const number* numb, int imax, int line, Kind kind, const Changes& c) {
  Text row{out};
  out[0] = '\0';
  char s[48];
  if ((kind == Kind::Step || kind == Kind::Run) && line >= 0 && line <= imax) {
    std::snprintf(s, sizeof s, " %04x  ", numb[line].number);
    row.add(s);
    const int table_row = lookup_code(numb[line].mcod & 0xFF);
    const int length = table_row >= 0 ? row_length(table_row) : 1;
    for (int k = 0; k < 3; ++k) {
      if (k < length && line + k <= imax) std::snprintf(s, sizeof s, "%02x ", numb[line + k].mcod & 0xFF);
      else std::snprintf(s, sizeof s, "   ");
      row.add(s);
    }
    std::snprintf(s, sizeof s, " %-14s", table_row >= 0 ? mcod[table_row] : "");
  } else {
    std::snprintf(s, sizeof s, " %-31s", caption_of(kind));
  }
  row.add(s);
  row.add(c.text);
}

}  // namespace

int history(const Machine& m, const number* numb, int imax, char (*rows)[81]) {
  g_copy = m;
  int n = 0;  // rows filled from the end of `rows` backwards
  uint32_t to = g_written;
  for (uint32_t k = g_total; k != g_first && n < kHistoryRows;) {
    const Record& r = at(--k);
    if (to - r.written > kLogCells) break;
    Changes c;
    if (r.kind != Kind::Run) {
      register_changes(c, r, g_copy);
      put_back_listing(c, r.written, to);
      Place p;
      put_state(r, g_copy, p);
      write_row(rows[kHistoryRows - 1 - n], numb, imax, r.line, r.kind, c);
      ++n;
    } else {
      // The stretch again from its start on a scratch machine, one
      // instruction at a time; the few cells each logs past the log's end
      // are put back after it. Only the rows that still fit are written.
      put_back_listing(c, r.written, to);
      Place p;
      put_state(r, g_copy, p);
      g_scratch = g_copy;
      const int want = static_cast<int>(std::min<uint64_t>(r.count, kHistoryRows - n));
      for (uint32_t q = 0; q < r.count; ++q) {
        const Record before = state_of(Kind::Run, g_scratch, p);
        const int line = p.line;
        const uint32_t end = g_written;
        std::array<uint32_t, 4> kept;
        for (uint32_t e = 0; e < kept.size(); ++e) kept[e] = g_cells[(end + e) & (kLogCells - 1)];
        new_generation();  // every cell the instruction writes is logged
        fast_replay(g_scratch, imax, numb[0].number, p.line, p.row, 1);
        const int row = static_cast<int>(q) - static_cast<int>(r.count - static_cast<uint32_t>(want));
        if (row >= 0) {
          Changes one;
          register_changes(one, before, g_scratch);
          Written w[4];
          int cells = 0;
          for (uint32_t e = end; e != g_written && cells < 4; ++e) {
            const uint32_t where = g_cells[e & (kLogCells - 1)] >> 8;
            w[cells++] = {where, g_scratch.ram(static_cast<uint16_t>(where)), -1};
          }
          cell_changes(one, w, cells);
          write_row(rows[kHistoryRows - n - want + row], numb, imax, line, Kind::Run, one);
        }
        for (uint32_t e = 0; e < kept.size(); ++e) g_cells[(end + e) & (kLogCells - 1)] = kept[e];
        g_written = end;
      }
      n += want;
    }
    to = r.written;
  }
  // Oldest first from rows[0].
  if (n < kHistoryRows) std::memmove(rows[0], rows[kHistoryRows - n], static_cast<std::size_t>(n) * 81);
  return n;
}

// ---- the history view ------------------------------------------------------------

namespace {

constexpr int kShown = 23;  // rows 2-24
constexpr int kBlack = 14, kBlue = 30;

void put_text(int x, int y, int attr, const char* s) {
  for (; *s && x <= 80; ++x, ++s)
    poke(0xB800, 2 * (80 * (y - 1) + x - 1), static_cast<uint16_t>(attr << 8 | static_cast<unsigned char>(*s)));
}
void fill_row(int y, int attr) {
  for (int x = 1; x <= 80; ++x) poke(0xB800, 2 * (80 * (y - 1) + x - 1), static_cast<uint16_t>(attr << 8 | ' '));
}

char g_rows[kHistoryRows][81];
char g_screen[2 * 80 * 25];

void draw_history(int top, int n) {
  for (int k = 0; k < kShown; ++k) {
    fill_row(2 + k, kBlue);
    if (top + k < n) put_text(1, 2 + k, kBlue, g_rows[top + k]);
  }
  char s[48];
  std::snprintf(s, sizeof s, "стpоки %d-%d из %d"_cp, top + 1, std::min(top + kShown, n), n);
  fill_row(25, kBlack);
  put_text(1, 25, kBlack, " \x18\x19 PgUp PgDn - листать   Esc - возвpат"_cp);
  put_text(80 - static_cast<int>(std::strlen(s)), 25, kBlack, s);
}

}  // namespace

bool history_view(const Machine& m, const number* numb, int imax) {
  const int n = history(m, numb, imax, g_rows);
  if (n == 0) return false;
  gettext(1, 1, 80, 25, g_screen);
  fill_row(1, kBlack);
  put_text(2, 1, kBlack, "адpес"_cp);
  put_text(8, 1, kBlack, "код"_cp);
  put_text(18, 1, kBlack, "мнемокод"_cp);
  put_text(33, 1, kBlack, "что изменилось   (последние команды)"_cp);
  const int last_top = std::max(0, n - kShown);
  int top = last_top;
  for (;;) {
    draw_history(top, n);
    int key = getch();
    if (key == 27) break;
    if (key != 0) continue;
    key = getch();
    int to = top;
    switch (key) {
      case console::scan::Up: to = top - 1; break;
      case console::scan::Down: to = top + 1; break;
      case console::scan::PgUp: to = top - kShown; break;
      case console::scan::PgDn: to = top + kShown; break;
      case console::scan::Home: to = 0; break;
      case console::scan::End: to = last_top; break;
      default: continue;
    }
    to = std::clamp(to, 0, last_top);
    if (to == top) soun_d(20);  // the end of the list
    top = to;
  }
  puttext(1, 1, 80, 25, g_screen);
  return true;
}

}  // namespace undo

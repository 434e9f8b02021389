// The simulator's journal (F4, a step back) and its history view (F10).
//
// In static storage: kRecords records of the state before each change,
// kLogCells cells written by steps with their old and new values, and
// kSnapshots copies of the RAM and the ports. A record of a step is taken
// back by putting its state and its cells' old values back, newest first. A
// record of the automatic run's fast path covers a stretch of instructions
// and logs no cells: the RAM before it is rebuilt from the newest copy
// before it, going forward (the steps put their new values in, the
// stretches are executed again), and the stretch is then executed again up
// to the instruction before the one taken back. The history is rebuilt
// forward the same way.
#include "WORK_UNDO.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "DATA.h"
#include "WORK_FAST.h"
#include "conio.h"
#include "cp866.h"
#include "keys.h"

namespace undo {

namespace {

// ---- the rings ---------------------------------------------------------------------

// A logged cell: where << 16 | old << 8 | new; where is a RAM address, or
// kPortCell + 256 x table + element.
constexpr uint32_t kPortCell = 0x10000;
uint64_t g_cells[kLogCells];
uint32_t g_written = 0;  // cells logged so far; the ring position

uint32_t where_of(uint64_t entry) { return static_cast<uint32_t>(entry >> 16); }
int old_of(uint64_t entry) { return static_cast<int>((entry >> 8) & 0xFF); }
int new_of(uint64_t entry) { return static_cast<int>(entry & 0xFF); }
uint64_t& cell_at(uint32_t k) { return g_cells[k & (kLogCells - 1)]; }

void log_cell(uint32_t where, int old, int value) {
  cell_at(g_written++) = static_cast<uint64_t>(where) << 16 | (old & 0xFF) << 8 | (value & 0xFF);
}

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
uint32_t g_first = 0;  // the oldest record kept
bool g_open = false;   // the newest record is a stretch of the run that the next may continue

Record& at(uint32_t k) { return g_records[k & (kRecords - 1)]; }

// The RAM and the ports as they were before record `record`.
struct Snapshot {
  bool valid = false;
  uint32_t record = 0;
  uint32_t written = 0;  // g_written then
  uint64_t steps = 0;    // the machine's instruction count then
  std::array<int, kRamCells> ozy{};
  std::array<int, kPortSlots> out_port{}, in_port{};
};
// kSnapshots taken now and then, and one more: the RAM a step back last
// rebuilt, so that the next step back into the same stretch starts there.
Snapshot g_snapshots[kSnapshots + 1];
int g_next_snapshot = 0;
Snapshot& g_rebuilt = g_snapshots[kSnapshots];

Machine g_work;  // a machine the RAM is rebuilt on

int ram_cells(const Machine& m) { return std::min<int>(m.maxozy - m.minozy + 1, kRamCells); }

void copy_ram(const Machine& from, Machine& to) {
  std::copy_n(from.ozy.begin(), ram_cells(from), to.ozy.begin());
  to.out_port = from.out_port;
  to.in_port = from.in_port;
}

void take_snapshot(Snapshot& s, const Machine& m) {
  s.valid = true;
  s.record = g_total;
  s.written = g_written;
  s.steps = m.steps;
  std::copy_n(m.ozy.begin(), ram_cells(m), s.ozy.begin());
  s.out_port = m.out_port;
  s.in_port = m.in_port;
}

// A copy to start from for the RAM before record t: its records and the
// cells logged since are all still kept.
bool usable(const Snapshot& s, uint32_t t) {
  return s.valid && s.record <= t && s.record >= g_first && s.record <= g_total &&
         g_written - s.written <= kLogCells;
}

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
int* cell_of(Machine& m, uint64_t entry) {
  const uint32_t where = where_of(entry);
  if (where >= kPortCell) {
    auto& table = (where & 0x100) ? m.in_port : m.out_port;
    const uint32_t element = where & 0xFF;
    return element < table.size() ? &table[element] : nullptr;
  }
  return where >= m.minozy && where <= m.maxozy ? &m.ozy[where - m.minozy] : nullptr;
}

// Where record k's cells end in the log.
uint32_t end_of(uint32_t k) { return k + 1 < g_total ? at(k + 1).written : g_written; }

// Executes n instructions of a stretch on m from place p, as the fast path did.
void execute_again(Machine& m, Place& p, const number* numb, int imax, uint64_t n) {
  const uint64_t steps = m.steps;
  fast_replay(m, imax, numb[0].number, p.line, p.row, n);
  m.steps = steps;
}

// Record k done again on w, which holds the RAM and ports before it.
void redo(uint32_t k, Machine& w, const number* numb, int imax) {
  const Record& r = at(k);
  if (r.kind == Kind::Run) {
    Place p;
    put_state(r, w, p);
    execute_again(w, p, numb, imax, r.count);
    return;
  }
  for (uint32_t e = r.written; e != end_of(k); ++e)
    if (int* cell = cell_of(w, cell_at(e))) *cell = new_of(cell_at(e));
}

// The RAM and ports before record t rebuilt on w (minozy and maxozy as in
// m); false when no copy is kept from which it can be.
bool rebuild(uint32_t t, const Machine& m, Machine& w, const number* numb, int imax) {
  const Snapshot* best = nullptr;
  for (const Snapshot& s : g_snapshots)
    if (usable(s, t) && (!best || s.record > best->record)) best = &s;
  if (!best) return false;
  w.minozy = m.minozy;
  w.maxozy = m.maxozy;
  std::copy_n(best->ozy.begin(), ram_cells(m), w.ozy.begin());
  w.out_port = best->out_port;
  w.in_port = best->in_port;
  for (uint32_t k = best->record; k != t; ++k) redo(k, w, numb, imax);
  return true;
}

// The first RAM address whose cell differs between a and b, or -1.
int first_difference(const Machine& a, const Machine& b) {
  const int n = ram_cells(a);
  for (int k = 0; k < n; ++k)
    if (a.ozy[k] != b.ozy[k]) return a.minozy + k;
  return -1;
}

Machine g_before;  // the machine before a step back, to find the cell it changed

}  // namespace

void clear() {
  g_total = g_first = 0;
  g_written = 0;
  g_open = false;
  for (Snapshot& s : g_snapshots) s.valid = false;
}

void record(Kind kind, const Machine& m, const Place& place) {
  g_open = false;
  const Snapshot& newest = g_snapshots[(g_next_snapshot + kSnapshots - 1) % kSnapshots];
  if (!usable(newest, g_total) || m.steps - newest.steps >= kSnapshotEvery ||
      g_total - newest.record >= kSnapshotRecords) {
    take_snapshot(g_snapshots[g_next_snapshot], m);
    g_next_snapshot = (g_next_snapshot + 1) % kSnapshots;
  }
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

void ram_written(unsigned address, int old, int value) { log_cell(address & 0xFFFF, old, value); }

void port_written(bool input, int element, int old, int value) {
  log_cell(kPortCell + (input ? 0x100u : 0u) + static_cast<uint32_t>(element & 0xFF), old, value);
}

bool take_back(Machine& m, Place& place, const number* numb, int imax, TakenBack& what) {
  if (g_total == g_first) return false;
  const uint32_t t = g_total - 1;
  Record& r = at(t);
  g_before.minozy = m.minozy;
  g_before.maxozy = m.maxozy;
  copy_ram(m, g_before);
  if (r.kind == Kind::Run) {
    if (!rebuild(t, m, g_work, numb, imax)) return false;
    take_snapshot(g_rebuilt, g_work);
    g_rebuilt.record = t;
    g_rebuilt.written = r.written;
    copy_ram(g_work, m);
  } else {
    if (g_written - r.written > kLogCells) return false;
    while (g_written != r.written) {
      const uint64_t entry = cell_at(--g_written);
      if (int* cell = cell_of(m, entry)) *cell = old_of(entry);
    }
  }
  g_open = false;
  what.kind = r.kind;
  put_state(r, m, place);
  if (r.kind == Kind::Run && r.count > 1) {
    --r.count;
    execute_again(m, place, numb, imax, r.count);
  } else {
    --g_total;
    for (Snapshot& s : g_snapshots)
      if (s.record > g_total) s.valid = false;
  }
  what.first_address = first_difference(m, g_before);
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

void ram_change(Changes& c, unsigned address, int value) {
  char s[16];
  std::snprintf(s, sizeof s, "[%04x] %02x", address & 0xFFFF, value & 0xFF);
  c.add(s);
}

// A step's logged cells put into w with their new values and listed: RAM
// cells, and each port's value (its last) as the port panel shows it.
void step_cells(Changes& c, uint32_t k, Machine& w) {
  for (uint32_t e = at(k).written; e != end_of(k); ++e) {
    const uint64_t entry = cell_at(e);
    if (int* cell = cell_of(w, entry)) *cell = new_of(entry);
  }
  char s[40];
  for (uint32_t e = at(k).written; e != end_of(k); ++e) {
    const uint32_t where = where_of(cell_at(e));
    if (where < kPortCell) {
      ram_change(c, where, new_of(cell_at(e)));
      continue;
    }
    const uint32_t element = where & 0xFF;
    if (element < 2 || (element & 1) != 0 || element >= kPortSlots) continue;  // counts, addresses
    bool later = false;
    for (uint32_t f = e + 1; f != end_of(k); ++f) later = later || where_of(cell_at(f)) == where;
    if (later) continue;
    const bool input = (where & 0x100) != 0;
    const auto& table = input ? w.in_port : w.out_port;
    std::snprintf(s, sizeof s, input ? "ввод %02x: %02x"_cp : "вывод %02x: %02x"_cp, table[element - 1] & 0xFF,
                  table[element] & 0xFF);
    c.add(s);
  }
}

// The RAM cells an instruction of the fast path at `line` may write, from
// the state before it: M, the pairs B and D, the stack's four cells around
// SP and the operand address with the cell after it.
int cells_it_may_write(const Machine& m, const number* numb, int imax, int line, unsigned* out) {
  const unsigned hl = m.pair(R_H), bc = m.pair(R_B), de = m.pair(R_D), sp = m.SP & 0xFFFF;
  const unsigned operand = line + 2 <= imax ? (numb[line + 1].mcod & 0xFF) | (numb[line + 2].mcod & 0xFF) << 8 : 0;
  const unsigned all[9] = {hl, bc, de, sp - 2, sp - 1, sp, sp + 1, operand, operand + 1};
  int n = 0;
  for (unsigned a : all) {
    a &= 0xFFFF;
    if (a < m.minozy || a > m.maxozy || std::find(out, out + n, a) != out + n) continue;
    out[n++] = a;
  }
  // Insertion sort: std::sort on these few cells trips GCC 12's array-bounds
  // warning at -O3.
  for (int k = 1; k < n; ++k)
    for (int j = k; j > 0 && out[j - 1] > out[j]; --j) std::swap(out[j - 1], out[j]);
  return n;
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
  // The oldest record shown: as far back as the rows and the copies reach.
  uint32_t oldest = g_total;
  for (const Snapshot& s : g_snapshots)
    if (usable(s, g_total)) oldest = std::min(oldest, s.record);
  uint32_t first = g_total;
  uint64_t total = 0;
  while (first != oldest && total < kHistoryRows) total += at(--first).count;
  if (first == g_total || !rebuild(first, m, g_copy, numb, imax)) return 0;
  const uint64_t skip = total > kHistoryRows ? total - kHistoryRows : 0;

  int n = 0;
  uint64_t seen = 0;
  for (uint32_t k = first; k != g_total; ++k) {
    const Record& r = at(k);
    if (r.kind != Kind::Run) {
      Changes c;
      const Record& next = k + 1 != g_total ? at(k + 1) : state_of(r.kind, m, {});
      Machine& after = g_scratch;
      Place unused;
      put_state(next, after, unused);
      register_changes(c, r, after);
      step_cells(c, k, g_copy);
      if (seen++ >= skip) write_row(rows[n++], numb, imax, r.line, r.kind, c);
      continue;
    }
    // The stretch again, one instruction at a time, on a scratch machine.
    g_scratch.minozy = g_copy.minozy;
    g_scratch.maxozy = g_copy.maxozy;
    copy_ram(g_copy, g_scratch);
    Place p;
    put_state(r, g_scratch, p);
    for (uint32_t q = 0; q < r.count; ++q) {
      const int line = p.line;
      if (seen++ < skip) {
        execute_again(g_scratch, p, numb, imax, 1);
        continue;
      }
      const Record before = state_of(Kind::Run, g_scratch, p);
      unsigned cells[9];
      int values[9];
      const int candidates = cells_it_may_write(g_scratch, numb, imax, line, cells);
      for (int e = 0; e < candidates; ++e) values[e] = g_scratch.ram(static_cast<uint16_t>(cells[e]));
      execute_again(g_scratch, p, numb, imax, 1);
      Changes c;
      register_changes(c, before, g_scratch);
      for (int e = 0; e < candidates; ++e) {
        const int now = g_scratch.ram(static_cast<uint16_t>(cells[e]));
        if (now != values[e]) ram_change(c, cells[e], now);
      }
      write_row(rows[n++], numb, imax, line, Kind::Run, c);
    }
    copy_ram(g_scratch, g_copy);
  }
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

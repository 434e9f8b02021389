// `work1`: the second execution group behind the run loop's argument list.
// The instructions themselves are in WORK1.h; this file binds them to the
// execution primitives of the first group and hands the results back in par.
#include "WORK1.h"

#include "FIND.h"
#include "conio.h"

namespace {

// The machine as work1's arguments describe it; every access goes through the
// primitives osyo, osyi, bait1 and addpic.
struct Args {
  number* numb;
  comment* text;
  met1* met;
  int cn, mn, imax, i, y, avt, yck;
  int* par;
  int* ozy;
  int* regs;
  int* flags;
  int stack;
  int maxozy, minozy;
  int64_t sit;

  int* ron() { return regs; }
  int* pris() { return flags; }
  int& sp() { return stack; }
  int read(int address) {
    return osyo(address & 0xFFFF, numb, text, met, mn, cn, ozy, maxozy, minozy, imax, avt, yck);
  }
  void write(int address, int value) { osyi(address & 0xFFFF, ozy, maxozy, minozy, value, avt, yck); }
  void reload() {
    i = par[P_LINE];
    y = par[P_ROW];
    imax = par[P_LAST];
  }
  int fetch() {
    const int v = bait1(numb, text, met, mn, cn, i, imax, y, par, avt, yck);
    reload();
    return v;
  }
  void skip() {
    addpic(numb, text, met, mn, cn, i, imax, y, par, avt, yck);
    reload();
  }
  int return_address(int k) { return i + k < kLines ? numb[i + k].number : 0; }
  int transfer(int address, int cycles) {
    const int mode = avt == 1 && yck == 1 ? FIND_LINE : FIND_SHOW;
    i = find(0, numb, text, met, i, imax, cn, mn, par, y, buf_t, address & 0xFFFF, mode);
    y = 2;
    imax = par[P_LAST];
    sit += cycles;
    show_time(static_cast<uint64_t>(sit));
    par[P_LINE] = i;
    par[P_ROW] = y;
    par[P_LAST] = imax;
    par[P_SP] = stack;
    return i < 0 ? -1 : 0;
  }
};

}  // namespace

int work1(number* numb, comment* text, met1* met, int cn, int mn, int imax, int i, int n, int y,
          int avt, int yck, int com, int* par, int* ozy, int* ron, int* pris, int SP, int maxozy,
          int minozy, int64_t sit, int64_t* par1) {
  par[P_SP] = SP;
  par1[0] = sit;
  Args m{numb, text, met, cn, mn, imax, i, y, avt, yck, par, ozy, ron, pris, SP, maxozy, minozy, sit};
  int t = 0;
  const int result = second_group::execute(m, com & 0xFF, t);
  if (result == 0 || result == -1) {
    par1[0] = m.sit;
    return result;
  }
  par[P_LINE] = m.i;
  par[P_ROW] = m.y;
  par[P_LAST] = m.imax;
  par[P_SP] = m.stack;
  par1[0] = m.sit;
  par[P_TIME] = result == 2 ? 0 : t;
  return result;
}

// The terminal backend (ncursesw) and run_in_terminal.
#include "terminal.h"

#include "backend.h"
#include "headless.h"

namespace console {

int run_in_terminal(int (*body)()) {
  // First version: the headless backend; the ncurses one follows.
  HeadlessBackend hb;
  set_backend(&hb);
  int rc = 0;
  try {
    rc = body();
  } catch (const ScriptEnd&) {
  }
  set_backend(nullptr);
  return rc;
}

}  // namespace console

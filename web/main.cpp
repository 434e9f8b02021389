// The program in the browser: the trainer over the browser backend. The
// current directory is the folder kept in the browser's storage (mounted
// by web/pre.js); the help texts and demonstrations come with the page in
// /app, the program's own data directory.
#include <emscripten.h>
#include <unistd.h>

#include "MENU_ME.h"
#include "TEST.h"
#include "WORK_FAST.h"
#include "web.h"

// For the page's leave-page question (web/pre.js); it only reads the store,
// so the page may ask while the program waits.
extern "C" EMSCRIPTEN_KEEPALIVE int web_program_unsaved() { return program_unsaved() ? 1 : 0; }

int main() {
  helpfile::set_data_dir("/app");
  if (chdir("/files") != 0) chdir("/tmp");
  fast_warm_up();
  return console::run_in_browser(trainer_main);
}

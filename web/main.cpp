// The program in the browser: the trainer over the browser backend. The
// current directory is the folder kept in the browser's storage (mounted
// by web/pre.js); the help texts and demonstrations come with the page in
// /app, the program's own data directory.
#include <unistd.h>

#include "MENU_ME.h"
#include "TEST.h"
#include "web.h"

int main() {
  helpfile::set_data_dir("/app");
  if (chdir("/files") != 0) chdir("/tmp");
  return console::run_in_browser(trainer_main);
}

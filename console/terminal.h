// The real terminal through ncursesw.
#pragma once

namespace console {

// Sets up the terminal (UTF-8, raw, colours), installs the terminal backend,
// runs body and restores the terminal whatever happens (normal return,
// SIGINT, SIGTERM, SIGHUP, a crash signal). Returns body's result.
int run_in_terminal(int (*body)());

}  // namespace console

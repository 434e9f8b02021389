// The browser backend (built with Emscripten): the page draws the cells,
// sends the keys and plays the tones; every wait hands the browser back its
// thread (Asyncify), so the page stays alive while the program blocks.
#pragma once

namespace console {

// Installs the browser backend and runs body; when body returns (the user
// ended the program) the screen says so and a key starts body again.
int run_in_browser(int (*body)());

// Installs the browser backend alone, for a page that drives the program's
// parts itself (the benchmark page).
void install_browser_backend();

}  // namespace console

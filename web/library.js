// The imports of the browser backend (console/web.cpp). Each hands its work
// to the page object (web/page.js, Module.page); web_wait and web_yield
// suspend the program through Asyncify until the page wakes it.
mergeInto(LibraryManager.library, {
  web_init: function (glyphs) {
    Module.page.init(HEAPU32.slice(glyphs >> 2, (glyphs >> 2) + 256));
  },
  web_present: function (cells, x, y, shape) {
    Module.page.present(HEAPU16.subarray(cells >> 1, (cells >> 1) + 80 * 25), x, y, shape);
  },
  web_tone: function (hz) {
    Module.page.tone(hz);
  },
  web_take_key: function () {
    return Module.page.takeKey();
  },
  web_wait: function (ms, wakeOnKey) {
    Asyncify.handleSleep(function (wakeUp) {
      Module.page.wait(ms, wakeOnKey !== 0, wakeUp);
    });
  },
  web_yield: function () {
    Asyncify.handleSleep(function (wakeUp) {
      Module.page.yieldTurn(wakeUp);
    });
  },
});

// Browser key events -> the keys the program reads, as DOS delivered them:
// an extended key is 0 and its PC scan code, any other key its character.
// The result is a list of code points (the backend turns characters into
// code page 866), or null for a key the program does not know. Shift and
// Ctrl with a function or cursor key give the key itself, as in the
// terminal. Loaded by the page as a plain script and by the tests in node.
(function (root) {
  'use strict';

  // event.key -> scan code.
  var EXTENDED = {
    F1: 59, F2: 60, F3: 61, F4: 62, F5: 63, F6: 64, F7: 65, F8: 66, F9: 67, F10: 68,
    Home: 71, ArrowUp: 72, PageUp: 73, ArrowLeft: 75, ArrowRight: 77,
    End: 79, ArrowDown: 80, PageDown: 81, Insert: 82, Delete: 83,
  };

  // event.key -> the control byte the key sends.
  var CONTROL = { Enter: 13, Escape: 27, Backspace: 8, Tab: 9 };

  // Alt+letter by the key's position (event.code), so that it works with
  // any layout: the scan codes of the PC keyboard's letter rows.
  var ALT_LETTER = {
    KeyQ: 16, KeyW: 17, KeyE: 18, KeyR: 19, KeyT: 20, KeyY: 21, KeyU: 22, KeyI: 23, KeyO: 24, KeyP: 25,
    KeyA: 30, KeyS: 31, KeyD: 32, KeyF: 33, KeyG: 34, KeyH: 35, KeyJ: 36, KeyK: 37, KeyL: 38,
    KeyZ: 44, KeyX: 45, KeyC: 46, KeyV: 47, KeyB: 48, KeyN: 49, KeyM: 50,
  };

  function dosKey(e) {
    if (e.isComposing) return null;
    var altGraph = e.getModifierState ? e.getModifierState('AltGraph') : false;
    if (Object.prototype.hasOwnProperty.call(EXTENDED, e.key)) return [0, EXTENDED[e.key]];
    if (e.altKey && !altGraph) {
      return Object.prototype.hasOwnProperty.call(ALT_LETTER, e.code) ? [0, ALT_LETTER[e.code]] : null;
    }
    if (Object.prototype.hasOwnProperty.call(CONTROL, e.key)) return [CONTROL[e.key]];
    if (e.ctrlKey && !altGraph) return null;  // the browser's shortcuts
    var chars = Array.from(e.key || '');
    if (chars.length !== 1) return null;      // Shift, Dead, Unidentified, ...
    var u = chars[0].codePointAt(0);
    return u >= 0x20 && u !== 0x7f ? [u] : null;
  }

  // Keys whose browser action the page suppresses while it has the focus:
  // every key it passes to the program, and Alt alone (the menu bar).
  function keepFromBrowser(e, mapped) {
    return mapped !== null || e.key === 'Alt' || e.altKey;
  }

  // A letter typed while the key bar's Alt is down -> Alt with the key that
  // carries the letter, Latin or Cyrillic (the Russian layout's places);
  // null for any other character.
  var RUSSIAN = 'йцукенгшщзфывапролдячсмить';
  var LATIN = 'qwertyuiopasdfghjklzxcvbnm';
  function altLetter(ch) {
    var c = String(ch).toLowerCase();
    if (c.length !== 1) return null;
    var i = RUSSIAN.indexOf(c);
    if (i >= 0) c = LATIN.charAt(i);
    var code = 'Key' + c.toUpperCase();
    return Object.prototype.hasOwnProperty.call(ALT_LETTER, code) ? [0, ALT_LETTER[code]] : null;
  }

  var api = { dosKey: dosKey, keepFromBrowser: keepFromBrowser, altLetter: altLetter };
  if (typeof module === 'object' && module.exports) module.exports = api;
  else root.dosKeys = api;
})(this);

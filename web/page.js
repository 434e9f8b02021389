// The page around the program: it draws the 80 x 25 cells the backend
// presents, queues the keys, plays the speaker's tones, and offers the
// folder's files for download and a program file for upload. The module
// (trainer8080.js) finds this object as Module.page.
(function () {
  'use strict';

  var COLS = 80, ROWS = 25;
  var CELL_ASPECT = 2;        // cell height / width: an 8 x 16 font with square pixels
  var BLINK_MS = 267;         // half a period of blinking text and cursor
  var FOLDER = '/files';

  var frameEl = document.getElementById('frame');
  var screenEl = document.getElementById('screen');
  var cursorEl = document.getElementById('cursor');
  var statusEl = document.getElementById('status');
  var filesEl = document.getElementById('files');
  var downloadEl = document.getElementById('download');
  var uploadEl = document.getElementById('upload');
  var textEl = document.getElementById('text-in');

  // ---- the cells ------------------------------------------------------------

  var spans = [];                      // one per cell, row by row
  var shown = new Int32Array(COLS * ROWS).fill(-1);  // the cell word each span shows
  var glyphs = [];                     // code page 866 byte -> text
  var classes = [];                    // attribute byte -> class list
  for (var a = 0; a < 256; a++) {
    classes[a] = 'f' + (a & 15) + ' b' + ((a >> 4) & 7) + (a & 128 ? ' k' : '');
  }
  for (var r = 0; r < ROWS; r++) {
    var row = document.createElement('div');
    for (var c = 0; c < COLS; c++) {
      var span = document.createElement('span');
      span.textContent = ' ';
      row.appendChild(span);
      spans.push(span);
    }
    screenEl.appendChild(row);
  }

  var cursor = { x: 1, y: 1, shape: 0 };  // absolute, 1-based; shape 0 none, 1 block, 2 underline
  var cellWidth = 8;                       // px, set by fit()

  function placeCursor() {
    var i = (cursor.y - 1) * COLS + (cursor.x - 1);
    if (cursor.shape === 0 || i < 0 || i >= COLS * ROWS) {
      cursorEl.style.display = 'none';
      return;
    }
    var h = cellWidth * CELL_ASPECT;
    var part = cursor.shape === 1 ? 1 : 2 / 16;  // a block, or the two bottom lines of 16
    var s = cursorEl.style;
    s.display = 'block';
    s.left = (cursor.x - 1) * cellWidth + 'px';
    s.top = (cursor.y - 1 + 1 - part) * h + 'px';
    s.width = cellWidth + 'px';
    s.height = Math.max(2, part * h) + 'px';
    // The cell's foreground colour by its class, not as computed: a blinking
    // cell's text is transparent in the off half.
    cursorEl.className = 'f' + (shown[i] < 0 ? 7 : (shown[i] >> 8) & 15) + (blinkOff ? ' blink-off' : '');
  }

  // Sizes the screen to the window in whole device pixels per cell; the
  // font is as tall as a cell (DejaVu Sans Mono's ascent + descent are
  // 1.164 of its size).
  var FONT_HEIGHT = 1.1641;
  var cellRule = null;  // the style rule that sizes every cell
  function fit() {
    var controls = document.getElementById('controls').offsetHeight +
        document.getElementById('browser-keys').offsetHeight + 24;
    var w = Math.max(320, window.innerWidth - 12);
    var h = Math.max(200, window.innerHeight - controls);
    var dpr = window.devicePixelRatio || 1;
    var device = Math.max(4, Math.floor(dpr * Math.min(w / COLS, h / (ROWS * CELL_ASPECT))));
    cellWidth = device / dpr;
    var cellHeight = device * CELL_ASPECT / dpr;
    if (!cellRule) {
      var sheet = document.styleSheets[0];
      cellRule = sheet.cssRules[sheet.insertRule('#screen span {}', sheet.cssRules.length)];
    }
    cellRule.style.width = cellWidth + 'px';
    cellRule.style.height = cellRule.style.lineHeight = cellHeight + 'px';
    screenEl.style.fontSize = cellHeight / FONT_HEIGHT + 'px';
    frameEl.style.width = cellWidth * COLS + 'px';
    frameEl.style.height = cellHeight * ROWS + 'px';
    placeCursor();
  }
  window.addEventListener('resize', fit);
  fit();

  var blinkOff = false;
  setInterval(function () {
    blinkOff = !blinkOff;
    screenEl.classList.toggle('blink-off', blinkOff);
    cursorEl.classList.toggle('blink-off', blinkOff);
  }, BLINK_MS);

  // ---- keys -----------------------------------------------------------------

  var keys = [];         // code points for the backend
  var held = false;      // keys wait while the folder is brought up to date
  var wake = null;       // resumes the program waiting for a key
  var keyTime = 0;       // when the last key came, until the screen changes
  var latencies = [];    // from a key to the changed cells (or cursor), and to their frame

  function isControl(target) {
    return target && target !== textEl && /^(INPUT|SELECT|BUTTON|TEXTAREA|OPTION)$/.test(target.tagName);
  }
  document.addEventListener('keydown', function (e) {
    if (isControl(e.target)) {
      // A function key is the program's wherever the focus is: F5 is no
      // reload, F1 and F3 no browser help or search.
      if (!/^F([1-9]|10)$/.test(e.key)) return;
      focusScreen();
    }
    startAudio();
    var codes = dosKeys.dosKey(e);
    if (dosKeys.keepFromBrowser(e, codes)) e.preventDefault();
    if (!codes) return;
    keyTime = performance.now();
    page.queue(codes);
  });
  // Text that comes without a key event carrying it (an input method's
  // word, an on-screen keyboard, a paste) lands in the text sink; a key the
  // page took above never gets there, as its default action is prevented.
  function takeText() {
    startAudio();
    var text = textEl.value;
    textEl.value = '';
    var codes = Array.from(text, function (ch) { return ch === '\n' ? 13 : ch.codePointAt(0); })
        .filter(function (u) { return u === 13 || (u >= 0x20 && u !== 0x7f); });
    if (codes.length) page.queue(codes);
  }
  textEl.addEventListener('input', function (e) { if (!e.isComposing) takeText(); });
  // Undo and redo would bring text taken already back.
  textEl.addEventListener('beforeinput', function (e) {
    if (/^history/.test(e.inputType)) e.preventDefault();
  });
  textEl.addEventListener('compositionend', takeText);
  function focusScreen() { textEl.focus({ preventScroll: true }); }
  document.addEventListener('mousedown', function (e) {
    if (!document.getElementById('controls').contains(e.target)) {
      e.preventDefault();
      focusScreen();
    }
  });
  focusScreen();
  // Alt released alone would move the focus to the browser's menu bar.
  document.addEventListener('keyup', function (e) {
    if (e.key === 'Alt' && !isControl(e.target)) e.preventDefault();
  });

  // A run yields through a message, which browsers do not delay as they do
  // chained timers.
  var channel = new MessageChannel();
  var resume = null;
  channel.port1.onmessage = function () {
    var r = resume;
    resume = null;
    if (r) r();
  };

  // ---- the speaker ------------------------------------------------------------

  var audio = null, oscillator = null;
  function startAudio() {
    var Context = window.AudioContext || window.webkitAudioContext;
    if (!audio && Context) audio = new Context();
    if (audio && audio.state === 'suspended') audio.resume();
  }

  // ---- files ------------------------------------------------------------------

  function say(text) {
    statusEl.textContent = text;
  }
  function listFiles() {
    var FS = window.Module.FS;
    if (!FS) return;
    var names = FS.readdir(FOLDER).filter(function (n) {
      return n.charAt(0) !== '.' && FS.isFile(FS.stat(FOLDER + '/' + n).mode);  // no temporary files
    }).sort();
    var chosen = filesEl.value;
    filesEl.textContent = '';
    names.forEach(function (n) {
      var o = document.createElement('option');
      o.value = o.textContent = n;
      filesEl.appendChild(o);
    });
    if (names.indexOf(chosen) >= 0) filesEl.value = chosen;
    downloadEl.disabled = names.length === 0;
  }
  // The keys go back to the program once a file is chosen.
  filesEl.addEventListener('change', focusScreen);
  downloadEl.addEventListener('click', function () {
    var name = filesEl.value;
    if (!name) return;
    var bytes = window.Module.FS.readFile(FOLDER + '/' + name);
    var link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
    link.download = name;
    document.body.appendChild(link);
    link.click();
    document.body.removeChild(link);
    setTimeout(function () { URL.revokeObjectURL(link.href); }, 10000);
    focusScreen();
  });

  // A file dialog closed without a file gives no change event.
  uploadEl.addEventListener('cancel', focusScreen);
  window.addEventListener('focus', function () {
    if (isControl(document.activeElement)) focusScreen();
  });
  uploadEl.addEventListener('change', function () {
    var file = uploadEl.files[0];
    uploadEl.value = '';
    focusScreen();
    if (!file) return;
    var name = folderName(file.name);
    if (!name) {
      say('Имя файла «' + file.name + '» не годится: файл должен лечь в папку программы.');
      return;
    }
    file.arrayBuffer().then(function (data) {
      var FS = window.Module.FS, path = FOLDER + '/' + name;
      var exists = FS.analyzePath(path).exists;
      if (exists && !window.confirm('Файл ' + name + ' уже есть. Заменить?')) return;
      FS.writeFile(path, new Uint8Array(data));
      window.Module.saveFiles(path);
      say('Файл ' + name + ' загружен: откройте его в редакторе через F6 → F2 «Открыть программу» или клавишей F2 на начальном экране.');
    }, function () {
      say('Файл «' + file.name + '» не прочитан.');
    });
  });

  // ---- the backend's side -------------------------------------------------------

  var page = {
    init: function (table) {
      glyphs = Array.from(table, function (u) { return u === 0xa0 ? ' ' : String.fromCodePoint(u); });
    },

    present: function (cells, x, y, shape) {
      var changed = false;
      for (var i = 0; i < COLS * ROWS; i++) {
        var v = cells[i];
        if (v === shown[i]) continue;
        var span = spans[i];
        if ((v & 0xff) !== (shown[i] & 0xff) || shown[i] < 0) span.textContent = glyphs[v & 0xff];
        if ((v >> 8) !== (shown[i] >> 8) || shown[i] < 0) span.className = classes[v >> 8];
        shown[i] = v;
        changed = true;
      }
      if (changed || x !== cursor.x || y !== cursor.y || shape !== cursor.shape) {
        changed = true;
        cursor.x = x;
        cursor.y = y;
        cursor.shape = shape;
        placeCursor();
      }
      if (changed && keyTime) {
        var from = keyTime, drawn = performance.now();
        keyTime = 0;
        requestAnimationFrame(function () {
          latencies.push({ drawn: drawn - from, frame: performance.now() - from });
        });
      }
    },

    tone: function (hz) {
      if (!audio) return;
      if (hz <= 0) {
        if (oscillator) oscillator.stop();
        oscillator = null;
        return;
      }
      if (!oscillator) {
        var gain = audio.createGain();
        gain.gain.value = 0.06;
        gain.connect(audio.destination);
        oscillator = audio.createOscillator();
        oscillator.type = 'square';
        oscillator.connect(gain);
        oscillator.start();
      }
      oscillator.frequency.value = hz;
    },

    queue: function (codes) {
      keys.push.apply(keys, codes);
      if (wake) {
        var w = wake;
        wake = null;
        setTimeout(w, 0);
      }
    },

    takeKey: function () {
      return keys.length && !held ? keys.shift() : -1;
    },

    keysHeld: function (on) {
      held = on;
      if (!on && keys.length) page.queue([]);
    },

    wait: function (ms, wakeOnKey, wakeUp) {
      if (wakeOnKey && keys.length && !held) {
        wakeUp();
        return;
      }
      var timer = null, done = false;
      function finish() {
        if (done) return;
        done = true;
        if (timer !== null) clearTimeout(timer);
        if (wake === finish) wake = null;
        wakeUp();
      }
      if (ms >= 0) timer = setTimeout(finish, ms);
      if (wakeOnKey) wake = finish;
    },

    yieldTurn: function (wakeUp) {
      resume = wakeUp;
      channel.port2.postMessage(0);
    },

    storageFailed: function (err) {
      say('Браузер не сохраняет файлы (хранилище недоступно или переполнено): они пропадут, когда страница закроется.');
      if (window.console) console.warn('storage:', err);
    },

    filesChanged: listFiles,
  };

  window.Module = {
    page: page,
    print: function (t) { console.log(t); },
    printErr: function (t) { console.warn(t); },
    onAbort: function (what) { say('Программа остановилась с ошибкой: ' + what); },
  };
  // For the benchmark: from a key to its changed cells, and to the frame
  // that shows them.
  window.trainerPage = { latencies: latencies, keysQueued: function () { return keys.length; } };
})();

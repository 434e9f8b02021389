// The page around the program: it draws the 80 x 25 cells the backend
// presents, keeps their rows as text, queues the keys (from the keyboard,
// the on-screen key bar and the text field), plays the speaker's tones,
// shows the legend of the screen that is showing, and offers the folder's
// files for download, deletion and upload. The module (trainer8080.js,
// started by web/loader.js) finds this object as Module.page.
(function () {
  'use strict';

  var COLS = 80, ROWS = 25;
  var CELL_ASPECT = 2;        // cell height / width: an 8 x 16 font with square pixels
  var BLINK_MS = 267;         // half a period of blinking text and cursor
  var FOLDER = '/files';
  var PRINTOUT = FOLDER + '/PRN.TXT';
  // DejaVu Sans Mono's ascent and ascent + descent, in em: the font is as
  // tall as a cell, so that box drawing joins.
  var FONT_ASCENT = 0.9282, FONT_HEIGHT = 1.1641;
  var FONT = '"Trainer Mono", "DejaVu Sans Mono", Consolas, "Liberation Mono", "Courier New", monospace';
  // The VGA text palette in DOS colour order.
  var PALETTE = ['rgb(0, 0, 0)', 'rgb(0, 0, 170)', 'rgb(0, 170, 0)', 'rgb(0, 170, 170)',
    'rgb(170, 0, 0)', 'rgb(170, 0, 170)', 'rgb(170, 85, 0)', 'rgb(170, 170, 170)',
    'rgb(85, 85, 85)', 'rgb(85, 85, 255)', 'rgb(85, 255, 85)', 'rgb(85, 255, 255)',
    'rgb(255, 85, 85)', 'rgb(255, 85, 255)', 'rgb(255, 255, 85)', 'rgb(255, 255, 255)'];

  function $(id) { return document.getElementById(id); }
  var mainEl = $('main'), frameEl = $('frame'), canvas = $('cells'), screenEl = $('screen');
  var loadingEl = $('loading'), textEl = $('text-in');
  var keybarEl = $('keybar'), keybarOnEl = $('keybar-on'), legendEl = $('legend');
  var statusEl = $('status'), filesEl = $('files'), downloadEl = $('download'), deleteEl = $('delete');
  var uploadEl = $('upload'), copyEl = $('copy');
  var printoutEl = $('printout'), printoutTextEl = $('printout-text'), printoutDownloadEl = $('printout-download');

  // ---- the cells ------------------------------------------------------------

  var ctx = canvas.getContext('2d', { alpha: false });
  var shown = new Int32Array(COLS * ROWS).fill(-1);  // the cell word each cell shows
  var hidden = new Uint8Array(COLS * ROWS);          // 1: a blinking cell drawn in its off half
  var glyphs = [];                                   // code page 866 byte -> text
  var rowEls = [], rowText = [];                     // the rows as text, for screen readers and copying
  var dirtyRows = new Uint8Array(ROWS);              // 1: the row's text is to be made anew
  for (var r = 0; r < ROWS; r++) {
    var row = document.createElement('div');
    screenEl.appendChild(row);
    rowEls.push(row);
    rowText.push('');
  }

  var dpr = 1;           // device pixels per CSS pixel, as last fitted
  var cellW = 8;         // device pixels, set by fit()
  var cellH = 16;
  var blinkOff = false;

  // Every cell is a whole number of device pixels, so that backgrounds meet
  // without seams at any zoom.
  function paintCell(i) {
    var v = shown[i];
    if (v < 0) return;
    var x = (i % COLS) * cellW, y = Math.floor(i / COLS) * cellH;
    var attr = v >> 8, ch = glyphs[v & 0xff] || ' ';
    var off = (attr & 128) !== 0 && blinkOff;
    hidden[i] = off ? 1 : 0;
    ctx.fillStyle = PALETTE[(attr >> 4) & 7];
    ctx.fillRect(x, y, cellW, cellH);
    if (off || ch === ' ') {
      if (i === cursorAt) paintCursor();
      return;
    }
    // Clipped to the cell and squeezed into its width: the font's glyphs are
    // a little wider than half their height.
    ctx.save();
    ctx.beginPath();
    ctx.rect(x, y, cellW, cellH);
    ctx.clip();
    ctx.fillStyle = PALETTE[attr & 15];
    ctx.fillText(ch, x + cellW / 2, y + Math.round(cellH * FONT_ASCENT / FONT_HEIGHT), cellW);
    ctx.restore();
    if (i === cursorAt) paintCursor();
  }
  function paintAll() {
    ctx.font = cellH / FONT_HEIGHT + 'px ' + FONT;
    ctx.textAlign = 'center';
    ctx.textBaseline = 'alphabetic';
    ctx.fillStyle = '#000';
    ctx.fillRect(0, 0, canvas.width, canvas.height);
    for (var i = 0; i < COLS * ROWS; i++) paintCell(i);
  }

  var cursor = { x: 1, y: 1, shape: 0 };  // absolute, 1-based; shape 0 none, 1 block, 2 underline
  var cursorAt = -1;                       // the cell it is drawn in, -1 none

  function cursorHeight() {
    return cursor.shape === 1 ? cellH : Math.max(2, Math.round(cellH * 2 / 16));  // a block, or two lines of sixteen
  }
  // Drawn into the cells, so that it too lies on whole device pixels; in the
  // cell's foreground colour by its attribute, not as drawn (a blinking
  // cell's text is gone in the off half).
  function paintCursor() {
    if (cursorAt < 0 || blinkOff || shown[cursorAt] < 0) return;
    var h = cursorHeight();
    ctx.fillStyle = PALETTE[(shown[cursorAt] >> 8) & 15];
    ctx.fillRect((cursorAt % COLS) * cellW, Math.floor(cursorAt / COLS) * cellH + cellH - h, cellW, h);
  }
  function placeCursor() {
    var old = cursorAt, i = (cursor.y - 1) * COLS + (cursor.x - 1);
    cursorAt = cursor.shape === 0 || cursor.x < 1 || cursor.x > COLS || i < 0 || i >= COLS * ROWS ? -1 : i;
    if (old >= 0) paintCell(old);
    if (cursorAt >= 0) paintCell(cursorAt);
  }

  setInterval(function () {
    blinkOff = !blinkOff;
    for (var i = 0; i < COLS * ROWS; i++) if (shown[i] >= 0 && (shown[i] & 0x8000)) paintCell(i);
    if (cursorAt >= 0) paintCell(cursorAt);
  }, BLINK_MS);

  // ---- layout -----------------------------------------------------------------

  var keybarOn = false;

  // The legend's height below the screen: the tallest of them, so that the
  // screen keeps its size when another screen shows.
  function legendHeightBelow() {
    var tallest = 0;
    Object.keys(legend.LEGENDS).forEach(function (name) {
      showLegend(name);
      tallest = Math.max(tallest, legendEl.offsetHeight);
    });
    showLegend(screenShown || 'start');
    return tallest;
  }

  // Sizes the cells in whole device pixels to the window: the legend beside
  // the screen or below it, whichever leaves the larger cells; on a touch
  // screen with the key bar, the screen takes the window's width and the
  // rest goes below.
  var fittedWidth = 0;  // the page's width when last fitted
  function fit() {
    dpr = window.devicePixelRatio || 1;
    fittedWidth = document.documentElement.clientWidth;
    var width = fittedWidth - 8;
    var height = window.innerHeight - $('heading').offsetHeight - $('controls').offsetHeight - 24 -
        (keybarOn ? keybarEl.offsetHeight + 6 : 0);
    var cell;
    if (keybarOn && touchDevice) {
      mainEl.classList.add('below');
      cell = width / COLS;
    } else {
      mainEl.classList.remove('below');
      var beside = Math.min((width - legendEl.offsetWidth - 12) / COLS, height / (ROWS * CELL_ASPECT));
      mainEl.classList.add('below');
      var below = Math.min(width / COLS, (height - legendHeightBelow() - 4) / (ROWS * CELL_ASPECT));
      if (Math.floor(dpr * beside) >= Math.floor(dpr * below)) {
        mainEl.classList.remove('below');
        cell = beside;
      } else {
        cell = below;
      }
    }
    cellW = Math.max(4, Math.floor(dpr * cell));
    cellH = cellW * CELL_ASPECT;
    canvas.width = wholeCss(cellW * COLS);
    canvas.height = wholeCss(cellH * ROWS);
    canvas.style.width = frameEl.style.width = canvas.width / dpr + 'px';
    canvas.style.height = frameEl.style.height = canvas.height / dpr + 'px';
    snap();
    paintAll();
  }
  // Chromium draws the canvas into its box rounded to whole CSS pixels: a
  // canvas of 3040 device pixels is 1013.33 CSS pixels at ratio 3, drawn as
  // 3039, a column of every cell row lost. So the canvas is the cells and a
  // black margin of a few device pixels that makes it whole CSS pixels.
  function wholeCss(n) {
    for (var m = n; m < n + 24; m++) {
      if (Math.abs(m / dpr - Math.round(m / dpr)) < 1e-6) return m;
    }
    return n;
  }
  // Puts the frame's corner on a device pixel, so that the canvas is shown
  // pixel for pixel. Layout keeps lengths in 64ths of a CSS pixel, rounded
  // down: the shift is half of one more than needed, so that the corner
  // lands just past the device pixel's edge, never short of it.
  function snap() {
    frameEl.style.left = frameEl.style.top = '0px';
    var box = frameEl.getBoundingClientRect();
    var x = (box.left + window.scrollX) * dpr, y = (box.top + window.scrollY) * dpr;
    frameEl.style.left = (Math.round(x) - x) / dpr + 1 / 128 + 'px';
    frameEl.style.top = (Math.round(y) - y) / dpr + 1 / 128 + 'px';
  }
  window.addEventListener('resize', fit);
  // The page's layout moves the frame without a resize: a scroll bar comes
  // or goes, a legend of other height.
  new ResizeObserver(function () {
    if (document.documentElement.clientWidth !== fittedWidth) fit();
    else snap();
  }).observe(document.body);
  // A change of zoom that keeps the window's size fires no resize.
  (function watchRatio() {
    window.matchMedia('(resolution: ' + window.devicePixelRatio + 'dppx)')
        .addEventListener('change', function () { fit(); watchRatio(); }, { once: true });
  })();

  // ---- the legend -------------------------------------------------------------

  var screenShown = null;  // the program's screen the legend is for

  function showLegend(name) {
    var l = legend.LEGENDS[name];
    legendEl.textContent = '';
    var h = document.createElement('h2');
    h.textContent = l.title;
    legendEl.appendChild(h);
    var dl = document.createElement('dl');
    l.keys.forEach(function (k) {
      var dt = document.createElement('dt'), dd = document.createElement('dd');
      dt.textContent = k[0];
      dd.textContent = k[1];
      dl.appendChild(dt);
      dl.appendChild(dd);
    });
    legendEl.appendChild(dl);
    if (l.help) {
      var p = document.createElement('p');
      p.textContent = l.help + ' ';
      if (name === 'editor' || name === 'simulator') {
        var help = document.createElement('button');
        help.type = 'button';
        help.id = 'help';
        help.textContent = 'Справка (F1)';
        help.addEventListener('click', function () { page.queue([0, 59]); focusScreen(); });
        p.appendChild(help);
      }
      legendEl.appendChild(p);
    }
  }
  function followScreen() {
    var name = legend.whichScreen(rowText);
    if (!name || name === screenShown) return;
    screenShown = name;
    showLegend(name);
  }

  // ---- keys -----------------------------------------------------------------

  var keys = [];         // code points for the backend
  var held = false;      // keys wait while the folder is brought up to date
  var wake = null;       // resumes the program waiting for a key
  var keyTime = 0;       // when the last key came, until the screen changes
  var latencies = [];    // from a key to the changed cells (or cursor), and to their frame
  var altDown = false;   // the key bar's Alt waits for its letter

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
    if (altDown && codes && codes[0] !== 0 && !e.ctrlKey) codes = withAlt(e.key) || codes;
    if (dosKeys.keepFromBrowser(e, codes)) e.preventDefault();
    if (!codes) return;
    keyTime = performance.now();
    page.queue(codes);
  });
  function withAlt(ch) {
    setAlt(false);
    return dosKeys.altLetter(ch);
  }
  // Text that comes without a key event carrying it (an input method's
  // word, an on-screen keyboard, a paste) lands in the text sink; a key the
  // page took above never gets there, as its default action is prevented.
  function takeText() {
    startAudio();
    var text = textEl.value;
    textEl.value = '';
    var chars = Array.from(text);
    var first = altDown && chars.length ? withAlt(chars[0]) : null;
    if (first) chars.shift();
    var codes = chars.map(function (ch) { return ch === '\n' ? 13 : ch.codePointAt(0); })
        .filter(function (u) { return u === 13 || (u >= 0x20 && u !== 0x7f); });
    if (first) codes = first.concat(codes);
    if (codes.length) page.queue(codes);
  }
  textEl.addEventListener('input', function (e) { if (!e.isComposing) takeText(); });
  textEl.addEventListener('beforeinput', function (e) {
    // Undo and redo would bring text taken already back.
    if (/^history/.test(e.inputType)) e.preventDefault();
    // An on-screen keyboard's Backspace in the empty field changes nothing
    // the input event would report.
    if (e.inputType === 'deleteContentBackward' && textEl.value === '') {
      e.preventDefault();
      page.queue([8]);
    }
  });
  textEl.addEventListener('compositionend', takeText);
  function focusScreen() { textEl.focus({ preventScroll: true }); }
  // A touch browser opens its keyboard only when the field gains the focus:
  // one closed by hand stays closed for a field that kept it.
  function openKeyboard() {
    textEl.blur();
    focusScreen();
  }

  // A touch on the page gives the screen the keys only on the screen itself:
  // elsewhere it would open the on-screen keyboard for nothing.
  var lastPointer = 'mouse';
  document.addEventListener('pointerdown', function (e) { lastPointer = e.pointerType; }, true);
  document.addEventListener('mousedown', function (e) {
    if ($('controls').contains(e.target) || legendEl.contains(e.target) && isControl(e.target)) return;
    if (keybarEl.contains(e.target)) {
      e.preventDefault();  // the focus, and an open on-screen keyboard, stay
      return;
    }
    if (lastPointer !== 'mouse' && !frameEl.contains(e.target)) return;
    e.preventDefault();
    if (lastPointer === 'mouse') focusScreen();
    else openKeyboard();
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

  // ---- the key bar ------------------------------------------------------------

  // [label, event.key as keys.js knows it]
  var KEYBAR = [
    ['F1', 'F1'], ['F2', 'F2'], ['F3', 'F3'], ['F4', 'F4'], ['F5', 'F5'],
    ['F6', 'F6'], ['F7', 'F7'], ['F8', 'F8'], ['F9', 'F9'], ['F10', 'F10'],
    ['Esc', 'Escape'], ['Enter', 'Enter'], ['Пробел', ' '], ['←', 'ArrowLeft'], ['↑', 'ArrowUp'], ['↓', 'ArrowDown'],
    ['→', 'ArrowRight'], ['PgUp', 'PageUp'], ['PgDn', 'PageDown'], ['Ins', 'Insert'], ['Del', 'Delete'],
    ['Alt', 'Alt'], ['⌨', 'keyboard'],
  ];
  var altButton = null;
  function setAlt(on) {
    altDown = on;
    if (altButton) altButton.setAttribute('aria-pressed', String(on));
  }
  KEYBAR.forEach(function (k) {
    var b = document.createElement('button');
    b.type = 'button';
    b.textContent = k[0];
    b.dataset.key = k[1];
    if (k[1] === 'Alt') {
      altButton = b;
      b.setAttribute('aria-pressed', 'false');
      b.title = 'Alt с буквой: нажмите, затем букву на клавиатуре';
    } else if (k[1] === 'keyboard') {
      b.title = 'Клавиатура для набора текста';
      b.setAttribute('aria-label', 'Клавиатура');
    }
    b.addEventListener('click', function () {
      startAudio();
      if (k[1] === 'Alt') return setAlt(!altDown);
      if (k[1] === 'keyboard') return openKeyboard();
      setAlt(false);
      keyTime = performance.now();
      page.queue(dosKeys.dosKey({ key: k[1], code: '', altKey: false, ctrlKey: false, shiftKey: false }));
    });
    keybarEl.appendChild(b);
  });
  function showKeybar(on) {
    keybarOn = on;
    keybarEl.hidden = !on;
    keybarOnEl.checked = on;
    fit();
  }
  var touchDevice = window.matchMedia('(pointer: coarse)').matches || navigator.maxTouchPoints > 0;
  var keybarChoice = null;
  try { keybarChoice = window.localStorage.getItem('t8080-keybar'); } catch (e) { /* no storage */ }
  keybarOnEl.addEventListener('change', function () {
    try { window.localStorage.setItem('t8080-keybar', keybarOnEl.checked ? 'on' : 'off'); } catch (e) { /* no storage */ }
    showKeybar(keybarOnEl.checked);
    focusScreen();
  });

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
  function fileNames() {
    var FS = window.Module.FS;
    return FS.readdir(FOLDER).filter(function (n) {
      return n.charAt(0) !== '.' && FS.isFile(FS.stat(FOLDER + '/' + n).mode);  // no temporary files
    }).sort();
  }
  var printoutSeen;  // size and time of PRN.TXT when last looked at
  function listFiles() {
    var FS = window.Module.FS;
    if (!FS) return;
    var names = fileNames();
    var chosen = filesEl.value;
    filesEl.textContent = '';
    names.forEach(function (n) {
      var o = document.createElement('option');
      o.value = o.textContent = n;
      filesEl.appendChild(o);
    });
    if (names.indexOf(chosen) >= 0) filesEl.value = chosen;
    filesEl.disabled = downloadEl.disabled = deleteEl.disabled = names.length === 0;
    uploadEl.disabled = false;
    notePrintout();
  }
  // A printout is done when the program has closed PRN.TXT again.
  function notePrintout() {
    var FS = window.Module.FS, file = FS.analyzePath(PRINTOUT);
    if (!file.exists) {
      printoutSeen = '';
      printoutEl.hidden = true;
      return;
    }
    if (FS.streams.some(function (s) { return s && s.path === PRINTOUT; })) return;
    var st = FS.stat(PRINTOUT), seen = st.size + ' ' + st.mtime.getTime();
    if (printoutSeen !== undefined && seen !== printoutSeen) {
      printoutTextEl.textContent = 'Распечатка записана в файл PRN.TXT в папке страницы (' +
          Math.max(1, Math.round(st.size / 1024)) + ' КБ; новая печать дописывается в конец).';
      printoutEl.hidden = false;
    }
    printoutSeen = seen;
  }
  function download(name) {
    var bytes = window.Module.FS.readFile(FOLDER + '/' + name);
    var link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
    link.download = name;
    document.body.appendChild(link);
    link.click();
    document.body.removeChild(link);
    setTimeout(function () { URL.revokeObjectURL(link.href); }, 10000);
    focusScreen();
  }
  // The keys go back to the program once a file is chosen.
  filesEl.addEventListener('change', focusScreen);
  downloadEl.addEventListener('click', function () {
    if (filesEl.value) download(filesEl.value);
  });
  printoutDownloadEl.addEventListener('click', function () { download('PRN.TXT'); });
  deleteEl.addEventListener('click', function () {
    var name = filesEl.value;
    if (!name) return;
    if (!window.confirm('Удалить файл ' + name + ' из папки страницы? Вернуть его будет нельзя.')) return focusScreen();
    try {
      window.Module.FS.unlink(FOLDER + '/' + name);
      say('Файл ' + name + ' удалён.');
    } catch (e) {
      say('Файл ' + name + ' не удалён.');
    }
    listFiles();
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

  // ---- copying the screen -------------------------------------------------------

  function screenText() {
    return rowText.map(function (t) { return t.replace(/\s+$/, ''); }).join('\n').replace(/\n+$/, '') + '\n';
  }
  copyEl.addEventListener('click', function () {
    var text = screenText();
    var done = function () { say('Текст экрана скопирован.'); };
    var fallback = function () {
      var area = document.createElement('textarea');
      area.value = text;
      document.body.appendChild(area);
      area.select();
      var ok = false;
      try { ok = document.execCommand('copy'); } catch (e) { /* refused */ }
      document.body.removeChild(area);
      if (ok) done();
      else say('Браузер не дал скопировать текст экрана.');
    };
    if (navigator.clipboard && navigator.clipboard.writeText) navigator.clipboard.writeText(text).then(done, fallback);
    else fallback();
    focusScreen();
  });

  // ---- the backend's side -------------------------------------------------------

  var started = false;  // the first screen is drawn

  var page = {
    init: function (table) {
      glyphs = Array.from(table, function (u) { return u === 0xa0 ? ' ' : String.fromCodePoint(u); });
    },

    present: function (cells, x, y, shape) {
      var changed = false;
      for (var i = 0; i < COLS * ROWS; i++) {
        var v = cells[i];
        if (v === shown[i]) continue;
        shown[i] = v;
        paintCell(i);
        dirtyRows[Math.floor(i / COLS)] = 1;
        changed = true;
      }
      if (changed) {
        for (var r = 0; r < ROWS; r++) {
          if (!dirtyRows[r]) continue;
          dirtyRows[r] = 0;
          var t = '';
          for (var c = 0; c < COLS; c++) t += glyphs[shown[r * COLS + c] & 0xff];
          rowText[r] = t;
          rowEls[r].textContent = t;
        }
        followScreen();
      }
      if (!started) {
        started = true;
        loadingEl.hidden = true;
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

    // From the loader: how far the download is, or why the page cannot run.
    loading: function (text) { loadingEl.textContent = text; },
    failed: function (html) {
      loadingEl.innerHTML = html;
      loadingEl.hidden = false;
    },
    fontReady: paintAll,
  };
  window.Module = {
    page: page,
    print: function (t) { console.log(t); },
    printErr: function (t) { console.warn(t); },
    onAbort: function (what) { say('Программа остановилась с ошибкой: ' + what); },
  };
  showLegend('start');
  showKeybar(keybarChoice ? keybarChoice === 'on' : touchDevice);
  // For the tests and the benchmark: a cell as drawn, and from a key to its
  // changed cells, and to the frame that shows them.
  window.trainerPage = {
    latencies: latencies,
    keysQueued: function () { return keys.length; },
    cellAt: function (x, y) {
      var i = (y - 1) * COLS + (x - 1), v = shown[i];
      return {
        ch: glyphs[v & 0xff],
        fg: hidden[i] ? 'rgba(0, 0, 0, 0)' : PALETTE[(v >> 8) & 15],
        bg: PALETTE[(v >> 12) & 7],
      };
    },
    // The cursor as drawn: its cell, the share of the cell's height it
    // fills and its colour; null when hidden.
    cursor: function () {
      if (cursorAt < 0) return null;
      return { x: cursor.x, y: cursor.y, fill: cursorHeight() / cellH, color: PALETTE[(shown[cursorAt] >> 8) & 15] };
    },
    screenText: screenText,
  };
})();

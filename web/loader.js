// Fetches the module, its data and the font with a line that shows how far
// the download is, then starts the program (trainer8080.js). A page opened
// from file:// says how to serve it instead: browsers do not run the module
// from there.
(function () {
  'use strict';

  var page = window.Module.page;
  var FILES = ['trainer8080.wasm', 'trainer8080.data', 'trainer8080.js', 'DejaVuSansMono.ttf'];
  var OPTIONAL = 'DejaVuSansMono.ttf';  // without it the browser's monospace font draws

  if (location.protocol === 'file:') {
    page.failed('Страница открыта как файл, а браузер запускает программу только с веб-сервера.<br>' +
        'Запустите в папке исходников <code>make web-serve</code> и откройте ' +
        '<code>http://127.0.0.1:8080/</code> (подойдёт и любой другой веб-сервер для папки build-web/).');
    return;
  }

  var loaded = {}, total = {};
  var failed = false;  // the page says why already; the other files' progress no longer counts
  function kb(n) { return Math.round(n / 1024); }
  function report() {
    if (failed) return;
    var got = 0, size = 0, known = true;
    FILES.forEach(function (f) {
      got += loaded[f] || 0;
      if (total[f]) size += total[f];
      else known = false;
    });
    page.loading(known && size > 0
      ? 'Загрузка программы: ' + kb(got) + ' из ' + kb(size) + ' КБ (' + Math.floor(100 * got / size) + ' %)'
      : 'Загрузка программы: ' + kb(got) + ' КБ');
  }

  // Resolves to the file's bytes, counting them as they come.
  function fetchCounted(name) {
    return fetch(name).then(function (response) {
      if (!response.ok) throw new Error(name + ': ' + response.status);
      total[name] = Number(response.headers.get('Content-Length')) || 0;
      loaded[name] = 0;
      if (!response.body || !response.body.getReader) {
        return response.arrayBuffer().then(function (b) { loaded[name] = b.byteLength; report(); return b; });
      }
      var reader = response.body.getReader(), parts = [];
      return (function more() {
        return reader.read().then(function (step) {
          if (step.done) {
            var all = new Uint8Array(loaded[name]), at = 0;
            parts.forEach(function (p) { all.set(p, at); at += p.length; });
            total[name] = loaded[name];
            report();
            return all.buffer;
          }
          parts.push(step.value);
          loaded[name] += step.value.length;
          report();
          return more();
        });
      })();
    });
  }

  report();
  Promise.all(FILES.map(function (name) {
    var bytes = fetchCounted(name);
    return name === OPTIONAL ? bytes.catch(function () { total[name] = loaded[name] = 0; return null; }) : bytes;
  })).then(function (got) {
    var wasm = got[0], data = got[1], script = got[2], font = got[3];
    page.loading('Запуск…');
    if (font && window.FontFace) {
      var face = new FontFace('Trainer Mono', font);
      document.fonts.add(face);
      face.load().then(page.fontReady, function () { /* the fallback fonts draw */ });
    }
    window.Module.wasmBinary = wasm;
    window.Module.getPreloadedPackage = function () { return data; };
    var el = document.createElement('script');
    el.src = URL.createObjectURL(new Blob([script], { type: 'text/javascript' }));
    document.body.appendChild(el);
  }, function (err) {
    failed = true;
    page.failed('Программа не загрузилась (' + String(err && err.message || err) +
        '). Проверьте связь и обновите страницу.');
  });
})();

// Runs inside the module before main: the current directory /files is a
// folder kept in the browser's IndexedDB (IDBFS's layout: one record per
// path), loaded before the program starts and written back after every
// change the program makes to it.
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  var page = Module.page;
  var persist = false;  // the folder has storage behind it
  FS.mkdir('/files');
  FS.mount(IDBFS, {}, '/files');

  // Loads the stored files, then starts the program. A browser without
  // usable storage (a private window) gets the program all the same, its
  // files kept only while the page is open.
  addRunDependency('stored files');
  var started = false;
  function start(err) {
    if (started) return;
    started = true;
    persist = !err;
    if (err) page.storageFailed(err);
    removeRunDependency('stored files');
    page.filesChanged();
  }
  probeStorage(function (usable) {
    if (!usable) return start('IndexedDB cannot be opened');
    FS.syncfs(true, start);
  });
  setTimeout(function () { start('IndexedDB does not answer'); }, 5000);

  // IDBFS itself takes a failed open for success, so try one first.
  function probeStorage(done) {
    var req;
    try {
      req = window.indexedDB.open('/files');
    } catch (e) {
      return done(false);
    }
    req.onsuccess = function () {
      req.result.close();
      done(true);
    };
    req.onerror = function (e) {
      e.preventDefault();
      done(false);
    };
  }

  // Each file the program writes, renames or removes is written back alone,
  // so that a second tab's files in the same storage are left as they are.
  var pending = {};     // path -> true: store the file as it is now, false: remove it
  var saving = false;   // a write-back is under way
  var queued = false;   // a write-back waits for the program's next pause

  function touched(path, present) {
    if (typeof path !== 'string') return;
    path = PATH_FS.resolve(path);  // the program renames and removes by relative names
    if (path.indexOf('/files/') !== 0) return;
    pending[path] = present;
    schedule();
  }
  // The program writes a file in one go (temporary file, then rename), so
  // the write-back waits until it pauses.
  function schedule() {
    if (!persist) return setTimeout(page.filesChanged, 0);
    if (queued || saving) return;
    queued = true;
    setTimeout(save, 0);
  }
  function save() {
    queued = false;
    var work = pending, paths = Object.keys(work);
    pending = {};
    if (paths.length === 0) return;
    saving = true;
    IDBFS.getDB('/files', function (err, db) {
      if (err || !db) return finish(err || 'no database');
      var tx;
      try {
        tx = db.transaction([IDBFS.DB_STORE_NAME], 'readwrite');
      } catch (e) {
        return finish(e);
      }
      var store = tx.objectStore(IDBFS.DB_STORE_NAME);
      paths.forEach(function (path) {
        IDBFS.loadLocalEntry(path, function (gone, entry) {
          // A file removed again meanwhile is removed from storage too.
          try {
            if (work[path] && !gone) store.put(entry, path);
            else store.delete(path);
          } catch (e) {
            tx.abort();
          }
        });
      });
      tx.oncomplete = function () { finish(null); };
      tx.onabort = function () { finish(tx.error || 'write-back aborted'); };
    });
  }
  function finish(err) {
    saving = false;
    if (err) page.storageFailed(err);
    page.filesChanged();
    if (Object.keys(pending).length) schedule();
  }
  Module.saveFiles = function (path) {
    touched(path, true);
  };
  // True when every change is in storage (or there is no storage).
  Module.filesSaved = function () {
    return !persist || (!saving && !queued && Object.keys(pending).length === 0);
  };
  // Closing the page with a write-back under way would lose the change.
  window.addEventListener('beforeunload', function (e) {
    if (Module.filesSaved()) return;
    e.preventDefault();
    e.returnValue = '';
  });

  var close = FS.close, rename = FS.rename, unlink = FS.unlink;
  FS.close = function (stream) {
    var wrote = (stream.flags & 3) !== 0;  // O_WRONLY or O_RDWR
    var path = stream.path;
    var result = close.apply(FS, arguments);
    if (wrote) touched(path, true);
    return result;
  };
  FS.rename = function (from, to) {
    var result = rename.apply(FS, arguments);
    touched(from, false);
    touched(to, true);
    return result;
  };
  FS.unlink = function (path) {
    var result = unlink.apply(FS, arguments);
    touched(path, false);
    return result;
  };
});

// Runs inside the module before main: the current directory /files is a
// folder kept in the browser's IndexedDB (IDBFS's layout: one record per
// path), loaded before the program starts, written back after every change
// the program makes to it, and brought up to date with what another tab
// stores.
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
    else FS.readdir('/files').forEach(function (n) {
      if (FS.isFile(FS.stat('/files/' + n).mode)) stored['/files/' + n] = true;
    });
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
  var inFlight = {};    // the paths of the write-back under way
  var saving = false;   // a write-back is under way
  var queued = false;   // a write-back waits for the program's next pause
  var quiet = false;    // the folder is being brought up to date from storage

  function touched(path, present) {
    if (quiet || typeof path !== 'string') return;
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
    inFlight = work;
    IDBFS.getDB('/files', function (err, db) {
      if (err || !db) return finish(err || 'no database', []);
      var tx;
      try {
        tx = db.transaction([IDBFS.DB_STORE_NAME], 'readwrite');
      } catch (e) {
        return finish(e, []);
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
      tx.oncomplete = function () { finish(null, paths); };
      tx.onabort = function () { finish(tx.error || 'write-back aborted', []); };
    });
  }
  function finish(err, paths) {
    saving = false;
    inFlight = {};
    if (err) page.storageFailed(err);
    paths.forEach(function (path) { stored[path] = true; });
    if (paths.length && others) others.postMessage(paths);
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
  // Closing the page with a write-back under way, or with a program that
  // no save has met, would lose it: the browser asks first.
  window.addEventListener('beforeunload', function (e) {
    var unsaved = Module['_web_program_unsaved'] && Module['_web_program_unsaved']();
    if (Module.filesSaved() && !unsaved) return;
    e.preventDefault();
    e.returnValue = '';
  });

  // Another tab may write the same storage: what it stored reaches this
  // tab's folder as soon as it says so, and again whenever this tab comes
  // to the front, so that an existence check, an open or an append sees
  // the folder as stored, not as it was loaded. Keys wait meanwhile.
  var stored = {};      // paths known to be in storage
  var refreshing = false, again = false;
  var others = typeof BroadcastChannel === 'function' ? new BroadcastChannel('trainer8080 files') : null;
  function refresh() {
    if (!persist) return;
    if (refreshing) {
      again = true;
      return;
    }
    refreshing = true;
    var mount = FS.lookupPath('/files').node.mount;
    IDBFS.getRemoteSet(mount, function (err, remote) {
      if (err) return refreshed(err);
      var tx;
      try {
        tx = remote.db.transaction([IDBFS.DB_STORE_NAME], 'readonly');
      } catch (e) {
        return refreshed(e);
      }
      var store = tx.objectStore(IDBFS.DB_STORE_NAME);
      var mine = function (path) { return path in pending || path in inFlight; };
      var load = Object.keys(remote.entries).filter(function (path) {
        if (path === '/files' || mine(path)) return false;
        var here = FS.analyzePath(path);
        return !here.exists || here.object.timestamp !== remote.entries[path].timestamp.getTime();
      });
      // Only a file seen in storage before is taken as removed by another tab.
      var gone = Object.keys(stored).filter(function (path) {
        return !(path in remote.entries) && !mine(path);
      });
      var left = load.length;
      if (left === 0) return apply([]);
      var entries = [];
      load.forEach(function (path) {
        IDBFS.loadRemoteEntry(store, path, function (e, entry) {
          if (!e && entry) entries.push([path, entry]);
          if (--left === 0) apply(entries);
        });
      });
      function apply(entries) {
        quiet = true;
        try {
          entries.forEach(function (pe) {
            if (!mine(pe[0]) && FS.isFile(pe[1].mode)) IDBFS.storeLocalEntry(pe[0], pe[1], function () {});
          });
          gone.forEach(function (path) {
            delete stored[path];
            if (FS.analyzePath(path).exists) FS.unlink(path);
          });
        } catch (e) {
          err = e;
        } finally {
          quiet = false;
        }
        Object.keys(remote.entries).forEach(function (path) { if (path !== '/files') stored[path] = true; });
        refreshed(err);
      }
    });
  }
  function refreshed(err) {
    refreshing = false;
    if (err && window.console) console.warn('storage:', err);
    page.filesChanged();
    if (again) {
      again = false;
      return refresh();
    }
    clearTimeout(holdTimer);
    page.keysHeld(false);
  }
  var holdTimer = null;
  function refreshSoon() {
    if (!persist) return;
    page.keysHeld(true);
    clearTimeout(holdTimer);
    holdTimer = setTimeout(function () { page.keysHeld(false); }, 3000);  // storage that does not answer
    refresh();
  }
  if (others) others.onmessage = refreshSoon;
  document.addEventListener('visibilitychange', function () {
    if (document.visibilityState === 'visible') refreshSoon();
  });
  window.addEventListener('focus', refreshSoon);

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

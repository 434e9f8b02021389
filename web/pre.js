// Runs inside the module before main: the current directory /files is a
// folder kept in the browser's IndexedDB, loaded before the program starts
// and written back after every change the program makes to it.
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

  var saving = false;   // a write-back is under way
  var again = false;    // the folder changed while it ran
  var queued = false;   // a write-back waits for the program's next pause
  var retried = false;  // the last write-back failed once already

  function save() {
    queued = false;
    if (saving) {
      again = true;
      return;
    }
    saving = true;
    again = false;
    FS.syncfs(false, function (err) {
      saving = false;
      // A file that went away while the write-back ran fails it; a second
      // write-back sees the folder as it is now.
      if (err && !retried) {
        retried = true;
        save();
        return;
      }
      retried = false;
      if (err) page.storageFailed(err);
      page.filesChanged();
      if (again) save();
    });
  }
  // The program writes a file in one go (temporary file, then rename), so
  // the write-back waits until it pauses.
  Module.saveFiles = function () {
    if (!persist) return setTimeout(page.filesChanged, 0);
    if (!queued) {
      queued = true;
      setTimeout(save, 0);
    }
  };

  function inFolder(path) {
    return typeof path === 'string' && path.indexOf('/files/') === 0;
  }
  var close = FS.close, rename = FS.rename, unlink = FS.unlink;
  FS.close = function (stream) {
    var wrote = (stream.flags & 3) !== 0;  // O_WRONLY or O_RDWR
    var path = stream.path;
    var result = close.apply(FS, arguments);
    if (wrote && inFolder(path)) Module.saveFiles();
    return result;
  };
  FS.rename = function () {
    var result = rename.apply(FS, arguments);
    Module.saveFiles();
    return result;
  };
  FS.unlink = function () {
    var result = unlink.apply(FS, arguments);
    Module.saveFiles();
    return result;
  };
});

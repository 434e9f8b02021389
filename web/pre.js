// Runs inside the module before main: the current directory /files is a
// folder kept in the browser's IndexedDB, loaded before the program starts
// and written back after every change the program makes to it.
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  var page = Module.page;
  FS.mkdir('/files');
  FS.mount(IDBFS, {}, '/files');
  addRunDependency('stored files');
  try {
    FS.syncfs(true, function (err) {
      if (err) page.storageFailed(err);
      removeRunDependency('stored files');
      page.filesChanged();
    });
  } catch (err) {
    page.storageFailed(err);
    removeRunDependency('stored files');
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

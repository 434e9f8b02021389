// The name an uploaded file gets in the program's folder: "ZJ" put in front
// when missing, so that the open dialog lists it as a program; null for a
// name that is not a plain file name (a path, "..", control characters).
(function (root) {
  'use strict';
  var MAX_NAME = 64;

  function folderName(name) {
    if (typeof name !== 'string' || name === '' || name === '.' || name === '..') return null;
    if (/[\/\\\u0000-\u001f\u007f]/.test(name)) return null;
    var full = name.indexOf('ZJ') === 0 && name.length > 2 ? name : 'ZJ' + name;
    return full.length > MAX_NAME ? null : full;
  }

  if (typeof module === 'object' && module.exports) module.exports = { folderName: folderName };
  else root.folderName = folderName;
})(this);

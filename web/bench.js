// The benchmark page's script: takes the program to run from
// window.benchProgram (set by web/bench.mjs; { bytes, start, demonstration }),
// types Space (the introductory page), the start address and the RAM range
// unless it is a demonstration start, F9 + (the accelerated display) and F5,
// gives F7 once the run has stopped and the program waits for a key, and
// records the longest stretch the program held the browser's thread between
// two yields and the time the browser's turns took; window.benchRunning says
// the run has yielded once.
(function () {
  'use strict';
  var page = window.Module.page;
  var wait = page.wait, yieldTurn = page.yieldTurn;
  var result = { longestSliceMs: 0, yields: 0, runningMs: 0, yieldedMs: 0 };
  var sliceStart = null, stopped = false;  // a stretch starts when a yield returns
  var program = window.benchProgram;
  window.Module.benchProgram = program;

  var keys = [0x20];
  if (!program.demonstration) {
    Array.from('010080009000').forEach(function (ch) { keys.push(ch.charCodeAt(0)); });
  }
  page.queue(keys.concat([0, 67, 0x2b, 0, 63]));
  // A key stopping an endless run: from the press (the key event's own
  // time, taken before the page could handle it) to the program's wait for
  // a command.
  var keyDue = null;
  document.addEventListener('keydown', function (e) { keyDue = e.timeStamp; }, true);
  page.wait = function (ms, wakeOnKey, wakeUp) {
    if (wakeOnKey && ms < 0 && !stopped && window.trainerPage.keysQueued() === 0) {
      stopped = true;
      if (keyDue !== null) result.keyToStopMs = performance.now() - keyDue;
      page.queue([0, 65]);
    }
    wait(ms, wakeOnKey, wakeUp);
  };
  page.yieldTurn = function (wakeUp) {
    if (sliceStart !== null) {
      var slice = performance.now() - sliceStart;
      result.longestSliceMs = Math.max(result.longestSliceMs, slice);
      result.runningMs += slice;
    }
    result.yields++;
    window.benchRunning = true;
    var yielded = performance.now();
    yieldTurn(function () {
      sliceStart = performance.now();
      result.yieldedMs += sliceStart - yielded;
      wakeUp();
    });
  };
  window.Module.benchDone = function (instructions, ms, a, hl, sp, sorted) {
    result.instructions = instructions;
    result.ms = ms;
    result.registers = { a: a, hl: hl, sp: sp };
    result.sorted = sorted === 1;
    window.benchResult = result;
  };
})();

// The engine's Web Worker: it runs the WebAssembly engine and speaks the engine's protocol
// over postMessage. A message in is protocol text: one or more lines, or part of one (the
// engine runs each command once its input has come, so a BOARD block may arrive in pieces).
// Each line the engine writes goes out as one message, a string, as soon as it is written:
// the replies and, during a search, its MESSAGE lines. While the engine searches the worker
// is busy and later messages wait, as input waits for a process. After END the worker posts
// {exit: 0} and closes, as the native engine exits.
//
// The page builder puts in front of this script the engine modules (QUINTET_ENGINE_MODULES:
// each a module factory and its WebAssembly bytes in base64, with SIMD and without) and
// worker_start.js, so the worker fetches nothing and can be started from a Blob URL of the
// page's own text.
(function () {
  'use strict';

  // The browser's memory limit, sent before anything else: the engine keeps the
  // WebAssembly memory it uses under 128 MiB less its 16 MiB reserve, so two engines
  // (one game between engines) stay well inside what a phone gives a page.
  const BrowserMaxMemory = 128 * 1024 * 1024;

  const pending = [];  // text that came before the module was ready
  let engine = null;
  let ended = false;

  const { fail } = QuintetWorkerStart;

  function feed(text) {
    const size = engine.lengthBytesUTF8(text) + 1;
    const at = engine._malloc(size);
    engine.stringToUTF8(text, at, size);
    let running;
    try {
      running = engine._quintet_feed(at);
    } finally {
      engine._free(at);
    }
    if (!running) {
      ended = true;
      self.postMessage({ exit: 0 });
      self.close();
    }
  }

  function drain() {
    while (engine && !ended && pending.length) {
      try {
        feed(pending.shift());
      } catch (error) {
        ended = true;
        fail(error);
      }
    }
  }

  self.onmessage = (event) => {
    if (ended) return;
    pending.push(String(event.data));
    drain();
  };

  async function start() {
    const chosen = QuintetWorkerStart.chooseModule(
      QUINTET_ENGINE_MODULES, 'the engine cannot run in this browser: it refuses the engine\'s WebAssembly');
    engine = await chosen.factory({
      wasmBinary: chosen.bytes,
      print: (line) => self.postMessage(line),
      printErr: () => {},
    });
    pending.unshift('INFO max_memory ' + BrowserMaxMemory + '\n');
    drain();
  }

  start().catch(fail);
})();

// The engine's Web Worker: it runs the WebAssembly engine and speaks the engine's protocol
// over postMessage. A message in is protocol text: one or more lines, or part of one (the
// engine runs each command once its input has come, so a BOARD block may arrive in pieces).
// Each line the engine writes goes out as one message, a string, as soon as it is written:
// the replies and, during a search, its MESSAGE lines. While the engine searches the worker
// is busy and later messages wait, as input waits for a process. After END the worker posts
// {exit: 0} and closes, as the native engine exits.
//
// The page builder puts in front of this script the engine modules (QUINTET_ENGINE_MODULES:
// each a module factory and its WebAssembly bytes in base64, with SIMD and without), so the
// worker fetches nothing and can be started from a Blob URL of the page's own text.
(function () {
  'use strict';

  // The browser's memory limit, sent before anything else: the engine keeps the
  // WebAssembly memory it uses under 128 MiB less its 16 MiB reserve, so two engines
  // (one game between engines) stay well inside what a phone gives a page.
  const BrowserMaxMemory = 128 * 1024 * 1024;

  const pending = [];  // text that came before the module was ready
  let engine = null;
  let ended = false;

  function bytesOf(base64) {
    const text = atob(base64);
    const bytes = new Uint8Array(text.length);
    for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
    return bytes;
  }

  // The SIMD build when this browser validates it, else the plain one.
  function chooseModule() {
    for (const module of QUINTET_ENGINE_MODULES) {
      const bytes = bytesOf(module.wasm);
      if (WebAssembly.validate(bytes)) return { factory: module.factory, bytes };
    }
    throw new Error('the engine cannot run in this browser: it refuses the engine\'s WebAssembly');
  }

  // A failure is thrown outside any promise, so that the page sees the worker's error event.
  function fail(error) {
    setTimeout(() => { throw error instanceof Error ? error : new Error(String(error)); });
  }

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
    const chosen = chooseModule();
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

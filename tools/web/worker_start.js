// What both of the page's workers (engine_worker.js, analysis_worker.js) begin with: the
// choice of their WebAssembly build and the way they report a failure. The page builder
// puts it in front of each worker's own script, after the worker's module table.
const QuintetWorkerStart = (function () {
  'use strict';

  function bytesOf(base64) {
    const text = atob(base64);
    const bytes = new Uint8Array(text.length);
    for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
    return bytes;
  }

  // The SIMD build when this browser validates it, else the plain one (the table lists the
  // SIMD build first); `refused` is the error when the browser validates neither.
  function chooseModule(modules, refused) {
    for (const m of modules) {
      const bytes = bytesOf(m.wasm);
      if (WebAssembly.validate(bytes)) return { factory: m.factory, bytes };
    }
    throw new Error(refused);
  }

  // A failure is thrown outside any promise, so that the page sees the worker's error event.
  function fail(error) {
    setTimeout(() => { throw error instanceof Error ? error : new Error(String(error)); });
  }

  return { chooseModule, fail };
})();

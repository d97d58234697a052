// The page's analysis worker: the tools' solver and the game review, compiled to WebAssembly
// with the engine, answering one message at a time. A message is {id, solve: {size, rule,
// moves, budget}} or {id, review: {record, size, turn_ms, proof_nodes, proof_ms}} (see
// tools/solver/README.md); the answer is {id, result}, the document solve --json or
// review --json prints, or {id, error}. While it works the worker is busy and later messages
// wait; stopping the worker (terminate) cuts a long solve or review off.
//
// The page builder puts in front of this script the analysis modules
// (QUINTET_ANALYSIS_MODULES: each a module factory and its WebAssembly bytes in base64, with
// SIMD and without) and worker_start.js, so the worker fetches nothing and can be started
// from a Blob URL.
(function () {
  'use strict';

  const waiting = [];  // messages that came before the module was ready
  let module = null;

  const { fail } = QuintetWorkerStart;

  function answer(message) {
    const id = message && message.id;
    const kind = !message || typeof message !== 'object' ? null
      : message.solve !== undefined ? 'solve' : message.review !== undefined ? 'review' : null;
    if (!kind) return { id, error: 'the message asks for neither "solve" nor "review"' };
    const text = JSON.stringify({ [kind]: message[kind] });
    const size = module.lengthBytesUTF8(text) + 1;
    const at = module._malloc(size);
    module.stringToUTF8(text, at, size);
    let reply;
    try {
      reply = JSON.parse(module.UTF8ToString(module._quintet_analyse(at)));
    } finally {
      module._free(at);
    }
    return reply.error !== undefined ? { id, error: reply.error } : { id, result: reply };
  }

  function drain() {
    while (module && waiting.length) self.postMessage(answer(waiting.shift()));
  }

  self.onmessage = (event) => {
    waiting.push(event.data);
    drain();
  };

  async function start() {
    const chosen = QuintetWorkerStart.chooseModule(
      QUINTET_ANALYSIS_MODULES, 'the solver cannot run in this browser: it refuses the solver\'s WebAssembly');
    module = await chosen.factory({ wasmBinary: chosen.bytes, print: () => {}, printErr: () => {} });
    drain();
  }

  start().catch(fail);
})();

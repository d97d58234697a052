// Engines for a page that carries the engine's worker script in itself (a
// <script type="text/plain" id="quintet-engine-worker">): each engine is a Web Worker
// started from a Blob URL of that text, so the page needs no second file and works when
// opened from the file system, where browsers refuse to start a worker from a file.
//
// An engine is { send(text), stop(), onLine, onExit }: send passes protocol text; onLine
// (set by the user) gets each line the engine writes, onExit(detail) once when it has
// ended ('' after END, else what went wrong); stop() ends it at once (a search is cut off).
(function (root) {
  'use strict';

  let workerUrl = null;

  function pageWorker() {
    if (!workerUrl) {
      const source = document.getElementById('quintet-engine-worker');
      if (!source) throw new Error('this page carries no engine');
      workerUrl = URL.createObjectURL(new Blob([source.textContent], { type: 'text/javascript' }));
    }
    return new Worker(workerUrl);
  }

  // createWorker makes the worker (the page's own by default; tests give another that
  // behaves alike).
  function startEngine(createWorker = pageWorker) {
    let ended = false;
    const engine = {
      onLine: () => {},
      onExit: () => {},
      send(text) { if (!ended) worker.postMessage(text); },
      stop() { finish(null); },
    };
    function finish(detail) {
      if (ended) return;
      ended = true;
      worker.terminate();
      if (detail !== null) engine.onExit(detail);
    }
    const worker = createWorker();
    worker.onmessage = (event) => {
      if (ended) return;
      if (typeof event.data === 'string') engine.onLine(event.data);
      else if (event.data && event.data.exit !== undefined) finish('');
    };
    worker.onerror = (event) => {
      if (event.preventDefault) event.preventDefault();
      finish('stopped: ' + (event.message || 'the engine failed'));
    };
    return engine;
  }

  const api = { startEngine };
  root.QuintetEngines = api;
  if (typeof module === 'object' && module.exports) module.exports = api;
})(typeof globalThis !== 'undefined' ? globalThis : this);

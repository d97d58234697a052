// Engines for a page that carries the engine's worker script in itself (a
// <script type="text/plain" id="quintet-engine-worker">): each engine is a Web Worker
// started from a Blob URL of that text, so the page needs no second file and works when
// opened from the file system, where browsers refuse to start a worker from a file.
//
// An engine is { send(text), stop(), onLine, onExit }: send passes protocol text; onLine
// (set by the user) gets each line the engine writes, onExit(detail) once when it has
// ended ('' after END, else what went wrong); stop() ends it at once (a search is cut off).
// The page's solver and review run the same way in a worker of their own (startAnalysis).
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

  let analysisUrl = null;

  function pageAnalysisWorker() {
    if (!analysisUrl) {
      const source = document.getElementById('quintet-analysis-worker');
      if (!source) throw new Error('this page carries no solver');
      analysisUrl = URL.createObjectURL(new Blob([source.textContent], { type: 'text/javascript' }));
    }
    return new Worker(analysisUrl);
  }

  // The solver and the review (analysis_worker.js) in a worker of their own: ask(message)
  // sends {solve: ...} or {review: ...} and resolves with the result document, or rejects
  // with the error in words; stop() ends the worker, and with it whatever it was doing.
  function startAnalysis(createWorker = pageAnalysisWorker) {
    const worker = createWorker();
    const asked = new Map();
    let next = 1;
    let stopped = false;
    const end = (why) => {
      for (const { reject } of asked.values()) reject(new Error(why));
      asked.clear();
    };
    worker.onmessage = (event) => {
      const reply = event.data || {};
      const one = asked.get(reply.id);
      if (!one) return;
      asked.delete(reply.id);
      if (reply.error !== undefined) one.reject(new Error(reply.error));
      else one.resolve(reply.result);
    };
    worker.onerror = (event) => {
      if (event.preventDefault) event.preventDefault();
      end('the solver stopped: ' + (event.message || 'it failed'));
    };
    return {
      ask(message) {
        if (stopped) return Promise.reject(new Error('the solver was stopped'));
        const id = next++;
        return new Promise((resolve, reject) => {
          asked.set(id, { resolve, reject });
          worker.postMessage(Object.assign({ id }, message));
        });
      },
      stop() {
        if (stopped) return;
        stopped = true;
        worker.terminate();
        end('the solver was stopped');
      },
    };
  }

  const api = { startEngine, startAnalysis };
  root.QuintetEngines = api;
  if (typeof module === 'object' && module.exports) module.exports = api;
})(typeof globalThis !== 'undefined' ? globalThis : this);

// A Web Worker for node: runs a worker script (the page's engine worker, text and all) in a
// thread of its own with the worker's globals (self, postMessage, onmessage, close), and
// gives the page's side of it: postMessage, terminate, onmessage, onerror.
'use strict';

const { Worker } = require('worker_threads');

const Bootstrap = `
  const { parentPort, workerData } = require('worker_threads');
  const vm = require('vm');
  globalThis.self = globalThis;
  self.location = { href: 'blob:node-test' };
  self.postMessage = (message) => parentPort.postMessage(message);
  self.close = () => parentPort.close();
  parentPort.on('message', (data) => { if (self.onmessage) self.onmessage({ data }); });
  vm.runInThisContext(workerData, { filename: 'quintet-engine-worker.js' });
`;

function workerFromText(text) {
  const thread = new Worker(Bootstrap, { eval: true, workerData: text });
  const worker = {
    onmessage: null,
    onerror: null,
    postMessage: (message) => thread.postMessage(message),
    terminate: () => thread.terminate(),
    thread,
  };
  thread.on('message', (data) => { if (worker.onmessage) worker.onmessage({ data }); });
  thread.on('error', (error) => { if (worker.onerror) worker.onerror({ message: error && error.message }); });
  return worker;
}

module.exports = { workerFromText };

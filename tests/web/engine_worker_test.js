#!/usr/bin/env node
// Protocol sessions through the page's engine worker, the script quintet.html carries, run
// in a node worker thread and started by the page's engine client: each session, fed in
// pieces that cut words, lines and BOARD blocks, must get the native engine's replies line
// for line (MESSAGE lines too, but for their times), and END must end the worker. One
// session again with the SIMD build refused, as a browser without SIMD does; and a worker
// whose engine cannot start must say so.
//
// usage: engine_worker_test.js QUINTET_HTML WORKER_JS PBRAIN_QUINTET
'use strict';

const fs = require('fs');
const path = require('path');
const { spawnSync } = require('child_process');
const { workerFromText } = require('./node_worker.js');
const { startEngine } = require(path.join(__dirname, '../../tools/web/engine_client.js'));

const [htmlFile, workerFile, nativeEngine] = process.argv.slice(2);

function fail(text) {
  console.error('FAIL: ' + text);
  process.exit(1);
}

// The worker script as the page holds it, and the same as the build's copy.
const html = fs.readFileSync(htmlFile, 'utf8');
const embedded = /<script type="text\/plain" id="quintet-engine-worker">\n([\s\S]*?)\n<\/script>/.exec(html);
if (!embedded) fail('quintet.html holds no engine worker script');
const workerText = embedded[1];
if (fs.readFileSync(workerFile, 'utf8').trimEnd() !== workerText.trimEnd()) {
  fail(workerFile + ' differs from the worker script in ' + htmlFile);
}

// The worker sends this before anything else; the native engine gets it too, so that both
// search under the same memory limit.
const BrowserLimit = 'INFO max_memory 134217728\n';
// Every session starts with a clock that no search reaches (ten minutes a move, a match clock
// of days): each search ends at its last depth, so the native engine and the worker play the
// same moves however busy the machine is.
const RoomyClock = 'INFO timeout_turn 600170\nINFO time_left 1000000000\n';

const fullSix = [];
for (let x = 0; x < 6; x++) {
  // Columns of pairs, shifted every other row: no five in any direction, colours alternating.
  for (let y = 0; y < 6; y++) fullSix.push([x, y, ((Math.floor((y + 2 * (x % 2)) / 2)) % 2) === 0 ? 1 : 2]);
}
const blacks = fullSix.filter((s) => s[2] === 1);
const whites = fullSix.filter((s) => s[2] === 2);
const fullSixBlock = 'BOARD\n' + blacks.flatMap((b, i) => [b, whites[i]]).map((s) => s.join(',') + '\n').join('') + 'DONE\n';

const Sessions = [
  {
    name: 'a game: opening, replies, ABOUT, another size, take-back',
    text: RoomyClock + 'START 15\nBEGIN\nTURN 7,8\nTURN 9,9\nABOUT\nRESTART\nSTART 31\nSTART 20\nBEGIN\nTAKEBACK 0,0\nEND\n',
  },
  {
    name: 'a BOARD block with refused stones, answered at once, with the search shown',
    text: RoomyClock + 'START 15\nINFO show_detail 1\nBOARD\n7,7,1\n8,8,2\n9,9,1\nx\n7,7,2\n30,1,1\n8,9,2\nDONE\n' +
          'TURN 6,6\nINFO show_detail 0\nBOARD\n7,7,1\n7,8,2\n8,8,1\nDONE\nBEGIN\nEND\n',
  },
  {
    name: 'refusals and a full board',
    text: RoomyClock + 'START 5\nSTART 15\nTURN 15,3\nTURN a,b c\nINFO time_left abc BEGIN\nBEGIN\nTURN 7,7\n' +
          'TAKEBACK 99,0\nstart\n6\n' + fullSixBlock + 'BEGIN\nEND\nBEGIN\n',
  },
];

// Cuts the text into pieces of 1, 7, 3 and 40 bytes in turn: words, lines and blocks are cut.
function pieces(text) {
  const sizes = [1, 7, 3, 40];
  const out = [];
  for (let at = 0, i = 0; at < text.length; i++) {
    const n = sizes[i % sizes.length];
    out.push(text.slice(at, at + n));
    at += n;
  }
  return out;
}

const masked = (line) => line.replace(/ ms \d+ nps \d+$/, ' ms - nps -');

function nativeReplies(text) {
  const r = spawnSync(nativeEngine, [], { input: BrowserLimit + text, encoding: 'utf8', timeout: 300000 });
  if (r.status !== 0) fail('the native engine exited with ' + r.status + ' ' + (r.error || ''));
  return r.stdout.split('\n').filter((l) => l.length > 0);
}

function workerReplies(text, script = workerText) {
  return new Promise((resolve, reject) => {
    const engine = startEngine(() => workerFromText(script));
    const lines = [];
    const timer = setTimeout(() => reject(new Error('no END after 300 s; lines so far: ' + lines.join(' | '))), 300000);
    engine.onLine = (line) => lines.push(line);
    engine.onExit = (detail) => {
      clearTimeout(timer);
      if (detail) reject(new Error('the worker failed: ' + detail));
      else resolve(lines);
    };
    for (const piece of pieces(text)) engine.send(piece);
  });
}

// A worker whose engine cannot start says so through the worker's error, and ends.
function brokenWorker() {
  return new Promise((resolve, reject) => {
    const broken = workerText.split("wasm: '").join("wasm: 'AAAA");
    const engine = startEngine(() => workerFromText(broken));
    const timer = setTimeout(() => reject(new Error('a worker that cannot start did not say so')), 30000);
    engine.onLine = (line) => reject(new Error('a worker that cannot start answered ' + line));
    engine.onExit = (detail) => {
      clearTimeout(timer);
      if (!/cannot run/.test(detail)) reject(new Error('a worker that cannot start ended with "' + detail + '"'));
      else resolve(detail);
    };
    engine.send('START 15\n');
  });
}

async function main() {
  console.log('a worker with a broken engine: ' + await brokenWorker());
  for (const session of Sessions) {
    const expected = nativeReplies(session.text).map(masked);
    const got = (await workerReplies(session.text)).map(masked);
    const same = got.length === expected.length && got.every((line, i) => line === expected[i]);
    if (!same) {
      fail(`${session.name}:\n  native: ${expected.join(' | ')}\n  worker: ${got.join(' | ')}`);
    }
    console.log(`${session.name}: ${got.length} lines, as native`);
  }
  // A browser without WebAssembly SIMD refuses the first build and gets the one without.
  const session = Sessions[1];
  const withoutSimd = workerText.replace("simd: true, factory: factories[0], wasm: '", "simd: true, factory: factories[0], wasm: 'AAAA");
  if (withoutSimd === workerText) fail('the worker script has no SIMD build first');
  const expected = nativeReplies(session.text).map(masked);
  const got = (await workerReplies(session.text, withoutSimd)).map(masked);
  if (got.join('\n') !== expected.join('\n')) {
    fail(`${session.name}, without SIMD:\n  native: ${expected.join(' | ')}\n  worker: ${got.join(' | ')}`);
  }
  console.log(`${session.name}, the build without SIMD: ${got.length} lines, as native`);
}

main().catch((e) => fail(e.stack || String(e)));

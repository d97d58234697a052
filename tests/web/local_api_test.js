#!/usr/bin/env node
// The in-page API against the board server: the same requests (games between persons, every
// kind of refusal, stale views, bodies not declared JSON, a new game replacing the old, the
// engine shown thinking from the reply that made it so, variations, redo, resigning, clocks,
// SGF out and in with variations) must get the same statuses and the same JSON from both, but
// for game ids and times; the built-in openings drawn under each rule, in the board's
// symmetries, must be the server's for that rule. Then games with the engine, in the page's worker under node:
// a person against the engine (TURN, then a take-back and the whole game again), Move now,
// two engines from a random opening to the end, every move legal and the result the
// referee's; and reloads, with the games kept in a stand-in for the tab's session storage.
//
// Solves and reviews in the page's analysis worker: the routes, states and refusals of the
// server's, a solve's verdict, a review's document over the game and dropped with its moves.
//
// usage: local_api_test.js WORKER_JS OPENINGS_DIR QUINTET_BOARD|"" PBRAIN_QUINTET RULES_WASM ANALYSIS_JS
'use strict';

const fs = require('fs');
const path = require('path');
const assert = require('assert');
const { spawn } = require('child_process');
const { workerFromText } = require('./node_worker.js');

const web = path.join(__dirname, '../../tools/board/web');
const { startEngine, startAnalysis } = require(path.join(__dirname, '../../tools/web/engine_client.js'));
const referee = require(path.join(web, 'referee.js'));
const { nameFromAbout } = require(path.join(web, 'local_engine.js'));
const { parseOpenings } = require(path.join(web, 'openings.js'));
const { createLocalApi } = require(path.join(web, 'local_api.js'));

const [workerFile, openingsDir, boardExe, engineExe, rulesWasm, analysisFile] = process.argv.slice(2);
// The page's referee asks the rules module in WebAssembly, as quintet.html carries it.
globalThis.QuintetRules = require(path.join(__dirname, '../../tools/web/rules_client.js')).load(fs.readFileSync(rulesWasm));
const workerText = fs.readFileSync(workerFile, 'utf8');
// The built-in openings of each rule, as quintet.html carries them.
const openings = {
  freestyle: fs.readFileSync(path.join(openingsDir, 'openings-15.txt'), 'utf8'),
  standard: fs.readFileSync(path.join(openingsDir, 'openings-15-standard.txt'), 'utf8'),
  renju: fs.readFileSync(path.join(openingsDir, 'openings-15-renju.txt'), 'utf8'),
};
const newEngine = () => startEngine(() => workerFromText(workerText));

let boardProcess = null;  // the board server while it runs

function fail(text) {
  console.error('FAIL: ' + text);
  if (boardProcess) boardProcess.kill();
  process.exit(1);
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
// The engines' games here let a reply come this late past its time: no loaded machine makes an
// engine that late, so no game ends on time whatever the load, and a reply held back for a
// moment is still waited for. (How late a reply may be is the page's rule, tested against the
// server's refusals above; a reply's time says nothing here but how busy the machine was.)
const RoomyToleranceMs = 10000;
const json = (v) => JSON.stringify(v);

function engineName() {
  return new Promise((resolve, reject) => {
    const engine = newEngine();
    engine.onLine = (line) => { engine.stop(); resolve(nameFromAbout(line)); };
    engine.onExit = reject;
    engine.send('ABOUT\n');
  });
}

function startBoard() {
  return new Promise((resolve, reject) => {
    const child = spawn(boardExe, ['--port', '0', '--engine', engineExe], { stdio: ['ignore', 'pipe', 'inherit'] });
    let text = '';
    child.stdout.on('data', (chunk) => {
      text += chunk;
      const m = /open (http:\/\/127\.0\.0\.1:\d+)\//.exec(text);
      if (m) {
        boardProcess = child;
        resolve({ child, url: m[1] });
      }
    });
    child.on('exit', () => reject(new Error('quintet-board ended before it served')));
  });
}

// The two ways to reach a board, as { status, type, json | text }; `type` is the body's
// declared type ('' for none).
function serverClient(url) {
  return async (method, target, body, type) => {
    const r = await fetch(url + target, { method, body, headers: type ? { 'Content-Type': type } : {} });
    const replyType = (r.headers.get('Content-Type') || '').split(';')[0];
    const text = await r.text();
    return { status: r.status, type: replyType, ...(replyType === 'application/json' ? { json: JSON.parse(text) } : { text }) };
  };
}

function localClient(api) {
  return async (method, target, body, type) => {
    const r = await api.request(method, target, body === undefined ? '' : body, type || '');
    return { status: r.status, type: r.contentType, ...(r.contentType === 'application/json' ? { json: JSON.parse(r.body) } : { text: r.body }) };
  };
}

// Ids and times differ between any two runs; the server's grace periods and whether it
// can review games or solve positions are its own.
function normalized(reply, ids) {
  const walk = (v, key) => {
    if (Array.isArray(v)) return key === 'used_ms' || key === 'left_ms' ? v.map(() => 0) : v.map((x) => walk(x));
    if (v && typeof v === 'object') {
      const out = {};
      for (const k of Object.keys(v).sort()) if (k !== 'review' && k !== 'solve') out[k] = walk(v[k], k);
      return out;
    }
    if (key === 'ms' || key === 'elapsed_ms') return 0;
    if (key === 'grace_ms' || key === 'ends_in_ms') return 'grace';
    if (typeof v === 'string') return ids.reduce((s, id, i) => s.split(id).join('GAME' + i), v);
    return v;
  };
  const out = { status: reply.status, type: reply.type };
  if (reply.json !== undefined) out.json = walk(reply.json);
  else out.text = walk(reply.text);
  return out;
}

const person = { kind: 'person' };
const engine = (turnMs) => ({ kind: 'engine', engine: 0, turn_ms: turnMs });

// A body made from the view the page shows: with the game's version as last seen, or an
// older one.
const seen = (fields = {}) => (ctx) => json({ ...fields, version: ctx.version });
const older = (fields = {}) => (ctx) => json({ ...fields, version: ctx.version - 1 });
const ahead = (fields = {}) => (ctx) => json({ ...fields, version: ctx.version + 1 });  // a view of no version yet
const move = (x, y, fields = {}) => ['POST', '/api/games/{id}/move', seen({ x, y, ...fields })];

// A record of 600 first moves on 30x30, each with `replies` replies: 600 * (1 + replies) moves.
function bushyRecord(replies) {
  const letter = (v) => String.fromCharCode(v < 26 ? 97 + v : 65 + v - 26);
  let text = '(;GM[4]SZ[30]';
  for (let i = 0; i < 600; i++) {
    text += '(;B[' + letter(i % 30) + letter(Math.floor(i / 30)) + ']';
    for (let r = 0; r < replies; r++) text += '(;W[' + letter(r) + letter(29) + '])';
    text += ')';
  }
  return text + ')';
}

// A record of the moves, Black first, under the rule (none when empty).
function record(moves, rule) {
  const letter = (v) => String.fromCharCode(97 + v);
  return '(;GM[4]SZ[15]' + (rule ? 'RU[' + rule + ']' : '') +
    moves.map(([x, y], i) => (i % 2 === 0 ? ';B[' : ';W[') + letter(x) + letter(y) + ']').join('') + ')';
}
// A new game from the record, in place of the last one.
const ruleGame = (moves, rule) =>
  ['POST', '/api/games', (ctx) => json({ players: [person, person], sgf: record(moves, rule), replaces: ctx.id })];

// Black's 0,0 0,1 0,2 0,4 0,5 with 0,3 open, Black to move: 0,3 makes six. The same for
// White, White to move. Black's 7,5 7,6 and 5,7 6,7 would both be open threes at 7,7.
const BlackSix = [[0, 0], [5, 5], [0, 1], [5, 7], [0, 2], [7, 5], [0, 4], [7, 7], [0, 5], [9, 9]];
const WhiteSix = [[5, 5], [0, 0], [5, 7], [0, 1], [7, 5], [0, 2], [7, 7], [0, 4], [9, 9], [0, 5], [9, 11]];
const DoubleThree = [[7, 5], [0, 0], [7, 6], [0, 14], [5, 7], [14, 0], [6, 7], [14, 14]];
const Rules = ['freestyle', 'standard', 'renju'];

// Requests: {id} is the game of the last 201, {prev} the one before it. A body is text or a
// function of what the script has seen; a step's fourth part is the body's declared type
// (JSON when absent).
const Script = [
  ['GET', '/api/engines'],
  ['POST', '/api/games', json({ size: 15, players: [person, person] })],
  ['GET', '/api/games/{id}?since=1'],
  ['GET', '/api/games/{id}?since=0'],
  ['GET', '/api/games/{id}?since=abc'],
  move(7, 7),
  move(7, 7),
  move(15, 0),
  move('a', 0),
  ['POST', '/api/games/{id}/move', seen({ y: 0 })],
  move(1.5, 0),
  ['POST', '/api/games/{id}/move', json({ x: 8, y: 8 })],
  ['POST', '/api/games/{id}/move', json({ x: 8, y: 8, version: '2' })],
  ['POST', '/api/games/{id}/move', json({ x: 8, y: 8, version: -1 })],
  ['POST', '/api/games/{id}/move', older({ x: 8, y: 8 })],
  ['POST', '/api/games/{id}/move', older({ x: 8, y: 8, at: 0 })],
  ['POST', '/api/games/{id}/move', ahead({ x: 8, y: 8 })],
  ['POST', '/api/games/{id}/undo', older()],
  ['POST', '/api/games/{id}/move-now', older({ engine: 0 })],
  [...move(8, 8), 'text/plain;charset=UTF-8'],
  [...move(8, 8), 'application/x-www-form-urlencoded'],
  ['POST', '/api/games', json({ players: [person, person] }), 'text/plain'],
  ['POST', '/api/games/{id}/nothing', '', 'text/plain'],
  ['POST', '/api/engines', '', 'text/plain'],
  [...move(8, 8), 'Application/JSON; charset=utf-8'],
  ...[[8, 7], [0, 0], [9, 7], [1, 0], [10, 7], [2, 0]].map(([x, y]) => move(x, y)),
  move(11, 7),  // Black's five, 7,7 to 11,7
  move(3, 0),
  ['POST', '/api/games/{id}/move-now', seen({ engine: 0 })],
  ['GET', '/api/games/{id}'],
  ['GET', '/api/games/{id}/sgf'],
  move(6, 6, { at: 3 }),
  move(6, 6, { at: 99 }),
  ['POST', '/api/games/{id}/undo', seen()],
  ['POST', '/api/games/{id}/undo', seen()],
  ['POST', '/api/games/{id}/undo', json({})],
  ['POST', '/api/games/{id}/move-now', seen({ engine: 5 })],
  ['POST', '/api/games/{id}/move-now', seen({ turn_ms: 100 })],
  ['POST', '/api/games/{id}/move-now', seen({ engine: 0, turn_ms: 99 })],
  ['GET', '/api/games/{id}/sgf'],
  ['POST', '/api/games/{id}/leave', '{}'],
  ['GET', '/api/games/{id}?since=1'],
  ['POST', '/api/games/{id}/abandon', ''],
  ['GET', '/api/games/{id}'],
  ['POST', '/api/games', json({ size: 20, players: [person, person] })],
  ['POST', '/api/games/{id}/undo', seen()],
  ['POST', '/api/games', (ctx) => json({ players: [person, person], replaces: ctx.id })],
  ['GET', '/api/games/{prev}'],
  ['GET', '/api/games/{id}'],
  ['POST', '/api/games', json({ players: [person, person], replaces: 7 })],
  ['POST', '/api/games', json({ players: [person, person], replaces: 'a'.repeat(65) })],
  ['POST', '/api/games', json({ players: [person, person], opening: 'surprise' })],
  ['POST', '/api/games', json({ players: [person, person], opening: 'random', sgf: '(;SZ[15];B[hh])' })],
  ['POST', '/api/games', json({ players: [person, person], opening: 'none' })],
  // The engine shown thinking from the reply of the request that makes it move.
  ['POST', '/api/games', json({ players: [engine(100), person] })],
  ['POST', '/api/games/{id}/abandon', ''],
  ['POST', '/api/games', json({ players: [person, engine(100)] })],
  move(7, 7),
  ['POST', '/api/games/{id}/abandon', ''],
  ['POST', '/api/games', json({ players: [person, person] })],
  ['POST', '/api/games/{id}/move-now', seen({ engine: 0, turn_ms: 100 })],
  ['POST', '/api/games/{id}/abandon', ''],
  ['POST', '/api/games', json({ players: [person, person],
                                sgf: '(;FF[4]GM[4]SZ[9]PB[a]PW[b];B[ee]C[opening];W[ff];B[dd]C[12 ms])' })],
  move(4, 4),
  move(8, 8),
  ['GET', '/api/games/{id}/sgf'],
  // Variations: a move while stepped back keeps the old line; the old line's move again is its
  // node; redo goes back down a line; records hold every line, and read back give the tree.
  ['POST', '/api/games', json({ players: [person, person] })],
  move(7, 7), move(8, 8), move(7, 8), move(8, 7),
  move(3, 3, { at: 2 }),
  move(7, 8, { at: 2 }),
  ['POST', '/api/games/{id}/redo', seen({ to: 4 })],
  ['POST', '/api/games/{id}/redo', seen({ to: 4 })],
  ['POST', '/api/games/{id}/redo', seen({ to: 9 })],
  ['POST', '/api/games/{id}/redo', seen({})],
  ['POST', '/api/games/{id}/redo', older({ to: 1 })],
  move(8, 8, { at: 5 }),
  move(9, 9, { at: 6 }),
  ['POST', '/api/games/{id}/undo', seen()],
  ['GET', '/api/games/{id}/sgf'],
  // Resigning.
  ['POST', '/api/games/{id}/resign', seen({})],
  ['POST', '/api/games/{id}/resign', seen({ side: 2 })],
  ['POST', '/api/games/{id}/resign', older({ side: 0 })],
  ['POST', '/api/games/{id}/resign', seen({ side: 0 })],
  ['POST', '/api/games/{id}/resign', seen({ side: 1 })],
  move(1, 1),
  ['GET', '/api/games/{id}/sgf'],
  move(1, 1, { at: 1 }),
  ['GET', '/api/games/{id}/sgf'],
  ['POST', '/api/games', json({ players: [person, person],
                                sgf: '(;GM[4]SZ[15]PB[alpha]PW[beta]TM[60];B[hh]C[opening](;W[ih];B[ii]C[x](;W[jj])(;W[gg]))(;W[ig]))' })],
  ['GET', '/api/games/{id}/sgf'],
  move(5, 5),
  ['GET', '/api/games/{id}/sgf'],
  ['POST', '/api/games', json({ players: [person, person], sgf: '(;SZ[15];B[hh](;W[ih])(;B[ii]))' })],
  ['POST', '/api/games', json({ players: [person, person], sgf: '(;SZ[15];B[hh](;W[ih])(;W[hh]))' })],
  ['POST', '/api/games', json({ players: [person, person],
                                sgf: '(;SZ[9](;B[ii])(;B[aa];W[ia];B[ba];W[ib];B[ca];W[ic];B[da];W[id];B[ea];W[ie]))' })],
  // A tree takes so many moves and no more new lines.
  ['POST', '/api/games', json({ size: 30, players: [person, person], sgf: bushyRecord(5) })],
  ['POST', '/api/games', json({ size: 30, players: [person, person], sgf: bushyRecord(4) })],
  move(20, 20),
  ['POST', '/api/games/{id}/move-now', seen({ engine: 0, at: 0 })],
  move(1, 29, { at: 1 }),
  ['POST', '/api/games/{id}/abandon', ''],
  // The clock.
  ['POST', '/api/games', json({ players: [person, person], clock_ms: 500 })],
  ['POST', '/api/games', json({ players: [person, person], clock_ms: '9' })],
  ['POST', '/api/games', json({ players: [person, person], clock_ms: 36000001 })],
  ['POST', '/api/games', json({ players: [person, person], clock_ms: 60000 })],
  move(7, 7),
  ['GET', '/api/games/{id}'],
  ['GET', '/api/games/{id}/sgf'],
  ['POST', '/api/games', json({ players: [person, person], sgf: '(;SZ[6];B[aa];W[ba];B[ab];W[bb];B[ac];W[bc];B[ad];W[bd];B[ae];W[be])' })],
  ['POST', '/api/games', json({ players: [person, person], sgf: '(;SZ[40];B[aa])' })],
  ['POST', '/api/games', json({ players: [person, person], sgf: '(;B[aa];B[bb])' })],
  ['POST', '/api/games', json({ players: [person, person], sgf: '(;AB[aa])' })],
  ['POST', '/api/games', json({ players: [person, person], sgf: 'no record' })],
  ['POST', '/api/games', json({ players: [person, person], sgf: 7 })],
  ['POST', '/api/games', json({ players: [person] })],
  ['POST', '/api/games', json({ size: 5, players: [person, person] })],
  ['POST', '/api/games', json({ players: [{ kind: 'robot' }, person] })],
  ['POST', '/api/games', json({ players: [person, 'engine'] })],
  ['POST', '/api/games', json({ players: [person, { name: 'x' }] })],
  ['POST', '/api/games', json({ players: [person, { kind: 'engine', engine: 1 }] })],
  ['POST', '/api/games', json({ players: [person, { kind: 'engine', engine: 0, turn_ms: 60001 }] })],
  ['POST', '/api/games', '{"players": '],
  ['POST', '/api/games', '[1, 2]'],
  ['POST', '/api/games', json({ players: [person, person], sgf: 'x'.repeat(70000) })],
  ['GET', '/api/nothing'],
  ['GET', '/index.htm'],
  ['GET', '/api/games'],
  ['GET', '/api/games/{id}/move'],
  ['POST', '/api/games/{id}/sgf', ''],
  ['POST', '/api/games/nosuchgame/undo', json({ version: 1 })],
  ['GET', '/api/games/{id}/nothing'],
  ['GET', '/api/games/{id}/sgf/more'],
  // The rules: six for either side under each, Black's forbidden points in the state, in a
  // node's position and refused, the rule of a new game and of a record, in and out.
  ...Rules.flatMap((rule) => [BlackSix, WhiteSix].flatMap((moves) => [
    ruleGame(moves, rule), move(0, 3), ['GET', '/api/games/{id}/sgf'], move(14, 14),
  ])),
  ruleGame(DoubleThree, 'renju'),
  move(7, 7),
  move(3, 3),
  ['GET', '/api/games/{id}/position?at=8'],
  ['GET', '/api/games/{id}/position'],
  ['GET', '/api/games/{id}/position?at=10'],
  ['GET', '/api/games/{id}/position?at=x'],
  ['POST', '/api/games/{id}/undo', seen()],
  ['GET', '/api/games/{id}/sgf'],
  ruleGame(DoubleThree, 'standard'),
  move(7, 7),
  ['POST', '/api/games', (ctx) => json({ players: [person, person], rule: 'renju', replaces: ctx.id })],
  ['POST', '/api/games', json({ players: [person, person], rule: 'Renju' })],
  ['POST', '/api/games', json({ players: [person, person], rule: 4 })],
  ['POST', '/api/games', (ctx) => json({ players: [person, person], rule: 'standard', sgf: record([[7, 7]], ''), replaces: ctx.id })],
  ...['4', 'Standard', 'caro', '1;x'].map((ru) => ruleGame([[7, 7]], ru)),
  ruleGame([...BlackSix, [0, 3], [14, 14]], 'renju'),
  ruleGame([...BlackSix, [0, 3], [14, 14]], 'standard'),
  ['POST', '/api/games/{id}/abandon', ''],
];

async function runScript(client) {
  const replies = [];
  const ids = [];
  const ctx = { id: 'none', prev: 'none', version: 0 };
  for (const [method, target, body, type] of Script) {
    const text = typeof body === 'function' ? body(ctx) : body;
    const declared = type !== undefined ? type : text === undefined ? '' : 'application/json';
    const reply = await client(method, target.replace('{id}', ctx.id).replace('{prev}', ctx.prev), text, declared);
    const j = reply.json;
    if (reply.status === 201) {
      ids.push(j.id);
      ctx.prev = ctx.id;
      ctx.id = j.id;
    }
    if (j && typeof j.version === 'number' && (j.id === ctx.id || j.stale)) ctx.version = j.version;
    replies.push(reply);
  }
  return replies.map((r) => normalized(r, ids));
}

// Each opening once in each of the board's eight symmetries, from a local API whose draws
// go through them in turn; draw(k) makes a game under `rule` with the k-th.
async function everyLocalOpening(size, rule) {
  const read = parseOpenings(openings[rule], size, rule);
  if (read.error) fail(`the built-in ${rule} openings on ${size}x${size}: ${read.error}`);
  const count = 8 * read.openings.length;
  let k = 0;
  const api = createLocalApi({ engines: [], openings, random: () => (k + 0.5) / count });
  let id = '';
  const draw = async (index) => {
    k = index;
    const state = await api.call('POST', '/api/games', { size, rule, players: [person, person], opening: 'random', replaces: id });
    id = state.id;
    return state;
  };
  const all = new Map();
  for (let i = 0; i < count; i++) all.set(json((await draw(i)).moves.map((m) => [m.x, m.y, m.by])), i);
  return { api, all, draw };
}

// The server's openings drawn at random under each rule: each one of the page's for that
// rule, and all of them seen.
async function compareOpenings(board) {
  const server = serverClient(board.url);
  const seen = new Map();  // each rule's openings as the page draws them on 15x15
  let id = '';  // the server's game, each replacing the last, so that one is open at a time
  for (const [rule, size] of [['freestyle', 15], ['freestyle', 20], ['standard', 15], ['renju', 15], ['renju', 20]]) {
    const { api, all, draw } = await everyLocalOpening(size, rule);
    if (size === 15) seen.set(rule, json([...all.keys()].sort()));
    const found = new Set();
    for (let tries = 0; found.size < all.size; tries++) {
      if (tries > 40 * all.size) fail(`the server drew ${found.size} of the ${all.size} ${rule} openings on ${size}x${size}`);
      const r = await server('POST', '/api/games', json({ size, rule, players: [person, person], opening: 'random', replaces: id }),
                             'application/json');
      if (r.status !== 201) fail('the server refused a random opening: ' + json(r));
      id = r.json.id;
      const key = json(r.json.moves.map((m) => [m.x, m.y, m.by]));
      if (!all.has(key)) fail(`the server drew a ${rule} opening the page does not have on ${size}x${size}: ${key}`);
      if (found.size === 0) {
        // The same record of the same opening.
        const same = (await draw(all.get(key))).id;
        const ours = (await localClient(api)('GET', `/api/games/${same}/sgf`)).text.split(same).join('ID');
        const theirs = (await server('GET', `/api/games/${id}/sgf`)).text.split(id).join('ID');
        if (ours !== theirs) fail(`the record of an opening differs:\n  server: ${theirs}\n  local:  ${ours}`);
      }
      found.add(key);
    }
    api.close();
    console.log(`${rule} ${size}x${size}: the server drew all ${all.size} of the page's openings and no other`);
  }
  // Each rule draws its own openings, not another's.
  if (new Set(seen.values()).size !== seen.size) fail('two rules draw the same openings');
}

async function compareWithServer(api) {
  if (!boardExe) {
    console.log('the board server was not built (no Boost, nlohmann-json or CLI11): its comparison is left out');
    return;
  }
  const board = await startBoard();
  try {
    const server = await runScript(serverClient(board.url));
    const local = await runScript(localClient(api));
    Script.forEach((step, i) => {
      try {
        assert.deepStrictEqual(local[i], server[i]);
      } catch (e) {
        const body = typeof step[2] === 'function' ? '(made from the view)' : (step[2] || '').slice(0, 120);
        fail(`step ${i}: ${step[0]} ${step[1]} ${body}:\n  server: ${json(server[i])}\n  local:  ${json(local[i])}`);
      }
    });
    console.log(`${Script.length} requests: the same answers as the board server`);
    await compareOpenings(board);
  } finally {
    board.child.kill();
    boardProcess = null;
  }
}

// What the page has and the server may have besides: no game review.
async function noReview(api) {
  const engines = await api.call('GET', '/api/engines');
  if (engines.review !== false) fail('the in-page API does not say it has no review: ' + json(engines));
  const { id } = await api.call('POST', '/api/games', { players: [person, person] });
  for (const [method, route] of [['GET', 'review'], ['POST', 'review']]) {
    const r = await api.request(method, `/api/games/${id}/${route}`, method === 'POST' ? '{}' : '', 'application/json');
    if (r.status !== 404) fail(`${method} ${route} answered ${r.status}, not 404`);
  }
  await api.call('POST', `/api/games/${id}/abandon`, {});
}

// Black to move wins by force here (in 11 plies, a few tens of thousands of the solver's nodes).
const WinForBlack = [[6, 7], [7, 6], [7, 8], [5, 6], [8, 7], [6, 6], [8, 6], [4, 6], [3, 6], [6, 8]];

// A solve through the in-page API until it is no longer running.
async function solved(api, body) {
  const started = await api.request('POST', '/api/solve', json(body), 'application/json');
  if (started.status !== 202) fail('a solve answered ' + started.status + ': ' + started.body);
  const { id, state } = JSON.parse(started.body);
  if (state !== 'running' || !/^[0-9a-f]{16}$/.test(id)) fail('a solve started as ' + started.body);
  const deadline = Date.now() + 60000;
  for (;;) {
    const r = await api.call('GET', '/api/solve/' + id);
    if (r.state !== 'running') return r;
    if (Date.now() > deadline) fail('the solve did not end within 60 s');
    await sleep(20);
  }
}

// Solves and reviews in the page's analysis worker, with the server's routes and refusals.
async function analysis(name) {
  const analysisText = fs.readFileSync(analysisFile, 'utf8');
  const api = createLocalApi({ engines: [{ name, start: newEngine }],
                               analysis: () => startAnalysis(() => workerFromText(analysisText)) });
  const offer = await api.call('GET', '/api/engines');
  if (offer.solve !== true || offer.review !== true) fail('the page with its analysis worker offers ' + json(offer));
  const win = await solved(api, { size: 15, moves: WinForBlack });
  if (win.state !== 'done' || win.result.verdict !== 'win' || win.result.winner !== 'B') {
    fail('the solve of a won position: ' + json(win).slice(0, 300));
  }
  const renju = await solved(api, { size: 15, rule: 'renju', moves: [[7, 7]] });
  if (renju.state !== 'done' || renju.result.rule !== 'renju') fail('the solve under renju: ' + json(renju).slice(0, 300));
  // What the solver refuses fails the solve, with the reason the server gives at once.
  const refusals = [
    [{ size: 15, moves: [[7, 7], [7, 7]] }, 400],
    [{ size: 15, rule: 'caro', moves: [] }, 400],
  ];
  const server = boardExe ? await startBoard() : null;
  try {
    for (const [body, status] of refusals) {
      const local = await solved(api, body);
      if (local.state !== 'failed' || !local.error) fail(`the solve of ${json(body)}: ${json(local)}`);
      if (!server) continue;
      const r = await serverClient(server.url)('POST', '/api/solve', json(body), 'application/json');
      let said = r.json.error;
      if (r.status === 202) {
        for (let i = 0; i < 500 && !said; i++) {
          await sleep(20);
          said = (await serverClient(server.url)('GET', '/api/solve/' + r.json.id)).json.error;
        }
      }
      if (r.status !== status || said !== local.error) {
        fail(`the solve of ${json(body)}: the server ${r.status} ${json(said)}, the page ${json(local.error)}`);
      }
    }
    const routes = [['GET', '/api/solve/0123456789abcdef'], ['GET', '/api/solve'], ['POST', '/api/solve/x', '{}'],
                    ['GET', '/api/solve/a/b']];
    for (const [method, target, body] of routes) {
      const local = normalized(await localClient(api)(method, target, body, body ? 'application/json' : ''), []);
      if (!server) continue;
      const theirs = normalized(await serverClient(server.url)(method, target, body, body ? 'application/json' : ''), []);
      if (json(local) !== json(theirs)) fail(`${method} ${target}:\n  server: ${json(theirs)}\n  local:  ${json(local)}`);
    }
  } finally {
    if (server) {
      server.child.kill();
      boardProcess = null;
    }
  }

  // A review of the game: refused without moves, running once, done over the game's moves,
  // asked again the same, dropped when its moves are taken back.
  let state = await api.call('POST', '/api/games', { players: [person, person] });
  const id = state.id;
  const review = (body) => api.request('POST', `/api/games/${id}/review`, json(body), 'application/json');
  let r = await review({ version: state.version });
  if (r.status !== 409 || JSON.parse(r.body).error !== 'there is no move to review') fail('a review of no move: ' + r.body);
  for (const [x, y] of WinForBlack) state = await api.call('POST', `/api/games/${id}/move`, { x, y, version: state.version });
  r = await review({ version: state.version });
  state = JSON.parse(r.body);
  if (r.status !== 202 || state.review.state !== 'running' || state.review.moves !== WinForBlack.length) {
    fail('a review started as ' + r.status + ' ' + json(state.review));
  }
  r = await review({ version: state.version });
  if (r.status !== 409 || JSON.parse(r.body).error !== 'a review of this game is running') fail('a second review: ' + r.body);
  if ((await api.request('GET', `/api/games/${id}/review`)).status !== 404) fail('the running review was given');
  state = await waitFor(api, id, (s) => s.review.state !== 'running', 'the review', 240);
  if (state.review.state !== 'done') fail('the review ended as ' + json(state.review));
  const document = await api.call('GET', `/api/games/${id}/review`);
  if (document.moves !== WinForBlack.length || document.positions.length !== WinForBlack.length + 1 ||
      document.per_move.length !== WinForBlack.length || document.serial !== state.review.serial) {
    fail('the review document: ' + json(document).slice(0, 400));
  }
  // Won for Black, proven, or undecided when its time ran out first; never White's.
  if (![null, 'B'].includes(document.positions[WinForBlack.length].winner)) fail('the review gives White the last position');
  if ((await review({ version: state.version })).status !== 200) fail('the same review asked again is not the one done');
  state = await api.call('POST', `/api/games/${id}/undo`, { version: state.version });
  if (state.review.state !== 'none') fail('a review of moves taken back is kept: ' + json(state.review));
  api.close();
  console.log('the analysis worker: a solve proven, refusals in the server\'s words, a review done and dropped');
}

async function waitFor(api, id, test, what, seconds = 60) {
  const deadline = Date.now() + seconds * 1000;
  for (;;) {
    const state = await api.call('GET', `/api/games/${id}`);
    if (test(state)) return state;
    if (Date.now() > deadline) fail(`timed out: ${what}; state ${json(state).slice(0, 400)}`);
    await sleep(20);
  }
}

function checkLegal(state) {
  const board = referee.emptyBoard(state.size);
  state.moves.forEach((m, i) => {
    if (!referee.isEmptyPoint(board, m)) fail(`move ${i + 1} (${m.x},${m.y}) is not an empty point`);
    if (i > 0 && referee.judge(board, state.rule).over) fail(`the game went on after its end at move ${i}`);
    referee.placeStone(board, m);
  });
  const r = referee.judge(board, state.rule);
  if (state.over && state.reason !== 'five' && state.reason !== 'full') fail('the game ended by ' + state.result);
  if (state.over !== r.over || state.winner !== r.winner || json(state.five) !== json(r.five.map((p) => [p.x, p.y]))) {
    fail(`the result ${state.result} is not the referee's (${r.text})`);
  }
}

// The point x,y, or when the engine has taken it the next empty one.
function free(state, x, y) {
  const taken = new Set(state.moves.map((m) => m.x * 100 + m.y));
  for (let k = 0; ; k++) {
    const i = (x * state.size + y + k) % (state.size * state.size);
    const p = { x: Math.floor(i / state.size), y: i % state.size };
    if (!taken.has(p.x * 100 + p.y)) return p;
  }
}

// A person's move (at x,y or the next empty point) from the game as last seen; resolves to
// the state once the engine has replied.
async function playAndWait(api, state, x, y) {
  const n = state.moves.length;
  const after = await api.call('POST', `/api/games/${state.id}/move`, { ...free(state, x, y), version: state.version });
  if (!after.thinking || after.thinking.side !== (n + 1) % 2) fail('the engine is not shown thinking from the reply: ' + json(after.thinking));
  return waitFor(api, state.id, (s) => s.moves.length === n + 2 && !s.thinking, 'the engine reply to ' + x + ',' + y);
}

async function engineGames(api) {
  const turnMs = 300;
  // A person (Black) against the engine: each reply follows the person's move (TURN).
  let state = await api.call('POST', '/api/games', { size: 15, players: [person, engine(turnMs)] });
  const id = state.id;
  for (const [x, y] of [[7, 7], [3, 3], [11, 11]]) {
    state = await playAndWait(api, state, x, y);
    const reply = state.moves[state.moves.length - 1];
    if (reply.by !== 'engine' || reply.engine !== 0 || !(reply.ms >= 0)) fail('the reply ' + json(reply));
  }
  const info = state.info[1];
  if (!info.name || !info.name.startsWith('quintet') || info.lines.length === 0 || info.previous) {
    fail('the engine panel is not the last search: ' + json(info));
  }
  if (!info.lines.every((l) => typeof l.depth === 'number' && typeof l.nodes === 'number' && /^\d+,\d+$/.test(l.best))) {
    fail('a search line is not read into numbers: ' + json(info.lines));
  }
  // Undo takes back the person's move and the reply; the next reply comes from a whole
  // BOARD, as the engine no longer holds the game.
  state = await api.call('POST', `/api/games/${id}/undo`, { version: state.version });
  if (state.moves.length !== 4) fail('undo left ' + state.moves.length + ' moves');
  state = await playAndWait(api, state, 0, 14);
  // Move now, with the engine playing for the person.
  const now = await api.call('POST', `/api/games/${id}/move-now`, { engine: 0, turn_ms: 200, at: 6, version: state.version });
  if (now.moves.length !== 6 || !now.thinking || now.thinking.side !== 0) fail('move-now: ' + json(now).slice(0, 300));
  state = await waitFor(api, id, (s) => s.moves.length >= 8 && !s.thinking, 'the engine moving for the person, then its reply');
  checkLegal(state);
  const sgf = (await localClient(api)('GET', `/api/games/${id}/sgf`)).text;
  if (!/;B\[\w\w\]C\[\d+ ms, move now by quintet[^\]]*\]/.test(sgf)) fail('the record does not mark Move now: ' + sgf);
  await api.call('POST', `/api/games/${id}/abandon`, {});
  console.log(`a person against the engine: ${state.moves.length} moves, undo, move now, all legal`);

  // Two engines from a random opening to the end of a game.
  state = await api.call('POST', '/api/games', { size: 15, players: [engine(turnMs), engine(turnMs)], opening: 'random' });
  const opened = state.moves.length;
  if (opened < 2 || state.moves.some((m) => m.by !== 'opening')) fail('the opening is not there: ' + json(state.moves));
  state = await waitFor(api, state.id, (s) => s.over, 'the end of the engines\' game', 240);
  checkLegal(state);
  if (state.moves.slice(opened).some((m) => m.by !== 'engine')) fail('a move after the opening is not by an engine');
  console.log(`two engines from a ${opened}-stone opening: ${state.moves.length} moves, ${state.result}`);
}

// An engine that answers every move request with the same point.
function pointEngine(point, sent) {
  const engine = {
    onLine: () => {}, onExit: () => {}, stop: () => {},
    send(text) {
      sent.push(text);
      for (const line of text.split('\n')) {
        const reply = /^(START|RESTART)\b/.test(line) ? 'OK' : /^(BEGIN|TURN|DONE)\b/.test(line) ? point : null;
        if (reply) setTimeout(() => engine.onLine(reply), 0);
      }
    },
  };
  return engine;
}

// The page's referee under each rule, as the rules say and not only as the server does: six
// in a row for either side played by a person, and Black's six played by an engine, which
// is told the rule.
async function sixUnderEachRule() {
  const api = createLocalApi({ engines: [] });
  const byPerson = [
    ['freestyle', BlackSix, 200, true, 0, 'Black wins with five in a row'],
    ['standard', BlackSix, 200, false, -1, ''],
    ['renju', BlackSix, 409, false, -1, 'forbidden point: overline'],
    ['freestyle', WhiteSix, 200, true, 1, 'White wins with five in a row'],
    ['standard', WhiteSix, 200, false, -1, ''],
    ['renju', WhiteSix, 200, true, 1, 'White wins with five in a row'],
  ];
  for (const [rule, moves, status, over, winner, why] of byPerson) {
    const what = `${rule}, ${moves === BlackSix ? 'Black' : 'White'} playing the six`;
    const game = await api.call('POST', '/api/games', { players: [person, person], sgf: record(moves, rule) });
    const r = await api.request('POST', `/api/games/${game.id}/move`, json({ x: 0, y: 3, version: game.version }),
                                'application/json');
    const after = JSON.parse(r.body);
    if (r.status !== status) fail(`${what}: the move answered ${r.status}: ${r.body.slice(0, 200)}`);
    const seen = status === 200 ? [after.over, after.winner, after.result, after.five.length] : [after.error];
    const wanted = status === 200 ? [over, winner, why, over ? 6 : 0] : [why];
    if (json(seen) !== json(wanted)) fail(`${what}: ${json(seen)}, not ${json(wanted)}`);
  }
  api.close();
  const byEngine = [
    ['freestyle', 'five', 0, 'Black wins with five in a row'],
    ['standard', '', -1, ''],
    ['renju', 'forbidden', 1, 'White wins: Black played a forbidden point (overline)'],
  ];
  for (const [rule, reason, winner, result] of byEngine) {
    const sent = [];
    const page = createLocalApi({ engines: [{ name: 'stand-in', start: () => pointEngine('0,3', sent) }] });
    const game = await page.call('POST', '/api/games', { players: [engine(1000), person], sgf: record(BlackSix, rule) });
    const state = await waitFor(page, game.id, (s) => s.moves.length === BlackSix.length + 1 && !s.thinking,
                                `the engine's six under ${rule}`);
    const seen = [state.reason, state.winner, state.result];
    if (json(seen) !== json([reason, winner, result])) fail(`an engine's six under ${rule}: ${json(seen)}`);
    if (!sent.join('').startsWith(`START 15\nINFO show_detail 1\nINFO rule ${referee.Rules[rule]}\n`)) {
      fail(`under ${rule} the engine was sent ${json(sent)}`);
    }
    page.close();
  }
  console.log('six in a row under each rule, by a person and by an engine: as the rules say');
}

function memoryStorage() {
  const items = new Map();
  return { getItem: (k) => (items.has(k) ? items.get(k) : null), setItem: (k, v) => items.set(k, String(v)) };
}

// The engines of a page, with the text each was sent.
function recordedEngines(name) {
  const sent = [];
  const start = () => {
    const e = newEngine();
    const send = e.send;
    const log = [];
    sent.push(log);
    e.send = (text) => { log.push(text); send(text); };
    return e;
  };
  return { engines: [{ name, start }], sent };
}

// The page goes (its engines with it) and the next page of the tab comes.
function reload(api, storage, name, extra = {}) {
  api.flush();
  api.close();
  const recorded = recordedEngines(name);
  return {
    api: createLocalApi({ engines: recorded.engines, storage, toleranceMs: RoomyToleranceMs, ...extra }),
    sent: recorded.sent,
  };
}

function boardBlock(moves) {
  const mover = moves.length % 2;
  return 'BOARD\n' + moves.map((m, i) => `${m.x},${m.y},${i % 2 === mover ? 1 : 2}\n`).join('') + 'DONE\n';
}

// Engines that hold back every move after their first `free` ones: the search seems to go on.
function stalling(free) {
  let moves = 0;
  return () => {
    const e = newEngine();
    const held = { send: (text) => e.send(text), stop: () => e.stop(), onLine: () => {}, onExit: () => {} };
    e.onLine = (line) => {
      if (/^\d+,\d+$/.test(line) && ++moves > free) return;
      held.onLine(line);
    };
    e.onExit = (detail) => held.onExit(detail);
    return held;
  };
}

async function reloads(name) {
  const storage = memoryStorage();
  const turnMs = 1000;
  let api = createLocalApi({ engines: [{ name, start: stalling(2) }], storage, toleranceMs: RoomyToleranceMs });
  // Under renju, which the engine started again after each reload is told too (Black's stones
  // go on one line, so that none of them is forbidden).
  let state = await api.call('POST', '/api/games', { size: 15, players: [person, engine(turnMs)], rule: 'renju' });
  const id = state.id;
  state = await playAndWait(api, state, 7, 7);
  state = await playAndWait(api, state, 6, 8);

  // A reload while the engine thinks: the game comes back as it was, and the engine starts
  // again on the whole game.
  const thinking = await api.call('POST', `/api/games/${id}/move`, { ...free(state, 8, 6), version: state.version });
  await sleep(300);
  if ((await api.call('GET', `/api/games/${id}`)).moves.length !== 5) fail('the engine held back did not');
  let page = reload(api, storage, name);
  api = page.api;
  let back = await api.call('GET', `/api/games/${id}`);
  const same = (a, b) => json([a.players, a.moves, a.used_ms, a.size, a.rule]) === json([b.players, b.moves, b.used_ms, b.size, b.rule]);
  if (!same(back, thinking) || back.version <= thinking.version || !back.thinking || back.thinking.side !== 1) {
    fail(`after a reload while the engine thought:\n  before: ${json(thinking).slice(0, 300)}\n  after:  ${json(back).slice(0, 300)}`);
  }
  state = await waitFor(api, id, (s) => s.moves.length === 6 && !s.thinking, 'the reply after the reload');
  const expected = `START 15\nINFO show_detail 1\nINFO rule 4\nINFO timeout_turn ${turnMs}\nRESTART\n` + boardBlock(state.moves.slice(0, 5));
  if (page.sent.length !== 1 || page.sent[0].join('') !== expected) {
    fail(`after the reload the engine was sent ${json(page.sent)}, not ${json(expected)}`);
  }

  // A reload on the person's turn: the clock of the turn runs on over the reload. The turn
  // began before `since`; the clock crosses the reload in the wall clock's whole milliseconds,
  // which may lose one.
  const since = performance.now();
  await sleep(400);
  page = reload(api, storage, name);
  api = page.api;
  back = await api.call('GET', `/api/games/${id}`);
  if (!same(back, state) || back.thinking) fail('after a reload on the person\'s turn: ' + json(back).slice(0, 300));
  const waited = Math.floor(performance.now() - since);
  state = await playAndWait(api, back, 9, 5);
  if (state.moves[6].ms < waited - 1) {
    fail(`the person's move after the reload took ${state.moves[6].ms} ms of the clock, though ${waited} ms had passed`);
  }
  if (page.sent[0].join('') !== `START 15\nINFO show_detail 1\nINFO rule 4\nINFO timeout_turn ${turnMs}\nRESTART\n` + boardBlock(state.moves.slice(0, 7))) {
    fail('after the second reload the engine was sent ' + json(page.sent));
  }
  checkLegal(state);

  // A game with variations, a clock and a resignation comes back as it was.
  let tree = await api.call('POST', '/api/games', { size: 9, players: [person, person], clock_ms: 60000 });
  for (const [x, y, at] of [[4, 4], [5, 5], [3, 3], [2, 2, 2], [6, 6]]) {
    tree = await api.call('POST', `/api/games/${tree.id}/move`, { x, y, ...(at === undefined ? {} : { at }), version: tree.version });
  }
  tree = await api.call('POST', `/api/games/${tree.id}/resign`, { side: 0, version: tree.version });
  page = reload(api, storage, name);
  api = page.api;
  back = await api.call('GET', `/api/games/${tree.id}`);
  const kept = (g) => json([g.moves.map((m) => [m.id, m.x, m.y]), g.variations, g.over, g.reason, g.result, g.clock.total_ms]);
  if (kept(back) !== kept(tree)) fail(`a game with variations after a reload:\n  before: ${kept(tree)}\n  after:  ${kept(back)}`);
  await api.call('POST', `/api/games/${tree.id}/abandon`, {});

  // Games the next page does not ask for end after a short grace; the one it asks for stays.
  const other = await api.call('POST', '/api/games', { size: 9, players: [person, person] });
  page = reload(api, storage, name, { leaveGraceMs: 300 });
  api = page.api;
  await api.call('GET', `/api/games/${id}`);
  await sleep(800);
  const statuses = [];
  for (const g of [id, other.id]) statuses.push((await api.request('GET', `/api/games/${g}`)).status);
  if (json(statuses) !== '[200,404]') fail('after the grace, the asked-for game and the other answer ' + json(statuses));
  api.close();

  // What the storage holds may be another page's, or broken: the page starts without it.
  for (const text of ['not json', json({ format: 1, games: [{ id: 'zz' }, 5, null] }), json({ format: 2, games: [] })]) {
    const bad = memoryStorage();
    bad.setItem('quintet-local-games', text);
    const fresh = createLocalApi({ engines: [{ name, start: newEngine }], storage: bad });
    const r = await fresh.request('POST', '/api/games', json({ players: [person, person] }), 'application/json');
    if (r.status !== 201) fail(`a page over the storage ${text} answered ${r.status}: ${r.body}`);
    fresh.close();
  }
  console.log('reloads: the game found again with its moves, clocks and engine, which starts again on the whole game');
}

async function main() {
  const name = await engineName();
  if (!/^quintet \d/.test(name)) fail('the engine names itself ' + json(name));
  const api = createLocalApi({ engines: [{ name, start: newEngine }], openings, toleranceMs: RoomyToleranceMs });
  await compareWithServer(api);
  await sixUnderEachRule();
  await noReview(api);
  await analysis(name);
  await engineGames(api);
  api.close();
  await reloads(name);
  process.exit(0);
}

main().catch((e) => fail(e.stack || String(e)));

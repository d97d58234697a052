#!/usr/bin/env node
// The in-page API against the board server: the same requests (games between persons, every
// kind of refusal, SGF out and in) must get the same statuses and the same JSON from both,
// but for game ids and times. Then games with the engine, in the page's worker under node:
// a person against the engine (TURN, then a take-back and the whole game again), Move now,
// and two engines to the end of a game, every move legal and the result the referee's.
//
// usage: local_api_test.js WORKER_JS QUINTET_BOARD|"" PBRAIN_QUINTET
'use strict';

const fs = require('fs');
const path = require('path');
const assert = require('assert');
const { spawn } = require('child_process');
const { workerFromText } = require('./node_worker.js');

const web = path.join(__dirname, '../../tools/board/web');
const { startEngine } = require(path.join(__dirname, '../../tools/web/engine_client.js'));
const referee = require(path.join(web, 'referee.js'));
const { nameFromAbout } = require(path.join(web, 'local_engine.js'));
const { createLocalApi } = require(path.join(web, 'local_api.js'));

const [workerFile, boardExe, engineExe] = process.argv.slice(2);
const workerText = fs.readFileSync(workerFile, 'utf8');
const newEngine = () => startEngine(() => workerFromText(workerText));

function fail(text) {
  console.error('FAIL: ' + text);
  process.exit(1);
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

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
      if (m) resolve({ child, url: m[1] });
    });
    child.on('exit', () => reject(new Error('quintet-board ended before it served')));
  });
}

// The two ways to reach a board, as { status, type, json | text }.
function serverClient(url) {
  return async (method, target, body) => {
    const r = await fetch(url + target, { method, body: body === undefined ? undefined : body,
                                          headers: body === undefined ? {} : { 'Content-Type': 'application/json' } });
    const type = (r.headers.get('Content-Type') || '').split(';')[0];
    const text = await r.text();
    return { status: r.status, type, ...(type === 'application/json' ? { json: JSON.parse(text) } : { text }) };
  };
}

function localClient(api) {
  return async (method, target, body) => {
    const r = await api.request(method, target, body === undefined ? '' : body);
    return { status: r.status, type: r.contentType, ...(r.contentType === 'application/json' ? { json: JSON.parse(r.body) } : { text: r.body }) };
  };
}

// Ids and times differ between any two runs; the server's grace period is its own.
function normalized(reply, ids) {
  const walk = (v, key) => {
    if (Array.isArray(v)) return key === 'used_ms' ? v.map(() => 0) : v.map((x) => walk(x));
    if (v && typeof v === 'object') {
      const out = {};
      for (const k of Object.keys(v).sort()) out[k] = walk(v[k], k);
      return out;
    }
    if (key === 'ms' || key === 'elapsed_ms') return 0;
    if (key === 'grace_ms') return 'grace';
    if (typeof v === 'string') return ids.reduce((s, id, i) => s.split(id).join('GAME' + i), v);
    return v;
  };
  const out = { status: reply.status, type: reply.type };
  if (reply.json !== undefined) out.json = walk(reply.json);
  else out.text = walk(reply.text);
  return out;
}

const person = { kind: 'person' };
const json = (v) => JSON.stringify(v);

// Requests between persons: {id} is the game of the last 201. A step's `as` keeps the
// game's id under a name, `{name}` puts it in a path.
const Script = [
  ['GET', '/api/engines'],
  ['POST', '/api/games', json({ size: 15, players: [person, person] })],
  ['POST', '/api/games/{id}/move', json({ x: 7, y: 7 })],
  ['POST', '/api/games/{id}/move', json({ x: 7, y: 7 })],
  ['POST', '/api/games/{id}/move', json({ x: 15, y: 0 })],
  ['POST', '/api/games/{id}/move', json({ x: 'a', y: 0 })],
  ['POST', '/api/games/{id}/move', json({ y: 0 })],
  ['POST', '/api/games/{id}/move', json({ x: 1.5, y: 0 })],
  ['GET', '/api/games/{id}?since=2'],
  ['GET', '/api/games/{id}?since=1'],
  ['GET', '/api/games/{id}?since=abc'],
  ...[[0, 0], [8, 7], [1, 0], [9, 7], [2, 0], [10, 7], [3, 0]].map(([x, y]) =>
    ['POST', '/api/games/{id}/move', json({ x, y })]),
  ['POST', '/api/games/{id}/move', json({ x: 11, y: 7 })],  // Black's five, 7,7 to 11,7
  ['POST', '/api/games/{id}/move', json({ x: 4, y: 0 })],
  ['POST', '/api/games/{id}/move', json({ x: 5, y: 5 })],
  ['GET', '/api/games/{id}'],
  ['GET', '/api/games/{id}/sgf'],
  ['POST', '/api/games/{id}/move', json({ x: 6, y: 6, at: 3 })],
  ['POST', '/api/games/{id}/move', json({ x: 6, y: 6, at: 99 })],
  ['POST', '/api/games/{id}/undo', ''],
  ['POST', '/api/games/{id}/undo', ''],
  ['POST', '/api/games/{id}/move-now', json({ engine: 5 })],
  ['POST', '/api/games/{id}/move-now', json({ turn_ms: 100 })],
  ['POST', '/api/games/{id}/move-now', json({ engine: 0, turn_ms: 99 })],
  ['GET', '/api/games/{id}/sgf'],
  ['POST', '/api/games/{id}/abandon', ''],
  ['GET', '/api/games/{id}'],
  ['POST', '/api/games', json({ size: 20, players: [person, person] })],
  ['POST', '/api/games/{id}/undo', ''],
  ['POST', '/api/games', json({ players: [person, person],
                                sgf: '(;FF[4]GM[4]SZ[9]PB[a]PW[b];B[ee]C[opening];W[ff];B[dd]C[12 ms])' })],
  ['POST', '/api/games/{id}/move', json({ x: 4, y: 4 })],
  ['POST', '/api/games/{id}/move', json({ x: 8, y: 8 })],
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
  ['POST', '/api/engines', ''],
  ['GET', '/api/games/{id}/move'],
  ['POST', '/api/games/{id}/sgf', ''],
  ['POST', '/api/games/nosuchgame/undo', ''],
  ['GET', '/api/games/{id}/nothing'],
  ['GET', '/api/games/{id}/sgf/more'],
];

async function runScript(client) {
  const replies = [];
  const ids = [];
  for (const [method, target, body] of Script) {
    const id = ids.length ? ids[ids.length - 1] : 'none';
    const reply = await client(method, target.replace('{id}', id), body);
    if (reply.status === 201) ids.push(reply.json.id);
    replies.push(reply);
  }
  return replies.map((r) => normalized(r, ids));
}

async function compareWithServer(api) {
  if (!boardExe) {
    console.log('the board server was not built (no cpp-httplib or nlohmann-json): its comparison is left out');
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
        fail(`${step[0]} ${step[1]} ${(step[2] || '').slice(0, 120)}:\n  server: ${json(server[i])}\n  local:  ${json(local[i])}`);
      }
    });
    console.log(`${Script.length} requests: the same answers as the board server`);
  } finally {
    board.child.kill();
  }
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
    if (i > 0 && referee.makesFive(board, state.moves[i - 1])) fail(`the game went on after a five at move ${i}`);
    referee.placeStone(board, m);
  });
  const r = referee.judge(board);
  if (state.over && state.reason !== 'five' && state.reason !== 'full') fail('the game ended by ' + state.result);
  if (state.over !== r.over || state.winner !== r.winner || json(state.five) !== json(r.five.map((p) => [p.x, p.y]))) {
    fail(`the result ${state.result} is not the referee's (${r.text})`);
  }
}

async function engineGames(api) {
  const engine = { kind: 'engine', engine: 0, turn_ms: 300 };
  // A person (Black) against the engine: each reply follows the person's move (TURN).
  let state = await api.call('POST', '/api/games', { size: 15, players: [person, engine] });
  const id = state.id;
  for (const [x, y] of [[7, 7], [3, 3], [11, 11]]) {
    const n = state.moves.length;
    await api.call('POST', `/api/games/${id}/move`, { x, y });
    state = await waitFor(api, id, (s) => s.moves.length === n + 2 && !s.thinking, 'the engine reply to ' + x + ',' + y);
    const reply = state.moves[n + 1];
    if (reply.by !== 'engine' || reply.engine !== 0 || reply.ms > 300 + 1000) fail('the reply ' + json(reply));
  }
  const info = state.info[1];
  if (!info.name || !info.name.startsWith('quintet') || info.lines.length === 0) {
    fail('the engine panel is empty: ' + json(info));
  }
  if (!info.lines.every((l) => typeof l.depth === 'number' && typeof l.nodes === 'number' && /^\d+,\d+$/.test(l.best))) {
    fail('a search line is not read into numbers: ' + json(info.lines));
  }
  // Undo takes back the person's move and the reply; the next reply comes from a whole
  // BOARD, as the engine no longer holds the game.
  state = await api.call('POST', `/api/games/${id}/undo`, {});
  if (state.moves.length !== 4) fail('undo left ' + state.moves.length + ' moves');
  await api.call('POST', `/api/games/${id}/move`, { x: 0, y: 14 });
  state = await waitFor(api, id, (s) => s.moves.length === 6 && !s.thinking, 'the reply after undo');
  // Move now, with the engine playing for the person.
  const now = await api.call('POST', `/api/games/${id}/move-now`, { engine: 0, turn_ms: 200, at: 6 });
  if (now.moves.length !== 6) fail('move-now changed the moves at once');
  state = await waitFor(api, id, (s) => s.moves.length >= 8 && !s.thinking, 'the engine moving for the person, then its reply');
  checkLegal(state);
  const sgf = (await localClient(api)('GET', `/api/games/${id}/sgf`)).text;
  if (!/;B\[\w\w\]C\[\d+ ms, move now by quintet[^\]]*\]/.test(sgf)) fail('the record does not mark Move now: ' + sgf);
  await api.call('POST', `/api/games/${id}/abandon`, {});
  console.log(`a person against the engine: ${state.moves.length} moves, undo, move now, all legal`);

  // Two engines to the end of a game.
  state = await api.call('POST', '/api/games', { size: 15, players: [{ ...engine, turn_ms: 300 }, { ...engine, turn_ms: 300 }] });
  state = await waitFor(api, state.id, (s) => s.over, 'the end of the engines\' game', 240);
  checkLegal(state);
  if (state.moves.some((m) => m.by !== 'engine')) fail('a move of the engines\' game is not by an engine');
  console.log(`two engines: ${state.moves.length} moves, ${state.result}`);
}

async function main() {
  const name = await engineName();
  if (!/^quintet \d/.test(name)) fail('the engine names itself ' + json(name));
  const api = createLocalApi({ engines: [{ name, start: newEngine }] });
  await compareWithServer(api);
  await engineGames(api);
  api.close();
  process.exit(0);
}

main().catch((e) => fail(e.stack || String(e)));

// quintet board: the page. It keeps one game on the server (one per tab), polls its state
// with the last version it saw, and draws the board as SVG. No build step, no libraries.
'use strict';

const SVG = 'http://www.w3.org/2000/svg';
const MARGIN = 1.35;  // board units around the grid, for the coordinates
const $ = (id) => document.getElementById(id);

let engines = [];
let game = null;      // the server's state of our game
let gameId = null;
let shown = null;     // how many moves are shown; null follows the game
let pollTimer = null;
let pollInFlight = null;  // the poll request on its way, so that a new game waits for it
let receivedAt = 0;   // when the state arrived (for the live thinking time)
let hover = null;
let errorTimer = null;

// ---- server calls ----

async function api(method, path, body) {
  const options = { method, headers: {} };
  if (body !== undefined) {
    options.headers['Content-Type'] = 'application/json';
    options.body = JSON.stringify(body);
  }
  let response;
  try {
    response = await fetch(path, options);
  } catch (e) {
    throw new Error('the board server does not answer (was quintet-board stopped?)');
  }
  const text = await response.text();
  let data = null;
  try { data = JSON.parse(text); } catch (e) { /* not JSON */ }
  if (!response.ok) {
    const error = new Error((data && data.error) || ('the server answered ' + response.status));
    error.status = response.status;
    throw error;
  }
  return data;
}

function showError(text) {
  const box = $('error');
  box.textContent = text;
  box.hidden = false;
  clearTimeout(errorTimer);
  errorTimer = setTimeout(() => { box.hidden = true; }, 10000);
}

function clearError() { $('error').hidden = true; }

async function act(what) {
  try {
    clearError();
    await what();
  } catch (e) {
    showError(e.message);
  }
}

function setState(state) {
  if (!state || state.unchanged) return;
  const wasAtEnd = shown === null || (game && shown >= game.moves.length);
  const grew = game && state.moves.length > game.moves.length;
  game = state;
  gameId = state.id;
  receivedAt = performance.now();
  if (shown !== null && (wasAtEnd && grew || shown > game.moves.length)) shown = null;
  render();
}

function schedulePoll() {
  clearTimeout(pollTimer);
  const busy = game && !game.over && (game.thinking || enginesTurn());
  pollTimer = setTimeout(poll, busy ? 250 : 1000);
}

function poll() {
  pollInFlight = pollOnce().finally(() => { pollInFlight = null; });
  return pollInFlight;
}

async function pollOnce() {
  if (!gameId) return;
  const id = gameId;
  try {
    const state = await api('GET', `/api/games/${id}?since=${game ? game.version : 0}`);
    if (id !== gameId) return;  // a new game began meanwhile: this answer is about the old one
    setState(state);
  } catch (e) {
    if (id !== gameId) return;
    if (e.status === 404) {
      showError('This game has ended on the server (the page was silent too long, or the server restarted): start a new game.');
      gameId = null;
      game = null;
      render();
      return;
    }
    showError(e.message);
  }
  schedulePoll();
}

// ---- actions ----

function playerFromForm(side) {
  const kind = $(side + '-kind').value;
  if (kind === 'person') return { kind: 'person' };
  return { kind: 'engine', engine: Number(kind), turn_ms: Number($(side + '-ms').value) };
}

async function newGame(sgf) {
  const body = { size: Number($('size').value), players: [playerFromForm('black'), playerFromForm('white')] };
  if (sgf !== undefined) body.sgf = sgf;
  clearTimeout(pollTimer);
  // A poll on its way would find the old game gone: let it land first.
  if (pollInFlight) await pollInFlight;
  clearTimeout(pollTimer);
  if (gameId) {
    try { await api('POST', `/api/games/${gameId}/abandon`, {}); } catch (e) { /* gone already */ }
    gameId = null;
  }
  game = null;
  shown = null;
  try {
    setState(await api('POST', '/api/games', body));
  } finally {
    schedulePoll();
  }
  if (game) $('size').value = game.size;
  markSize();
}

function viewCount() { return shown === null ? game.moves.length : shown; }

async function playAt(x, y) {
  if (!game) throw new Error('there is no game: start a new one');
  const at = viewCount();
  const state = await api('POST', `/api/games/${gameId}/move`, { x, y, at });
  shown = null;
  setState(state);
  schedulePoll();
}

async function undo() {
  if (!game) return;
  shown = null;
  setState(await api('POST', `/api/games/${gameId}/undo`, {}));
  schedulePoll();
}

async function moveNow() {
  if (!game) return;
  const body = { engine: Number($('move-now-engine').value), turn_ms: Number($('move-now-ms').value), at: viewCount() };
  const state = await api('POST', `/api/games/${gameId}/move-now`, body);
  shown = null;
  setState(state);
  schedulePoll();
}

async function loadSgf() {
  let text = $('sgf-text').value;
  const file = $('sgf-file').files[0];
  if (!text.trim() && file) text = await file.text();
  if (!text.trim()) throw new Error('paste an SGF record or choose a file first');
  await newGame(text);
  $('sgf-text').value = '';
  $('sgf-file').value = '';
}

// ---- drawing ----

function el(name, attrs, parent) {
  const node = document.createElementNS(SVG, name);
  for (const [k, v] of Object.entries(attrs)) node.setAttribute(k, v);
  if (parent) parent.appendChild(node);
  return node;
}

function starPoints(n) {
  if (n < 9) return [];
  const edge = n >= 13 ? 3 : 2;
  const points = [[edge, edge], [edge, n - 1 - edge], [n - 1 - edge, edge], [n - 1 - edge, n - 1 - edge]];
  if (n % 2 === 1) points.push([(n - 1) / 2, (n - 1) / 2]);
  return points;
}

let drawnSize = 0;

// The grid, coordinates and click targets: redrawn only when the size changes.
function drawGrid(n) {
  const svg = $('board');
  svg.textContent = '';
  const span = n - 1 + 2 * MARGIN;
  svg.setAttribute('viewBox', `0 0 ${span} ${span}`);
  const grid = el('g', { class: 'grid' }, svg);
  for (let i = 0; i < n; i++) {
    el('line', { x1: MARGIN, y1: MARGIN + i, x2: MARGIN + n - 1, y2: MARGIN + i }, grid);
    el('line', { x1: MARGIN + i, y1: MARGIN, x2: MARGIN + i, y2: MARGIN + n - 1 }, grid);
  }
  for (const [x, y] of starPoints(n)) el('circle', { class: 'star', cx: MARGIN + x, cy: MARGIN + y, r: 0.09 }, svg);
  // Labels a little larger on big boards, where a unit is small.
  const coords = el('g', { 'font-size': n > 20 ? 0.5 : 0.42 }, svg);
  for (let i = 0; i < n; i++) {
    for (const [cx, cy] of [[MARGIN + i, MARGIN * 0.4], [MARGIN + i, span - MARGIN * 0.4]]) {
      el('text', { class: 'coord', x: cx, y: cy }, coords).textContent = i;
    }
    for (const [cx, cy] of [[MARGIN * 0.4, MARGIN + i], [span - MARGIN * 0.4, MARGIN + i]]) {
      el('text', { class: 'coord', x: cx, y: cy }, coords).textContent = i;
    }
  }
  el('g', { id: 'marks' }, svg);
  el('g', { id: 'stones' }, svg);
  el('g', { id: 'overlay' }, svg);
  const hits = el('g', { id: 'hits' }, svg);
  for (let x = 0; x < n; x++) {
    for (let y = 0; y < n; y++) {
      const hit = el('rect', { class: 'hit', x: MARGIN + x - 0.5, y: MARGIN + y - 0.5, width: 1, height: 1,
                               'data-x': x, 'data-y': y }, hits);
      hit.addEventListener('click', () => act(() => playAt(x, y)));
      hit.addEventListener('mouseenter', () => { hover = [x, y]; drawGhost(); });
      hit.addEventListener('mouseleave', () => { hover = null; drawGhost(); });
    }
  }
  drawnSize = n;
}

function personToMove() {
  if (!game) return false;
  const at = viewCount();
  const side = at % 2;
  return game.players[side].kind === 'person' && !game.thinking && !(at === game.moves.length && game.over);
}

function enginesTurn() {
  return game && game.players[game.moves.length % 2].kind === 'engine';
}

function drawGhost() {
  const overlay = document.getElementById('overlay');
  if (!overlay) return;
  overlay.textContent = '';
  if (!hover || !personToMove()) return;
  const taken = game.moves.slice(0, viewCount()).some((m) => m.x === hover[0] && m.y === hover[1]);
  if (taken) return;
  const colour = viewCount() % 2 === 0 ? 'black' : 'white';
  el('circle', { class: `stone ghost ${colour}`, cx: MARGIN + hover[0], cy: MARGIN + hover[1], r: 0.44 }, overlay);
}

function drawStones() {
  const n = game ? game.size : Number($('size').value) || 15;
  if (n !== drawnSize) drawGrid(n);
  const stones = $('stones');
  const marks = $('marks');
  stones.textContent = '';
  marks.textContent = '';
  const svg = $('board');
  if (!game) {
    svg.dataset.stones = 0;
    return;
  }
  const count = viewCount();
  const numbers = $('numbers').checked;
  for (let i = 0; i < count; i++) {
    const m = game.moves[i];
    const colour = i % 2 === 0 ? 'black' : 'white';
    el('circle', { class: `stone ${colour}`, cx: MARGIN + m.x, cy: MARGIN + m.y, r: 0.45,
                   'data-x': m.x, 'data-y': m.y, 'data-n': i + 1 }, stones);
    if (numbers) {
      const label = String(i + 1);
      el('text', { class: `number on-${colour}`, x: MARGIN + m.x, y: MARGIN + m.y + 0.02,
                   'font-size': label.length > 2 ? 0.34 : 0.42 }, stones).textContent = label;
    }
  }
  if (count > 0) {
    const m = game.moves[count - 1];
    if (numbers) {
      el('circle', { class: 'last', cx: MARGIN + m.x, cy: MARGIN + m.y, r: 0.47 }, stones);
    } else {
      el('circle', { class: 'last', cx: MARGIN + m.x, cy: MARGIN + m.y, r: 0.16 }, stones);
    }
  }
  if (count === game.moves.length && game.five.length >= 5) {
    const a = game.five[0];
    const b = game.five[game.five.length - 1];
    el('line', { class: 'five', x1: MARGIN + a[0], y1: MARGIN + a[1], x2: MARGIN + b[0], y2: MARGIN + b[1] }, stones);
  }
  svg.dataset.stones = count;
  svg.dataset.version = game.version;
  drawGhost();
}

// ---- the panel ----

function seconds(ms) { return (ms / 1000).toFixed(1) + ' s'; }

function sideName(side) { return side === 0 ? 'Black' : 'White'; }

function playerLabel(p) {
  return p.kind === 'person' ? 'person' : `${p.name} (${p.turn_ms} ms a move)`;
}

function renderPlayers() {
  for (const [side, key] of [[0, 'black'], [1, 'white']]) {
    const row = $('player-' + key);
    if (!game) {
      $('name-' + key).textContent = sideName(side);
      $('time-' + key).textContent = '';
      row.classList.remove('to-move');
      continue;
    }
    $('name-' + key).textContent = `${sideName(side)}: ${playerLabel(game.players[side])}`;
    let used = game.used_ms[side];
    if (game.thinking && game.thinking.side === side) used += game.thinking.elapsed_ms + (performance.now() - receivedAt);
    $('time-' + key).textContent = seconds(used);
    row.classList.toggle('to-move', !game.over && game.moves.length % 2 === side);
  }
}

function renderInfo() {
  for (const [side, key] of [[0, 'black'], [1, 'white']]) {
    const box = $('info-' + key);
    box.textContent = '';
    const log = game ? game.info[side] : null;
    const head = document.createElement('div');
    head.className = 'head';
    const thinking = game && game.thinking && game.thinking.side === side;
    if (!log || !log.name) {
      head.textContent = `${sideName(side)}: no engine has searched yet`;
      box.appendChild(head);
      continue;
    }
    head.textContent = `${sideName(side)}: ${log.name}` + (thinking ? ' — thinking…' : '') +
      (log.previous && log.lines.length ? ' (its last search)' : '');
    box.appendChild(head);
    const table = document.createElement('table');
    table.innerHTML = '<thead><tr><th>depth</th><th>score</th><th>best</th><th>nodes</th><th>kN/s</th><th>ms</th></tr></thead>';
    const body = document.createElement('tbody');
    for (const line of log.lines.slice().reverse()) {
      const tr = document.createElement('tr');
      const nps = typeof line.nps === 'number' ? Math.round(line.nps / 1000) : '';
      for (const v of [line.depth, line.score, line.best, line.nodes, nps, line.ms]) {
        const td = document.createElement('td');
        td.textContent = v === undefined ? '' : v;
        tr.appendChild(td);
      }
      body.appendChild(tr);
    }
    table.appendChild(body);
    box.appendChild(table);
  }
}

function statusText() {
  if (!game) return 'No game: choose the players and press New game.';
  if (game.over) return `Game over: ${game.result}. Step back to play on from an earlier move, or start a new game.`;
  if (game.thinking) return `${sideName(game.thinking.side)} (${game.thinking.name}) is thinking…`;
  const side = game.moves.length % 2;
  const p = game.players[side];
  if (p.kind === 'person') return `${sideName(side)} to move: click a point.`;
  return `${sideName(side)} (${p.name}) to move.`;
}

function render() {
  drawStones();
  const count = game ? viewCount() : 0;
  const total = game ? game.moves.length : 0;
  $('step-text').textContent = `move ${count} of ${total}`;
  $('first').disabled = $('back').disabled = count === 0;
  $('forward').disabled = $('last').disabled = count >= total;
  $('step-note').hidden = !game || count >= total;
  const banner = $('banner');
  banner.hidden = !(game && game.over);
  if (game && game.over) banner.textContent = game.result;
  $('status').textContent = statusText();
  if (game && game.notice && !game.over) $('status').textContent += ' ' + game.notice;
  renderPlayers();
  renderInfo();
  $('undo').disabled = !game || !!game.thinking || game.moves.length === 0;
  $('move-now').disabled = !game || !!game.thinking;
  $('sgf-link').href = gameId ? `/api/games/${gameId}/sgf` : '#';
}

function markSize() {
  for (const n of [15, 20]) $('size' + n).classList.toggle('chosen', Number($('size').value) === n);
}

function fillEngineChoices() {
  for (const [key, defaultKind] of [['black', 'person'], ['white', '0']]) {
    const select = $(key + '-kind');
    select.textContent = '';
    select.appendChild(new Option('person', 'person'));
    for (const e of engines) select.appendChild(new Option(e.name, String(e.index)));
    select.value = engines.length ? defaultKind : 'person';
  }
  const now = $('move-now-engine');
  now.textContent = '';
  for (const e of engines) now.appendChild(new Option(e.name, String(e.index)));
}

function step(to) {
  if (!game) return;
  const total = game.moves.length;
  const target = Math.max(0, Math.min(total, to));
  shown = target >= total ? null : target;
  render();
}

function wire() {
  $('size15').addEventListener('click', () => { $('size').value = 15; markSize(); });
  $('size20').addEventListener('click', () => { $('size').value = 20; markSize(); });
  $('size').addEventListener('input', markSize);
  $('new-game').addEventListener('click', () => act(() => newGame()));
  $('undo').addEventListener('click', () => act(undo));
  $('move-now').addEventListener('click', () => act(moveNow));
  $('sgf-load').addEventListener('click', () => act(loadSgf));
  $('numbers').addEventListener('change', render);
  $('first').addEventListener('click', () => step(0));
  $('back').addEventListener('click', () => step(viewCount() - 1));
  $('forward').addEventListener('click', () => step(viewCount() + 1));
  $('last').addEventListener('click', () => step(Infinity));
  document.addEventListener('keydown', (e) => {
    if (e.target.tagName === 'INPUT' || e.target.tagName === 'TEXTAREA' || !game) return;
    if (e.key === 'ArrowLeft') step(viewCount() - 1);
    if (e.key === 'ArrowRight') step(viewCount() + 1);
    if (e.key === 'Home') step(0);
    if (e.key === 'End') step(Infinity);
  });
  // A tab that goes away ends its game at once; a silent one is ended after a grace period.
  window.addEventListener('pagehide', () => {
    if (gameId) navigator.sendBeacon(`/api/games/${gameId}/abandon`);
  });
  setInterval(() => { if (game && game.thinking) renderPlayers(); }, 200);
}

async function start() {
  wire();
  markSize();
  drawStones();
  try {
    engines = (await api('GET', '/api/engines')).engines;
    fillEngineChoices();
    await newGame();
  } catch (e) {
    showError(e.message);
    render();
  }
}

start();

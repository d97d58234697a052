// quintet board: the page. It keeps one game on the server (one per tab, found again after a
// reload), polls its state with the last version it saw, and sends every move, undo and
// move-now with that version, so that the server refuses one made from an older view.
// No build step, no libraries. The server is reached through one function, `transport`,
// which a page that runs its engines itself may replace (window.quintetTransport).
'use strict';

const $ = (id) => document.getElementById(id);
const GAME_KEY = 'quintet-board-game';  // this tab's game id, in session storage
const coarsePointer = window.matchMedia('(pointer: coarse)').matches;

let engines = [];
let game = null;          // the server's state of our game
let gameId = null;
let shown = null;         // how many moves are shown; null follows the game
let pollTimer = null;
let pollInFlight = null;  // the poll on its way: a new game waits for it
let receivedAt = 0;       // when the state arrived (for the live thinking time)
let busy = false;         // a request that changes the game is on its way
let pending = null;       // the side shown thinking while that request is on its way
let hover = null;         // the point under the mouse
let armed = null;         // on a touch screen, the point tapped once: a second tap plays it
let messageTimer = null;
let drawnSize = 0;
let canReview = false;    // the server has the review tool
let review = null;        // the game's last review, once done (GET .../review)
let reviewFetch = null;   // the serial of the review on its way

// ---- the server ----

async function fetchTransport(method, path, body, extra = {}) {
  const options = { method, headers: {}, credentials: 'same-origin', ...extra };
  if (body !== undefined) {
    options.headers['Content-Type'] = 'application/json';
    options.body = body;
  }
  const response = await fetch(path, options);
  return { status: response.status, text: await response.text() };
}

const transport = window.quintetTransport || fetchTransport;

async function request(method, path, body) {
  let reply;
  try {
    reply = await transport(method, path, method === 'POST' ? JSON.stringify(body || {}) : undefined);
  } catch (e) {
    throw new Error('the board server does not answer (was quintet-board stopped?)');
  }
  return reply;
}

async function api(method, path, body) {
  const reply = await request(method, path, body);
  let data = null;
  try { data = JSON.parse(reply.text); } catch (e) { /* not JSON */ }
  if (reply.status < 200 || reply.status >= 300) {
    const error = new Error((data && data.error) || ('the server answered ' + reply.status));
    error.status = reply.status;
    error.data = data;
    throw error;
  }
  return data;
}

// ---- messages beside the result ----

function showMessage(text, kind) {
  const box = $('error');
  box.textContent = text;
  box.classList.toggle('note', kind === 'note');
  box.hidden = false;
  clearTimeout(messageTimer);
  messageTimer = setTimeout(() => { box.hidden = true; }, kind === 'note' ? 8000 : 12000);
}

function clearMessage() { $('error').hidden = true; }

async function act(what) {
  try {
    clearMessage();
    await what();
  } catch (e) {
    showMessage(e.message);
  }
}

// ---- the game's state ----

function setState(state) {
  if (!state || state.unchanged) return;
  // An answer that left before a newer one arrived says nothing new.
  if (game && state.id === game.id && state.version < game.version) return;
  const wasAtEnd = shown === null || (game && shown >= game.moves.length);
  const grew = game && state.id === game.id && state.moves.length > game.moves.length;
  if (game && state.id !== game.id) shown = null;
  game = state;
  gameId = state.id;
  receivedAt = performance.now();
  if (shown !== null && ((wasAtEnd && grew) || shown > game.moves.length)) shown = null;
  syncReview();
  render();
}

// The review the state names: fetched once it is done, dropped when the game has none.
function syncReview() {
  const r = game && game.review;
  if (!r || r.state !== 'done') {
    review = null;
    return;
  }
  if ((review && review.serial === r.serial) || reviewFetch === r.serial) return;
  const id = gameId;
  reviewFetch = r.serial;
  api('GET', `/api/games/${id}/review`).then((doc) => {
    if (id === gameId && game.review.serial === doc.serial) {
      review = doc;
      render();
    }
  }, (e) => showMessage('The review could not be read: ' + e.message)).finally(() => { reviewFetch = null; });
}

function reviewOf(n) {  // the review of move n (1-based), when the review covers it
  return review && n >= 1 && n <= review.moves ? review.per_move[n - 1] : null;
}

function schedulePoll() {
  clearTimeout(pollTimer);
  const active = game && !game.over && (game.thinking || enginesTurn());
  // Engines in the page itself (window.quintetLocal) cost nothing to ask: their moves show at once.
  pollTimer = setTimeout(poll, active ? (window.quintetLocal ? 40 : 250) : 1000);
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
      gameEnded('This game has ended on the server (the page was away too long, or the server restarted): start a new game.');
      return;
    }
    showMessage(e.message);
  }
  schedulePoll();
}

function gameEnded(text) {
  showMessage(text);
  gameId = null;
  game = null;
  sessionStorage.removeItem(GAME_KEY);
  render();
}

// A request refused because the page's view was older than the game: show the game as it
// is now, and say so.
async function refreshAfter(e) {
  if (e.status !== 409 || !e.data || !e.data.stale) throw e;
  shown = null;
  setState(await api('GET', `/api/games/${gameId}`));
  showMessage('The game changed meanwhile (an engine moved, or another tab played): here it is as it is now.', 'note');
}

// Sends a request that changes the game, with the version shown; `thinking` is the side
// to show thinking until the answer comes (the server shows it from then on).
async function change(path, body, thinking) {
  if (busy || !game) return;
  busy = true;
  pending = thinking;
  render();
  try {
    const state = await api('POST', `/api/games/${gameId}/${path}`, { ...body, version: game.version });
    shown = null;
    setState(state);
  } catch (e) {
    await refreshAfter(e);
  } finally {
    busy = false;
    pending = null;
    render();
    schedulePoll();
  }
}

// ---- actions ----

function playerFromForm(side) {
  const kind = $(side + '-kind').value;
  if (kind === 'person') return { kind: 'person' };
  return { kind: 'engine', engine: Number(kind), turn_ms: Number($(side + '-ms').value) };
}

// The new game is made first; the old one ends only once the new one exists.
async function newGame(sgf) {
  const body = { size: Number($('size').value), players: [playerFromForm('black'), playerFromForm('white')] };
  if (sgf !== undefined) body.sgf = sgf;
  else body.opening = $('opening').value;
  if (gameId) body.replaces = gameId;
  if (pollInFlight) await pollInFlight;  // a poll on its way would find the old game gone
  clearTimeout(pollTimer);
  try {
    const state = await api('POST', '/api/games', body);
    gameId = state.id;
    sessionStorage.setItem(GAME_KEY, gameId);
    game = null;
    shown = null;
    armed = null;
    setState(state);
    $('size').value = game.size;
  } finally {
    schedulePoll();
  }
  markSize();
}

function viewCount() { return shown === null ? game.moves.length : shown; }

function sideOf(count) { return count % 2; }

function personToMove() {
  if (!game || busy || game.thinking) return false;
  const at = viewCount();
  return game.players[sideOf(at)].kind === 'person' && !(at === game.moves.length && game.over);
}

function enginesTurn() {
  return game && game.players[sideOf(game.moves.length)].kind === 'engine';
}

function taken(x, y) {
  return game.moves.slice(0, viewCount()).some((m) => m.x === x && m.y === y);
}

function clickPoint(x, y) {
  if (!game) return act(() => { throw new Error('there is no game: start a new one'); });
  if (!personToMove() || taken(x, y)) {
    armed = null;
    render();
    if (game.thinking || busy) return;
    const at = viewCount();
    if (taken(x, y)) return showMessage(`The point ${x},${y} is taken.`);
    if (at === game.moves.length && game.over) return showMessage('The game is over: step back to play on from an earlier move, or start a new game.');
    return showMessage(`${sideName(sideOf(at))} is an engine: press Move now, or wait for it.`);
  }
  // A finger covers the point: the first tap shows the stone, the second plays it.
  if (coarsePointer && !(armed && armed[0] === x && armed[1] === y)) {
    armed = [x, y];
    render();
    return;
  }
  armed = null;
  const at = viewCount();
  const next = sideOf(at + 1);
  const thinking = game.players[next].kind === 'engine' ? next : null;
  return act(() => change('move', { x, y, at }, thinking));
}

function undo() {
  return change('undo', {}, null);
}

function startReview() {
  return change('review', {}, null);
}

function moveNow() {
  const at = viewCount();
  const body = { engine: Number($('move-now-engine').value), turn_ms: Number($('move-now-ms').value), at };
  return change('move-now', body, sideOf(at));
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

async function saveSgf() {
  if (!gameId) throw new Error('there is no game to save');
  const reply = await request('GET', `/api/games/${gameId}/sgf`);
  if (reply.status !== 200) throw new Error('the game record could not be made (' + reply.status + ')');
  const link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob([reply.text], { type: 'application/x-go-sgf' }));
  link.download = `quintet-${gameId}.sgf`;
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 10000);
}

// ---- drawing ----

function lastLine(side) {
  const log = game && game.info[side];
  if (!log || log.previous || !log.lines.length) return null;
  return log.lines[log.lines.length - 1];
}

function point(text) {
  const m = /^(\d+),(\d+)$/.exec(String(text || ''));
  return m ? [Number(m[1]), Number(m[2])] : null;
}

function ghosts() {
  const list = [];
  if (!game) return list;
  const count = viewCount();
  const colour = sideOf(count) === 0 ? 'black' : 'white';
  // The thinking engine's best move so far.
  if (game.thinking && count === game.moves.length) {
    const best = point(lastLine(game.thinking.side) && lastLine(game.thinking.side).best);
    if (best && !taken(best[0], best[1])) list.push({ x: best[0], y: best[1], colour, kind: 'best' });
  }
  // At a marked move of the review: its forcing line, numbered.
  const marked = reviewOf(count);
  if (marked && marked.line && !game.thinking) {
    marked.line.forEach(([x, y, c], i) => {
      if (!taken(x, y)) list.push({ x, y, colour: c === 'B' ? 'black' : 'white', kind: 'line', label: String(i + 1) });
    });
  }
  const mark = armed || (!coarsePointer && hover);
  if (mark && personToMove() && !taken(mark[0], mark[1])) {
    list.push({ x: mark[0], y: mark[1], colour, kind: armed ? 'armed' : 'hover' });
  }
  return list;
}

function drawBoard() {
  const svg = $('board');
  const n = game ? game.size : Number($('size').value) || 15;
  if (n !== drawnSize) {
    QuintetDraw.grid(svg, n, {
      point: clickPoint,
      hover: (p) => { hover = p; drawBoard(); },
    });
    drawnSize = n;
  }
  if (!game) {
    QuintetDraw.position(svg, { moves: [], count: 0, numbers: false, five: null, ghosts: [] });
    return;
  }
  const count = viewCount();
  QuintetDraw.position(svg, {
    moves: game.moves,
    count,
    numbers: $('numbers').checked,
    five: count === game.moves.length ? game.five : null,
    ghosts: ghosts(),
  });
  svg.dataset.version = game.version;
}

// ---- the panel ----

function seconds(ms) { return (ms / 1000).toFixed(1) + ' s'; }

function sideName(side) { return side === 0 ? 'Black' : 'White'; }

function playerLabel(p) {
  return p.kind === 'person' ? 'person' : `${p.name} (${p.turn_ms} ms a move)`;
}

function thinkingSide() {
  if (pending !== null) return pending;
  return game && game.thinking ? game.thinking.side : null;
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
    row.classList.toggle('to-move', !game.over && sideOf(viewCount()) === side);
  }
}

function scoreText(score) {
  if (score === undefined) return '';
  if (typeof score === 'number' && score > 0) return '+' + score;
  return String(score);
}

function renderInfo() {
  for (const [side, key] of [[0, 'black'], [1, 'white']]) {
    const box = $('info-' + key);
    box.textContent = '';
    const log = game ? game.info[side] : null;
    const head = document.createElement('div');
    head.className = 'head';
    const thinking = thinkingSide() === side;
    if (!log || !log.name) {
      head.textContent = `${sideName(side)}: ` + (thinking ? 'the engine is starting…' : 'no engine has searched yet');
      box.appendChild(head);
      continue;
    }
    head.textContent = `${sideName(side)}: ${log.name}` + (thinking ? ' — thinking…' : '') +
      (log.previous && log.lines.length ? ' (its last search)' : '');
    box.appendChild(head);
    const whose = document.createElement('div');
    whose.className = 'whose';
    whose.textContent = `scores are for ${sideName(side)}: above 0 is good for ${sideName(side)}`;
    box.appendChild(whose);
    const table = document.createElement('table');
    const names = ['depth', 'score', 'best', 'nodes', 'kN/s', 'ms'];
    const headRow = document.createElement('tr');
    for (const name of names) {
      const th = document.createElement('th');
      th.textContent = name;
      headRow.appendChild(th);
    }
    const thead = document.createElement('thead');
    thead.appendChild(headRow);
    table.appendChild(thead);
    const body = document.createElement('tbody');
    for (const line of log.lines.slice().reverse()) {
      const tr = document.createElement('tr');
      const nps = typeof line.nps === 'number' ? Math.round(line.nps / 1000) : '';
      for (const v of [line.depth, scoreText(line.score), line.best, line.nodes, nps, line.ms]) {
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

function renderMoveList() {
  const list = $('move-list');
  list.textContent = '';
  if (!game) return;
  const count = viewCount();
  game.moves.forEach((m, i) => {
    const item = document.createElement('li');
    const button = document.createElement('button');
    button.type = 'button';
    button.dataset.n = i + 1;
    button.className = 'move' + (i + 1 === count ? ' current' : '') + (i + 1 > count ? ' ahead' : '');
    const dot = document.createElement('span');
    dot.className = 'dot ' + (i % 2 === 0 ? 'black' : 'white');
    button.append(`${i + 1}. `, dot, ` ${m.x},${m.y}`);
    if (m.by === 'opening') button.title = 'an opening stone';
    const verdict = reviewOf(i + 1);
    if (verdict && verdict.marks.length) {
      const kind = verdict.mistake ? 'mistake' : 'starts';
      const sign = document.createElement('span');
      sign.className = 'mark ' + kind;
      sign.textContent = kind === 'mistake' ? '?' : '!';
      button.appendChild(sign);
      button.classList.add(kind);
      button.title = markText(i + 1, verdict);
    }
    if (m.by === 'opening' || m.by === 'record') button.classList.add(m.by);
    button.addEventListener('click', () => step(i + 1));
    item.appendChild(button);
    list.appendChild(item);
  });
  const current = list.querySelector('.current');
  if (current) {
    // Keep the move shown in sight inside the list, without moving the page.
    const top = current.offsetTop - list.offsetTop;
    if (top < list.scrollTop || top + current.offsetHeight > list.scrollTop + list.clientHeight) {
      list.scrollTop = top - list.clientHeight / 2;
    }
  }
}

const MARK_WORDS = {
  misses: 'misses a forced win', lets_in: 'lets in a forced win for the opponent',
  win_proven: 'after it the win is proven',
};

function pointText(p) { return p ? `${p[0]},${p[1]}` : ''; }

function markText(n, verdict) {
  const m = game.moves[n - 1];
  let text = `Move ${n}, ${sideName((n - 1) % 2)} ${m.x},${m.y}, ` + verdict.marks.map((k) => MARK_WORDS[k]).join(' and ');
  if (verdict.alternative) text += ` (${pointText(verdict.alternative)} would have kept it out)`;
  if (verdict.refutation) text += ` (after it, ${pointText(verdict.refutation)} answers)`;
  return text + '.';
}

function scoreWords(score) {
  return score === 'win' ? 'a proven win' : score === 'loss' ? 'a proven loss' : scoreText(score);
}

// The review's words for the position shown: the move's verdict, the engine's choice.
function reviewNote(count) {
  const verdict = reviewOf(count);
  if (!verdict) return count > 0 && review && count > review.moves ? 'The review covers the first ' + review.moves + ' moves.' : '';
  let text = verdict.marks.length ? markText(count, verdict) + (verdict.line && verdict.line.length ? ' The numbered stones show the forcing line.' : '') : '';
  if (verdict.engine) {
    const m = game.moves[count - 1];
    const same = verdict.engine[0] === m.x && verdict.engine[1] === m.y;
    text += ` The engine ${same ? 'plays this move too' : 'would play ' + pointText(verdict.engine)}` +
      (verdict.engine_score !== null && verdict.engine_score !== undefined ? ` (${scoreWords(verdict.engine_score)} for the mover)` : '') +
      (!same && verdict.played_score !== null && verdict.played_score !== undefined ? `; the move played scores ${scoreWords(verdict.played_score)}` : '') + '.';
  }
  return text.trim();
}

function renderReview(count) {
  const row = $('review-row');
  row.hidden = !canReview;
  const r = game && game.review;
  const status = $('review-status');
  $('review').disabled = !game || busy || !r || r.state === 'running' || game.moves.length === 0 ||
    (r.state === 'done' && r.moves === game.moves.length);
  if (!r || r.state === 'none') status.textContent = game && game.moves.length ? 'what the engine can prove about the game' : '';
  else if (r.state === 'running') status.textContent = `reviewing ${r.moves} moves…`;
  else if (r.state === 'failed') status.textContent = 'the review failed: ' + r.error;
  else if (review) {
    const mistakes = review.per_move.filter((m) => m.mistake).length;
    const proven = review.per_move.filter((m) => m.marks.includes('win_proven')).length;
    status.textContent = `${review.moves} moves reviewed: ${mistakes} proven mistake${mistakes === 1 ? '' : 's'}, ` +
      `${proven} forced win${proven === 1 ? '' : 's'} proven`;
  }
  const area = $('review-area');
  area.hidden = !review;
  document.body.classList.toggle('reviewed', !!review);
  if (!review) return;
  QuintetDraw.graph($('graph'), review, Math.min(count, review.moves), (k) => step(k));
  $('review-note').textContent = reviewNote(count);
}

function statusText() {
  if (!game) return 'No game: choose the players and press New game.';
  const count = viewCount();
  const total = game.moves.length;
  const side = sideOf(count);
  const p = game.players[side];
  const thinking = thinkingSide();
  if (thinking !== null) {
    const name = game.thinking ? game.thinking.name
      : game.players[thinking].kind === 'engine' ? game.players[thinking].name
      : ($('move-now-engine').selectedOptions[0] || {}).textContent || 'the engine';
    return `${sideName(thinking)} (${name}) is thinking…`;
  }
  if (count < total) {
    return `Move ${count} of ${total} shown: ${sideName(side)} to move here. ` +
      (p.kind === 'person' ? 'A move played here cuts the game at this point.' :
        'Move now plays from here and cuts the game.');
  }
  if (game.over) return `Game over: ${game.result}. Step back to play on from an earlier move, or start a new game.`;
  if (p.kind === 'person') {
    if (armed) return `${sideName(side)} to move: tap ${armed[0]},${armed[1]} again to play it.`;
    return `${sideName(side)} to move: ${coarsePointer ? 'tap' : 'click'} a point.`;
  }
  return `${sideName(side)} (${p.name}) to move.`;
}

function renderTitle() {
  let title = 'quintet board';
  if (game) {
    const thinking = thinkingSide();
    const side = sideOf(game.moves.length);
    const text = game.over ? game.result
      : thinking !== null ? `${sideName(thinking)} thinking…`
      : `${sideName(side)} to move`;
    title = `${game.over ? '' : side === 0 ? '● ' : '○ '}${text} · quintet board`;
  }
  if (document.title !== title) document.title = title;
}

function render() {
  drawBoard();
  const count = game ? viewCount() : 0;
  const total = game ? game.moves.length : 0;
  $('step-text').textContent = `move ${count} of ${total}`;
  $('first').disabled = $('back').disabled = count === 0;
  $('forward').disabled = $('last').disabled = count >= total;
  const banner = $('banner');
  banner.hidden = !(game && game.over);
  if (game && game.over) banner.textContent = game.result;
  let status = statusText();
  if (game && game.notice && !game.over) status += ' ' + game.notice;
  $('status').textContent = status;
  renderPlayers();
  renderInfo();
  renderMoveList();
  renderReview(count);
  renderTitle();
  const thinking = thinkingSide() !== null;
  const persons = game ? game.players.filter((p) => p.kind === 'person').length : 0;
  $('undo').disabled = !game || busy || thinking || persons === 0 || total === 0;
  $('undo').title = persons === 0 ? 'Undo takes back a person\'s move: both players are engines' :
    'take back your last move and the engine\'s reply';
  $('move-now').disabled = !game || busy || thinking || engines.length === 0 || (count === total && game.over);
  $('sgf-save').disabled = !game;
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

// After a reload the form shows the game's own players, so that New game plays it again.
function formFromGame() {
  $('size').value = game.size;
  for (const [side, key] of [[0, 'black'], [1, 'white']]) {
    const p = game.players[side];
    $(key + '-kind').value = p.kind === 'person' ? 'person' : String(p.engine);
    if (p.kind === 'engine') $(key + '-ms').value = p.turn_ms;
  }
  markSize();
}

function step(to) {
  if (!game) return;
  const total = game.moves.length;
  const target = Math.max(0, Math.min(total, to));
  shown = target >= total ? null : target;
  armed = null;
  render();
}

function formControl(target) {
  return target && (target.isContentEditable || ['INPUT', 'TEXTAREA', 'SELECT'].includes(target.tagName));
}

function wire() {
  $('size15').addEventListener('click', () => { $('size').value = 15; markSize(); });
  $('size20').addEventListener('click', () => { $('size').value = 20; markSize(); });
  $('size').addEventListener('input', markSize);
  $('new-game').addEventListener('click', () => act(() => newGame()));
  $('undo').addEventListener('click', () => act(undo));
  $('move-now').addEventListener('click', () => act(moveNow));
  $('sgf-load').addEventListener('click', () => act(loadSgf));
  $('sgf-save').addEventListener('click', () => act(saveSgf));
  $('review').addEventListener('click', () => act(startReview));
  $('numbers').addEventListener('change', render);
  $('first').addEventListener('click', () => step(0));
  $('back').addEventListener('click', () => step(viewCount() - 1));
  $('forward').addEventListener('click', () => step(viewCount() + 1));
  $('last').addEventListener('click', () => step(Infinity));
  document.addEventListener('keydown', (e) => {
    if (!game || formControl(e.target) || e.altKey || e.ctrlKey || e.metaKey) return;
    const moves = { ArrowLeft: viewCount() - 1, ArrowRight: viewCount() + 1, Home: 0, End: Infinity };
    if (!(e.key in moves)) return;
    e.preventDefault();
    step(moves[e.key]);
  });
  // A page that goes (closed, or reloading) says so; its game ends after a short grace
  // unless the page comes back.
  window.addEventListener('pagehide', () => {
    if (!gameId) return;
    transport('POST', `/api/games/${gameId}/leave`, '{}', { keepalive: true }).catch(() => {});
  });
  setInterval(() => { if (game && game.thinking) renderPlayers(); }, 200);
}

// The tab's game from before a reload, if the server still has it.
async function resume() {
  const id = sessionStorage.getItem(GAME_KEY);
  if (!id) return false;
  try {
    const state = await api('GET', `/api/games/${encodeURIComponent(id)}`);
    setState(state);
    formFromGame();
    return true;
  } catch (e) {
    sessionStorage.removeItem(GAME_KEY);
    if (e.status !== 404) throw e;
    showMessage('The game from before the reload had ended on the server (the page was away too long, or the ' +
                'server restarted): this is a new game.', 'note');
    return false;
  }
}

async function start() {
  wire();
  markSize();
  drawBoard();
  try {
    const offer = await api('GET', '/api/engines');
    engines = offer.engines;
    canReview = offer.review === true;
    fillEngineChoices();
    if (!(await resume())) {
      const note = !$('error').hidden ? $('error').textContent : null;
      await newGame();
      if (note) showMessage(note, 'note');
    }
    schedulePoll();
  } catch (e) {
    showMessage(e.message);
    render();
  }
}

start();

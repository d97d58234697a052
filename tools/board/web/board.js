// quintet board: the page. It keeps one game on the server (one per tab, found again after a
// reload), polls its state with the last version it saw, and sends every move, undo, redo,
// move-now and resignation with that version, so that the server refuses one made from an
// older view. It keeps a copy of the game too (kept_game.js), so that a game the server no
// longer has can still be looked at, downloaded and started again.
// No build step, no libraries; the page's other scripts hold its parts: the coordinates
// (coords.js), the line on show (game_view.js), the board's drawing (board_draw.js), the
// move list (move_list.js), the panel (panel.js), the actions (actions.js). The server is
// reached through one function, `transport`, which a page that runs its engines itself may
// replace (window.quintetTransport).
'use strict';

const $ = (id) => document.getElementById(id);
const GAME_KEY = 'quintet-board-game';  // this tab's game id, in session storage
const COORDS_KEY = 'quintet-board-coords';  // the way points are named, in local storage
const coarsePointer = window.matchMedia('(pointer: coarse)').matches;

let engines = [];
let game = null;          // the server's state of our game, or the kept copy of one it no longer has
let gameId = null;        // the game's id while the server has it
let ended = false;        // the game on show has ended on the server: the page shows its copy
let shape = null;         // the game's tree (QuintetView.shape)
let view = null;          // the line on show and how far along it (QuintetView)
let coordMode = 'letters';
let pollTimer = null;
let pollInFlight = null;  // the poll on its way: a new game waits for it
let receivedAt = 0;       // when the state arrived (for the live thinking time and clocks)
let busy = false;         // a request that changes the game is on its way
let pending = null;       // the side shown thinking while that request is on its way
let hover = null;         // the point under the mouse
let armed = null;         // on a touch screen, the point tapped once: a second tap plays it
let messageTimer = null;
let drawnBoard = '';      // the size and coordinates the board's grid was drawn with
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
    const error = new Error('The board server does not answer (was quintet-board stopped?).');
    error.unreachable = true;
    throw error;
  }
  return reply;
}

async function api(method, path, body) {
  const reply = await request(method, path, body);
  let data = null;
  try { data = JSON.parse(reply.text); } catch (e) { /* not JSON */ }
  if (reply.status < 200 || reply.status >= 300) {
    const error = new Error(playerWords((data && data.error) || ('the server answered ' + reply.status)));
    error.status = reply.status;
    error.data = data;
    throw error;
  }
  return data;
}

// A refusal in the words of the page rather than of the API it came through.
const FIELD_WORDS = {
  size: 'the board size', turn_ms: 'the time a move (ms)', clock_ms: 'the clock (ms a side)', x: 'the point',
  y: 'the point', engine: 'the engine', at: 'the position', to: 'the position', side: 'the side',
};
function playerWords(text) {
  const words = (name) => FIELD_WORDS[name] || name;
  let out = String(text)
    .replace(/field "(\w+)" must be (-?\d+) to (-?\d+)/g, (_, name, a, b) => `${words(name)} must be ${a} to ${b}`)
    .replace(/field "(\w+)" must be an integer/g, (_, name) => `${words(name)} must be a whole number`)
    .replace(/field "(\w+)" must be 0 \(no clock\) or (\d+) to (\d+)/g, () => 'the clock must be 0 (none) or 1 s to 10 h a side')
    .replace(/missing field "(\w+)".*/g, (_, name) => `the page did not send ${words(name)}: reload it`);
  out = out.charAt(0).toUpperCase() + out.slice(1);
  return /[.!?:]$/.test(out) ? out : out + '.';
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
  if (game && !ended && state.id === game.id && state.version < game.version) return;
  const same = game && !ended && state.id === game.id;
  game = state;
  gameId = state.id;
  ended = false;
  receivedAt = performance.now();
  shape = QuintetView.shape(state);
  view = same ? QuintetView.refresh(shape, view) : QuintetView.following(shape);
  keepGame(state);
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

function schedulePoll() {
  clearTimeout(pollTimer);
  if (!gameId) return;
  const active = game && !game.over && (game.thinking || enginesTurn() || game.clock);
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
      gameEnded('This game has ended on the server (the page was away too long, or the server restarted). ' +
                'It is kept here: step through it, download its record, or start it again.');
      return;
    }
    showMessage(e.message);
  }
  schedulePoll();
}

// The server no longer has the game: the page shows the copy it kept, if it has one.
function gameEnded(text) {
  showMessage(text, 'note');
  const kept = keptGame(gameId);
  gameId = null;
  sessionStorage.removeItem(GAME_KEY);
  if (kept) showKept(kept);
  else {
    game = null;
    shape = null;
    view = null;
  }
  render();
}

// A request refused because the page's view was older than the game: show the game as it
// is now, and say so.
async function refreshAfter(e) {
  if (e.status !== 409 || !e.data || !e.data.stale) throw e;
  followGame();
  setState(await api('GET', `/api/games/${gameId}`));
  showMessage('The game changed meanwhile (an engine moved, or another tab played): here it is as it is now.', 'note');
}

// Sends a request that changes the game, with the version shown; `thinking` is the side
// to show thinking until the answer comes (the server shows it from then on). The page
// follows the game from the answer on.
async function change(path, body, thinking) {
  if (busy || !gameId) return;
  busy = true;
  pending = thinking;
  render();
  try {
    const state = await api('POST', `/api/games/${gameId}/${path}`, { ...body, version: game.version });
    followGame();
    setState(state);
  } catch (e) {
    if (e.status === 404) gameEnded('This game has ended on the server: it is kept here, to download or start again.');
    else await refreshAfter(e);
  } finally {
    busy = false;
    pending = null;
    render();
    schedulePoll();
  }
}

// ---- the view ----

// From the next state on, the view follows the game again (after the page's own request).
function followGame() {
  if (view) view = { ...view, following: true };
}

const headNode = () => QuintetMoveTree.head(shape.tree);
const shownNode = () => QuintetView.shownNode(view);
const atHead = () => shownNode() === headNode();
const sideOf = (count) => count % 2;
const pointName = (x, y) => QuintetCoords.pointName(x, y, game ? game.size : 15, coordMode);

// The stones of the position shown, in played order.
function shownStones() {
  return view.line.slice(0, view.at).map((n) => shape.tree.nodes[n]);
}

function taken(x, y) { return shownStones().some((m) => m.x === x && m.y === y); }

// The position shown as a board, and whether it ends the game there: at the game's last
// move the game's result, elsewhere a five on its last stone or a full board.
function shownResult() {
  if (atHead()) return { over: game.over, five: game.five };
  const board = QuintetReferee.emptyBoard(game.size);
  for (const m of shownStones()) QuintetReferee.placeStone(board, m);
  const r = QuintetReferee.judge(board);
  return { over: r.over, five: r.five.map((p) => [p.x, p.y]) };
}

function personToMove() {
  if (!game || ended || busy || (atHead() && game.thinking)) return false;
  return game.players[sideOf(view.at)].kind === 'person' && !shownResult().over;
}

function enginesTurn() {
  return game && game.players[sideOf(game.moves.length)].kind === 'engine';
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
  const colour = sideOf(view.at) === 0 ? 'black' : 'white';
  // The thinking engine's best move so far.
  if (game.thinking && atHead() && !ended) {
    const best = point(lastLine(game.thinking.side) && lastLine(game.thinking.side).best);
    if (best && !taken(best[0], best[1])) list.push({ x: best[0], y: best[1], colour, kind: 'best' });
  }
  // At a marked move of the review: its forcing line, numbered.
  const marked = reviewOf(shownNode(), view.at);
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
  const drawn = n + ' ' + coordMode;
  if (drawn !== drawnBoard) {
    QuintetDraw.grid(svg, n, coordMode, {
      point: (x, y) => act(() => clickPoint(x, y)),
      hover: (p) => { hover = p; drawBoard(); },
    });
    drawnBoard = drawn;
  }
  if (!game) {
    QuintetDraw.position(svg, { stones: [], numbers: false, five: null, ghosts: [] });
    return;
  }
  QuintetDraw.position(svg, {
    stones: shownStones(),
    numbers: $('numbers').checked,
    five: shownResult().five,
    ghosts: ghosts(),
  });
  svg.dataset.version = game.version;
}

function render() {
  drawBoard();
  const count = game ? view.at : 0;
  const total = game ? view.line.length : 0;
  $('step-text').textContent = `move ${count} of ${total}`;
  $('first').disabled = $('back').disabled = count === 0;
  $('forward').disabled = $('last').disabled = count >= total;
  const banner = $('banner');
  banner.hidden = !(game && game.over);
  if (game && game.over) banner.textContent = game.result;
  renderPanel();
}

function step(to) {
  if (!game) return;
  view = QuintetView.settle(shape, { line: view.line, at: to === Infinity ? view.line.length : to });
  armed = null;
  render();
}

// A move picked in the move list (or in the review's graph): shown, with the line through it.
function pickNode(node) {
  if (!game) return;
  view = QuintetView.pick(shape, view, node);
  armed = null;
  render();
}

function setCoords(mode) {
  coordMode = QuintetCoords.Modes.includes(mode) ? mode : 'letters';
  $('coords').value = coordMode;
  try { localStorage.setItem(COORDS_KEY, coordMode); } catch (e) { /* not kept: the choice lasts as long as the page */ }
  render();
}

function formControl(target) {
  return target && (target.isContentEditable || ['INPUT', 'TEXTAREA', 'SELECT'].includes(target.tagName));
}

// The page's width without a scroll bar, for the board's size (a vw counts the scroll bar,
// and a board that counted it would push the page sideways).
function measurePage() {
  document.documentElement.style.setProperty('--page-width', document.documentElement.clientWidth + 'px');
  QuintetDraw.fitLabels($('board'));
  keepShownMoveInSight();
}

function wire() {
  wireActions();
  $('numbers').addEventListener('change', render);
  $('coords').addEventListener('change', () => setCoords($('coords').value));
  $('first').addEventListener('click', () => step(0));
  $('back').addEventListener('click', () => step(view.at - 1));
  $('forward').addEventListener('click', () => step(view.at + 1));
  $('last').addEventListener('click', () => step(Infinity));
  document.addEventListener('keydown', (e) => {
    if (!game || formControl(e.target) || e.altKey || e.ctrlKey || e.metaKey) return;
    const moves = { ArrowLeft: view.at - 1, ArrowRight: view.at + 1, Home: 0, End: Infinity };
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
  setInterval(() => { if (game && !ended && (game.thinking || (game.clock && !game.over))) renderPlayers(); }, 100);
  window.addEventListener('resize', measurePage);
  if (typeof ResizeObserver === 'function') new ResizeObserver(measurePage).observe(document.body);
  measurePage();
}

// The tab's game from before a reload, if the server still has it, else the copy the page
// kept of it.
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
    if (e.status !== 404 && !e.unreachable) throw e;
    const kept = keptGame(id);
    if (kept) {
      showKept(kept);
      formFromGame();
      render();
      showMessage('The game from before the reload has ended on the server (the page was away too long, or the ' +
                  'server restarted): it is kept here, to step through, download or start again.', 'note');
      return true;
    }
    showMessage('The game from before the reload had ended on the server (the page was away too long, or the ' +
                'server restarted): this is a new game.', 'note');
    return false;
  }
}

async function start() {
  let mode = 'letters';
  try { mode = localStorage.getItem(COORDS_KEY) || mode; } catch (e) { /* no storage: the default */ }
  coordMode = QuintetCoords.Modes.includes(mode) ? mode : 'letters';
  $('coords').value = coordMode;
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
    // A server that does not answer leaves the copy of the tab's game to look at and download.
    const kept = e.unreachable && !game ? keptGame(sessionStorage.getItem(GAME_KEY)) : null;
    if (kept) showKept(kept);
    showMessage(e.message);
    render();
  }
}

start();

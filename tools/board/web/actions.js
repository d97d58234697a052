// quintet board: what the page's buttons, form and board do: a new game (empty, from a
// random opening or from a record), a move, undo and redo, Move now, resign, the review,
// the game record out and in, and a game the server no longer has started again from the
// page's copy. The form is checked here, so that what is wrong is said in its own words.
'use strict';

const MIN_MS = 100;
const MAX_MS = 60000;
const MAX_CLOCK_MINUTES = 600;

// A whole number from a field of the form, or an Error that names the field.
function wholeNumber(id, low, high, what) {
  const text = $(id).value.trim();
  const v = Number(text);
  if (text === '' || !Number.isInteger(v) || v < low || v > high) {
    throw new Error(`${what} must be a whole number from ${low} to ${high}${text === '' ? '' : ', not ' + text}.`);
  }
  return v;
}

function playerFromForm(side) {
  const kind = $(side + '-kind').value;
  if (kind === 'person') return { kind: 'person' };
  const ms = wholeNumber(side + '-ms', MIN_MS, MAX_MS, `${sideName(side === 'black' ? 0 : 1)}'s time a move (ms)`);
  return { kind: 'engine', engine: Number(kind), turn_ms: ms };
}

// The clock of the form, in ms (0 for none): minutes a side, fractions allowed.
function clockFromForm() {
  const text = $('clock').value.trim();
  const minutes = text === '' ? 0 : Number(text);
  if (!Number.isFinite(minutes) || minutes < 0 || minutes > MAX_CLOCK_MINUTES) {
    throw new Error(`The clock is the minutes each side has for the whole game: 0 (no clock) to ${MAX_CLOCK_MINUTES}` +
                    `, not ${text}.`);
  }
  const ms = Math.round(minutes * 60000);
  if (ms > 0 && ms < 1000) throw new Error('A clock of under a second a side is no game: give it 0 (none) or more.');
  return ms;
}

// The new game is made first; the old one ends only once the new one exists.
async function newGame(sgf) {
  const size = wholeNumber('size', 6, 30, 'The board size (lines across)');
  const body = { size, players: [playerFromForm('black'), playerFromForm('white')] };
  const clock = clockFromForm();
  if (clock > 0) body.clock_ms = clock;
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
    view = null;
    armed = null;
    setState(state);
    $('size').value = game.size;
  } finally {
    schedulePoll();
  }
  markSize();
}

function clickPoint(x, y) {
  if (!game) throw new Error('There is no game: start a new one.');
  if (ended) throw new Error('This game has ended on the server: press Start it again to play on.');
  if (!personToMove() || taken(x, y)) {
    armed = null;
    render();
    if (busy || (game.thinking && atHead())) return;
    if (taken(x, y)) throw new Error(`The point ${pointName(x, y)} is taken.`);
    if (shownResult().over) {
      throw new Error('The game is over here: step back to play on from an earlier move, or start a new game.');
    }
    throw new Error(`${sideName(sideOf(view.at))} is an engine: press Move now, or wait for it.`);
  }
  // A finger covers the point: the first tap shows the stone, the second plays it.
  if (coarsePointer && !(armed && armed[0] === x && armed[1] === y)) {
    armed = [x, y];
    render();
    return;
  }
  armed = null;
  const next = sideOf(view.at + 1);
  const thinking = game.players[next].kind === 'engine' ? next : null;
  return change('move', { x, y, at: shownNode() }, thinking);
}

function undo() { return change('undo', {}, null); }

function redo() {
  const to = QuintetView.redoTarget(shape, view, game.players);
  if (to) return change('redo', { to }, null);
}

function resign() {
  const side = resigningSide();
  if (side !== null) return change('resign', { side }, null);
}

function startReview() { return change('review', {}, null); }

function moveNow() {
  const ms = wholeNumber('move-now-ms', MIN_MS, MAX_MS, 'The time for Move now (ms)');
  const body = { engine: Number($('move-now-engine').value), turn_ms: ms, at: shownNode() };
  return change('move-now', body, game.thinking && atHead() ? null : sideOf(view.at));
}

async function loadSgf() {
  let text = $('sgf-text').value;
  const file = $('sgf-file').files[0];
  if (!text.trim() && file) text = await file.text();
  if (!text.trim()) throw new Error('Paste an SGF record or choose a file first.');
  await newGame(text);
  $('sgf-text').value = '';
  $('sgf-file').value = '';
}

// The game's record, written by the page from its copy of the game, as the server writes it.
function recordText() {
  return QuintetSgf.writeGame(QuintetGameRecord.recordFromState(game, recordEngineNames()));
}

function saveSgf() {
  if (!game) throw new Error('There is no game to save.');
  const link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob([recordText()], { type: 'application/x-go-sgf' }));
  link.download = `quintet-${game.id}.sgf`;
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 10000);
}

// A game the server no longer has, as a new game from its record with the players chosen.
function restartKept() {
  if (!game || !ended) return undefined;
  return newGame(recordText());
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

// After a reload the form shows the game's own players and clock, so that New game (or
// Start it again) plays it again.
function formFromGame() {
  $('size').value = game.size;
  for (const [side, key] of [[0, 'black'], [1, 'white']]) {
    const p = game.players[side];
    const engine = p.kind === 'engine' && engines.some((e) => e.index === p.engine);
    $(key + '-kind').value = engine ? String(p.engine) : 'person';
    if (engine) $(key + '-ms').value = p.turn_ms;
  }
  $('clock').value = game.clock ? String(game.clock.total_ms / 60000) : '0';
  markSize();
}

function wireActions() {
  $('size15').addEventListener('click', () => { $('size').value = 15; markSize(); });
  $('size20').addEventListener('click', () => { $('size').value = 20; markSize(); });
  $('size').addEventListener('input', markSize);
  $('new-game').addEventListener('click', () => act(() => newGame()));
  $('undo').addEventListener('click', () => act(undo));
  $('redo').addEventListener('click', () => act(redo));
  $('resign').addEventListener('click', () => act(resign));
  $('move-now').addEventListener('click', () => act(moveNow));
  $('sgf-load').addEventListener('click', () => act(loadSgf));
  $('sgf-save').addEventListener('click', () => act(saveSgf));
  $('restart').addEventListener('click', () => act(restartKept));
  $('review').addEventListener('click', () => act(startReview));
}

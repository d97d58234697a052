// quintet board: the page's copy of the game on show, in the tab's session storage, so that
// a game the server no longer has (it restarted, or the page was away too long) can still be
// stepped through, downloaded as a record and started again from that record. The copy is
// the game's state without its engines' search lines, with the engines' names (a record
// names the engine that made a Move now), written whenever its moves or result change.
'use strict';

const KEPT_KEY = 'quintet-board-kept';
let keptSignature = '';
let keptEngines = null;  // the names of the engines of the copy on show

// What the copy must change with: the moves, the variations, the result and the players.
function playSignature(state) {
  const last = state.moves.length ? state.moves[state.moves.length - 1] : null;
  return [state.id, state.moves.length, last ? last.id + ':' + last.ms : '', state.variations.length, state.over,
          state.result, JSON.stringify(state.players), state.clock ? state.clock.left_ms.join(',') : ''].join('|');
}

function keepGame(state) {
  const signature = playSignature(state);
  if (signature === keptSignature) return;
  keptSignature = signature;
  const copy = { ...state, thinking: null, info: state.info.map((log) => ({ ...log, lines: [] })) };
  try {
    sessionStorage.setItem(KEPT_KEY, JSON.stringify({ state: copy, engines: engines.map((e) => e.name) }));
  } catch (e) {
    // Full or refused: the game goes on; only its copy is missing.
  }
}

// The copy of the game `id`, if the page has one.
function keptGame(id) {
  try {
    const kept = JSON.parse(sessionStorage.getItem(KEPT_KEY));
    if (kept && kept.state && kept.state.id === id && Array.isArray(kept.state.moves)) return kept;
  } catch (e) {
    // Not a copy this page wrote.
  }
  return null;
}

// Shows the copy of a game the server no longer has: stepping, the record and Start it
// again work; playing waits for a game on the server.
function showKept(kept) {
  game = { ...kept.state, thinking: null };
  gameId = null;
  ended = true;
  shape = QuintetView.shape(game);
  view = QuintetView.following(shape);
  review = null;
  keptEngines = Array.isArray(kept.engines) ? kept.engines.map(String) : [];
}

// The names of the engines, by index, that the game's record names: the server's, or for
// a copy the ones it was played with.
function recordEngineNames() {
  return ended && keptEngines ? keptEngines : engines.map((e) => e.name);
}

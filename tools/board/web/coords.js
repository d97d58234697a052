// The board's coordinates as a player reads and writes them. Two ways: letters and numbers
// ("letters"), as gomoku and renju boards print them: letters across from the left (a to z,
// then aa, ab, ... on boards over 26; no letter skipped) and numbers upwards from 1 at the
// bottom, so that the centre of 15x15 is h8; or the protocol's x,y from 0 ("xy"), x across
// and y down. Points are x, y from 0 either way; only the names differ.
'use strict';

const QuintetCoords = (() => {
  const Modes = ['letters', 'xy'];

  // The letters of column x: 0 'a', 25 'z', 26 'aa', 27 'ab', ...
  function column(x) {
    let name = '';
    for (let n = x + 1; n > 0; n = Math.floor((n - 1) / 26)) name = String.fromCharCode(97 + ((n - 1) % 26)) + name;
    return name;
  }

  // The name of a point: "h8", or "7,7".
  function pointName(x, y, size, mode) {
    return mode === 'xy' ? x + ',' + y : column(x) + (size - y);
  }

  // The labels along the board's edges: across (for x) and down the side (for y).
  function acrossLabel(x, mode) { return mode === 'xy' ? String(x) : column(x).toUpperCase(); }
  function sideLabel(y, size, mode) { return mode === 'xy' ? String(y) : String(size - y); }

  // An engine's "x,y" (its best move so far) in the mode's words; other text as it is.
  function engineText(text, size, mode) {
    const m = /^(\d+),(\d+)$/.exec(String(text));
    return m ? pointName(Number(m[1]), Number(m[2]), size, mode) : String(text);
  }

  return { Modes, column, pointName, acrossLabel, sideLabel, engineText };
})();

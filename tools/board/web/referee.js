// The referee of a game played in the page, as the board server's is: stones in played
// order, colours alternating from Black; a winning line under the game's rule through the
// last stone wins, Black's last stone on a point forbidden under renju loses, a full board
// is a draw. What wins and what is forbidden the rules module says (in WebAssembly, see
// tools/web/rules_client.js); a page without it (the served board, which asks its server)
// uses only the board's bookkeeping here. Coordinates are x, y from 0, as in the engine's
// protocol.
(function (root) {
  'use strict';

  // The rules a game may be played by, and the INFO rule value that tells an engine.
  const Rules = { freestyle: 0, standard: 1, renju: 4 };

  function emptyBoard(size) {
    return { size, cells: new Int8Array(size * size), stones: [] };
  }

  function onBoard(board, x, y) { return x >= 0 && x < board.size && y >= 0 && y < board.size; }

  function cell(board, x, y) { return board.cells[x * board.size + y]; }

  // +1 for the side that moved first (Black), -1 for the other.
  function sideToMove(board) { return board.stones.length % 2 === 0 ? 1 : -1; }

  function isEmptyPoint(board, p) { return onBoard(board, p.x, p.y) && cell(board, p.x, p.y) === 0; }

  function boardFull(board) { return board.stones.length === board.cells.length; }

  // A stone of the side to move; the point must be empty and on the board.
  function placeStone(board, p) {
    board.cells[p.x * board.size + p.y] = sideToMove(board);
    board.stones.push({ x: p.x, y: p.y });
  }

  // The rules module in WebAssembly (tools/web/rules_client.js): what wins and what is
  // forbidden is asked of it, never worked out here.
  function rules() {
    if (!root.QuintetRules) throw new Error('the rules module is not loaded');
    return root.QuintetRules;
  }

  // The stones of the first winning line under the rule through the stone at p (directions
  // in the order x, y, diagonal, anti-diagonal), from one end to the other; [] for none.
  function winningLine(board, rule, p) {
    return onBoard(board, p.x, p.y) && cell(board, p.x, p.y) !== 0 ? rules().winningLine(board, rule, p) : [];
  }

  // Why the side to move may not play p: a point forbidden to Black under renju, else ''.
  function forbiddenMove(board, rule, p) {
    if (sideToMove(board) !== 1 || !isEmptyPoint(board, p)) return '';
    return rules().forbiddenKind(board, rule, p);
  }

  // The points the side to move may not play: [{ x, y, kind }], in scan order.
  function forbiddenMoves(board, rule) {
    return sideToMove(board) === 1 ? rules().forbiddenPoints(board, rule) : [];
  }

  // The result after the last stone under the rule: { over, winner (0 Black, 1 White, -1
  // none), reason ('five', 'forbidden', 'full' or ''), text, five, forbidden (the kind of
  // Black's last stone's forbidden point, or '') }.
  function judge(board, rule) {
    const result = { over: false, winner: -1, reason: '', text: '', five: [], forbidden: '' };
    const n = board.stones.length;
    if (n === 0) return result;
    const last = board.stones[n - 1];
    if (n % 2 === 1 && rule === 'renju') {
      // Forbidden is said of the point before the stone is on it.
      const before = { size: board.size, cells: board.cells.slice(), stones: board.stones.slice(0, -1) };
      before.cells[last.x * board.size + last.y] = 0;
      result.forbidden = rules().forbiddenKind(before, rule, last);
      if (result.forbidden) {
        return Object.assign(result, { over: true, winner: 1, reason: 'forbidden',
                                       text: 'White wins: Black played a forbidden point (' + result.forbidden + ')' });
      }
    }
    result.five = winningLine(board, rule, last);
    if (result.five.length > 0) {
      result.over = true;
      result.winner = (n - 1) % 2;
      result.reason = 'five';
      result.text = (result.winner === 0 ? 'Black' : 'White') + ' wins with five in a row';
    } else if (boardFull(board)) {
      result.over = true;
      result.reason = 'full';
      result.text = 'Draw: the board is full';
    }
    return result;
  }

  // The rule a record's RU names: a rule's name in any case, or the protocol's number; null
  // for anything else.
  function ruleFromRecord(text) {
    const word = String(text).toLowerCase();
    if (/^\d{1,18}$/.test(word)) return rules().ruleFromBits(Number(BigInt(word) & 0xffn));
    return Object.prototype.hasOwnProperty.call(Rules, word) ? word : null;
  }

  // An engine's move reply is exactly "<digits>,<digits>" (at most three digits each)
  // naming a point on the board; null otherwise.
  function parseMoveReply(line, size) {
    const m = /^(\d{1,3}),(\d{1,3})$/.exec(line);
    if (!m) return null;
    const p = { x: Number(m[1]), y: Number(m[2]) };
    return p.x < size && p.y < size ? p : null;
  }

  function pointText(p) { return p.x + ',' + p.y; }

  const api = {
    Rules, emptyBoard, sideToMove, isEmptyPoint, boardFull, placeStone, winningLine, forbiddenMove,
    forbiddenMoves, judge, ruleFromRecord, parseMoveReply, pointText,
  };
  root.QuintetReferee = api;
  if (typeof module === 'object' && module.exports) module.exports = api;
})(typeof globalThis !== 'undefined' ? globalThis : this);

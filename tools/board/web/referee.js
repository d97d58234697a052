// The referee of a game played in the page, as the board server's is: stones in played
// order, colours alternating from Black; a five (or more) in a row through the last stone
// wins, a full board is a draw. Coordinates are x, y from 0, as in the engine's protocol.
(function (root) {
  'use strict';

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

  function runLength(board, p, dx, dy, colour) {
    let n = 0;
    for (let x = p.x + dx, y = p.y + dy; onBoard(board, x, y) && cell(board, x, y) === colour; x += dx, y += dy) n++;
    return n;
  }

  const Directions = [[1, 0], [0, 1], [1, 1], [1, -1]];

  // The stones of the first line of five or more through p (directions in the order x, y,
  // diagonal, anti-diagonal), from one end to the other; [] when there is none.
  function fiveThrough(board, p) {
    if (!onBoard(board, p.x, p.y)) return [];
    const colour = cell(board, p.x, p.y);
    if (colour === 0) return [];
    for (const [dx, dy] of Directions) {
      const back = runLength(board, p, -dx, -dy, colour);
      const ahead = runLength(board, p, dx, dy, colour);
      if (1 + back + ahead < 5) continue;
      const line = [];
      for (let k = -back; k <= ahead; k++) line.push({ x: p.x + k * dx, y: p.y + k * dy });
      return line;
    }
    return [];
  }

  function makesFive(board, p) { return fiveThrough(board, p).length > 0; }

  // The result after the last stone: { over, winner (0 Black, 1 White, -1 none), reason,
  // text, five }.
  function judge(board) {
    const result = { over: false, winner: -1, reason: '', text: '', five: [] };
    if (board.stones.length === 0) return result;
    const last = board.stones[board.stones.length - 1];
    result.five = fiveThrough(board, last);
    if (result.five.length > 0) {
      result.over = true;
      result.winner = (board.stones.length - 1) % 2;
      result.reason = 'five';
      result.text = (result.winner === 0 ? 'Black' : 'White') + ' wins with five in a row';
    } else if (boardFull(board)) {
      result.over = true;
      result.reason = 'full';
      result.text = 'Draw: the board is full';
    }
    return result;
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
    emptyBoard, sideToMove, isEmptyPoint, boardFull, placeStone, fiveThrough, makesFive, judge,
    parseMoveReply, pointText,
  };
  root.QuintetReferee = api;
  if (typeof module === 'object' && module.exports) module.exports = api;
})(typeof globalThis !== 'undefined' ? globalThis : this);

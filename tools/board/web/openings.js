// Openings in the offset format of the match runner's openings files (the built-in ones,
// tools/selfplay/openings-15.txt, openings-15-standard.txt and openings-15-renju.txt, are
// carried in the page): one opening a line, "dx,dy, dx,dy, ..." as offsets from the board's
// centre (size / 2 on each axis), the first player's stone first; blank lines and lines
// starting with '#' are skipped. Read with the runner's rules, so that the page and the
// board server accept and refuse the same files: no stone may win, or be Black's on a
// forbidden point, under the game's rule.
(function (root) {
  'use strict';

  const referee = root.QuintetReferee || (typeof require === 'function' ? require('./referee.js') : null);

  // The comma-separated whole numbers of a line: { numbers } or { error }.
  function readNumbers(line) {
    const numbers = [];
    for (const raw of line.split(',')) {
      const word = raw.trim();
      if (word === '') return { error: 'a number is missing' };
      if (!/^-?\d+$/.test(word) || Number(word) < -2147483648 || Number(word) > 2147483647) {
        return { error: '"' + word + '" is not a whole number' };
      }
      numbers.push(Number(word));
    }
    return { numbers };
  }

  function readLine(line, size, rule) {
    const read = readNumbers(line);
    if (read.error) return read;
    const numbers = read.numbers;
    if (numbers.length % 2 !== 0) return { error: 'an odd count of numbers (offsets come in pairs dx,dy)' };
    const board = referee.emptyBoard(size);
    const centre = Math.floor(size / 2);
    const opening = [];
    for (let i = 0; i < numbers.length; i += 2) {
      const dx = numbers[i];
      const dy = numbers[i + 1];
      const offset = dx + ',' + dy;
      const p = { x: centre + dx, y: centre + dy };
      const n = i / 2 + 1;
      if (!referee.isEmptyPoint(board, p)) {
        const onBoard = dx >= -centre && dx < size - centre && dy >= -centre && dy < size - centre;
        return { error: 'stone ' + n + ' (' + offset + ') ' +
                 (onBoard ? 'is on a point given before' : 'is off the ' + size + 'x' + size + ' board') };
      }
      const forbidden = referee.forbiddenMove(board, rule, p);
      if (forbidden) return { error: 'stone ' + n + ' (' + offset + ') is on a forbidden point (' + forbidden + ')' };
      referee.placeStone(board, p);
      opening.push(p);
      if (referee.winningLine(board, rule, p).length > 0) {
        return { error: 'stone ' + n + ' (' + offset + ') makes five in a row' };
      }
    }
    if (referee.boardFull(board)) return { error: 'the opening leaves no empty point' };
    return { opening };
  }

  // The openings of `text` as points on a board of `size` under `rule` ('freestyle' when not
  // given): { openings } or { error } ("line N: why"), also when the text holds no opening.
  function parseOpenings(text, size, rule = 'freestyle') {
    const openings = [];
    const lines = text.split('\n');
    for (let i = 0; i < lines.length; i++) {
      const line = lines[i].trim();
      if (line === '' || line[0] === '#') continue;
      const read = readLine(line, size, rule);
      if (read.error) return { error: 'line ' + (i + 1) + ': ' + read.error };
      openings.push(read.opening);
    }
    if (openings.length === 0) return { error: 'no opening in the file' };
    return { openings };
  }

  const api = { parseOpenings };
  root.QuintetOpenings = api;
  if (typeof module === 'object' && module.exports) module.exports = api;
})(typeof globalThis !== 'undefined' ? globalThis : this);

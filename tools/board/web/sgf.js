// Game records in SGF (FF[4], GM[4] for gomoku), written and read as the board server and
// the match runner do: one game tree per game, the moves as ;B[xy] / ;W[xy] with the x
// letter first ('a' = 0, up to 'z', then 'A' for boards over 26), Black moving first.
(function (root) {
  'use strict';

  const referee = root.QuintetReferee || (typeof require === 'function' ? require('./referee.js') : null);
  const OpeningComment = 'opening';

  function coordinateLetter(v) { return String.fromCharCode(v < 26 ? 97 + v : 65 + (v - 26)); }

  function coordinateValue(c) {
    if (c >= 'a' && c <= 'z') return c.charCodeAt(0) - 97;
    if (c >= 'A' && c <= 'Z') return 26 + c.charCodeAt(0) - 65;
    return -1;
  }

  function escaped(text) { return text.replace(/[\]\\]/g, (c) => '\\' + c); }

  function property(name, value) { return name + '[' + escaped(value) + ']'; }

  // record: { size, black, white, result ('B+', 'W+', '0' or ''), resultText,
  // moves: [{ x, y, opening, comment }] }
  function writeGame(record) {
    let out = '(;' + property('FF', '4') + property('GM', '4') + property('CA', 'UTF-8') +
      property('SZ', String(record.size)) + property('PB', record.black) + property('PW', record.white);
    if (record.result) out += property('RE', record.result);
    if (record.resultText) out += property('C', record.resultText);
    record.moves.forEach((m, i) => {
      out += (i % 2 === 0 ? '\n;B[' : '\n;W[') + coordinateLetter(m.x) + coordinateLetter(m.y) + ']';
      const comment = m.opening && !(m.comment || '').startsWith(OpeningComment)
        ? OpeningComment + (m.comment ? ' ' + m.comment : '')
        : (m.comment || '');
      if (comment) out += property('C', comment);
    });
    return out + ')\n';
  }

  const isSpace = (c) => c === ' ' || (c >= '\t' && c <= '\r');
  const isUpper = (c) => c >= 'A' && c <= 'Z';

  // A small reader of SGF's grammar: trees of nodes of properties.
  function makeReader(text) {
    const r = {
      text, at: 0, error: '',
      skipSpace() { while (r.at < text.length && isSpace(text[r.at])) r.at++; },
      fail(why) {
        if (!r.error) r.error = why + ' at byte ' + byteOffset(text, r.at);
        return false;
      },
      value(out) {
        if (r.at >= text.length || text[r.at] !== '[') return r.fail('expected [');
        r.at++;
        let v = '';
        for (;;) {
          if (r.at >= text.length) return r.fail('unterminated property value');
          let c = text[r.at++];
          if (c === ']') {
            out.push(v);
            return true;
          }
          if (c === '\\') {
            if (r.at >= text.length) return r.fail('unterminated property value');
            c = text[r.at++];
            if (c === '\n') continue;  // a soft line break
          }
          v += c;
        }
      },
    };
    return r;
  }

  // Error positions count bytes of the UTF-8 text, as the server's reader does.
  function byteOffset(text, at) {
    return typeof TextEncoder === 'function' ? new TextEncoder().encode(text.slice(0, at)).length : at;
  }

  function readNode(r, node) {
    for (;;) {
      r.skipSpace();
      if (r.at >= r.text.length || !isUpper(r.text[r.at])) return true;
      const p = { name: '', values: [] };
      while (r.at < r.text.length && isUpper(r.text[r.at])) p.name += r.text[r.at++];
      r.skipSpace();
      while (r.at < r.text.length && r.text[r.at] === '[') {
        if (!r.value(p.values)) return false;
        r.skipSpace();
      }
      if (p.values.length === 0) return r.fail('property ' + p.name + ' without a value');
      node.push(p);
    }
  }

  // A game tree; its main line of nodes is appended to `line`, the other variations skipped.
  function readTree(r, line, mainLine, depth) {
    if (depth > 64) return r.fail('variations nested too deep');
    r.skipSpace();
    if (r.at >= r.text.length || r.text[r.at] !== '(') return r.fail('expected (');
    r.at++;
    let anyNode = false;
    for (;;) {
      r.skipSpace();
      if (r.at >= r.text.length) return r.fail('unterminated game tree');
      const c = r.text[r.at];
      if (c === ';') {
        r.at++;
        const node = [];
        if (!readNode(r, node)) return false;
        if (mainLine) line.push(node);
        anyNode = true;
      } else if (c === '(') {
        if (!anyNode) return r.fail('a variation before any node');
        let first = true;
        while (r.at < r.text.length && r.text[r.at] === '(') {
          if (!readTree(r, line, mainLine && first, depth + 1)) return false;
          first = false;
          r.skipSpace();
        }
      } else if (c === ')') {
        r.at++;
        return anyNode || r.fail('an empty game tree');
      } else {
        return r.fail("unexpected character '" + c + "'");
      }
    }
  }

  function firstValue(node, name) {
    const p = node.find((q) => q.name === name);
    return p ? p.values[0] : null;
  }

  // A record's moves on a fresh board, checking each: { board } or { error }.
  function replay(record) {
    if (record.size < 6 || record.size > 30) return { error: 'board size ' + record.size + ' is not 6 to 30' };
    const board = referee.emptyBoard(record.size);
    for (let i = 0; i < record.moves.length; i++) {
      const p = record.moves[i];
      if (!referee.isEmptyPoint(board, p)) {
        return { error: 'move ' + (i + 1) + ' (' + referee.pointText(p) + ') is off the board or on a stone' };
      }
      referee.placeStone(board, p);
    }
    return { board };
  }

  function gameFromLine(line) {
    const record = { size: 15, black: '', white: '', result: '', resultText: '', moves: [] };
    if (line.length === 0) return { error: '' };
    const root = line[0];
    const gm = firstValue(root, 'GM');
    if (gm !== null && gm !== '4') return { error: 'not a gomoku record (GM[' + gm + '])' };
    const sz = firstValue(root, 'SZ');
    if (sz !== null) {
      let size = 0;
      for (const c of sz) {
        if (c < '0' || c > '9' || size > 100) {
          size = 0;
          break;
        }
        size = size * 10 + Number(c);
      }
      if (size < 6 || size > 30) return { error: 'board size SZ[' + sz + '] is not 6 to 30' };
      record.size = size;
    }
    for (const [key, name] of [['black', 'PB'], ['white', 'PW'], ['result', 'RE'], ['resultText', 'C']]) {
      const v = firstValue(root, name);
      if (v !== null) record[key] = v;
    }
    for (const node of line) {
      for (const p of node) {
        if (p.name === 'AB' || p.name === 'AW' || p.name === 'AE') {
          return { error: 'setup stones (' + p.name + ') are not supported; list the stones as moves' };
        }
      }
      for (const p of node) {
        if (p.name !== 'B' && p.name !== 'W') continue;
        const n = record.moves.length + 1;
        if ((p.name === 'B') !== (record.moves.length % 2 === 0)) {
          return { error: 'move ' + n + ' is not by the side to move' };
        }
        const v = p.values[0];
        if (v.length !== 2 || coordinateValue(v[0]) < 0 || coordinateValue(v[1]) < 0) {
          return { error: 'move ' + n + ' [' + v + '] is not a point' };
        }
        const m = { x: coordinateValue(v[0]), y: coordinateValue(v[1]), opening: false, comment: '' };
        const c = firstValue(node, 'C');
        if (c !== null) {
          m.comment = c;
          m.opening = c.startsWith(OpeningComment);
        }
        record.moves.push(m);
      }
    }
    const replayed = replay(record);
    return replayed.error ? { error: replayed.error } : { record };
  }

  // The games of an SGF text, one per game tree, each on its main line: { games } or
  // { error } when the text is not SGF, a game has no SZ of 6..30 (15 when absent),
  // places setup stones, has a move off the board or on a stone, or does not alternate
  // Black and White from Black.
  function readGames(text) {
    const games = [];
    const r = makeReader(text);
    for (;;) {
      r.skipSpace();
      if (r.at >= text.length) break;
      const line = [];
      if (!readTree(r, line, true, 0)) return { error: r.error };
      const game = gameFromLine(line);
      if (!game.record) return { error: 'game ' + (games.length + 1) + ': ' + game.error };
      games.push(game.record);
    }
    if (games.length === 0) return { error: 'no game in the text' };
    return { games };
  }

  const api = { writeGame, readGames, replay };
  root.QuintetSgf = api;
  if (typeof module === 'object' && module.exports) module.exports = api;
})(typeof globalThis !== 'undefined' ? globalThis : this);

// Game records in SGF (FF[4], GM[4] for gomoku), written and read as the board server and
// the match runner do: one game tree per game, the moves as ;B[xy] / ;W[xy] with the x
// letter first ('a' = 0, up to 'z', then 'A' for boards over 26), Black moving first, and
// variations: other moves tried from a position of the game, with their continuations.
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

  // "90", "1.5": milliseconds as seconds, with no more decimals than needed.
  function secondsText(ms) {
    const whole = String(Math.floor(ms / 1000));
    if (ms % 1000 === 0) return whole;
    return whole + '.' + String(1000 + (ms % 1000)).slice(1).replace(/0+$/, '');
  }

  function moveText(m, black) {
    let out = (black ? ';B[' : ';W[') + coordinateLetter(m.x) + coordinateLetter(m.y) + ']';
    const comment = m.opening && !(m.comment || '').startsWith(OpeningComment)
      ? OpeningComment + (m.comment ? ' ' + m.comment : '')
      : (m.comment || '');
    if (comment) out += property('C', comment);
    return out;
  }

  // record: { size, rule, black, white, clockMs, result ('B+', 'W+', '0' or ''),
  // resultText, moves: [{ x, y, opening, comment }] (the main line), variations: [{ x, y,
  // opening, comment, parent }] }. Positions are numbered: 0 the empty board, k the
  // position after moves[k - 1], moves.length + 1 + j the position after variations[j]; a
  // variation move is played on the position `parent`, which comes before it. At a
  // position with variations the main line's move comes first; where the main line ends
  // with variations after it, an empty node leads them, so that the main line still ends
  // there.
  function writeGame(record) {
    let out = '(;' + property('FF', '4') + property('GM', '4') + property('CA', 'UTF-8') +
      property('SZ', String(record.size)) + property('PB', record.black) + property('PW', record.white);
    if (record.clockMs > 0) out += property('TM', secondsText(record.clockMs));
    if (record.result) out += property('RE', record.result);
    if (record.rule) out += property('RU', record.rule);
    if (record.resultText) out += property('C', record.resultText);
    const lineLength = record.moves.length;
    const variations = record.variations || [];
    const positions = lineLength + 1 + variations.length;
    const children = Array.from({ length: positions }, () => []);
    const stones = new Array(positions).fill(0);
    for (let p = 0; p <= lineLength; p++) stones[p] = p;
    for (let p = 0; p < lineLength; p++) children[p].push(p + 1);
    variations.forEach((v, j) => {
      const at = lineLength + 1 + j;
      const parent = Math.min(v.parent, at - 1);
      children[parent].push(at);
      stones[at] = stones[parent] + 1;
    });
    const move = (p) => (p <= lineLength ? record.moves[p - 1] : variations[p - lineLength - 1]);
    const after = (start) => {
      let text = '';
      for (let position = start; ;) {
        const next = children[position];
        if (next.length === 0) return text;
        const mainLineEnds = position === lineLength;
        if (next.length === 1 && !mainLineEnds) {
          text += '\n' + moveText(move(next[0]), stones[next[0]] % 2 === 1);
          position = next[0];
          continue;
        }
        if (mainLineEnds) text += '\n(;)';
        for (const child of next) text += '\n(' + moveText(move(child), stones[child] % 2 === 1) + after(child) + ')';
        return text;
      }
    };
    return out + after(0) + ')\n';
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

  // Branches nest once for every position on a line where the game tree branches, and a
  // line is at most a board's worth of moves: deeper than that is not a game.
  const MaxNesting = 1000;

  // A game tree (or a variation, after the node `parent`), its nodes appended to `nodes`
  // as { node, parent } (the root's parent is -1); a node's first child is the main line's.
  function readTree(r, nodes, parent, depth) {
    if (depth > MaxNesting) return r.fail('variations nested too deep');
    r.skipSpace();
    if (r.at >= r.text.length || r.text[r.at] !== '(') return r.fail('expected (');
    r.at++;
    let anyNode = false;
    let last = parent;
    for (;;) {
      r.skipSpace();
      if (r.at >= r.text.length) return r.fail('unterminated game tree');
      const c = r.text[r.at];
      if (c === ';') {
        r.at++;
        const node = [];
        if (!readNode(r, node)) return false;
        nodes.push({ node, parent: last });
        last = nodes.length - 1;
        anyNode = true;
      } else if (c === '(') {
        if (!anyNode) return r.fail('a variation before any node');
        while (r.at < r.text.length && r.text[r.at] === '(') {
          if (!readTree(r, nodes, last, depth + 1)) return false;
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

  // The main line: the root, then each node's first child.
  function mainLine(nodes) {
    const line = nodes.length ? [0] : [];
    for (let i = 1; i < nodes.length; i++) if (nodes[i].parent === line[line.length - 1]) line.push(i);
    return line;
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

  // The move of a B or W property of `node`, with its comment: { move } or { error } naming
  // the move as `what`.
  function nodeMove(node, p, blackToMove, what) {
    if ((p.name === 'B') !== blackToMove) return { error: what + ' is not by the side to move' };
    const v = p.values[0];
    if (v.length !== 2 || coordinateValue(v[0]) < 0 || coordinateValue(v[1]) < 0) {
      return { error: what + ' [' + v + '] is not a point' };
    }
    const m = { x: coordinateValue(v[0]), y: coordinateValue(v[1]), opening: false, comment: '' };
    const c = firstValue(node, 'C');
    if (c !== null) {
      m.comment = c;
      m.opening = c.startsWith(OpeningComment);
    }
    return { move: m };
  }

  // The stones from the empty board to a position, in played order.
  function pointsTo(record, position) {
    const points = [];
    while (position > record.moves.length) {
      const v = record.variations[position - record.moves.length - 1];
      points.push(v);
      position = v.parent;
    }
    for (let i = position; i > 0; i--) points.push(record.moves[i - 1]);
    return points.reverse();
  }

  // Every variation move on an empty point of the board its line has reached: '' or why not.
  function checkVariations(record) {
    for (let j = 0; j < record.variations.length; j++) {
      const points = pointsTo(record, record.moves.length + 1 + j);
      const board = referee.emptyBoard(record.size);
      for (let i = 0; i < points.length; i++) {
        if (!referee.isEmptyPoint(board, points[i])) {
          return "a variation's move " + (i + 1) + ' (' + referee.pointText(points[i]) + ') is off the board or on a stone';
        }
        referee.placeStone(board, points[i]);
      }
    }
    return '';
  }

  function gameFromTree(nodes, options) {
    const record = {
      size: 15, rule: '', black: '', white: '', result: '', resultText: '', clockMs: 0, moves: [], variations: [],
    };
    if (nodes.length === 0) return { error: '' };
    const root = nodes[0].node;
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
    for (const [key, name] of [['black', 'PB'], ['white', 'PW'], ['result', 'RE'], ['resultText', 'C'], ['rule', 'RU']]) {
      const v = firstValue(root, name);
      if (v !== null) record[key] = v;
    }
    const tm = firstValue(root, 'TM');
    const seconds = tm === null ? null : /^(\d{1,9})(?:\.(\d{1,3}))?$/.exec(tm);
    record.clockMs = seconds ? Number(seconds[1]) * 1000 + Number((seconds[2] || '').padEnd(3, '0')) : 0;
    const line = mainLine(nodes);
    const onLine = new Set(line);
    for (let n = 0; n < nodes.length; n++) {
      if (!onLine.has(n) && !options.variations) continue;
      for (const p of nodes[n].node) {
        if (p.name === 'AB' || p.name === 'AW' || p.name === 'AE') {
          return { error: 'setup stones (' + p.name + ') are not supported; list the stones as moves' };
        }
      }
    }
    const position = new Array(nodes.length).fill(0);
    for (const n of line) {
      for (const p of nodes[n].node) {
        if (p.name !== 'B' && p.name !== 'W') continue;
        const read = nodeMove(nodes[n].node, p, record.moves.length % 2 === 0, 'move ' + (record.moves.length + 1));
        if (read.error) return read;
        record.moves.push(read.move);
      }
      position[n] = record.moves.length;
    }
    const replayed = replay(record);
    if (replayed.error) return { error: replayed.error };
    if (!options.variations) return { record };
    const variationStones = [];
    const stonesAt = (p) => (p <= record.moves.length ? p : variationStones[p - record.moves.length - 1]);
    for (let n = 1; n < nodes.length; n++) {
      if (onLine.has(n)) continue;
      let at = position[nodes[n].parent];
      for (const p of nodes[n].node) {
        if (p.name !== 'B' && p.name !== 'W') continue;
        const stones = stonesAt(at);
        const read = nodeMove(nodes[n].node, p, stones % 2 === 0, 'move ' + (stones + 1) + ' of a variation');
        if (read.error) return read;
        record.variations.push({ ...read.move, parent: at });
        variationStones.push(stones + 1);
        at = record.moves.length + record.variations.length;
      }
      position[n] = at;
    }
    const why = checkVariations(record);
    return why ? { error: why } : { record };
  }

  // The games of an SGF text, one per game tree, each on its main line: { games } or
  // { error } when the text is not SGF, a game has no SZ of 6..30 (15 when absent),
  // places setup stones, has a move off the board or on a stone, or does not alternate
  // Black and White from Black. With options.variations the moves off the main line are
  // read into each game's `variations`, each checked on its own line as the main line's are
  // (see writeGame); without, they are skipped.
  function readGames(text, options = {}) {
    const games = [];
    const r = makeReader(text);
    for (;;) {
      r.skipSpace();
      if (r.at >= text.length) break;
      const nodes = [];
      if (!readTree(r, nodes, -1, 0)) return { error: r.error };
      const game = gameFromTree(nodes, options);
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

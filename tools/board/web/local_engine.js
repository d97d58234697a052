// One side's engine in a game played in the page, driven over the protocol as the board
// server drives its engine processes: START, INFO show_detail and timeout_turn (and with a
// game clock timeout_match and, every turn, time_left), then TURN while the engine is in
// step with the game, else RESTART and a BOARD block of the whole game. An engine is { send(text), stop(), onLine, onExit } (see tools/web/engine_client.js).
(function (root) {
  'use strict';

  const referee = root.QuintetReferee || (typeof require === 'function' ? require('./referee.js') : null);

  const StartReplyMs = 5000;  // START may come before the engine has compiled and built its tables

  // A side: the engine it runs (its index, or -1), the board it was started on, the turn
  // time and game clock it was last told and the position it holds.
  function newSide() {
    return { engine: null, index: -1, size: 0, turnMs: 0, matchMs: 0, stones: [], lines: null };
  }

  // The lines an engine writes, read with a deadline: each read resolves to
  // { line } | { timeout: true } | { closed: detail } | { cancelled: true }.
  function lineQueue() {
    const lines = [];
    let end = null;
    let waiter = null;
    function wake() {
      if (!waiter) return;
      const w = waiter;
      if (lines.length) w.resolve({ line: lines.shift() });
      else if (end) w.resolve(end);
      else return;
      waiter = null;
      clearTimeout(w.timer);
    }
    return {
      push(line) { lines.push(line); wake(); },
      close(result) { if (!end) end = result; wake(); },
      next(ms) {
        return new Promise((resolve) => {
          waiter = { resolve, timer: setTimeout(() => { waiter = null; resolve({ timeout: true }); }, Math.max(0, ms)) };
          wake();
        });
      },
    };
  }

  // A worker ends at once when stopped: there is no process to give a moment to exit.
  function stopSide(side) {
    if (side.engine) {
      side.engine.stop();
      if (side.lines) side.lines.close({ cancelled: true });
    }
    Object.assign(side, newSide());
  }

  // Ends the engines of the sides; a search in progress is cut off.
  function endEngines(sides) {
    for (const side of sides) stopSide(side);
  }

  function fail(side, outcome, detail) {
    stopSide(side);
    return { outcome, point: null, ms: 0, detail };
  }

  function boardBlock(stones) {
    const mover = stones.length % 2;
    let text = 'BOARD\n';
    stones.forEach((p, i) => { text += referee.pointText(p) + (i % 2 === mover ? ',1\n' : ',2\n'); });
    return text + 'DONE\n';
  }

  const samePoints = (a, b) => a.length === b.length && a.every((p, i) => p.x === b[i].x && p.y === b[i].y);

  // What to send for the next move: TURN when the engine holds the game but its last
  // stone, BEGIN on an empty board it already has, else RESTART and the whole game.
  function moveCommand(side, stones) {
    if (stones.length === 0 && side.stones.length === 0) return { text: 'BEGIN\n', restart: false };
    if (stones.length > 0 && samePoints(side.stones, stones.slice(0, -1))) {
      return { text: 'TURN ' + referee.pointText(stones[stones.length - 1]) + '\n', restart: false };
    }
    return { text: stones.length === 0 ? 'BEGIN\n' : boardBlock(stones), restart: true };
  }

  function startOn(side, start) {
    side.lines = lineQueue();
    const lines = side.lines;
    side.engine = start();
    side.engine.onLine = (line) => lines.push(line);
    side.engine.onExit = (detail) => lines.close({ closed: detail ? detail : 'exited' });
  }

  const describe = (r, what) => (r.closed ? r.closed + ' before answering ' + what : 'did not answer ' + what + ' within 5 s');

  // The engine's move on request.stones: { outcome: 'move' | 'error' | 'illegal' | 'late' |
  // 'time' | 'exited' | 'no_start' | 'cancelled', point, ms, detail }: 'late' past the time
  // per move and the tolerance, 'time' past the time left on the clock. MESSAGE lines go to
  // onMessage as they arrive. request: { engine (index), start (makes the engine), size,
  // turnMs, toleranceMs, stones, matchMs (the game clock, 0 for none), leftMs }. Any outcome
  // but a move leaves no engine behind.
  async function engineMove(side, request, onMessage) {
    if (side.index !== request.engine || side.size !== request.size) {
      stopSide(side);
      try {
        startOn(side, request.start);
      } catch (e) {
        return fail(side, 'no_start', 'could not be started: ' + e.message);
      }
      side.engine.send('START ' + request.size + '\n');
      const r = await side.lines.next(StartReplyMs);
      if (r.cancelled) return fail(side, 'cancelled', '');
      if (!r.line || r.line !== 'OK') {
        return fail(side, 'no_start', r.line !== undefined ? 'answered START with "' + r.line + '"' : describe(r, 'START'));
      }
      side.index = request.engine;
      side.size = request.size;
      side.engine.send('INFO show_detail 1\n');
    }
    let command = '';
    if (side.turnMs !== request.turnMs) {
      command += 'INFO timeout_turn ' + request.turnMs + '\n';
      side.turnMs = request.turnMs;
    }
    const clock = request.matchMs > 0;
    if (clock && side.matchMs !== request.matchMs) {
      command += 'INFO timeout_match ' + request.matchMs + '\n';
      side.matchMs = request.matchMs;
    }
    const move = moveCommand(side, request.stones);
    if (clock) move.text = 'INFO time_left ' + Math.max(0, request.leftMs) + '\n' + move.text;
    // The wait ends at the time per move or at the clock, whichever comes first.
    const clockFirst = clock && request.leftMs < request.turnMs;
    const limitMs = clockFirst ? Math.max(0, request.leftMs) : request.turnMs + request.toleranceMs;
    if (move.restart) {
      side.engine.send(command + 'RESTART\n');
      command = '';
      const r = await side.lines.next(StartReplyMs);
      if (r.cancelled) return fail(side, 'cancelled', '');
      if (r.closed) return fail(side, 'exited', r.closed);
      if (r.timeout) return fail(side, 'late', 'did not answer RESTART within 5 s');
      if (r.line !== 'OK') return fail(side, 'illegal', 'answered RESTART with "' + r.line + '"');
      side.stones = [];
    }
    const asked = performance.now();
    const deadline = asked + limitMs;
    side.engine.send(command + move.text);
    for (;;) {
      const r = await side.lines.next(deadline - performance.now());
      if (r.cancelled) return fail(side, 'cancelled', '');
      if (r.closed) return fail(side, 'exited', r.closed);
      if (r.timeout && clockFirst) {
        return fail(side, 'time', 'ran out of time (it had ' + request.leftMs + ' ms left on its clock)');
      }
      if (r.timeout) {
        return fail(side, 'late', 'did not reply within ' + limitMs + ' ms (' + request.turnMs + ' ms a move and ' +
                    request.toleranceMs + ' ms tolerance)');
      }
      const line = r.line;
      if (line.startsWith('MESSAGE')) {
        onMessage(line.length > 8 ? line.slice(8) : '');
        continue;
      }
      if (line.startsWith('DEBUG')) continue;
      const ms = Math.floor(performance.now() - asked);
      if (line === 'ERROR') return fail(side, 'error', 'answered ERROR');
      const p = referee.parseMoveReply(line, request.size);
      if (!p) return fail(side, 'illegal', 'replied "' + line.slice(0, 80) + '", which is not a move');
      if (request.stones.some((q) => q.x === p.x && q.y === p.y)) {
        return fail(side, 'illegal', 'played ' + referee.pointText(p) + ', which is not empty');
      }
      side.stones = request.stones.concat([p]);
      return { outcome: 'move', point: p, ms, detail: '' };
    }
  }

  // The engine's name from its ABOUT line (name="quintet", version="1.1" gives
  // "quintet 1.1"), or '' when it gives none.
  function nameFromAbout(line) {
    const field = (key) => {
      const m = new RegExp(key + '="([^"]*)"').exec(line);
      return m ? m[1].slice(0, 40) : '';
    };
    const name = field('name');
    const version = field('version');
    return name && version ? name + ' ' + version : name;
  }

  const api = { newSide, engineMove, endEngines, nameFromAbout };
  root.QuintetLocalEngine = api;
  if (typeof module === 'object' && module.exports) module.exports = api;
})(typeof globalThis !== 'undefined' ? globalThis : this);

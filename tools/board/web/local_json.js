// What the in-page API's routes share about JSON, as the board server's do: replies and
// refusals, the checked reading of a body's fields, and a game's state as the page reads it.
(function (root) {
  'use strict';

  const MaxBodyBytes = 64 * 1024;
  const MinTurnMs = 100;
  const MaxTurnMs = 60000;
  const MinClockMs = 1000;      // a game clock (the time for the whole game per side), when there is one
  const MaxClockMs = 36000000;  // ten hours

  // A refused request: thrown by a route, answered with its status and {error: text}.
  function refuse(status, text) {
    const error = new Error(text);
    error.refusal = status;
    throw error;
  }

  function jsonReply(status, value, headers = []) {
    return { status, contentType: 'application/json', body: JSON.stringify(value),
             headers: [['Cache-Control', 'no-store'], ...headers] };
  }

  // A POST's body must be declared JSON, as the server asks of every request that changes a game.
  function jsonContent(contentType) {
    return String(contentType || '').split(';')[0].toLowerCase().replace(/[ \t]+$/, '') === 'application/json';
  }

  // An integer field in [low, high]; an absent one is an error only when required.
  function intField(body, name, low, high, fallback, required) {
    if (!Object.prototype.hasOwnProperty.call(body, name)) {
      if (required) refuse(400, 'missing field "' + name + '"');
      return fallback;
    }
    const v = body[name];
    if (typeof v !== 'number' || !Number.isInteger(v)) refuse(400, 'field "' + name + '" must be an integer');
    if (v < low || v > high) refuse(400, 'field "' + name + '" must be ' + low + ' to ' + high);
    return v;
  }

  function parseBody(text) {
    if (!text) return {};
    let body;
    try {
      body = JSON.parse(text);
    } catch (e) {
      refuse(400, 'the request body is not valid JSON');
    }
    if (body === null || typeof body !== 'object' || Array.isArray(body)) {
      refuse(400, 'the request body must be a JSON object');
    }
    return body;
  }

  // An engine's MESSAGE line ("depth 5 score 12 best 7,7 ...") as an object of its words,
  // numbers as numbers; the whole text is kept as "text".
  function messageJson(text) {
    const j = { text };
    const words = text.split(' ').filter((w) => w.length > 0);
    for (let i = 0; i + 1 < words.length; i += 2) {
      const v = words[i + 1];
      j[words[i]] = /^\d{1,15}$/.test(v) || /^-\d{1,14}$/.test(v) ? Number(v) : v;
    }
    return j;
  }

  const playerName = (engines, p) => (p.engine ? engines[p.engineIndex].name : 'person');

  function playerJson(engines, p) {
    if (!p.engine) return { kind: 'person', name: 'person' };
    return { kind: 'engine', engine: p.engineIndex, name: playerName(engines, p), turn_ms: p.turnMs };
  }

  // A player of a new game from the page's {kind: 'person'} or {kind: 'engine', ...}:
  // [player, ''] or [null, why].
  function parsePlayer(engines, j) {
    if (j === null || typeof j !== 'object' || Array.isArray(j)) return [null, 'each player must be an object'];
    if (typeof j.kind !== 'string') return [null, 'each player needs "kind": "person" or "engine"'];
    if (j.kind === 'person') return [{ engine: false, engineIndex: 0, turnMs: 1000 }, ''];
    if (j.kind !== 'engine') return [null, 'a player\'s kind must be "person" or "engine"'];
    if (engines.length === 0) return [null, 'there is no engine'];
    try {
      const engineIndex = intField(j, 'engine', 0, engines.length - 1, 0, true);
      const turnMs = intField(j, 'turn_ms', MinTurnMs, MaxTurnMs, 1000, false);
      return [{ engine: true, engineIndex, turnMs }, ''];
    } catch (e) {
      if (e.refusal) return [null, e.message];
      throw e;
    }
  }

  // The whole state a page shows.
  function stateJson(engines, game, nowMs) {
    const thinking = game.thinking < 0 ? null : {
      side: game.thinking, name: engines[game.thinkingEngine].name,
      elapsed_ms: Math.floor(nowMs - game.thinkingSince),
    };
    const moveJson = (id, m) => {
      const move = { id, x: m.x, y: m.y, by: m.by, ms: m.ms };
      if (m.engineIndex >= 0) move.engine = m.engineIndex;
      return move;
    };
    const tree = game.tree;
    const onLine = new Set(tree.line);
    const variations = [];
    for (let n = 1; n < tree.nodes.length; n++) {
      if (!onLine.has(n)) variations.push({ ...moveJson(n, tree.nodes[n]), parent: tree.nodes[n].parent });
    }
    // The clock: each side's time left before the turn in progress, and how long that turn
    // (the running side's) has taken so far.
    let clock = null;
    if (game.clockMs > 0) {
      const running = game.over ? -1 : tree.line.length % 2;
      const elapsed = running < 0 ? 0 : Math.floor(nowMs - (game.thinking === running ? game.thinkingSince : game.turnStarted));
      clock = { total_ms: game.clockMs, left_ms: [0, 1].map((side) => game.clockMs - game.usedMs[side]), running,
                elapsed_ms: elapsed };
    }
    return {
      id: game.id,
      version: game.version,
      size: game.size,
      rule: game.rule,
      players: game.players.map((p) => playerJson(engines, p)),
      record_players: game.recordPlayers.slice(),
      moves: tree.line.map((n) => moveJson(n, tree.nodes[n])),
      variations,
      to_move: tree.line.length % 2,
      over: game.over,
      winner: game.winner,
      reason: game.reason,
      result: game.resultText,
      five: game.five.map((p) => [p.x, p.y]),
      thinking,
      used_ms: game.usedMs.slice(),
      clock,
      info: game.info.map((log) => {
        const side = { lines: log.lines.map(messageJson), previous: log.previous };
        if (log.engineIndex >= 0) side.name = engines[log.engineIndex].name;
        return side;
      }),
      notice: game.notice,
    };
  }

  const api = {
    MaxBodyBytes, MinTurnMs, MaxTurnMs, MinClockMs, MaxClockMs, refuse, jsonReply, jsonContent, intField, parseBody, messageJson,
    playerName, parsePlayer, stateJson,
  };
  root.QuintetLocalJson = api;
  if (typeof module === 'object' && module.exports) module.exports = api;
})(typeof globalThis !== 'undefined' ? globalThis : this);

// An in-page stand-in for the board server's JSON API: the same routes, answered with the
// same JSON (statuses, fields and error texts), over the games kept in the page
// (local_games.js), whose engines run in the page. The board page runs on it unchanged
// when its transport is routed here (see local_mode.js).
//
//   GET  /api/engines                      the engines, the turn time limits, max_games
//   POST /api/games {size, players, sgf? | opening?, replaces?}  a new game (201)
//   GET  /api/games/ID?since=V             its state ({id, version, unchanged} when at V)
//   POST /api/games/ID/move {x, y, at?, version}  a person's move
//   POST /api/games/ID/undo {version}      takes back the person's last move and the reply
//   POST /api/games/ID/move-now {engine, turn_ms?, at?, version}  an engine plays for the side to move (202)
//   POST /api/games/ID/abandon             ends the game and its engines
//   POST /api/games/ID/leave               the page is going: its games are written to storage
//   GET  /api/games/ID/sgf                 the game record
//
// A POST must be declared JSON (415), and a move, undo or move-now made from an older
// version of the game than the current one is refused (409, "stale"). Each route is a
// function from the request to a reply; a new route of a game goes in GameActions, a new
// state field in stateJson. Games are never abandoned for silence (grace_ms is null): they
// live as long as the page, and with a storage (local_store.js) over its reloads. The page
// has no game review ("review": false; its routes are not here).
(function (root) {
  'use strict';

  const load = (name, file) => root[name] || (typeof require === 'function' ? require(file) : null);
  const referee = load('QuintetReferee', './referee.js');
  const sgf = load('QuintetSgf', './sgf.js');
  const localGames = load('QuintetLocalGames', './local_games.js');
  const localStore = load('QuintetLocalStore', './local_store.js');
  const openingsReader = load('QuintetOpenings', './openings.js');

  const MaxBodyBytes = 64 * 1024;
  const MinTurnMs = 100;
  const MaxTurnMs = 60000;
  const LeaveGraceMs = 10000;  // a game brought back after a reload ends unless a page asks for it by then

  const sideName = localGames.sideName;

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

  function newGameId() {
    const bytes = new Uint8Array(8);
    crypto.getRandomValues(bytes);
    return Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
  }

  // options: { engines: [{ name, start }] (start() makes a new engine), ready (a promise the
  // requests wait for: the engines' names), openings (the text of the built-in openings
  // file), storage (the tab's session storage, to keep the games over a reload), random
  // (a function giving [0, 1), for the opening drawn), maxGames, toleranceMs, leaveGraceMs
  // (how long a game brought back by a reload waits for a page to ask for it) }.
  function createLocalApi(options) {
    const engines = options.engines;
    const maxGames = options.maxGames || 8;
    const toleranceMs = options.toleranceMs === undefined ? 1000 : options.toleranceMs;
    const random = options.random || Math.random;
    const leaveGraceMs = options.leaveGraceMs === undefined ? LeaveGraceMs : options.leaveGraceMs;
    const now = () => performance.now();
    let store = null;
    const games = localGames.createGames({ engines, maxGames, toleranceMs, onChange: () => { if (store) store.saveSoon(); } });
    if (options.storage) store = localStore.createStore(options.storage, games, engines.length);
    // The games of the tab's last page come back once the engines are ready.
    const started = Promise.resolve(options.ready).then(() => {
      if (store && store.restore() > 0) setTimeout(() => games.endLeft(leaveGraceMs), leaveGraceMs + 100);
    });

    const playerName = (p) => (p.engine ? engines[p.engineIndex].name : 'person');

    function playerJson(p) {
      if (!p.engine) return { kind: 'person', name: 'person' };
      return { kind: 'engine', engine: p.engineIndex, name: playerName(p), turn_ms: p.turnMs };
    }

    function parsePlayer(j) {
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

    // "version": the version of the game the page's request was made from; a request made
    // from an older view is refused, and the page shows the game again first.
    function refuseStale(game, body) {
      if (!Object.prototype.hasOwnProperty.call(body, 'version')) {
        refuse(400, 'missing field "version" (the version of the game shown)');
      }
      const v = body.version;
      if (typeof v !== 'number' || !Number.isInteger(v) || v < 0) refuse(400, 'field "version" must be a version number');
      if (v === game.version) return;
      const error = new Error('the game has changed since the view this came from: look again');
      error.reply = jsonReply(409, { error: error.message, stale: true, version: game.version });
      throw error;
    }

    // One of the built-in openings, drawn at random, centred on the game's board.
    function randomOpening(game) {
      const read = openingsReader.parseOpenings(options.openings || '', game.size);
      if (read.error) refuse(400, 'the built-in openings do not fit a board of ' + game.size + ' x ' + game.size);
      const pick = read.openings[Math.min(read.openings.length - 1, Math.floor(random() * read.openings.length))];
      for (const p of pick) {
        referee.placeStone(game.board, p);
        game.moves.push({ x: p.x, y: p.y, by: 'opening', engineIndex: -1, ms: 0 });
      }
    }

    function stateJson(game) {
      const thinking = game.thinking < 0 ? null : {
        side: game.thinking, name: engines[game.thinkingEngine].name,
        elapsed_ms: Math.floor(now() - game.thinkingSince),
      };
      return {
        id: game.id,
        version: game.version,
        size: game.size,
        players: game.players.map(playerJson),
        moves: game.moves.map((m) => {
          const move = { x: m.x, y: m.y, by: m.by, ms: m.ms };
          if (m.engineIndex >= 0) move.engine = m.engineIndex;
          return move;
        }),
        to_move: game.moves.length % 2,
        over: game.over,
        winner: game.winner,
        reason: game.reason,
        result: game.resultText,
        five: game.five.map((p) => [p.x, p.y]),
        thinking,
        used_ms: game.usedMs.slice(),
        info: game.info.map((log) => {
          const side = { lines: log.lines.map(messageJson), previous: log.previous };
          if (log.engineIndex >= 0) side.name = engines[log.engineIndex].name;
          return side;
        }),
        notice: game.notice,
      };
    }

    // "at": how many moves the page shows; a move played while stepped back cuts the game there.
    const atField = (body, game) => intField(body, 'at', 0, game.moves.length, game.moves.length, false);

    const thinkingRefusal = (game) => 'wait: ' + sideName(game.thinking) + "'s engine is thinking";

    // ---- the routes ----

    function createGame(body) {
      const size = intField(body, 'size', 6, 30, 15, false);
      const players = body.players;
      if (!Array.isArray(players) || players.length !== 2) {
        refuse(400, 'field "players" must be an array of two players, Black first');
      }
      const game = games.newGame('', size, []);
      for (let side = 0; side < 2; side++) {
        const [player, why] = parsePlayer(players[side]);
        if (!player) refuse(400, sideName(side) + ': ' + why);
        game.players.push(player);
      }
      let replaces = '';
      if (Object.prototype.hasOwnProperty.call(body, 'replaces')) {
        if (typeof body.replaces !== 'string' || new TextEncoder().encode(body.replaces).length > 64) {
          refuse(400, 'field "replaces" must be a game id');
        }
        replaces = body.replaces;
      }
      let opening = 'none';
      if (Object.prototype.hasOwnProperty.call(body, 'opening')) {
        if (body.opening !== 'none' && body.opening !== 'random') refuse(400, 'field "opening" must be "none" or "random"');
        opening = body.opening;
      }
      if (Object.prototype.hasOwnProperty.call(body, 'sgf')) {
        if (opening !== 'none') refuse(400, 'an SGF record brings its own moves: choose no opening');
        if (typeof body.sgf !== 'string') refuse(400, 'field "sgf" must be a string');
        const read = sgf.readGames(body.sgf);
        if (read.error !== undefined) refuse(400, 'the SGF record: ' + read.error);
        const record = read.games[0];
        game.size = record.size;
        game.board = referee.emptyBoard(record.size);
        record.moves.forEach((m, i) => {
          if (i > 0 && referee.makesFive(game.board, record.moves[i - 1])) {
            refuse(400, 'the SGF record goes on after a five at move ' + i);
          }
          referee.placeStone(game.board, m);
          game.moves.push({ x: m.x, y: m.y, by: 'record', engineIndex: -1, ms: 0 });
        });
      } else if (opening === 'random') {
        randomOpening(game);
      }
      game.id = newGameId();
      if (!games.addGame(game, replaces)) {
        refuse(503, maxGames + ' games are open already, one per tab: close a tab (its game ends), or wait ' +
               "until a closed tab's game is abandoned");
      }
      return jsonReply(201, stateJson(game));
    }

    function playMove(game, body) {
      games.touch(game);
      const high = game.size - 1;
      const x = intField(body, 'x', 0, high, 0, true);
      const y = intField(body, 'y', 0, high, 0, true);
      const at = atField(body, game);
      refuseStale(game, body);
      if (games.overAfter(game, at)) refuse(409, 'the game is over' + (at === game.moves.length ? ': ' + game.resultText : ''));
      const side = at % 2;
      if (game.players[side].engine) {
        refuse(409, 'it is ' + sideName(side) + "'s turn, and " + sideName(side) + ' is an engine');
      }
      if (game.thinking >= 0) refuse(409, thinkingRefusal(game));
      for (let i = 0; i < at; i++) {
        if (game.moves[i].x === x && game.moves[i].y === y) refuse(409, 'the point ' + x + ',' + y + ' is taken');
      }
      games.cutGame(game, at);
      const ms = Math.floor(now() - game.turnStarted);
      referee.placeStone(game.board, { x, y });
      game.moves.push({ x, y, by: 'person', engineIndex: -1, ms });
      game.usedMs[side] += ms;
      game.turnStarted = now();
      games.settleResult(game);
      games.changed(game);
      return jsonReply(200, stateJson(game));
    }

    // Takes back moves up to and including the last one made on a person's side: the
    // person's last move and the engine's reply to it.
    function undo(game, body) {
      games.touch(game);
      refuseStale(game, body);
      if (game.thinking >= 0) refuse(409, thinkingRefusal(game));
      if (game.players[0].engine && game.players[1].engine) {
        refuse(409, "undo takes back a person's move, and both players are engines");
      }
      let n = game.moves.length;
      while (n > 0 && game.players[(n - 1) % 2].engine) n--;
      if (n === 0) refuse(409, 'there is no move of a person to take back');
      games.cutGame(game, n - 1);
      game.turnStarted = now();
      games.changed(game);
      return jsonReply(200, stateJson(game));
    }

    function moveNow(game, body) {
      if (engines.length === 0) refuse(400, 'there is no engine');
      const engineIndex = intField(body, 'engine', 0, engines.length - 1, 0, true);
      const turnMs = intField(body, 'turn_ms', MinTurnMs, MaxTurnMs, 1000, false);
      games.touch(game);
      const at = atField(body, game);
      refuseStale(game, body);
      if (game.thinking >= 0) refuse(409, thinkingRefusal(game));
      if (games.overAfter(game, at)) refuse(409, 'the game is over');
      games.cutGame(game, at);
      game.moveNow = { engine: true, engineIndex, turnMs };
      game.turnStarted = now();
      games.changed(game);
      return jsonReply(202, stateJson(game));
    }

    function gameState(game, query) {
      let since = null;
      if (Object.prototype.hasOwnProperty.call(query, 'since')) {
        const v = query.since;
        if (!/^\d{1,18}$/.test(v)) refuse(400, '"since" must be a version number');
        since = Number(v);
      }
      games.touch(game);
      if (since !== null && since === game.version) {
        return jsonReply(200, { id: game.id, version: game.version, unchanged: true });
      }
      return jsonReply(200, stateJson(game));
    }

    // The page is going (closed, or reloading): its games are written to storage now.
    function leave(game) {
      game.lastSeen = now();
      if (store) store.flush();
      return jsonReply(200, { left: game.id, ends_in_ms: null });
    }

    function gameSgf(game) {
      games.touch(game);
      const name = (p) => (p.engine ? playerName(p) + ' (' + p.turnMs + ' ms a move)' : 'person');
      const record = {
        size: game.size, black: name(game.players[0]), white: name(game.players[1]),
        result: game.over ? (game.winner === 0 ? 'B+' : game.winner === 1 ? 'W+' : '0') : '',
        resultText: game.resultText,
        moves: game.moves.map((m, i) => {
          let comment = '';
          if (m.by === 'engine') {
            comment = m.ms + ' ms';
            if (!game.players[i % 2].engine) comment += ', move now by ' + engines[m.engineIndex].name;
          }
          if (m.by === 'opening') comment = 'opening';
          return { x: m.x, y: m.y, opening: m.by === 'opening', comment };
        }),
      };
      return {
        status: 200, contentType: 'application/x-go-sgf', body: sgf.writeGame(record),
        headers: [['Content-Disposition', 'attachment; filename="quintet-' + game.id + '.sgf"'],
                  ['Cache-Control', 'no-store']],
      };
    }

    function engineList() {
      return jsonReply(200, {
        engines: engines.map((e, index) => ({ index, name: e.name })),
        turn_ms: { min: MinTurnMs, max: MaxTurnMs },
        max_games: maxGames,
        grace_ms: null,
        review: false,
      });
    }

    // Path parts after the first "/", as the server splits them ("/api/games/" has an empty third).
    function splitPath(path) {
      const parts = [];
      let at = 1;
      while (at <= path.length) {
        let end = path.indexOf('/', at);
        if (end < 0) end = path.length;
        parts.push(path.slice(at, end));
        at = end + 1;
      }
      return parts;
    }

    const GameActions = {
      '': { method: 'GET', run: (game, body, query) => gameState(game, query) },
      sgf: { method: 'GET', run: (game) => gameSgf(game) },
      move: { method: 'POST', run: (game, body) => playMove(game, body) },
      undo: { method: 'POST', run: (game, body) => undo(game, body) },
      'move-now': { method: 'POST', run: (game, body) => moveNow(game, body) },
      abandon: { method: 'POST', run: (game) => { games.abandonGame(game); return jsonReply(200, { abandoned: game.id }); } },
      leave: { method: 'POST', run: (game) => leave(game) },
    };

    function route(method, path, query, bodyText, contentType) {
      const get = method === 'GET' || method === 'HEAD';
      const post = method === 'POST';
      const shown = path.slice(0, 100);
      const parts = splitPath(path);
      if (parts.length < 2 || parts[0] !== 'api') refuse(404, 'there is no page ' + shown);
      const wrongMethod = (allowed) => {
        const reply = jsonReply(405, { error: 'use ' + allowed + ' for ' + shown });
        reply.headers.push(['Allow', allowed]);
        return reply;
      };
      if (parts.length === 2 && parts[1] === 'engines') return get ? engineList() : wrongMethod('GET');
      if (parts[1] !== 'games' || parts.length > 4) refuse(404, 'there is no page ' + shown);
      if (post && !jsonContent(contentType)) {
        refuse(415, 'a request that changes a game must send JSON (Content-Type: application/json)');
      }
      const body = post ? parseBody(bodyText) : {};
      if (parts.length === 2) return post ? createGame(body) : wrongMethod('POST');
      const game = games.find(parts[2]);
      const action = parts.length === 4 ? parts[3] : '';
      const known = Object.prototype.hasOwnProperty.call(GameActions, action) ? GameActions[action] : null;
      if (!known) refuse(404, 'there is no page ' + shown);
      if (known.method === 'GET' && !get) return wrongMethod('GET');
      if (known.method === 'POST' && !post) return wrongMethod('POST');
      if (!game) refuse(404, 'there is no game ' + parts[2].slice(0, 40) + ' (it may have ended: start a new one)');
      return known.run(game, body, query);
    }

    // A request as the server gets it, with the body's declared type; its reply:
    // { status, contentType, body (text), headers }.
    async function request(method, target, bodyText = '', contentType = '') {
      await started;
      const q = target.indexOf('?');
      const path = q < 0 ? target : target.slice(0, q);
      const query = {};
      if (q >= 0) {
        for (const [k, v] of new URLSearchParams(target.slice(q + 1))) if (!(k in query)) query[k] = v;
      }
      const bytes = typeof TextEncoder === 'function' ? new TextEncoder().encode(bodyText).length : bodyText.length;
      if (bytes > MaxBodyBytes) return jsonReply(413, { error: 'the request body is over ' + MaxBodyBytes / 1024 + ' KiB' });
      try {
        return route(method.toUpperCase(), path, query, bodyText, contentType);
      } catch (e) {
        if (e.refusal) return jsonReply(e.refusal, { error: e.message });
        if (e.reply) return e.reply;
        return jsonReply(500, { error: 'internal error: ' + e.message });
      }
    }

    // As the page's api(): the answer's JSON, or an Error with the status and the error text.
    async function call(method, path, body) {
      const reply = await request(method, path, body === undefined ? '' : JSON.stringify(body),
                                  method === 'POST' ? 'application/json' : '');
      let data = null;
      try { data = JSON.parse(reply.body); } catch (e) { /* not JSON */ }
      if (reply.status < 200 || reply.status > 299) {
        const error = new Error((data && data.error) || 'the server answered ' + reply.status);
        error.status = reply.status;
        throw error;
      }
      return data;
    }

    // flush() writes the games to storage now; close() ends every game and its engines, as
    // the page's going does: what storage holds stays for the next page.
    function close() {
      if (store) store.cancel();
      store = null;
      games.close();
    }
    return { request, call, flush: () => { if (store) store.flush(); }, close };
  }

  const api = { createLocalApi, messageJson };
  root.QuintetLocalApi = api;
  if (typeof module === 'object' && module.exports) module.exports = api;
})(typeof globalThis !== 'undefined' ? globalThis : this);

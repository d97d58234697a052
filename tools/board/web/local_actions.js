// The in-page API's actions on games, as the board server's: a new game, a person's move,
// undo, move now, the state since a version, leave, the game record and the engine list.
// Each is a function from the request's checked body to a reply, or throws a refusal
// (local_json.js); local_api.js routes requests to them.
(function (root) {
  'use strict';

  const load = (name, file) => root[name] || (typeof require === 'function' ? require(file) : null);
  const referee = load('QuintetReferee', './referee.js');
  const sgf = load('QuintetSgf', './sgf.js');
  const openingsReader = load('QuintetOpenings', './openings.js');
  const localGames = load('QuintetLocalGames', './local_games.js');
  const {
    MinTurnMs, MaxTurnMs, refuse, jsonReply, intField, playerName, parsePlayer, stateJson,
  } = load('QuintetLocalJson', './local_json.js');

  const sideName = localGames.sideName;

  function newGameId() {
    const bytes = new Uint8Array(8);
    crypto.getRandomValues(bytes);
    return Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
  }

  // context: { engines, games (local_games.js), maxGames, openings (the built-in openings'
  // text), random (gives [0, 1)), flush() (writes the games to storage now) }.
  function createActions(context) {
    const { engines, games, maxGames, openings, random, flush } = context;
    const now = () => performance.now();
    const state = (game) => stateJson(engines, game, now());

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
      const read = openingsReader.parseOpenings(openings, game.size);
      if (read.error) refuse(400, 'the built-in openings do not fit a board of ' + game.size + ' x ' + game.size);
      const pick = read.openings[Math.min(read.openings.length - 1, Math.floor(random() * read.openings.length))];
      for (const p of pick) {
        referee.placeStone(game.board, p);
        game.moves.push({ x: p.x, y: p.y, by: 'opening', engineIndex: -1, ms: 0 });
      }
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
        const [player, why] = parsePlayer(engines, players[side]);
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
      return jsonReply(201, state(game));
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
      return jsonReply(200, state(game));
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
      return jsonReply(200, state(game));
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
      return jsonReply(202, state(game));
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
      return jsonReply(200, state(game));
    }

    // The page is going (closed, or reloading): its games are written to storage now.
    function leave(game) {
      game.lastSeen = now();
      flush();
      return jsonReply(200, { left: game.id, ends_in_ms: null });
    }

    function gameSgf(game) {
      games.touch(game);
      const name = (p) => (p.engine ? playerName(engines, p) + ' (' + p.turnMs + ' ms a move)' : 'person');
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

    const abandon = (game) => {
      games.abandonGame(game);
      return jsonReply(200, { abandoned: game.id });
    };

    return { createGame, playMove, undo, moveNow, gameState, leave, gameSgf, engineList, abandon };
  }

  const api = { createActions };
  root.QuintetLocalActions = api;
  if (typeof module === 'object' && module.exports) module.exports = api;
})(typeof globalThis !== 'undefined' ? globalThis : this);

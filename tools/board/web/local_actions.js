// The in-page API's actions on games, as the board server's: a new game, a person's move,
// undo, redo, move now, resign, the state since a version, leave, the game record and the
// engine list. Each is a function from the request's checked body to a reply, or throws a
// refusal (local_json.js); local_api.js routes requests to them.
(function (root) {
  'use strict';

  const load = (name, file) => root[name] || (typeof require === 'function' ? require(file) : null);
  const referee = load('QuintetReferee', './referee.js');
  const sgf = load('QuintetSgf', './sgf.js');
  const openingsReader = load('QuintetOpenings', './openings.js');
  const localGames = load('QuintetLocalGames', './local_games.js');
  const moveTree = load('QuintetMoveTree', './move_tree.js');
  const { recordFromState } = load('QuintetGameRecord', './game_record.js');
  const {
    MinTurnMs, MaxTurnMs, MinClockMs, MaxClockMs, refuse, jsonReply, intField, parsePlayer, stateJson, messageJson,
    forbiddenJson,
  } = load('QuintetLocalJson', './local_json.js');

  const { sideName, moveCount, boardAt } = localGames;

  // How many moves a game's tree may hold before it takes no new line (engines play on past it
  // along their line).
  const MaxTreeMoves = 3000;

  function newGameId() {
    const bytes = new Uint8Array(8);
    crypto.getRandomValues(bytes);
    return Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
  }

  // context: { engines, games (local_games.js), maxGames, openings (the built-in openings'
  // text for each rule: { freestyle, standard, renju }), random (gives [0, 1)), flush() (writes the games to storage now), analysis (the
  // page has the solver and the review) }.
  function createActions(context) {
    const { engines, games, maxGames, openings, random, flush } = context;
    const now = () => performance.now();
    const state = (game) => stateJson(engines, game, now());
    const has = (body, name) => Object.prototype.hasOwnProperty.call(body, name);

    // "version": the version of the game the page's request was made from; a request made
    // from a view older than the last change to the play is refused, and the page shows the
    // game again first.
    function refuseStale(game, body) {
      if (!has(body, 'version')) refuse(400, 'missing field "version" (the version of the game shown)');
      const v = body.version;
      if (typeof v !== 'number' || !Number.isInteger(v) || v < 0) refuse(400, 'field "version" must be a version number');
      if (v >= game.playVersion && v <= game.version) return;
      const error = new Error('the game has changed since the view this came from: look again');
      error.reply = jsonReply(409, { error: error.message, stale: true, version: game.version });
      throw error;
    }

    // One of the built-in openings of the game's rule, drawn at random, centred on the game's
    // board and turned or mirrored by one of the board's eight symmetries.
    function randomOpening(game) {
      const read = openingsReader.parseOpenings(openings[game.rule] || '', game.size, game.rule);
      if (read.error) refuse(400, 'the built-in openings do not fit a board of ' + game.size + ' x ' + game.size);
      const count = 8 * read.openings.length;
      const pick = Math.min(count - 1, Math.floor(random() * count));
      const symmetry = pick % 8;
      for (const stone of read.openings[Math.floor(pick / 8)]) {
        const p = { x: stone.x, y: stone.y };
        if (symmetry & 1) p.x = game.size - 1 - p.x;
        if (symmetry & 2) p.y = game.size - 1 - p.y;
        if (symmetry & 4) [p.x, p.y] = [p.y, p.x];
        referee.placeStone(game.board, p);
        moveTree.playAtHead(game.tree, { x: p.x, y: p.y, by: 'opening', engineIndex: -1, ms: 0 });
      }
    }

    // The tree of an SGF record: its main line the game's line, its variations the moves off it.
    function recordMoves(game, text) {
      if (typeof text !== 'string') refuse(400, 'field "sgf" must be a string');
      const read = sgf.readGames(text, { variations: true });
      if (read.error !== undefined) refuse(400, 'the SGF record: ' + read.error);
      const record = read.games[0];
      const count = record.moves.length + record.variations.length;
      if (count > MaxTreeMoves) {
        refuse(400, 'the SGF record holds ' + count + ' moves with its variations, over the ' + MaxTreeMoves +
               ' a game can hold');
      }
      game.size = record.size;
      // The record's rule, when it names one, over the one chosen for the new game.
      if (record.rule !== '') {
        const rule = referee.ruleFromRecord(record.rule);
        if (!rule) {
          refuse(400, "the SGF record's rule RU[" + record.rule.slice(0, 40) +
                 '] is none the board plays: freestyle, standard or renju');
        }
        game.rule = rule;
      }
      game.recordPlayers = [record.black.slice(0, 200), record.white.slice(0, 200)];
      const played = (m, parent) => ({ x: m.x, y: m.y, by: m.opening ? 'opening' : 'record', engineIndex: -1, ms: 0, parent });
      record.moves.forEach((m, i) => game.tree.nodes.push(played(m, i)));
      for (const v of record.variations) game.tree.nodes.push(played(v, v.parent));
      // No move after the game ended, on any line: a win under the rule, or Black's stone on
      // a forbidden point. Each position is judged once, however many moves are tried on it.
      const judged = new Set();
      for (let n = 1; n < game.tree.nodes.length; n++) {
        const parent = game.tree.nodes[n].parent;
        if (parent === 0 || judged.has(parent)) continue;
        judged.add(parent);
        const r = referee.judge(boardAt(game, parent), game.rule);
        if (r.over) {
          refuse(400, 'the SGF record goes on after ' + (r.forbidden ? 'a forbidden point' : 'a five') + ' at move ' +
                 moveTree.pathTo(game.tree, parent).length);
        }
      }
      localGames.goTo(game, record.moves.length, now());
    }

    // A node of the game's tree named by `name` ("at": the position a move is made from, the
    // head when absent).
    const nodeField = (body, game, name, required) =>
      intField(body, name, 0, game.tree.nodes.length - 1, moveTree.head(game.tree), required);

    // A game whose tree holds as many moves as persons may bring into it takes no new line:
    // engines play on along the line they have (a board's worth of moves at most).
    function refuseTreeFull(game) {
      if (game.tree.nodes.length <= MaxTreeMoves) return;
      refuse(409, 'the game holds ' + MaxTreeMoves + ' moves with its variations, as many as it can: start a new ' +
             'game from its record');
    }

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
      let clockMs = 0;
      try {
        clockMs = intField(body, 'clock_ms', 0, MaxClockMs, 0, false);
      } catch (e) {
        clockMs = -1;
      }
      if (clockMs < 0 || (clockMs > 0 && clockMs < MinClockMs)) {
        refuse(400, 'field "clock_ms" must be 0 (no clock) or ' + MinClockMs + ' to ' + MaxClockMs);
      }
      game.clockMs = clockMs;
      let replaces = '';
      if (has(body, 'replaces')) {
        if (typeof body.replaces !== 'string' || new TextEncoder().encode(body.replaces).length > 64) {
          refuse(400, 'field "replaces" must be a game id');
        }
        replaces = body.replaces;
      }
      if (has(body, 'rule')) {
        if (!Object.prototype.hasOwnProperty.call(referee.Rules, body.rule)) {
          refuse(400, 'field "rule" must be "freestyle", "standard" or "renju"');
        }
        game.rule = body.rule;
      }
      let opening = 'none';
      if (has(body, 'opening')) {
        if (body.opening !== 'none' && body.opening !== 'random') refuse(400, 'field "opening" must be "none" or "random"');
        opening = body.opening;
      }
      if (has(body, 'sgf')) {
        if (opening !== 'none') refuse(400, 'an SGF record brings its own moves: choose no opening');
        recordMoves(game, body.sgf);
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

    // A move played while stepped back (or in a variation) starts a variation from there,
    // and the line it leaves stays in the tree; an engine's search at the head is dropped.
    function playMove(game, body) {
      games.touch(game);
      games.settleClock(game);
      const high = game.size - 1;
      const x = intField(body, 'x', 0, high, 0, true);
      const y = intField(body, 'y', 0, high, 0, true);
      const at = nodeField(body, game, 'at', false);
      refuseStale(game, body);
      const atHead = at === moveTree.head(game.tree);
      if (games.overAt(game, at)) refuse(409, 'the game is over' + (atHead ? ': ' + game.resultText : ''));
      const side = moveTree.pathTo(game.tree, at).length % 2;
      if (game.players[side].engine) {
        refuse(409, 'it is ' + sideName(side) + "'s turn, and " + sideName(side) + ' is an engine');
      }
      if (atHead && game.thinking >= 0) refuse(409, thinkingRefusal(game));
      const before = boardAt(game, at);
      if (!referee.isEmptyPoint(before, { x, y })) refuse(409, 'the point ' + x + ',' + y + ' is taken');
      const forbidden = referee.forbiddenMove(before, game.rule, { x, y });
      if (forbidden) refuse(409, 'forbidden point: ' + forbidden);
      if (moveTree.childAt(game.tree, at, { x, y }) === 0) refuseTreeFull(game);
      const ms = Math.floor(now() - game.turnStarted);
      games.cancelSearch(game);
      games.goTo(game, at);
      referee.placeStone(game.board, { x, y });
      moveTree.playAtHead(game.tree, { x, y, by: 'person', engineIndex: -1, ms });
      game.usedMs[side] += ms;
      localGames.settleResult(game);
      games.changed(game);
      return jsonReply(200, state(game));
    }

    // Takes back moves up to and including the last one made on a person's side: the
    // person's last move and the engine's reply to it (or, while the engine thinks about it,
    // the person's move). They stay in the tree, for redo.
    function undo(game, body) {
      games.touch(game);
      refuseStale(game, body);
      if (game.players[0].engine && game.players[1].engine) {
        refuse(409, "undo takes back a person's move, and both players are engines");
      }
      let n = moveCount(game);
      while (n > 0 && game.players[(n - 1) % 2].engine) n--;
      if (n === 0) refuse(409, 'there is no move of a person to take back');
      games.cancelSearch(game);
      games.goTo(game, n >= 2 ? game.tree.line[n - 2] : 0);
      games.changed(game);
      return jsonReply(200, state(game));
    }

    // Puts back moves taken back: the game goes on from `to`, a move after its position.
    function redo(game, body) {
      games.touch(game);
      const to = nodeField(body, game, 'to', true);
      refuseStale(game, body);
      const head = moveTree.head(game.tree);
      if (to === head || !moveTree.isAtOrBelow(game.tree, to, head)) {
        refuse(409, "there is no move to put back there: it does not follow the game's last move");
      }
      games.cancelSearch(game);
      games.goTo(game, to);
      games.changed(game);
      return jsonReply(200, state(game));
    }

    // Move now while an engine thinks: it plays its best move so far, the one its last search
    // line names, and starts again on the game when it is next to move.
    function playBestNow(game) {
      const side = game.thinking;
      const log = game.info[side];
      if (log.previous || log.lines.length === 0) {
        refuse(409, sideName(side) + "'s engine has no best move yet: try again in a moment");
      }
      const best = messageJson(log.lines[log.lines.length - 1]).best;
      const p = referee.parseMoveReply(typeof best === 'string' ? best : '', game.size);
      if (!p || !referee.isEmptyPoint(game.board, p)) refuse(409, sideName(side) + "'s engine names no empty point as its best move");
      const engineIndex = game.thinkingEngine;
      const ms = Math.floor(now() - game.thinkingSince);
      games.cancelSearch(game);
      games.playEngineMove(game, side, engineIndex, p, ms);
      games.changed(game);
      return jsonReply(200, state(game));
    }

    function moveNow(game, body) {
      if (engines.length === 0) refuse(400, 'there is no engine');
      const engineIndex = intField(body, 'engine', 0, engines.length - 1, 0, true);
      const turnMs = intField(body, 'turn_ms', MinTurnMs, MaxTurnMs, 1000, false);
      games.touch(game);
      games.settleClock(game);
      const at = nodeField(body, game, 'at', false);
      refuseStale(game, body);
      if (game.thinking >= 0 && at === moveTree.head(game.tree)) return playBestNow(game);
      if (games.overAt(game, at)) refuse(409, 'the game is over');
      refuseTreeFull(game);
      games.cancelSearch(game);
      games.goTo(game, at);
      game.moveNow = { engine: true, engineIndex, turnMs };
      games.changed(game);
      return jsonReply(202, state(game));
    }

    function resign(game, body) {
      games.touch(game);
      games.settleClock(game);
      const side = intField(body, 'side', 0, 1, 0, true);
      refuseStale(game, body);
      if (game.over) refuse(409, 'the game is over: ' + game.resultText);
      games.cancelSearch(game);
      game.moveNow = null;
      localGames.endGame(game, 1 - side, 'resign', sideName(1 - side) + ' wins: ' + sideName(side) + ' resigns');
      games.changed(game);
      return jsonReply(200, state(game));
    }

    function gameState(game, query) {
      let since = null;
      if (has(query, 'since')) {
        const v = query.since;
        if (!/^\d{1,18}$/.test(v)) refuse(400, '"since" must be a version number');
        since = Number(v);
      }
      games.touch(game);
      games.settleClock(game);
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

    // What the stones of a node's position (the head when "at" is absent) say under the
    // game's rule.
    function position(game, query) {
      games.touch(game);
      let at = moveTree.head(game.tree);
      if (has(query, 'at')) {
        const v = query.at;
        if (!/^\d{1,6}$/.test(v) || Number(v) >= game.tree.nodes.length) {
          refuse(400, '"at" must be a node of the game, 0 to ' + (game.tree.nodes.length - 1));
        }
        at = Number(v);
      }
      const board = boardAt(game, at);
      const r = referee.judge(board, game.rule);
      return jsonReply(200, {
        id: game.id, at, rule: game.rule, to_move: board.stones.length % 2, over: r.over, winner: r.winner,
        result: r.text, five: r.five.map((p) => [p.x, p.y]),
        forbidden: r.over ? [] : forbiddenJson(referee.forbiddenMoves(board, game.rule)),
      });
    }

    const recordText = (game) => sgf.writeGame(recordFromState(state(game), engines.map((e) => e.name)));

    function gameSgf(game) {
      games.touch(game);
      return {
        status: 200, contentType: 'application/x-go-sgf', body: recordText(game),
        headers: [['Content-Disposition', 'attachment; filename="quintet-' + game.id + '.sgf"'],
                  ['Cache-Control', 'no-store']],
      };
    }

    function engineList() {
      return jsonReply(200, {
        engines: engines.map((e, index) => ({ index, name: e.name })),
        turn_ms: { min: MinTurnMs, max: MaxTurnMs },
        clock_ms: { min: MinClockMs, max: MaxClockMs },
        max_games: maxGames,
        grace_ms: null,
        review: Boolean(context.analysis),
        solve: Boolean(context.analysis),
      });
    }

    const abandon = (game) => {
      games.abandonGame(game);
      return jsonReply(200, { abandoned: game.id });
    };

    return {
      createGame, playMove, undo, redo, moveNow, resign, gameState, position, leave, gameSgf, engineList, abandon,
      refuseStale, recordText, state,
    };
  }

  const api = { createActions };
  root.QuintetLocalActions = api;
  if (typeof module === 'object' && module.exports) module.exports = api;
})(typeof globalThis !== 'undefined' ? globalThis : this);

// The games played in the page, as the board server keeps them: each game's record (its
// players, board, moves and result, and what its engines last searched), and one loop per
// game that asks an engine for its move whenever one is to move (a player that is an
// engine, or an engine asked to move now) and records the reply or what went wrong.
// local_api.js answers the requests about them; local_store.js keeps them over a reload.
(function (root) {
  'use strict';

  const load = (name, file) => root[name] || (typeof require === 'function' ? require(file) : null);
  const referee = load('QuintetReferee', './referee.js');
  const localEngine = load('QuintetLocalEngine', './local_engine.js');

  const MaxInfoLines = 40;  // MESSAGE lines kept of a side's current or last search

  const sideName = (side) => (side === 0 ? 'Black' : 'White');

  // A player: { engine: false } for a person, else the engine's index and time per move.
  function newGame(id, size, players) {
    return {
      id, version: 1, size, players, board: referee.emptyBoard(size), moves: [], usedMs: [0, 0],
      over: false, winner: -1, reason: '', resultText: '', five: [],
      thinking: -1, thinkingEngine: -1, thinkingSince: 0, thinkingPlayer: null, moveNow: null,
      info: [0, 1].map(() => ({ engineIndex: -1, lines: [], previous: false })), notice: '',
      turnStarted: 0, lastSeen: 0, left: false, stopping: false, wake: () => {},
      sides: [localEngine.newSide(), localEngine.newSide()],
    };
  }

  // The result of the board so far (over, winner, reason, text, five).
  function settleResult(game) {
    const r = referee.judge(game.board);
    game.over = r.over;
    game.winner = r.winner;
    game.reason = r.reason;
    game.resultText = r.text;
    game.five = r.five;
  }

  // options: { engines: [{ name, start }] (start() makes a new engine), maxGames,
  // toleranceMs (how late past its time per move a reply may come before it counts as
  // late), onChange() (after every change a page can see, and when a game ends) }.
  function createGames(options) {
    const engines = options.engines;
    const maxGames = options.maxGames;
    const toleranceMs = options.toleranceMs;
    const onChange = options.onChange || (() => {});
    const games = new Map();
    const now = () => performance.now();

    function bump(game) {
      game.version++;
      onChange();
    }

    // Shows the engine that is to move (a player, or one asked to move now) as thinking from
    // now on, before its loop has started it, so that no page acts on the position meanwhile.
    function markThinking(game) {
      if (game.over || game.stopping || game.thinking >= 0) return;
      const side = game.moves.length % 2;
      const player = game.moveNow || game.players[side];
      if (!player.engine || player.engineIndex >= engines.length) return;
      game.thinking = side;
      game.thinkingEngine = player.engineIndex;
      game.thinkingSince = now();
      // The lines on show are the last search's until this one sends its first.
      const info = game.info[side];
      if (info.engineIndex !== player.engineIndex) info.lines = [];
      info.engineIndex = player.engineIndex;
      info.previous = true;
    }

    // Something a page can see has changed: a new version, and the engine loop looks again.
    function changed(game) {
      markThinking(game);
      bump(game);
      game.wake();
    }

    // Keeps the first n moves.
    function cutGame(game, n) {
      game.moves.length = Math.min(n, game.moves.length);
      game.board = referee.emptyBoard(game.size);
      game.usedMs = [0, 0];
      game.moves.forEach((m, i) => {
        referee.placeStone(game.board, m);
        game.usedMs[i % 2] += m.ms;
      });
      settleResult(game);
      game.notice = '';
      game.moveNow = null;
    }

    // Whether the first n moves make a finished game (a five on the last, or a full board).
    function overAfter(game, n) {
      if (n === game.moves.length) return game.over;
      const board = referee.emptyBoard(game.size);
      for (let i = 0; i < n; i++) referee.placeStone(board, game.moves[i]);
      return n > 0 && (referee.makesFive(board, game.moves[n - 1]) || referee.boardFull(board));
    }

    // The search to start now, if any.
    function nextJob(game) {
      if (game.over || game.stopping) return null;
      const side = game.board.stones.length % 2;
      const job = { side, player: game.players[side], stones: game.board.stones.slice() };
      if (game.moveNow) {
        job.player = game.moveNow;
        game.moveNow = null;
      } else if (!job.player.engine) {
        return null;
      }
      return job;
    }

    // The engine's reply: a move, or the failure that ends the game.
    function recordReply(game, job, reply) {
      const engine = engines[job.player.engineIndex].name;
      if (reply.outcome === 'move') {
        referee.placeStone(game.board, reply.point);
        game.moves.push({ x: reply.point.x, y: reply.point.y, by: 'engine', engineIndex: job.player.engineIndex,
                          ms: reply.ms });
        game.usedMs[job.side] += reply.ms;
        game.turnStarted = now();
        settleResult(game);
        return;
      }
      game.over = true;
      game.winner = 1 - job.side;
      game.reason = reply.outcome;
      game.five = [];
      game.notice = sideName(job.side) + "'s engine " + engine + ' ' + reply.detail;
      game.resultText = sideName(1 - job.side) + ' wins: ' + game.notice;
    }

    async function engineLoop(game) {
      while (!game.stopping) {
        const job = nextJob(game);
        if (!job) {
          // Engines end when a game is over, and start again if it goes on (after an undo).
          if (game.over && game.sides.some((s) => s.engine)) {
            localEngine.endEngines(game.sides);
          } else {
            await new Promise((resolve) => { game.wake = resolve; });
            game.wake = () => {};
          }
          continue;
        }
        // A request may have shown this engine thinking already (markThinking): its clock runs on.
        if (game.thinking !== job.side || game.thinkingEngine !== job.player.engineIndex) game.thinkingSince = now();
        game.thinking = job.side;
        game.thinkingEngine = job.player.engineIndex;
        game.thinkingPlayer = job.player;
        const info = game.info[job.side];
        if (info.engineIndex !== job.player.engineIndex) info.lines = [];
        info.engineIndex = job.player.engineIndex;
        info.previous = true;
        game.notice = '';
        bump(game);
        const request = {
          engine: job.player.engineIndex, start: engines[job.player.engineIndex].start, size: game.size,
          turnMs: job.player.turnMs, toleranceMs, stones: job.stones,
        };
        const onMessage = (text) => {
          const log = game.info[job.side];
          if (log.previous) log.lines = [];
          log.previous = false;
          if (log.lines.length >= MaxInfoLines) log.lines.shift();
          log.lines.push(text.slice(0, 200));
          bump(game);
        };
        const reply = await localEngine.engineMove(game.sides[job.side], request, onMessage);
        game.thinking = -1;
        game.thinkingEngine = -1;
        game.thinkingPlayer = null;
        if (game.stopping) break;
        recordReply(game, job, reply);
        bump(game);
      }
      localEngine.endEngines(game.sides);
    }

    // Takes a game in and starts its engine loop once the request that made it has its
    // answer, as the server's worker starts beside the request.
    function insert(game) {
      games.set(game.id, game);
      markThinking(game);
      Promise.resolve().then(() => engineLoop(game));
      onChange();
    }

    // Removes the game and ends its engines at once (a search is cut off).
    function abandonGame(game) {
      games.delete(game.id);
      game.stopping = true;
      localEngine.endEngines(game.sides);
      game.wake();
      onChange();
    }

    // Adds a game (its players, board and moves set) and starts its engine loop, then
    // abandons the game named `replaces`, if there is one; false when maxGames are open
    // already besides that one.
    function addGame(game, replaces = '') {
      const replaced = games.get(replaces);
      if (games.size - (replaced ? 1 : 0) >= maxGames) return false;
      if (replaced) abandonGame(replaced);
      game.lastSeen = game.turnStarted = now();
      settleResult(game);
      insert(game);
      return true;
    }

    // A game brought back as it was (by local_store.js, after a reload), its result and
    // clocks set; it is left, as the page that had it has gone, until a page asks for it.
    // False when maxGames are open already or a game has its id.
    function restoreGame(game) {
      if (games.size >= maxGames || games.has(game.id)) return false;
      game.lastSeen = now();
      game.left = true;
      insert(game);
      return true;
    }

    // The page has been heard from.
    function touch(game) {
      game.lastSeen = now();
      game.left = false;
    }

    // Abandons the games left for longer than graceMs.
    function endLeft(graceMs) {
      for (const game of Array.from(games.values())) {
        if (game.left && now() - game.lastSeen > graceMs) abandonGame(game);
      }
    }

    return {
      find: (id) => games.get(id), list: () => Array.from(games.values()), newGame, addGame, restoreGame,
      abandonGame, settleResult, changed, cutGame, overAfter, touch, endLeft,
      close: () => { for (const game of Array.from(games.values())) abandonGame(game); },
    };
  }

  const api = { createGames, newGame, settleResult, sideName };
  root.QuintetLocalGames = api;
  if (typeof module === 'object' && module.exports) module.exports = api;
})(typeof globalThis !== 'undefined' ? globalThis : this);

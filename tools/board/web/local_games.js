// The games played in the page, as the board server keeps them: each game's record (its
// players, its tree of moves with the line it goes on from, the result, the clocks, and
// what its engines last searched), and one loop per game that asks an engine for its move
// whenever one is to move (a player that is an engine, or an engine asked to move now) and
// records the reply or what went wrong, and ends a person's turn when the clock runs out.
// local_api.js answers the requests about them; local_store.js keeps them over a reload.
(function (root) {
  'use strict';

  const load = (name, file) => root[name] || (typeof require === 'function' ? require(file) : null);
  const referee = load('QuintetReferee', './referee.js');
  const localEngine = load('QuintetLocalEngine', './local_engine.js');
  const moveTree = load('QuintetMoveTree', './move_tree.js');

  const MaxInfoLines = 40;  // MESSAGE lines kept of a side's current or last search

  const sideName = (side) => (side === 0 ? 'Black' : 'White');

  // A player: { engine: false } for a person, else the engine's index and time per move.
  function newGame(id, size, players) {
    return {
      id, version: 1, playVersion: 1, size, rule: 'freestyle', players, recordPlayers: ['', ''],
      board: referee.emptyBoard(size), tree: moveTree.newTree(), usedMs: [0, 0], clockMs: 0,
      over: false, winner: -1, reason: '', resultText: '', five: [], forbidden: [],
      thinking: -1, thinkingEngine: -1, thinkingSince: 0, thinkingPlayer: null, searchSerial: 0, moveNow: null,
      info: [0, 1].map(() => ({ engineIndex: -1, lines: [], previous: false })), notice: '',
      turnStarted: 0, lastSeen: 0, left: false, stopping: false, wake: () => {}, review: newReview(),
      sides: [localEngine.newSide(), localEngine.newSide()],
    };
  }

  // The game's last review (local_analysis.js): its state, serial, the moves it covers and,
  // once done, the page's reading of it.
  const newReview = (serial = 0) => ({ state: 'none', serial, moves: 0, document: null, error: '', points: [] });

  // Whether the game still begins with the moves its review is of.
  function reviewHolds(game) {
    const reviewed = game.review.points;
    return game.tree.line.length >= reviewed.length &&
      reviewed.every((p, i) => { const m = lineMove(game, i); return m.x === p.x && m.y === p.y; });
  }

  // The review dropped, its serial kept so that the next one has a new one.
  function dropReview(game) { game.review = newReview(game.review.serial); }

  const moveCount = (game) => game.tree.line.length;
  const lineMove = (game, i) => game.tree.nodes[game.tree.line[i]];

  // The board of a node's position.
  function boardAt(game, node) {
    const board = referee.emptyBoard(game.size);
    for (const n of moveTree.pathTo(game.tree, node)) referee.placeStone(board, game.tree.nodes[n]);
    return board;
  }

  // The result of the head's position under the game's rule (over, winner, reason, text,
  // five), and the points forbidden to the side to move.
  function settleResult(game) {
    const r = referee.judge(game.board, game.rule);
    game.over = r.over;
    game.winner = r.winner;
    game.reason = r.reason;
    game.resultText = r.text;
    game.five = r.five;
    game.forbidden = r.over ? [] : referee.forbiddenMoves(game.board, game.rule);
  }

  function endGame(game, winner, reason, text) {
    Object.assign(game, { over: true, winner, reason, resultText: text, five: [], forbidden: [] });
  }

  // Makes the line the path to `node`, and the game go on from there.
  function goTo(game, node, nowMs) {
    game.tree.line = moveTree.pathTo(game.tree, node);
    game.board = referee.emptyBoard(game.size);
    game.usedMs = [0, 0];
    game.tree.line.forEach((n, i) => {
      const m = game.tree.nodes[n];
      referee.placeStone(game.board, m);
      game.usedMs[i % 2] += m.ms;
    });
    settleResult(game);
    game.notice = '';
    game.moveNow = null;
    game.turnStarted = nowMs;
    // A review of moves that are gone says nothing about the game any more. (One that is
    // running is dropped when it ends.)
    if (game.review.state !== 'running' && !reviewHolds(game)) dropReview(game);
  }

  const clockLeft = (game, side) => game.clockMs - game.usedMs[side];

  // When the person to move runs out of time, if a clock runs for one.
  function clockDeadline(game) {
    if (game.clockMs <= 0 || game.over || game.thinking >= 0 || game.moveNow) return null;
    const side = moveCount(game) % 2;
    if (game.players[side].engine) return null;
    return game.turnStarted + Math.max(0, clockLeft(game, side));
  }

  function ranOut(game, side) {
    game.usedMs[side] = game.clockMs;
    endGame(game, 1 - side, 'time', sideName(1 - side) + ' wins: ' + sideName(side) + ' ran out of time');
  }

  // An engine's move for `side` at the head, which loses on time instead when it came after
  // the side's clock ran out.
  function playEngineMove(game, side, engineIndex, p, ms, nowMs) {
    if (game.clockMs > 0 && ms > clockLeft(game, side)) {
      ranOut(game, side);
      return;
    }
    referee.placeStone(game.board, p);
    moveTree.playAtHead(game.tree, { x: p.x, y: p.y, by: 'engine', engineIndex, ms });
    game.usedMs[side] += ms;
    game.turnStarted = nowMs;
    settleResult(game);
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

    // A change to the play: a request made from a view since is not stale.
    function bumpPlay(game) {
      bump(game);
      game.playVersion = game.version;
    }

    // Shows the engine of `side` thinking from now on, with the lines of its last search on
    // show until this one sends its first.
    function showThinking(game, side, engineIndex) {
      game.thinking = side;
      game.thinkingEngine = engineIndex;
      game.thinkingSince = now();
      const info = game.info[side];
      if (info.engineIndex !== engineIndex) info.lines = [];
      info.engineIndex = engineIndex;
      info.previous = true;
    }

    // Shows the engine that is to move (a player, or one asked to move now) as thinking from
    // now on, before its loop has started it, so that no page acts on the position meanwhile.
    function markThinking(game) {
      if (game.over || game.stopping || game.thinking >= 0) return;
      const side = moveCount(game) % 2;
      const player = game.moveNow || game.players[side];
      if (!player.engine || player.engineIndex >= engines.length) return;
      showThinking(game, side, player.engineIndex);
    }

    // Something a page can see has changed in the play: a new version, and the engine loop
    // looks again.
    function changed(game) {
      markThinking(game);
      bumpPlay(game);
      game.wake();
    }

    // Takes the turn from the engine searching, if one is: its search ends, and the engine
    // starts again on the game when it is next to move.
    function cancelSearch(game) {
      if (game.thinking < 0) return;
      game.searchSerial++;
      localEngine.endEngines([game.sides[game.thinking]]);
      game.thinking = -1;
      game.thinkingEngine = -1;
      game.thinkingPlayer = null;
    }

    // Ends the game when the person to move has run out of time; whether it did.
    function settleClock(game) {
      const deadline = clockDeadline(game);
      if (deadline === null || now() < deadline) return false;
      ranOut(game, moveCount(game) % 2);
      bumpPlay(game);
      game.wake();
      return true;
    }

    // Whether the position of `node` is a finished game: at the head the game's result,
    // elsewhere what its stones say under the game's rule.
    function overAt(game, node) {
      if (node === moveTree.head(game.tree)) return game.over;
      return referee.judge(boardAt(game, node), game.rule).over;
    }

    // The search to start now, if any.
    function nextJob(game) {
      if (game.over || game.stopping) return null;
      const side = game.board.stones.length % 2;
      const job = { side, player: game.players[side], stones: game.board.stones.slice(), serial: game.searchSerial };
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
        playEngineMove(game, job.side, job.player.engineIndex, reply.point, reply.ms, now());
        return;
      }
      if (reply.outcome === 'time') game.usedMs[job.side] = game.clockMs;
      game.notice = sideName(job.side) + "'s engine " + engine + ' ' + reply.detail;
      endGame(game, 1 - job.side, reply.outcome, sideName(1 - job.side) + ' wins: ' + game.notice);
    }

    // Waits for a change, or for the person's clock to run out.
    function wait(game) {
      const deadline = clockDeadline(game);
      return new Promise((resolve) => {
        const timer = deadline === null ? null : setTimeout(resolve, Math.max(0, deadline - now()) + 1);
        game.wake = () => {
          clearTimeout(timer);
          resolve();
        };
      });
    }

    async function engineLoop(game) {
      while (!game.stopping) {
        const job = nextJob(game);
        if (!job) {
          // Engines end when a game is over, and start again if it goes on (after an undo).
          if (game.over && game.sides.some((s) => s.engine)) {
            localEngine.endEngines(game.sides);
          } else {
            await wait(game);
            game.wake = () => {};
            settleClock(game);
          }
          continue;
        }
        // A request may have shown this engine thinking already (markThinking): its clock runs on.
        if (game.thinking !== job.side || game.thinkingEngine !== job.player.engineIndex) {
          showThinking(game, job.side, job.player.engineIndex);
          game.notice = '';
          bumpPlay(game);
        }
        game.thinkingPlayer = job.player;
        const request = {
          engine: job.player.engineIndex, start: engines[job.player.engineIndex].start, size: game.size,
          turnMs: job.player.turnMs, rule: referee.Rules[game.rule], toleranceMs, stones: job.stones, matchMs: game.clockMs,
          leftMs: clockLeft(game, job.side),
        };
        // A search taken over by a request (Move now, Undo, a move elsewhere) sends nothing more.
        const current = () => !game.stopping && game.searchSerial === job.serial;
        const onMessage = (text) => {
          if (!current()) return;
          const log = game.info[job.side];
          if (log.previous) log.lines = [];
          log.previous = false;
          if (log.lines.length >= MaxInfoLines) log.lines.shift();
          log.lines.push(text.slice(0, 200));
          bump(game);
        };
        const reply = await localEngine.engineMove(game.sides[job.side], request, onMessage);
        if (game.stopping) break;
        // The request that took the turn has set the game as it goes on: this search's reply
        // is dropped.
        if (!current()) continue;
        game.thinking = -1;
        game.thinkingEngine = -1;
        game.thinkingPlayer = null;
        recordReply(game, job, reply);
        bumpPlay(game);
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
      abandonGame, changed, cancelSearch, settleClock, overAt,
      goTo: (game, node) => goTo(game, node, now()),
      playEngineMove: (game, side, engineIndex, p, ms) => playEngineMove(game, side, engineIndex, p, ms, now()),
      touch, endLeft,
      close: () => { for (const game of Array.from(games.values())) abandonGame(game); },
    };
  }

  const api = {
    createGames, newGame, settleResult, endGame, goTo, boardAt, moveCount, clockLeft, sideName, reviewHolds,
    dropReview,
  };
  root.QuintetLocalGames = api;
  if (typeof module === 'object' && module.exports) module.exports = api;
})(typeof globalThis !== 'undefined' ? globalThis : this);

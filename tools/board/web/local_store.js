// Keeps the games played in the page over a reload: after every change, a moment later (and
// at once when asked, as the page goes), each game's id, version, players, tree of moves
// with their times and the line it goes on from, clocks, result, what its engines last
// searched and a Move now asked for are written to the tab's session storage. The next page of the tab reads them back, and each
// game's engines start again from the whole game (RESTART and BOARD): a search cut off by
// the reload starts again with its full time. The storage ends with the tab.
(function (root) {
  'use strict';

  const load = (name, file) => root[name] || (typeof require === 'function' ? require(file) : null);
  const referee = load('QuintetReferee', './referee.js');
  const localGames = load('QuintetLocalGames', './local_games.js');
  const moveTree = load('QuintetMoveTree', './move_tree.js');

  const Key = 'quintet-local-games';
  const Format = 2;
  const DelayMs = 200;  // changes come in bursts (an engine's search lines): one write each while they last

  const copyPlayer = (p) => (p ? { engine: p.engine, engineIndex: p.engineIndex, turnMs: p.turnMs } : null);

  // A game as plain data. The clock of the turn under way is kept as the wall-clock time it
  // started, as the page's own clock starts again with the next page.
  function gameRecord(game, nowMs, wallMs) {
    return {
      id: game.id, version: game.version, size: game.size, players: game.players.map(copyPlayer),
      recordPlayers: game.recordPlayers.slice(), clockMs: game.clockMs,
      nodes: game.tree.nodes.slice(1).map((m) => ({ x: m.x, y: m.y, by: m.by, engineIndex: m.engineIndex, ms: m.ms,
                                                    parent: m.parent })),
      head: moveTree.head(game.tree),
      usedMs: game.usedMs.slice(), over: game.over, winner: game.winner, reason: game.reason,
      resultText: game.resultText, notice: game.notice,
      info: game.info.map((log) => ({ engineIndex: log.engineIndex, lines: log.lines.slice(), previous: log.previous })),
      // The engine searching now, unless it is the side's own player, is asked again.
      moveNow: copyPlayer(game.moveNow || game.thinkingPlayer),
      turnStartedAt: wallMs - (nowMs - game.turnStarted),
    };
  }

  const isInt = (v, low, high) => Number.isInteger(v) && v >= low && v <= high;

  function validPlayer(p, engineCount) {
    if (!p || typeof p.engine !== 'boolean') return false;
    return !p.engine || (isInt(p.engineIndex, 0, engineCount - 1) && isInt(p.turnMs, 1, 600000));
  }

  // The game a record describes, or null when it is not one this page can play.
  function gameFromRecord(r, engineCount, nowMs, wallMs) {
    if (!r || typeof r.id !== 'string' || !/^[0-9a-f]{1,64}$/.test(r.id) || !isInt(r.size, 6, 30)) return null;
    if (!Array.isArray(r.players) || r.players.length !== 2 || !r.players.every((p) => validPlayer(p, engineCount))) {
      return null;
    }
    if (r.moveNow !== null && !(validPlayer(r.moveNow, engineCount) && r.moveNow.engine)) return null;
    if (!Array.isArray(r.nodes) || !Array.isArray(r.info) || r.info.length !== 2) return null;
    if (!isInt(r.head, 0, r.nodes.length) || !isInt(r.clockMs, 0, 36000000)) return null;
    const game = localGames.newGame(r.id, r.size, r.players.map(copyPlayer));
    game.clockMs = r.clockMs;
    if (Array.isArray(r.recordPlayers) && r.recordPlayers.length === 2) game.recordPlayers = r.recordPlayers.map(String);
    // Every node a move on an empty point of its line's board, after its parent and after
    // no five.
    for (let i = 0; i < r.nodes.length; i++) {
      const m = r.nodes[i];
      const id = i + 1;
      if (!m || !isInt(m.parent, 0, id - 1) || !isInt(m.x, 0, r.size - 1) || !isInt(m.y, 0, r.size - 1)) return null;
      game.tree.nodes.push({ x: m.x, y: m.y, by: String(m.by), engineIndex: isInt(m.engineIndex, 0, engineCount - 1)
        ? m.engineIndex : -1, ms: Number(m.ms) || 0, parent: m.parent });
      const board = localGames.boardAt(game, m.parent);
      if (!referee.isEmptyPoint(board, m) || (m.parent > 0 && referee.makesFive(board, game.tree.nodes[m.parent]))) {
        return null;
      }
    }
    localGames.goTo(game, r.head, nowMs);
    game.version = (isInt(r.version, 1, Number.MAX_SAFE_INTEGER - 1) ? r.version : 1) + 1;
    game.playVersion = game.version;
    game.usedMs = [0, 1].map((side) => Number(r.usedMs && r.usedMs[side]) || 0);
    // A game lost by an engine's failure (an error, an illegal move, a late reply), a
    // resignation or a clock run out is over though its board is not.
    if (!game.over && r.over === true && [0, 1].includes(r.winner)) {
      Object.assign(game, { over: true, winner: r.winner, reason: String(r.reason), resultText: String(r.resultText) });
    }
    game.notice = typeof r.notice === 'string' ? r.notice : '';
    game.info = r.info.map((log) => ({
      engineIndex: log && isInt(log.engineIndex, 0, engineCount - 1) ? log.engineIndex : -1,
      lines: log && Array.isArray(log.lines) ? log.lines.map(String) : [],
      previous: !!(log && log.previous),
    }));
    game.moveNow = copyPlayer(r.moveNow);
    const sinceStart = Math.max(0, wallMs - (Number(r.turnStartedAt) || wallMs));
    game.turnStarted = nowMs - sinceStart;
    return game;
  }

  // storage: the tab's session storage (getItem, setItem); games: the page's games
  // (local_games.js); engineCount: how many engines the page has.
  function createStore(storage, games, engineCount) {
    let timer = null;

    function flush() {
      clearTimeout(timer);
      timer = null;
      const nowMs = performance.now();
      const wallMs = Date.now();
      const text = JSON.stringify({ format: Format, games: games.list().map((g) => gameRecord(g, nowMs, wallMs)) });
      try {
        storage.setItem(Key, text);
      } catch (e) {
        // Full or refused: the games go on in this page, and a reload does not find them.
      }
    }

    function saveSoon() {
      if (timer === null) timer = setTimeout(flush, DelayMs);
    }

    // Brings back the games of the tab's last page; how many came back.
    function restore() {
      let saved = null;
      try {
        saved = JSON.parse(storage.getItem(Key));
      } catch (e) {
        saved = null;
      }
      if (!saved || saved.format !== Format || !Array.isArray(saved.games)) return 0;
      const nowMs = performance.now();
      const wallMs = Date.now();
      let count = 0;
      for (const record of saved.games) {
        let game = null;
        try {
          game = gameFromRecord(record, engineCount, nowMs, wallMs);
        } catch (e) {
          game = null;  // not a record this page wrote
        }
        if (game && games.restoreGame(game)) count++;
      }
      return count;
    }

    // A write that is due is dropped.
    function cancel() {
      clearTimeout(timer);
      timer = null;
    }

    return { flush, saveSoon, cancel, restore };
  }

  const api = { createStore };
  root.QuintetLocalStore = api;
  if (typeof module === 'object' && module.exports) module.exports = api;
})(typeof globalThis !== 'undefined' ? globalThis : this);

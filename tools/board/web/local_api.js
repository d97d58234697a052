// An in-page stand-in for the board server's JSON API: the same routes, answered with the
// same JSON (statuses, fields and error texts), over the games kept in the page
// (local_games.js), whose engines run in the page. The board page runs on it unchanged
// when its transport is routed here (see local_mode.js).
//
//   GET  /api/engines                      the engines, the turn time limits, max_games
//   POST /api/games {size, players, rule?, clock_ms?, sgf? | opening?, replaces?}  a new game (201)
//   GET  /api/games/ID?since=V             its state ({id, version, unchanged} when at V)
//   POST /api/games/ID/move {x, y, at?, version}  a person's move (at: the node it is played on)
//   POST /api/games/ID/undo {version}      takes back the person's last move and the reply
//   POST /api/games/ID/redo {to, version}  puts back moves taken back, up to the node `to`
//   POST /api/games/ID/move-now {engine, turn_ms?, at?, version}  an engine plays for the side to
//                                          move (202), or the engine thinking plays its best move now
//   POST /api/games/ID/resign {side, version}  the side resigns
//   POST /api/games/ID/abandon             ends the game and its engines
//   POST /api/games/ID/leave               the page is going: its games are written to storage
//   GET  /api/games/ID/position?at=NODE    what a node's stones say under the game's rule
//   GET  /api/games/ID/sgf                 the game record
//   POST /api/games/ID/review {version}    reviews the game (202); GET: the review once done
//   POST /api/solve {size, rule?, moves, budget?}  solves a position tied to no game (202)
//   GET  /api/solve/ID                     the solve's state, then its result
//
// A POST must be declared JSON (415), and a move, undo, redo, move-now or resignation made
// from a view older than the game's last change to the play is refused (409, "stale"). Each route is a
// function from the request to a reply; a new route of a game goes in GameActions, a new
// state field in stateJson. Games are never abandoned for silence (grace_ms is null): they
// live as long as the page, and with a storage (local_store.js) over its reloads. Solves and
// reviews run in the page's analysis worker (local_analysis.js); without one ("solve" and
// "review" false) they are refused as on a server without the programs.
(function (root) {
  'use strict';

  const load = (name, file) => root[name] || (typeof require === 'function' ? require(file) : null);
  const localGames = load('QuintetLocalGames', './local_games.js');
  const localStore = load('QuintetLocalStore', './local_store.js');
  const localActions = load('QuintetLocalActions', './local_actions.js');
  const localAnalysis = load('QuintetLocalAnalysis', './local_analysis.js');
  const { MaxBodyBytes, refuse, jsonReply, jsonContent, parseBody } = load('QuintetLocalJson', './local_json.js');

  const LeaveGraceMs = 10000;  // a game brought back after a reload ends unless a page asks for it by then

  // options: { engines: [{ name, start }] (start() makes a new engine), analysis (makes an
  // analysis worker, { ask(message), stop() }: the solver and the review), ready (a promise the
  // requests wait for: the engines' names), openings (the texts of the built-in openings
  // files, { freestyle, standard, renju }), storage (the tab's session storage, to keep the games over a reload), random
  // (a function giving [0, 1), for the opening drawn), maxGames, toleranceMs, leaveGraceMs
  // (how long a game brought back by a reload waits for a page to ask for it) }.
  function createLocalApi(options) {
    const engines = options.engines;
    const maxGames = options.maxGames || 8;
    const toleranceMs = options.toleranceMs === undefined ? 1000 : options.toleranceMs;
    const random = options.random || Math.random;
    const leaveGraceMs = options.leaveGraceMs === undefined ? LeaveGraceMs : options.leaveGraceMs;
    let store = null;
    const games = localGames.createGames({ engines, maxGames, toleranceMs, onChange: () => { if (store) store.saveSoon(); } });
    if (options.storage) store = localStore.createStore(options.storage, games, engines.length);
    // The games of the tab's last page come back once the engines are ready.
    const started = Promise.resolve(options.ready).then(() => {
      if (store && store.restore() > 0) setTimeout(() => games.endLeft(leaveGraceMs), leaveGraceMs + 100);
    });

    const actions = localActions.createActions({
      engines, games, maxGames, openings: options.openings || {}, random, flush: () => { if (store) store.flush(); },
      analysis: Boolean(options.analysis),
    });
    const analysis = localAnalysis.createAnalysis({
      start: options.analysis || null, record: actions.recordText, state: actions.state,
      refuseStale: actions.refuseStale, touch: games.touch,
    });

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
      '': { method: 'GET', run: (game, body, query) => actions.gameState(game, query) },
      sgf: { method: 'GET', run: (game) => actions.gameSgf(game) },
      position: { method: 'GET', run: (game, body, query) => actions.position(game, query) },
      move: { method: 'POST', run: (game, body) => actions.playMove(game, body) },
      undo: { method: 'POST', run: (game, body) => actions.undo(game, body) },
      redo: { method: 'POST', run: (game, body) => actions.redo(game, body) },
      'move-now': { method: 'POST', run: (game, body) => actions.moveNow(game, body) },
      resign: { method: 'POST', run: (game, body) => actions.resign(game, body) },
      abandon: { method: 'POST', run: (game) => actions.abandon(game) },
      leave: { method: 'POST', run: (game) => actions.leave(game) },
      review: {
        method: 'GET, POST',
        run: (game, body, query, post) => (post ? analysis.startReview(game, body) : analysis.reviewReply(game)),
      },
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
      if (parts.length === 2 && parts[1] === 'engines') return get ? actions.engineList() : wrongMethod('GET');
      if ((parts[1] !== 'games' && parts[1] !== 'solve') || parts.length > 4) refuse(404, 'there is no page ' + shown);
      if (post && !jsonContent(contentType)) {
        refuse(415, 'a request that changes a game must send JSON (Content-Type: application/json)');
      }
      const body = post ? parseBody(bodyText) : {};
      if (parts[1] === 'solve') {
        if (parts.length === 2) return post ? analysis.startSolve(body) : wrongMethod('POST');
        if (parts.length === 3) return get ? analysis.solveReply(parts[2]) : wrongMethod('GET');
        refuse(404, 'there is no page ' + shown);
      }
      if (parts.length === 2) return post ? actions.createGame(body) : wrongMethod('POST');
      const game = games.find(parts[2]);
      const action = parts.length === 4 ? parts[3] : '';
      const known = Object.prototype.hasOwnProperty.call(GameActions, action) ? GameActions[action] : null;
      if (!known) refuse(404, 'there is no page ' + shown);
      if (known.method === 'GET' && !get) return wrongMethod('GET');
      if (known.method === 'POST' && !post) return wrongMethod('POST');
      if (!get && !post) return wrongMethod(known.method);
      if (!game) refuse(404, 'there is no game ' + parts[2].slice(0, 40) + ' (it may have ended: start a new one)');
      return known.run(game, body, query, post);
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
      analysis.close();
    }
    return { request, call, flush: () => { if (store) store.flush(); }, close };
  }

  const api = { createLocalApi };
  root.QuintetLocalApi = api;
  if (typeof module === 'object' && module.exports) module.exports = api;
})(typeof globalThis !== 'undefined' ? globalThis : this);

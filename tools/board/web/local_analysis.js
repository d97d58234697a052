// The in-page API's solves and reviews, as the board server's: POST /api/solve and
// GET /api/solve/ID (a position tied to no game), and POST and GET /api/games/ID/review (the
// game on show). The solver and the review run in the page's analysis worker (the tools'
// solver and review compiled to WebAssembly, tools/web/analysis_worker.js), one worker for
// each solve or review, ended when it is done, so that a long review holds up no solve. The
// review's document is cut down to what the page shows as the server cuts it (pageReview).
(function (root) {
  'use strict';

  const load = (name, file) => root[name] || (typeof require === 'function' ? require(file) : null);
  const { refuse, jsonReply } = load('QuintetLocalJson', './local_json.js');
  const { reviewHolds, dropReview } = load('QuintetLocalGames', './local_games.js');

  const MaxRunning = 2;      // solves at once, and reviews at once, as on the server
  const MaxKept = 16;        // solve results kept; the oldest finished one goes first
  const KeepMs = 120000;     // a result is dropped this long after it is done
  const ReviewTurnMs = 300;  // the engine's time a position in a review
  const ReviewProofMs = 1000;

  const pointJson = (p) => (p && typeof p === 'object' && 'x' in p && 'y' in p ? [p.x, p.y] : null);
  const value = (object, key, otherwise) => (object && object[key] !== undefined ? object[key] : otherwise);

  // The page's reading of the review document for one game: per position the proven winner
  // and the engine's score for Black; per move its marks, the forcing line of a marked move
  // and the engine's choice. Throws, with a reason, when the document is not one.
  function pageReview(document) {
    const games = document && document.games;
    if (!Array.isArray(games) || games.length !== 1 || !games[0] || typeof games[0] !== 'object') {
      throw new Error('the review tool did not review one game');
    }
    const game = games[0];
    const positions = value(game, 'positions', []).map((p) => ({
      winner: value(p, 'proven_winner', null), black: value(p, 'black_score', null),
      engine_winner: value(p, 'engine_winner', null),
    }));
    const moves = value(game, 'moves', []).map((m) => {
      const move = {
        marks: value(m, 'marks', []), mistake: value(m, 'mistake', false), engine: pointJson(value(m, 'engine_move', null)),
        engine_score: value(m, 'engine_score', null), played_score: value(m, 'played_score', null),
        says: value(m, 'says', []),
      };
      if (move.marks.length > 0) {
        move.line = value(m, 'line', []).filter((step) => pointJson(step)).map((step) => [step.x, step.y, value(step, 'colour', '')]);
        move.alternative = pointJson(value(m, 'alternative', null));
        move.refutation = pointJson(value(m, 'refutation', null));
      }
      return move;
    });
    if (positions.length !== moves.length + 1) throw new Error("the review tool's answer does not match the game");
    return { moves: moves.length, positions, per_move: moves };
  }

  // context: { start (makes an analysis worker: { ask(message), stop() }, or null when the
  // page has none), record(game) (the game's SGF record), state(game) (its state as JSON),
  // refuseStale(game, body), touch(game) }.
  function createAnalysis(context) {
    const { start } = context;
    const solves = new Map();  // id -> { state, result, error, doneAt, worker }
    let reviewsRunning = 0;
    const now = () => performance.now();
    const running = () => Array.from(solves.values()).filter((s) => s.state === 'running').length;

    function newId() {
      const bytes = new Uint8Array(8);
      crypto.getRandomValues(bytes);
      return Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
    }

    // Results past their time go, then the oldest finished ones past the count kept.
    function tidy() {
      for (const [id, s] of solves) if (s.state !== 'running' && now() - s.doneAt > KeepMs) solves.delete(id);
      const done = Array.from(solves.entries()).filter(([, s]) => s.state !== 'running').sort((a, b) => a[1].doneAt - b[1].doneAt);
      while (solves.size > MaxKept && done.length) solves.delete(done.shift()[0]);
    }

    const solveJson = (id, s) => (s.state === 'failed' ? { id, state: s.state, error: s.error } : { id, state: s.state });

    function startSolve(body) {
      if (!start) refuse(404, 'this board has no solver');
      tidy();
      if (running() >= MaxRunning) refuse(503, MaxRunning + ' solves are running: try again in a moment');
      const id = newId();
      const job = { state: 'running', result: null, error: '', doneAt: 0, worker: start() };
      solves.set(id, job);
      job.worker.ask({ solve: body }).then((result) => {
        job.state = 'done';
        job.result = result;
      }, (e) => {
        job.state = 'failed';
        job.error = e.message;
      }).finally(() => {
        job.doneAt = now();
        job.worker.stop();
        job.worker = null;
      });
      return jsonReply(202, solveJson(id, job));
    }

    function solveReply(id) {
      tidy();
      const job = solves.get(id);
      if (!job) refuse(404, 'there is no solve ' + id.slice(0, 40) + ' (its result may have been dropped)');
      if (job.state !== 'done') return jsonReply(200, solveJson(id, job));
      return jsonReply(200, { id, state: 'done', result: job.result });
    }

    function startReview(game, body) {
      if (!start) refuse(404, 'this board has no review tool');
      context.touch(game);
      context.refuseStale(game, body);
      const count = game.tree.line.length;
      if (count === 0) refuse(409, 'there is no move to review');
      const r = game.review;
      if (r.state === 'running') refuse(409, 'a review of this game is running');
      if (r.state === 'done' && r.moves === count) return jsonReply(200, context.state(game));
      if (reviewsRunning >= MaxRunning) refuse(503, MaxRunning + ' reviews are running: try again in a moment');
      const serial = r.serial + 1;
      game.review = {
        state: 'running', serial, moves: count, document: null, error: '',
        points: game.tree.line.map((n) => ({ x: game.tree.nodes[n].x, y: game.tree.nodes[n].y })),
      };
      game.version++;
      reviewsRunning++;
      const worker = start();
      const message = { review: { record: context.record(game), turn_ms: ReviewTurnMs, proof_ms: ReviewProofMs } };
      const ended = (document, error) => {
        reviewsRunning--;
        worker.stop();
        if (game.review.serial !== serial) return;
        if (!reviewHolds(game)) {
          dropReview(game);  // the game was cut while it ran
        } else if (document) {
          game.review.state = 'done';
          game.review.document = { ...document, serial };
        } else {
          game.review.state = 'failed';
          game.review.error = error || 'the review failed';
        }
        game.version++;
      };
      worker.ask(message).then((result) => {
        let document = null;
        let error = '';
        try {
          document = pageReview(result);
        } catch (e) {
          error = e.message;
        }
        ended(document, error);
      }, (e) => ended(null, e.message));
      return jsonReply(202, context.state(game));
    }

    function reviewReply(game) {
      context.touch(game);
      if (game.review.state !== 'done') {
        refuse(404, game.review.state === 'running' ? 'the review is running' : 'there is no review');
      }
      return jsonReply(200, game.review.document);
    }

    function close() {
      for (const job of solves.values()) if (job.worker) job.worker.stop();
      solves.clear();
    }

    return { startSolve, solveReply, startReview, reviewReply, close, available: Boolean(start) };
  }

  const api = { createAnalysis, pageReview };
  root.QuintetLocalAnalysis = api;
  if (typeof module === 'object' && module.exports) module.exports = api;
})(typeof globalThis !== 'undefined' ? globalThis : this);

// quintet board: the panel beside the board: the status line, the players with their times
// or clocks, the buttons' state, the engines' searches, the move list, the review's words
// and the tab's title. It reads the page's state (board.js) and changes nothing but the
// panel.
'use strict';

let listKey = '';      // what the move list was built from
let listScrolled = null;  // the move the list last scrolled to

function seconds(ms) { return (ms / 1000).toFixed(1) + ' s'; }

// A clock's time left: 4:59 from 20 s up, 0:19.4 below.
function clockText(ms) {
  const left = Math.max(0, ms);
  const minutes = Math.floor(left / 60000);
  const rest = (left - minutes * 60000) / 1000;
  const secs = left >= 20000 ? String(Math.floor(rest)).padStart(2, '0') : rest.toFixed(1).padStart(4, '0');
  return `${minutes}:${secs}`;
}

function sideName(side) { return side === 0 ? 'Black' : 'White'; }

function playerLabel(p) {
  return p.kind === 'person' ? 'person' : `${p.name} (${p.turn_ms} ms a move)`;
}

function thinkingSide() {
  if (pending !== null) return pending;
  return game && game.thinking && !ended ? game.thinking.side : null;
}

// The live part of the turn in progress, since the state came.
const sinceState = () => (ended ? 0 : performance.now() - receivedAt);

function renderPlayers() {
  for (const [side, key] of [[0, 'black'], [1, 'white']]) {
    const row = $('player-' + key);
    const time = $('time-' + key);
    if (!game) {
      $('name-' + key).textContent = sideName(side);
      time.textContent = '';
      row.classList.remove('to-move');
      continue;
    }
    const named = (game.record_players || [])[side];
    const label = playerLabel(game.players[side]);
    $('name-' + key).textContent = `${sideName(side)}: ${label}` + (named && named !== label ? ` (in the record: ${named})` : '');
    const clock = game.clock;
    if (clock) {
      let left = clock.left_ms[side];
      if (clock.running === side && !game.over) left -= clock.elapsed_ms + sinceState();
      time.textContent = clockText(left);
      time.classList.toggle('low', left < 10000);
      time.title = 'time left on the clock (' + clockText(clock.total_ms) + ' a side)';
    } else {
      let used = game.used_ms[side];
      if (game.thinking && game.thinking.side === side && !ended) used += game.thinking.elapsed_ms + sinceState();
      time.textContent = seconds(used);
      time.classList.remove('low');
      time.title = 'time used';
    }
    row.classList.toggle('to-move', !game.over && sideOf(view.at) === side);
  }
}

function scoreText(score) {
  if (score === undefined) return '';
  if (typeof score === 'number' && score > 0) return '+' + score;
  return String(score);
}

function renderInfo() {
  for (const [side, key] of [[0, 'black'], [1, 'white']]) {
    const box = $('info-' + key);
    box.textContent = '';
    const log = game ? game.info[side] : null;
    const head = document.createElement('div');
    head.className = 'head';
    const thinking = thinkingSide() === side;
    if (!log || !log.name) {
      head.textContent = `${sideName(side)}: ` + (thinking ? 'the engine is starting…' : 'no engine has searched yet');
      box.appendChild(head);
      continue;
    }
    head.textContent = `${sideName(side)}: ${log.name}` + (thinking ? ' — thinking…' : '') +
      (log.previous && log.lines.length ? ' (its last search)' : '');
    box.appendChild(head);
    const whose = document.createElement('div');
    whose.className = 'whose';
    whose.textContent = `scores are for ${sideName(side)}: above 0 is good for ${sideName(side)}`;
    box.appendChild(whose);
    const table = document.createElement('table');
    const names = ['depth', 'score', 'best', 'nodes', 'kN/s', 'ms'];
    const headRow = document.createElement('tr');
    for (const name of names) {
      const th = document.createElement('th');
      th.textContent = name;
      headRow.appendChild(th);
    }
    const thead = document.createElement('thead');
    thead.appendChild(headRow);
    table.appendChild(thead);
    const body = document.createElement('tbody');
    for (const line of log.lines.slice().reverse()) {
      const tr = document.createElement('tr');
      const nps = typeof line.nps === 'number' ? Math.round(line.nps / 1000) : '';
      const best = line.best === undefined ? '' : QuintetCoords.engineText(line.best, game.size, coordMode);
      for (const v of [line.depth, scoreText(line.score), best, line.nodes, nps, line.ms]) {
        const td = document.createElement('td');
        td.textContent = v === undefined ? '' : v;
        tr.appendChild(td);
      }
      body.appendChild(tr);
    }
    table.appendChild(body);
    box.appendChild(table);
  }
}

// ---- the review ----

function reviewOf(node, n) {  // the review of move n (1-based) of the game's line, when it covers it
  return review && n >= 1 && n <= review.moves && shape.tree.line[n - 1] === node ? review.per_move[n - 1] : null;
}

const MARK_WORDS = {
  misses: 'misses a forced win', lets_in: 'lets in a forced win for the opponent',
  win_proven: 'after it the win is proven',
};

function pairName(p) { return p ? pointName(p[0], p[1]) : ''; }

function markText(n, verdict) {
  const m = game.moves[n - 1];
  let text = `Move ${n}, ${sideName((n - 1) % 2)} ${pointName(m.x, m.y)}, ` +
    verdict.marks.map((k) => MARK_WORDS[k]).join(' and ');
  if (verdict.alternative) text += ` (${pairName(verdict.alternative)} would have kept it out)`;
  if (verdict.refutation) text += ` (after it, ${pairName(verdict.refutation)} answers)`;
  return text + '.';
}

function verdictOf(node, n) {
  const verdict = reviewOf(node, n);
  if (!verdict || !verdict.marks.length) return null;
  const kind = verdict.mistake ? 'mistake' : 'starts';
  return { kind, sign: kind === 'mistake' ? '?' : '!', title: markText(n, verdict) };
}

function scoreWords(score) {
  return score === 'win' ? 'a proven win' : score === 'loss' ? 'a proven loss' : scoreText(score);
}

// How many of the moves shown are the game's own (a variation leaves the game's line there).
function gameMovesShown() {
  let k = 0;
  while (k < view.at && view.line[k] === shape.tree.line[k]) k++;
  return k;
}

// The review's words for the position shown: the move's verdict, the engine's choice.
function reviewNote() {
  const count = view.at;
  const verdict = reviewOf(shownNode(), count);
  if (!verdict) {
    if (count > 0 && gameMovesShown() < count) return 'The review is of the game\'s moves, not of this variation.';
    return count > 0 && count > review.moves ? 'The review covers the first ' + review.moves + ' moves.' : '';
  }
  let text = verdict.marks.length ? markText(count, verdict) + (verdict.line && verdict.line.length ? ' The numbered stones show the forcing line.' : '') : '';
  if (verdict.engine) {
    const m = game.moves[count - 1];
    const same = verdict.engine[0] === m.x && verdict.engine[1] === m.y;
    text += ` The engine ${same ? 'plays this move too' : 'would play ' + pairName(verdict.engine)}` +
      (verdict.engine_score !== null && verdict.engine_score !== undefined ? ` (${scoreWords(verdict.engine_score)} for the mover)` : '') +
      (!same && verdict.played_score !== null && verdict.played_score !== undefined ? `; the move played scores ${scoreWords(verdict.played_score)}` : '') + '.';
  }
  return text.trim();
}

function renderReview() {
  const row = $('review-row');
  row.hidden = !canReview;
  const r = game && !ended && game.review;
  const status = $('review-status');
  $('review').disabled = !r || busy || r.state === 'running' || game.moves.length === 0 ||
    (r.state === 'done' && r.moves === game.moves.length);
  if (!r || r.state === 'none') status.textContent = r && game.moves.length ? 'what the engine can prove about the game' : '';
  else if (r.state === 'running') status.textContent = `reviewing ${r.moves} moves…`;
  else if (r.state === 'failed') status.textContent = 'the review failed: ' + r.error;
  else if (review) {
    const mistakes = review.per_move.filter((m) => m.mistake).length;
    const proven = review.per_move.filter((m) => m.marks.includes('win_proven')).length;
    status.textContent = `${review.moves} moves reviewed: ${mistakes} proven mistake${mistakes === 1 ? '' : 's'}, ` +
      `${proven} forced win${proven === 1 ? '' : 's'} proven`;
  }
  const area = $('review-area');
  area.hidden = !review;
  document.body.classList.toggle('reviewed', !!review);
  if (!review) return;
  QuintetDraw.graph($('graph'), review, Math.min(gameMovesShown(), review.moves),
                    (k) => pickNode(k === 0 ? 0 : shape.tree.line[k - 1]));
  $('review-note').textContent = reviewNote();
}

// ---- the move list ----

function renderMoveList() {
  const list = $('move-list');
  if (!game) {
    list.textContent = '';
    listKey = '';
    return;
  }
  const key = [game.id, shape.tree.nodes.length, headNode(), view.line.join(' '), view.at, coordMode,
               review ? review.serial : '', game.moves.map((m) => m.by[0]).join('')].join('|');
  if (key !== listKey) {
    listKey = key;
    QuintetMoveList.render(list, {
      s: shape, view, trunk: QuintetView.following(shape).line, name: pointName, verdict: verdictOf, pick: pickNode,
    });
  }
  const current = list.querySelector('.current');
  const shownId = game.id + ':' + shownNode();
  if (current && listScrolled !== shownId) {
    QuintetMoveList.scrollTo(list, current);
    listScrolled = shownId;
  }
}

// The window or the list changed size: the move shown is scrolled back into the list's sight.
function keepShownMoveInSight() {
  const current = $('move-list').querySelector('.current');
  if (current) QuintetMoveList.scrollTo($('move-list'), current);
}

// ---- the status line and the title ----

function statusText() {
  if (!game) return 'No game: choose the players and press New game.';
  const count = view.at;
  const side = sideOf(count);
  const p = game.players[side];
  if (ended) {
    return 'This game has ended on the server. It is kept in the page: step through it, download its record ' +
      '(Game record), or start it again from the record with the players chosen.';
  }
  const thinking = thinkingSide();
  if (thinking !== null && atHead()) {
    const name = game.thinking ? game.thinking.name
      : game.players[thinking].kind === 'engine' ? game.players[thinking].name
      : ($('move-now-engine').selectedOptions[0] || {}).textContent || 'the engine';
    return `${sideName(thinking)} (${name}) is thinking… Move now plays its best move so far.`;
  }
  const gameMoves = gameMovesShown();
  if (!atHead()) {
    const where = gameMoves === count && count <= game.moves.length
      ? `Move ${count} of the game's ${game.moves.length} shown`
      : gameMoves === game.moves.length
        ? `Move ${count} shown, ${count - gameMoves} after the game's last move (taken back)`
        : `Move ${count} of a variation shown (it leaves the game after move ${gameMoves})`;
    const over = shownResult().over;
    return `${where}: ${over ? 'the game is over here' : sideName(side) + ' to move here'}. ` +
      (over ? '' : p.kind === 'person' ? 'A move played here starts a variation; the game\'s moves are kept.' :
        'Move now plays from here, in a variation; the game\'s moves are kept.');
  }
  if (game.over) return `Game over: ${game.result}. Step back to play on from an earlier move, or start a new game.`;
  if (p.kind === 'person') {
    if (armed) return `${sideName(side)} to move: tap ${pointName(armed[0], armed[1])} again to play it.`;
    return `${sideName(side)} to move: ${coarsePointer ? 'tap' : 'click'} a point.`;
  }
  return `${sideName(side)} (${p.name}) to move.`;
}

function renderTitle() {
  let title = 'quintet board';
  if (game) {
    const thinking = thinkingSide();
    const side = sideOf(game.moves.length);
    const text = ended ? 'ended on the server' : game.over ? game.result
      : thinking !== null ? `${sideName(thinking)} thinking…`
      : `${sideName(side)} to move`;
    title = `${game.over || ended ? '' : side === 0 ? '● ' : '○ '}${text} · quintet board`;
  }
  if (document.title !== title) document.title = title;
}

// ---- the buttons ----

// The side a resignation is for: the one person's, or with two the side to move; none
// between engines.
function resigningSide() {
  const persons = [0, 1].filter((side) => game.players[side].kind === 'person');
  if (persons.length === 1) return persons[0];
  return persons.length === 2 ? sideOf(game.moves.length) : null;
}

function renderButtons() {
  const live = game && !ended;
  const persons = game ? game.players.filter((p) => p.kind === 'person').length : 0;
  const thinking = thinkingSide() !== null;
  $('undo').disabled = !live || busy || persons === 0 || game.moves.length === 0;
  $('undo').title = persons === 0 ? 'Undo takes back a person\'s move: both players are engines' :
    thinking ? 'the engine stops thinking, and your last move is taken back' :
      'take back your last move and the engine\'s reply';
  $('redo').disabled = !live || busy || persons === 0 || QuintetView.redoTarget(shape, view, game.players) === 0;
  const resigning = live ? resigningSide() : null;
  $('resign').disabled = !live || busy || game.over || resigning === null;
  $('resign').title = resigning === null ? 'between two engines there is no one to resign' :
    `${sideName(resigning)} resigns: ${sideName(1 - resigning)} wins`;
  const playNow = live && thinking && atHead();
  $('move-now').disabled = !live || busy || engines.length === 0 || (!playNow && shownResult().over);
  $('move-now').title = playNow ? 'the engine thinking plays its best move so far' :
    'an engine plays for the side to move, from the move shown';
  $('sgf-save').disabled = !game;
  $('kept-row').hidden = !ended;
}

function renderPanel() {
  let status = statusText();
  if (game && game.notice && !game.over && !ended) status += ' ' + game.notice;
  $('status').textContent = status;
  renderPlayers();
  renderInfo();
  renderMoveList();
  renderReview();
  renderTitle();
  renderButtons();
}

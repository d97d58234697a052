// quintet board: Solve. The tools' solver is asked about the position on show (POST
// /api/solve with its stones and the game's rule, then GET /api/solve/ID until it is done);
// the panel gives its verdict, and the proof is stepped through on the board as numbered
// stones: the attacker's moves, and at each defence the replies the proof answers, one of
// which the player picks (the main line's by default), each answered by the attacker's next
// move, down to the five. The result document is the solver's (tools/solver/README.md).
'use strict';

const SOLVE_BUDGET = { nodes: 2000000, ms: 5000 };
const DEFENCE_WORDS = { block: 'blocks', four: 'a four of its own', any: 'or any other: all lose alike' };
const ATTACK_WORDS = { five: 'five', four: 'a four', double: 'two ways to five', three: 'a three', block: 'blocks' };

let canSolve = false;  // the board has the solver
// The last solve: { gameId, node, moves (how many stones), id, state ('asking', 'running',
// 'done', 'failed'), result, error, picks (the choice made at each choice point so far) }.
let solve = null;
let solveTimer = null;

const colourName = (c) => (c === 'B' ? 'Black' : 'White');
const otherColour = (c) => (c === 'B' ? 'W' : 'B');

async function startSolve() {
  if (!game) throw new Error('There is no game to solve.');
  clearTimeout(solveTimer);
  const moves = shownStones().map((m) => [m.x, m.y]);
  const asked = { gameId: game.id, node: shownNode(), moves: moves.length, state: 'asking', picks: [] };
  solve = asked;
  render();
  try {
    const reply = await api('POST', '/api/solve', { size: game.size, rule: game.rule || 'freestyle', moves,
                                                     budget: SOLVE_BUDGET });
    if (solve !== asked) return;
    Object.assign(asked, { id: reply.id, state: reply.state });
    pollSolve(asked);
  } catch (e) {
    if (solve === asked) Object.assign(asked, { state: 'failed', error: e.message });
  }
  render();
}

function pollSolve(asked) {
  solveTimer = setTimeout(async () => {
    if (solve !== asked) return;
    try {
      const reply = await api('GET', `/api/solve/${asked.id}`);
      if (solve !== asked) return;
      if (reply.state === 'running') {
        pollSolve(asked);
        return;
      }
      Object.assign(asked, { state: reply.state, result: reply.result || null, error: reply.error || '' });
      if (asked.result) asked.picks = mainLinePicks(asked.result, asked.result.line.length);
    } catch (e) {
      if (solve === asked) Object.assign(asked, { state: 'failed', error: e.message });
    }
    render();
  }, window.quintetLocal ? 60 : 200);
}

// The proof walked by the picks: the stones played from the solved position ({x, y, colour,
// kind}), and the choices offered next ([{x, y, kind, answer}], null at a five). Under a loss
// the side to move chooses first: a move the proof refutes, or any other (answered by the
// win after a pass).
function proofWalk(result, picks) {
  const stones = [];
  // No forced win found: there is no proof to walk.
  if (result.verdict !== 'win' && result.verdict !== 'loss') return { stones, choices: null };
  const winner = result.winner;
  let at = 0;
  let attack = result.proof;
  if (result.verdict === 'loss') {
    const choices = result.refutations.map((r) => ({ x: r.x, y: r.y, kind: 'refuted', answer: r.answer }))
      .concat([{ x: null, y: null, kind: 'other', answer: result.if_passed }]);
    if (at >= picks.length) return { stones, choices };
    const c = choices[picks[at++]];
    if (c.x !== null) stones.push({ x: c.x, y: c.y, colour: otherColour(winner), kind: c.kind });
    else stones.other = true;
    attack = c.answer;
  }
  for (;;) {
    stones.push({ x: attack.x, y: attack.y, colour: winner, kind: attack.kind });
    const defences = attack.defences || [];
    if (attack.kind === 'five' || defences.length === 0) return { stones, choices: null };
    const choices = defences.map((d) => ({ x: d.x, y: d.y, kind: d.kind, answer: d.answer }));
    if (at >= picks.length) return { stones, choices };
    const d = choices[picks[at++]];
    stones.push({ x: d.x, y: d.y, colour: otherColour(winner), kind: d.kind });
    attack = d.answer;
  }
}

// The picks that follow the solver's main line (the reply that holds out longest) for `count`
// choices, or to the end.
function mainLinePicks(result, count) {
  const picks = [];
  for (;;) {
    const walk = proofWalk(result, picks);
    if (!walk.choices || picks.length >= count) return picks;
    const next = result.line[walk.stones.length];
    const i = next ? walk.choices.findIndex((c) => c.x === next.x && c.y === next.y) : -1;
    picks.push(i >= 0 ? i : walk.choices.length - 1);
  }
}

// The solve of the position on show, when it is done.
function shownProof() {
  return solve && solve.result && game && solve.gameId === game.id && solve.node === shownNode() ? solve : null;
}

// The proof's stones as numbered ghosts on the board.
function proofGhosts() {
  const s = shownProof();
  if (!s) return [];
  return proofWalk(s.result, s.picks).stones.map((m, i) => ({
    x: m.x, y: m.y, colour: m.colour === 'B' ? 'black' : 'white', kind: 'line', label: String(i + 1),
  }));
}

function verdictText(r) {
  const mover = colourName(r.to_move);
  if (r.verdict === 'win') {
    return `${mover} (to move) wins by force in ${r.plies} plies${r.shortest ? ', and no threat sequence wins sooner' : ''}.`;
  }
  if (r.verdict === 'loss') {
    return `${mover} (to move) is lost: ${colourName(r.winner)} wins by force in ${r.plies} plies whatever ${mover} plays.`;
  }
  return `No forced win found: ${r.why || 'the budget ran out'}.`;
}

function stepText(m, i) {
  const words = m.colour === solve.result.winner ? ATTACK_WORDS[m.kind] || m.kind
    : m.kind === 'refuted' ? 'refuted' : DEFENCE_WORDS[m.kind] || m.kind;
  return `${i + 1}. ${colourName(m.colour)} ${pointName(m.x, m.y)} (${words})`;
}

function button(label, title, onClick) {
  const b = document.createElement('button');
  b.textContent = label;
  if (title) b.title = title;
  b.addEventListener('click', onClick);
  return b;
}

function renderSolve() {
  const running = solve && (solve.state === 'asking' || solve.state === 'running');
  $('solve-row').hidden = !canSolve;
  $('solve').disabled = !game || running;
  const status = $('solve-status');
  const area = $('proof');
  area.textContent = '';
  area.hidden = true;
  if (!solve || !game || solve.gameId !== game.id) {
    status.textContent = canSolve && game ? 'what the solver proves about the position on show' : '';
    return;
  }
  if (running) {
    status.textContent = `solving the position after move ${solve.moves}…`;
    return;
  }
  if (solve.state === 'failed') {
    status.textContent = 'Not solved: ' + solve.error;
    return;
  }
  const r = solve.result;
  status.textContent = `Move ${solve.moves}: ${verdictText(r)}`;
  if (r.verdict === 'unknown') return;
  area.hidden = false;
  if (!shownProof()) {
    area.append(button(`Show the proof at move ${solve.moves}`, 'go to the position solved',
                       () => { pickNode(solve.node); }));
    return;
  }
  const walk = proofWalk(r, solve.picks);
  const nav = document.createElement('div');
  nav.className = 'row';
  const setPicks = (picks) => { solve.picks = picks; render(); };
  const first = button('\u25C0\u25C0', 'the proof from its start', () => setPicks([]));
  const back = button('◀', 'one choice back', () => setPicks(solve.picks.slice(0, -1)));
  const forward = button('▶', "the main line's next move", () => setPicks(mainLinePicks(r, solve.picks.length + 1)));
  const end = button('\u25B6\u25B6', 'the main line to the five', () => setPicks(mainLinePicks(r, Infinity)));
  first.disabled = back.disabled = solve.picks.length === 0;
  forward.disabled = end.disabled = !walk.choices;
  for (const b of [first, back, forward, end]) b.classList.add('proof-step');
  nav.append(first, back, forward, end);
  area.append(nav);
  const steps = document.createElement('ol');
  steps.className = 'proof-steps';
  if (walk.stones.other) {
    const li = document.createElement('li');
    li.textContent = `${colourName(r.to_move)} plays any other move; then:`;
    steps.append(li);
  }
  walk.stones.forEach((m, i) => {
    const li = document.createElement('li');
    li.textContent = stepText(m, i);
    steps.append(li);
  });
  area.append(steps);
  const next = document.createElement('div');
  next.className = 'proof-next';
  if (!walk.choices) {
    const last = walk.stones[walk.stones.length - 1];
    next.textContent = `${colourName(last.colour)} has five: the proof ends.`;
  } else {
    const defender = r.verdict === 'loss' && solve.picks.length === 0 ? colourName(r.to_move)
      : colourName(otherColour(r.winner));
    const words = r.verdict === 'loss' && solve.picks.length === 0 ? `${defender}'s move: every one loses`
      : `${defender}'s defences the proof answers`;
    next.append(`${words}: `);
    walk.choices.forEach((c, i) => {
      const label = c.x === null ? 'any other move' : c.kind === 'any' ? `${pointName(c.x, c.y)} (or any other)`
        : `${pointName(c.x, c.y)}${c.kind === 'refuted' ? '' : ' (' + (DEFENCE_WORDS[c.kind] || c.kind) + ')'}`;
      const b = button(label, 'play it: the proof answers', () => setPicks(solve.picks.concat([i])));
      b.className = 'choice';
      next.append(b);
    });
  }
  area.append(next);
}

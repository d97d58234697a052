#!/usr/bin/env node
// The solver and the review in the page: the analysis worker quintet.html carries, run in a
// node worker thread and asked through the page's client (startAnalysis), must answer as
// the native programs do: a solve with the document solve --json prints (its time aside), a
// review with the marks and proofs review --json gives (the engine's own opinions aside,
// which depend on the machine); and a message it cannot answer with the reason in words.
//
// usage: analysis_worker_test.js QUINTET_HTML ANALYSIS_JS SOLVE REVIEW
'use strict';

const fs = require('fs');
const path = require('path');
const { spawnSync } = require('child_process');
const { workerFromText } = require('./node_worker.js');
const { startAnalysis } = require(path.join(__dirname, '../../tools/web/engine_client.js'));

const [htmlFile, analysisFile, nativeSolve, nativeReview] = process.argv.slice(2);

function fail(text) {
  console.error('FAIL: ' + text);
  process.exit(1);
}

const html = fs.readFileSync(htmlFile, 'utf8');
const embedded = /<script type="text\/plain" id="quintet-analysis-worker">\n([\s\S]*?)\n<\/script>/.exec(html);
if (!embedded) fail('quintet.html holds no analysis worker script');
if (fs.readFileSync(analysisFile, 'utf8').trimEnd() !== embedded[1].trimEnd()) {
  fail(analysisFile + ' differs from the analysis worker script in ' + htmlFile);
}

function native(program, args, input) {
  const run = spawnSync(program, args, { input, encoding: 'utf8', maxBuffer: 1 << 28 });
  if (run.status !== 0) fail(`${path.basename(program)} ${args.join(' ')} failed: ${run.stderr}`);
  return JSON.parse(run.stdout);
}

function same(a, b, what) {
  const left = JSON.stringify(a), right = JSON.stringify(b);
  if (left !== right) fail(`${what} differs:\n  page:   ${left.slice(0, 600)}\n  native: ${right.slice(0, 600)}`);
}

// Two open threes of Black's, White to move: lost in four plies; and the first ten moves of
// a game between engines, where Black to move wins by force. Under renju, White to move makes
// a four whose only five-point is Black's double three: Black may not block it.
const TwoThrees = [[7, 6], [0, 0], [7, 7], [0, 14], [7, 8], [14, 14], [4, 3], [14, 0], [5, 3], [0, 7], [6, 3]];
const TenMoves = [[6, 7], [7, 6], [7, 8], [5, 6], [8, 7], [6, 6], [8, 6], [4, 6], [3, 6], [6, 8]];
const ForbiddenBlock = [[5, 7], [8, 8], [6, 7], [9, 9], [7, 5], [10, 10], [7, 6], [0, 14], [11, 11]];
const moveList = (moves) => moves.map((m) => m.join(',')).join(' ');

// The parts of a review that the engine's opinion does not touch.
function proofsOf(document) {
  return document.games.map((g) => ({
    moves: g.moves.map((m) => ({ marks: m.marks, line: m.line, alternative: m.alternative || null,
                                 refutation: m.refutation || null })),
    positions: g.positions.map((p) => ({ win: p.win, lost: p.lost, plies: p.plies, win_line: p.win_line,
                                         lost_line: p.lost_line, proven_winner: p.proven_winner,
                                         win_proven: p.win_proven })),
  }));
}

async function main() {
  const analysis = startAnalysis(() => workerFromText(embedded[1]));
  const deadline = setTimeout(() => fail('the analysis worker did not answer within 120 s'), 120000);

  for (const [moves, rule] of [[TwoThrees, 'freestyle'], [TenMoves, 'freestyle'], [ForbiddenBlock, 'renju']]) {
    const budget = { nodes: 200000, ms: 20000 };
    const page = await analysis.ask({ solve: { size: 15, rule, moves, budget } });
    const expected = native(nativeSolve, ['--json', '--rule', rule, '--nodes', '200000', '--ms', '20000',
                                          '--table-mb', '16'], moveList(moves));
    delete page.ms;
    delete expected.ms;
    same(page, expected, `the solve of ${moveList(moves)} under ${rule}`);
  }
  const renjuWin = await analysis.ask({ solve: { size: 15, rule: 'renju', moves: ForbiddenBlock } });
  if (renjuWin.verdict !== 'win' || renjuWin.plies !== 3) fail('no renju win in 3: ' + JSON.stringify(renjuWin));

  const record = '(;GM[4]SZ[15]AB[hh][hi][hj]AW[gi][ii];W[hk];B[hg];W[mm];B[hf])';
  const page = await analysis.ask({ review: { record, turn_ms: 30 } });
  const expected = native(nativeReview, ['--json', '--jobs', '1', '--turn-ms', '30', '-'], record);
  same(proofsOf(page), proofsOf(expected), 'the review');
  if (JSON.stringify(page.games[0].moves[2].marks) !== '["lets_in","win_proven"]') {
    fail('the review marks no let-in at move 3: ' + JSON.stringify(page.games[0].moves[2]));
  }
  // The same game under renju, named by the message, ends with Black's double three on 7,7.
  const renjuRecord = '(;GM[4]SZ[15];B[fh];W[ii];B[gh];W[jj];B[hf];W[kk];B[hg];W[ao];B[hh])';
  const renju = await analysis.ask({ review: { record: renjuRecord, turn_ms: 30, rule: 'renju' } });
  const renjuExpected = native(nativeReview, ['--json', '--jobs', '1', '--turn-ms', '30', '--rule', 'renju', '-'],
                               renjuRecord);
  same(proofsOf(renju), proofsOf(renjuExpected), 'the renju review');
  if (renju.games[0].ending !== 'forbidden point: double three' ||
      !renju.games[0].moves[8].marks.includes('forbidden')) {
    fail('the renju review does not mark the double three: ' + JSON.stringify(renju.games[0].moves[8]));
  }

  const refused = [
    [{ solve: { size: 31, moves: [] } }, 'field "size" must be 6 to 30'],
    [{ solve: { size: 15, moves: [[7, 7], [7, 7]] } }, 'move 2 is on a stone'],
    [{ solve: { size: 15, moves: [], rule: 'caro' } }, 'field "rule" must be "freestyle", "standard" or "renju"'],
    [{ review: { record: '7,7', rule: 'caro' } }, 'field "rule" must be "freestyle", "standard" or "renju"'],
    [{ review: { record: '7,7 7,7' } }, 'move 2 (7,7) is off the board or on a stone'],
    [{ review: { record: '7,7', turn_ms: 0 } }, 'field "turn_ms" must be 1 to 5000'],
    [{ play: {} }, 'neither "solve" nor "review"'],
  ];
  for (const [message, why] of refused) {
    const error = await analysis.ask(message).then(() => null, (e) => e.message);
    if (error === null || !error.includes(why)) fail(`${JSON.stringify(message)}: expected "${why}", got ${error}`);
  }
  analysis.stop();
  clearTimeout(deadline);
  console.log('analysis worker: solves and a review as the native programs give them, refusals in words');
}

main().catch((e) => fail(e.stack || String(e)));

// The line on show: which line of a game's tree (move_tree.js) the page shows, and how far
// along it. A line runs from the first move to the end of a branch; the page steps along
// it, and a move clicked in the move list shows the line through that move. Below a move on
// the game's line the line on show goes on as the game's line does; below any other move
// (a variation, or moves taken back after the game's last) it takes the first move played
// there.
'use strict';

const QuintetView = (() => {
  const T = (typeof QuintetMoveTree !== 'undefined') ? QuintetMoveTree : require('./move_tree.js');

  // A tree of a game's state with each node's children (in the order they were played).
  function shape(state) {
    const tree = T.fromState(state);
    const index = new Map(tree.line.map((n, i) => [n, i]));
    return { tree, children: T.childrenOf(tree), lineIndex: index };
  }

  // The moves after `node` on the line on show through it.
  function continuation(s, node) {
    const after = [];
    for (let n = node; ;) {
      const k = n === 0 ? -1 : s.lineIndex.has(n) ? s.lineIndex.get(n) : null;
      let next = k !== null && k + 1 < s.tree.line.length ? s.tree.line[k + 1] : null;
      if (next === null) {
        const kids = s.children[n];
        if (!kids || kids.length === 0) return after;
        next = kids[0];
      }
      after.push(next);
      n = next;
    }
  }

  // The line through `node`, as the move list's click on it shows.
  function lineThrough(s, node) { return T.pathTo(s.tree, node).concat(continuation(s, node)); }

  // A view that follows the game: its line, shown up to its last move (the head).
  function following(s) {
    return { line: lineThrough(s, T.head(s.tree)), at: s.tree.line.length, following: true };
  }

  // The same view once the game has changed: a view that followed the game follows it still;
  // another keeps its line, which may have grown at its end.
  function refresh(s, view) {
    if (!view || view.following || view.line.some((n) => !s.tree.nodes[n])) return following(s);
    const line = view.line.length ? lineThrough(s, view.line[view.line.length - 1]) : continuation(s, 0);
    return settle(s, { line, at: Math.min(view.at, line.length) });
  }

  // A view stepped to `at` moves along its line; at the head of the game's own line it
  // follows the game again.
  function settle(s, view) {
    const at = Math.max(0, Math.min(view.line.length, view.at));
    const head = T.head(s.tree);
    const gameLength = s.tree.line.length;
    const onGameLine = gameLength === 0 || view.line[gameLength - 1] === head;
    return { line: view.line, at, following: onGameLine && at === gameLength };
  }

  // The view after a click on `node` in the move list: on the line on show it steps there,
  // elsewhere it shows the line through it.
  function pick(s, view, node) {
    const i = view.line.indexOf(node);
    if (node === 0) return settle(s, { line: view.line, at: 0 });
    if (i >= 0) return settle(s, { line: view.line, at: i + 1 });
    const line = lineThrough(s, node);
    return settle(s, { line, at: T.pathTo(s.tree, node).length });
  }

  const shownNode = (view) => (view.at === 0 ? 0 : view.line[view.at - 1]);

  // Where redo goes: the move after the game's last on the line on show (or the first one
  // played there), and the engines' replies after it, as undo took them back together.
  function redoTarget(s, view, players) {
    const head = T.head(s.tree);
    const gameLength = s.tree.line.length;
    const passes = (gameLength === 0 || view.line[gameLength - 1] === head) && view.line.length > gameLength;
    const ahead = passes ? view.line.slice(gameLength) : continuation(s, head);
    if (ahead.length === 0) return 0;
    let k = 0;
    while (k + 1 < ahead.length && players[(gameLength + k + 1) % 2].kind === 'engine') k++;
    return ahead[k];
  }

  const api = { shape, continuation, lineThrough, following, refresh, settle, pick, shownNode, redoTarget };
  if (typeof module === 'object' && module.exports) module.exports = api;
  return api;
})();

// A game's moves with their variations as a tree, as the board server keeps them: nodes[0]
// is the empty board and every other node a move played on its parent's position, with ids
// in the order the moves were first played (a parent's id is below its children's), and no
// node is ever removed. The line is the path from the empty board to the head, the position
// the game goes on from. The in-page API keeps its games' moves in one; the page builds one
// from a game's state (its "moves", with their ids, and its "variations").
(function (root) {
  'use strict';

  // A move: { x, y, by, engineIndex, ms }, and its parent's id.
  function newTree() {
    return { nodes: [{ x: -1, y: -1, parent: 0 }], line: [] };
  }

  const head = (tree) => (tree.line.length ? tree.line[tree.line.length - 1] : 0);

  // The nodes from the first move to `node` (none for the empty board).
  function pathTo(tree, node) {
    const path = [];
    for (let n = node; n !== 0; n = tree.nodes[n].parent) path.push(n);
    return path.reverse();
  }

  // Whether `node` is `ancestor` or a move after it.
  function isAtOrBelow(tree, node, ancestor) {
    for (let n = node; ; n = tree.nodes[n].parent) {
      if (n === ancestor) return true;
      if (n === 0 || n < ancestor) return false;  // parents have smaller ids
    }
  }

  // The move at p played on `parent`'s position, or 0.
  function childAt(tree, parent, p) {
    for (let n = parent + 1; n < tree.nodes.length; n++) {
      const node = tree.nodes[n];
      if (node && node.parent === parent && node.x === p.x && node.y === p.y) return n;
    }
    return 0;
  }

  // Plays `move` at the head: the node already there for that point (which takes the move's
  // player and time; what followed it stays, as a variation), or a new one.
  function playAtHead(tree, move) {
    const at = head(tree);
    let node = childAt(tree, at, move);
    if (node === 0) {
      tree.nodes.push({ ...move, parent: at });
      node = tree.nodes.length - 1;
    } else {
      tree.nodes[node] = { ...move, parent: at };
    }
    tree.line.push(node);
  }

  // Each node's moves after it, in id order.
  function childrenOf(tree) {
    const children = tree.nodes.map(() => []);
    for (let n = 1; n < tree.nodes.length; n++) if (tree.nodes[n]) children[tree.nodes[n].parent].push(n);
    return children;
  }

  // The tree of a game's state: its line from "moves", its other nodes from "variations".
  // Each node keeps the state's fields (x, y, by, ms, engine) and gets its parent.
  function fromState(state) {
    const tree = newTree();
    let parent = 0;
    for (const m of state.moves) {
      tree.nodes[m.id] = { ...m, parent };
      tree.line.push(m.id);
      parent = m.id;
    }
    for (const v of state.variations || []) tree.nodes[v.id] = { ...v };
    for (let n = 1; n < tree.nodes.length; n++) if (!tree.nodes[n]) tree.nodes[n] = null;
    return tree;
  }

  const api = { newTree, head, pathTo, isAtOrBelow, childAt, playAtHead, childrenOf, fromState };
  root.QuintetMoveTree = api;
  if (typeof module === 'object' && module.exports) module.exports = api;
})(typeof globalThis !== 'undefined' ? globalThis : this);

// The move list: the game's moves as a tree, compactly. The game's line (and the moves taken
// back after its last) runs through it; the other moves tried at a position follow the move
// played there, in brackets, each with its own continuation and its own variations nested in
// it. The line on show is marked (the move shown, the moves after it dimmed); a click on a
// move shows it. The list keeps the move shown in sight, scrolling itself only when that
// move changes, so that it can be scrolled by hand meanwhile.
'use strict';

const QuintetMoveList = (() => {
  const T = QuintetMoveTree;

  // options: { s (QuintetView.shape), view, trunk (the line the list runs through), name(x,
  // y) (the point's name), verdict(node, n) (the review's { kind, sign, title } of a move,
  // or null), pick(node) }.
  function render(list, options) {
    const { s, view, trunk } = options;
    const shown = QuintetView.shownNode(view);
    const onShow = new Map(view.line.map((n, i) => [n, i]));
    list.textContent = '';
    const item = (child, className) => {
      const li = document.createElement('li');
      if (className) li.className = className;
      li.appendChild(child);
      list.appendChild(li);
      return li;
    };
    const paren = (text, depth) => {
      const span = document.createElement('span');
      span.textContent = text;
      item(span, 'paren depth-' + Math.min(depth, 3));
    };
    const button = (node, depth) => {
      const m = s.tree.nodes[node];
      const n = T.pathTo(s.tree, node).length;
      const b = document.createElement('button');
      b.type = 'button';
      b.dataset.n = n;
      b.dataset.node = node;
      const i = onShow.has(node) ? onShow.get(node) : -1;
      b.className = 'move' + (node === shown ? ' current' : '') + (i >= view.at ? ' ahead' : '') +
        (i < 0 ? ' off' : '') + (depth > 0 ? ' variation' : '');
      if (m.by === 'opening' || m.by === 'record') b.classList.add(m.by);
      const dot = document.createElement('span');
      dot.className = 'dot ' + (n % 2 === 1 ? 'black' : 'white');
      b.append(`${n}. `, dot, ' ' + options.name(m.x, m.y));
      if (m.by === 'opening') b.title = 'an opening stone';
      const verdict = options.verdict(node, n);
      if (verdict) {
        const sign = document.createElement('span');
        sign.className = 'mark ' + verdict.kind;
        sign.textContent = verdict.sign;
        b.appendChild(sign);
        b.classList.add(verdict.kind);
        b.title = verdict.title;
      }
      b.addEventListener('click', () => options.pick(node));
      item(b, depth > 0 ? 'depth-' + Math.min(depth, 3) : '');
    };
    // A line from `first` on: along `path` where it is given, else by each move's first
    // continuation; after each move but a variation's first, the other moves tried there.
    const sequence = (first, depth, path) => {
      let node = first;
      for (let k = 0; node; k++) {
        button(node, depth);
        if (depth === 0 || k > 0) {
          const parent = s.tree.nodes[node].parent;
          for (const other of s.children[parent]) {
            if (other === node) continue;
            paren('(', depth + 1);
            sequence(other, depth + 1, null);
            paren(')', depth + 1);
          }
        }
        node = path ? path[k + 1] : s.children[node][0];
      }
    };
    if (trunk.length) sequence(trunk[0], 0, trunk);
    else for (const first of s.children[0]) {  // moves tried on the empty board, none of them the game's
      paren('(', 1);
      sequence(first, 1, null);
      paren(')', 1);
    }
  }

  // Scrolls the list, not the page, so that `button` is in sight.
  function scrollTo(list, button) {
    const box = list.getBoundingClientRect();
    const b = button.getBoundingClientRect();
    const top = b.top - box.top + list.scrollTop;
    if (top < list.scrollTop || top + b.height > list.scrollTop + list.clientHeight) {
      list.scrollTop = Math.max(0, top - (list.clientHeight - b.height) / 2);
    }
  }

  return { render, scrollTo };
})();

// quintet board: the board as SVG. The grid, its coordinates and the click targets are drawn
// once per size and way of naming points (see coords.js); the stones, the winning line and
// the ghost stones (a hovered point, the engine's best move so far, a line to show) every
// time the view changes.
'use strict';

const QuintetDraw = (() => {
  const SVG = 'http://www.w3.org/2000/svg';
  const MARGIN = 1.45;  // board units around the grid, for the coordinates
  // Below this many pixels a unit, two-character labels at every line crowd each other: the
  // board then labels every other line, larger.
  const SPARSE_BELOW_PX = 15;

  function el(name, attrs, parent) {
    const node = document.createElementNS(SVG, name);
    for (const [k, v] of Object.entries(attrs)) node.setAttribute(k, v);
    if (parent) parent.appendChild(node);
    return node;
  }

  function starPoints(n) {
    if (n < 9) return [];
    const edge = n >= 13 ? 3 : 2;
    const points = [[edge, edge], [edge, n - 1 - edge], [n - 1 - edge, edge], [n - 1 - edge, n - 1 - edge]];
    if (n % 2 === 1) points.push([(n - 1) / 2, (n - 1) / 2]);
    return points;
  }

  // Draws the empty board of size n into svg, its edges labelled the `mode` way;
  // handlers.point(x, y) on a click or tap, handlers.hover([x, y] or null) as the pointer moves.
  function grid(svg, n, mode, handlers) {
    svg.textContent = '';
    const span = n - 1 + 2 * MARGIN;
    svg.setAttribute('viewBox', `0 0 ${span} ${span}`);
    svg.dataset.size = n;
    svg.dataset.coords = mode;
    const lines = el('g', { class: 'grid' }, svg);
    for (let i = 0; i < n; i++) {
      el('line', { x1: MARGIN, y1: MARGIN + i, x2: MARGIN + n - 1, y2: MARGIN + i }, lines);
      el('line', { x1: MARGIN + i, y1: MARGIN, x2: MARGIN + i, y2: MARGIN + n - 1 }, lines);
    }
    for (const [x, y] of starPoints(n)) el('circle', { class: 'star', cx: MARGIN + x, cy: MARGIN + y, r: 0.1 }, svg);
    // The labels grow with the board, where a unit is small, up to what the margin holds.
    const coords = el('g', { class: 'coords', 'font-size': n > 20 ? 0.66 : n > 15 ? 0.56 : 0.48 }, svg);
    for (let i = 0; i < n; i++) {
      const odd = i % 2 === 1 ? ' odd' : '';
      for (const cy of [MARGIN * 0.42, span - MARGIN * 0.42]) {
        el('text', { class: 'coord across' + odd, x: MARGIN + i, y: cy, 'data-i': i }, coords).textContent =
          QuintetCoords.acrossLabel(i, mode);
      }
      for (const cx of [MARGIN * 0.42, span - MARGIN * 0.42]) {
        el('text', { class: 'coord side' + odd, x: cx, y: MARGIN + i, 'data-i': i }, coords).textContent =
          QuintetCoords.sideLabel(i, n, mode);
      }
    }
    el('g', { id: 'stones' }, svg);
    el('g', { id: 'overlay' }, svg);
    const hits = el('g', { id: 'hits' }, svg);
    for (let x = 0; x < n; x++) {
      for (let y = 0; y < n; y++) {
        const hit = el('rect', { class: 'hit', x: MARGIN + x - 0.5, y: MARGIN + y - 0.5, width: 1, height: 1,
                                 'data-x': x, 'data-y': y }, hits);
        hit.addEventListener('click', () => handlers.point(x, y));
        hit.addEventListener('pointerenter', (e) => { if (e.pointerType === 'mouse') handlers.hover([x, y]); });
        hit.addEventListener('pointerleave', (e) => { if (e.pointerType === 'mouse') handlers.hover(null); });
      }
    }
    fitLabels(svg);
  }

  // Labels every other line when the board is drawn too small for a label at each.
  function fitLabels(svg) {
    const n = Number(svg.dataset.size);
    const width = svg.getBoundingClientRect().width;
    if (!n || !width) return;
    svg.classList.toggle('sparse', width / (n - 1 + 2 * MARGIN) < SPARSE_BELOW_PX);
  }

  // view: { stones: [{x, y}] (the stones shown, in played order), numbers (bool), five
  // ([[x, y]] or null), ghosts: [{x, y, colour, kind ('hover', 'armed', 'best', 'line'),
  // label}] }. The winning line goes under the move numbers, so that they stay readable.
  function position(svg, view) {
    const stones = svg.querySelector('#stones');
    const overlay = svg.querySelector('#overlay');
    stones.textContent = '';
    overlay.textContent = '';
    const count = view.stones.length;
    view.stones.forEach((m, i) => {
      const colour = i % 2 === 0 ? 'black' : 'white';
      el('circle', { class: `stone ${colour}`, cx: MARGIN + m.x, cy: MARGIN + m.y, r: 0.45,
                     'data-x': m.x, 'data-y': m.y, 'data-n': i + 1 }, stones);
    });
    if (view.five && view.five.length >= 5) {
      const a = view.five[0];
      const b = view.five[view.five.length - 1];
      el('line', { class: 'five', x1: MARGIN + a[0], y1: MARGIN + a[1], x2: MARGIN + b[0], y2: MARGIN + b[1] }, stones);
    }
    if (view.numbers) {
      view.stones.forEach((m, i) => {
        const label = String(i + 1);
        el('text', { class: `number on-${i % 2 === 0 ? 'black' : 'white'}`, x: MARGIN + m.x, y: MARGIN + m.y + 0.02,
                     'font-size': label.length > 2 ? 0.34 : 0.42 }, stones).textContent = label;
      });
    }
    if (count > 0) {
      const m = view.stones[count - 1];
      el('circle', { class: 'last', cx: MARGIN + m.x, cy: MARGIN + m.y, r: view.numbers ? 0.47 : 0.16 }, stones);
    }
    for (const g of view.ghosts) {
      el('circle', { class: `stone ghost ${g.kind} ${g.colour}`, cx: MARGIN + g.x, cy: MARGIN + g.y, r: 0.44,
                     'data-x': g.x, 'data-y': g.y }, overlay);
      if (g.label) {
        el('text', { class: `number ghost-label on-${g.colour}`, x: MARGIN + g.x, y: MARGIN + g.y + 0.02,
                     'font-size': 0.42 }, overlay).textContent = g.label;
      }
    }
    svg.dataset.stones = count;
  }

  // The review's score graph: the engine's score for Black position by position (0: before
  // the first move), squeezed so that the middle is an even game; proven wins in the bands at
  // the top (Black) and the bottom (White), each named; proven mistakes flagged red with
  // their move number, moves after which a forced win is proven green; the position shown
  // as a line.
  // pick(k) on a click near position k.
  function graph(svg, review, shown, pick) {
    const W = 600, H = 110, pad = 14, band = 14;
    svg.textContent = '';
    svg.setAttribute('viewBox', `0 0 ${W} ${H}`);
    const n = review.positions.length - 1;
    const x = (k) => pad + (n === 0 ? 0 : (W - 2 * pad) * k / n);
    const mid = H / 2, half = H / 2 - band;
    const y = (p) => p.winner === 'B' ? band / 2 : p.winner === 'W' ? H - band / 2
      : typeof p.black === 'number' ? mid - half * (2 / Math.PI) * Math.atan(p.black / 1000) : null;
    el('rect', { class: 'band black-wins', x: 0, y: 0, width: W, height: band }, svg);
    el('rect', { class: 'band white-wins', x: 0, y: H - band, width: W, height: band }, svg);
    el('text', { class: 'band-label', x: W - 4, y: band / 2 }, svg).textContent = 'Black wins';
    el('text', { class: 'band-label', x: W - 4, y: H - band / 2 }, svg).textContent = 'White wins';
    el('line', { class: 'even', x1: pad, y1: mid, x2: W - pad, y2: mid }, svg);
    let path = '';
    review.positions.forEach((p, k) => {
      const v = y(p);
      if (v === null) { path += ' '; return; }
      path += (path === '' || path.endsWith(' ') ? 'M' : 'L') + x(k).toFixed(1) + ',' + v.toFixed(1);
    });
    el('path', { class: 'score', d: path.replace(/ +/g, ' ').trim() }, svg);
    el('line', { class: 'shown', x1: x(shown), y1: 0, x2: x(shown), y2: H }, svg);
    review.per_move.forEach((m, i) => {
      const kind = m.mistake ? 'mistake' : m.marks.includes('win_proven') ? 'starts' : null;
      if (!kind) return;
      const k = i + 1;
      const v = y(review.positions[k]);
      const cy = v === null ? mid : v;
      el('circle', { class: `flag ${kind}`, cx: x(k), cy, r: 4.5, 'data-n': k }, svg);
      el('text', { class: `flag-label ${kind}`, x: x(k), y: cy < mid ? cy + 13 : cy - 7 }, svg).textContent = k;
    });
    const hit = el('rect', { class: 'hit', x: 0, y: 0, width: W, height: H }, svg);
    hit.addEventListener('click', (e) => {
      const box = svg.getBoundingClientRect();
      const at = (e.clientX - box.left) * W / box.width;
      pick(Math.max(0, Math.min(n, Math.round((at - pad) / ((W - 2 * pad) / Math.max(1, n))))));
    });
  }

  return { grid, fitLabels, position, graph };
})();

// The rules module (src/position/rules.h, what wins and what is forbidden under each rule)
// compiled to WebAssembly (tools/web/rules_module.cpp), for the page's referee: the page
// carries its bytes in base64 (a <script type="text/plain" id="quintet-rules-wasm">), and
// this script compiles them as it runs, so that the referee asks the module and has its
// answer at once. The module is a few KiB, which browsers compile on the page's own thread.
//
// A board is the referee's { size, cells (Int8Array, x * size + y: +1 Black, -1 White) };
// a rule is its name ('freestyle', 'standard', 'renju').
(function (root) {
  'use strict';

  const Kinds = ['', 'overline', 'double four', 'double three'];
  const RuleBits = { freestyle: 0, standard: 1, renju: 4 };

  function bitsOf(rule) {
    if (!Object.prototype.hasOwnProperty.call(RuleBits, rule)) throw new Error('no such rule: ' + rule);
    return RuleBits[rule];
  }

  // The module's functions over a board: each call writes the board's stones into the
  // module's cell buffer and reads the answer from its output buffer.
  function rulesOver(exports) {
    const cellsAt = exports.quintet_rules_cells();
    const outAt = exports.quintet_rules_out();
    // Views are made afresh each call: the module's memory may have grown since.
    function load(board) {
      new Int8Array(exports.memory.buffer, cellsAt, board.size * board.size).set(board.cells);
    }
    const out = (count) => new Int32Array(exports.memory.buffer, outAt, count);
    return {
      // Why Black may not play p ('' when it may).
      forbiddenKind(board, rule, p) {
        load(board);
        return Kinds[exports.quintet_rules_forbidden(board.size, bitsOf(rule), p.x, p.y)];
      },
      // The points forbidden to Black, in scan order (x outer, then y): [{ x, y, kind }].
      forbiddenPoints(board, rule) {
        load(board);
        const n = exports.quintet_rules_forbidden_points(board.size, bitsOf(rule));
        const v = out(3 * n);
        const points = [];
        for (let i = 0; i < n; i++) points.push({ x: v[3 * i], y: v[3 * i + 1], kind: Kinds[v[3 * i + 2]] });
        return points;
      },
      // The winning line through the stone at p under the rule, one end to the other ([] for none).
      winningLine(board, rule, p) {
        load(board);
        const n = exports.quintet_rules_winning_line(board.size, bitsOf(rule), p.x, p.y);
        const v = out(2 * n);
        const line = [];
        for (let i = 0; i < n; i++) line.push({ x: v[2 * i], y: v[2 * i + 1] });
        return line;
      },
      // The rule an INFO rule value asks for (its low byte holds every bit that counts).
      ruleFromBits(bits) {
        const kind = exports.quintet_rules_from_bits(bits & 0xff);
        return Object.keys(RuleBits).find((name) => RuleBits[name] === kind);
      },
    };
  }

  // The module from its bytes. Its only import is the exit a failed allocation takes.
  function load(bytes) {
    const module = new WebAssembly.Module(bytes);
    const imports = {};
    for (const wanted of WebAssembly.Module.imports(module)) {
      imports[wanted.module] = imports[wanted.module] || {};
      imports[wanted.module][wanted.name] = () => { throw new Error('the rules module failed (' + wanted.name + ')'); };
    }
    const instance = new WebAssembly.Instance(module, imports);
    if (instance.exports._initialize) instance.exports._initialize();
    return rulesOver(instance.exports);
  }

  function bytesOfBase64(text) {
    const binary = atob(text.trim());
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
    return bytes;
  }

  const api = { load, Kinds, RuleBits };
  root.QuintetRulesModule = api;
  if (typeof module === 'object' && module.exports) module.exports = api;
  // In a page that carries the module: the referee's rules (QuintetRules).
  const carried = typeof document === 'object' && document.getElementById('quintet-rules-wasm');
  if (carried) root.QuintetRules = load(bytesOfBase64(carried.textContent));
})(typeof globalThis !== 'undefined' ? globalThis : this);

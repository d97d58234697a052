#!/usr/bin/env node
// The same engine everywhere: the bench built with emscripten (with SIMD and without) runs
// under node and must find, position for position, the move, depth and node count of the
// native bench. The times are printed for the record, never judged here.
//
// usage: wasm_bench_test.js NATIVE_BENCH BENCH_SIMD_JS BENCH_JS
'use strict';

const { execFileSync } = require('child_process');

const [nativeBench, ...wasmBenches] = process.argv.slice(2);
if (!nativeBench || wasmBenches.length === 0) {
  console.error('usage: wasm_bench_test.js NATIVE_BENCH BENCH_JS ...');
  process.exit(2);
}

// " 3 diagonal-opening         move 8,6 depth 9 nodes 318628 ms 322" -> what must agree.
function results(output) {
  const lines = output.split('\n').filter((l) => /^\s*\d+ /.test(l));
  const total = /^bench: nodes (\d+) ms (\d+)/m.exec(output);
  return {
    positions: lines.map((l) => l.replace(/ ms \d+\s*$/, '').trim()),
    nodes: total ? total[1] : null,
    ms: total ? Number(total[2]) : null,
  };
}

function run(command, args) {
  return results(execFileSync(command, args, { encoding: 'utf8', maxBuffer: 1 << 24 }));
}

const native = run(nativeBench, []);
if (native.positions.length === 0 || native.nodes === null) {
  console.error('FAIL: the native bench printed no results');
  process.exit(1);
}
let failed = false;
for (const file of wasmBenches) {
  const wasm = run(process.execPath, [file]);
  const differing = native.positions.filter((line, i) => wasm.positions[i] !== line);
  if (wasm.positions.length !== native.positions.length || differing.length > 0 || wasm.nodes !== native.nodes) {
    failed = true;
    console.error(`FAIL: ${file} differs from the native bench`);
    native.positions.forEach((line, i) => {
      if (wasm.positions[i] !== line) console.error(`  native: ${line}\n  wasm:   ${wasm.positions[i]}`);
    });
    console.error(`  total nodes: native ${native.nodes}, wasm ${wasm.nodes}`);
  } else {
    console.log(`${file}: ${native.positions.length} positions, ${wasm.nodes} nodes, as native ` +
                `(${wasm.ms} ms here, native ${native.ms} ms)`);
  }
}
process.exit(failed ? 1 : 0);

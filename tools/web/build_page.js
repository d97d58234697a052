#!/usr/bin/env node
// Assembles quintet.html, the board page with the engine inside, as one file that works
// from the file system and from any static host: the page's stylesheets and scripts
// inlined, the engine's worker script (the WebAssembly modules as base64 in it) in a
// <script type="text/plain"> from which the page starts workers by Blob URL, text files the
// local-mode scripts read (each in a <script type="text/plain" id="ID">), binary files in
// base64 the same way (the rules module's WebAssembly), and the local-mode scripts, which
// run before the page's own. With analysis modules, the analysis worker's script too (the
// solver and the review), in a <script type="text/plain"> of its own so that the engines'
// workers do not carry it. Also writes the worker scripts by themselves, for the tests that
// run them under node.
//
// usage: build_page.js --page-dir DIR --worker-glue FILE --module simd|plain:JS:WASM ...
//                      [--analysis-glue FILE --analysis-module simd|plain:JS:WASM ...
//                       --analysis-out JS] [--text ID:FILE ...] [--base64 ID:FILE ...]
//                      --local FILE ... --out HTML --worker-out JS
'use strict';

const fs = require('fs');
const path = require('path');

function fail(text) {
  process.stderr.write('build_page: ' + text + '\n');
  process.exit(1);
}

function parseArgs(argv) {
  const args = { modules: [], analysis: [], local: [], texts: [] };
  for (let i = 0; i < argv.length; i++) {
    const key = argv[i];
    const value = argv[++i];
    if (value === undefined) fail('missing value after ' + key);
    if (key === '--page-dir') args.pageDir = value;
    else if (key === '--worker-glue') args.workerGlue = value;
    else if (key === '--module') args.modules.push(value);
    else if (key === '--analysis-module') args.analysis.push(value);
    else if (key === '--analysis-glue') args.analysisGlue = value;
    else if (key === '--analysis-out') args.analysisOut = value;
    else if (key === '--local') args.local.push(value);
    else if (key === '--text' || key === '--base64') {
      const colon = value.indexOf(':');
      if (colon < 1 || !/^[\w-]+$/.test(value.slice(0, colon))) fail(key + ' wants ID:FILE, not ' + value);
      args.texts.push({ id: value.slice(0, colon), file: value.slice(colon + 1), base64: key === '--base64' });
    }
    else if (key === '--out') args.out = value;
    else if (key === '--worker-out') args.workerOut = value;
    else fail('unknown option ' + key);
  }
  for (const k of ['pageDir', 'workerGlue', 'out', 'workerOut']) if (!args[k]) fail('--' + k + ' is required');
  if (args.modules.length === 0) fail('no --module');
  if (args.analysis.length && (!args.analysisGlue || !args.analysisOut)) fail('--analysis-module needs --analysis-glue and --analysis-out');
  return args;
}

const read = (file) => fs.readFileSync(file, 'utf8');

// Text that goes between <script> and </script> must not end the element early.
function scriptText(text, what) {
  if (/<\/script/i.test(text) || /<!--/.test(text)) fail(what + ' holds "</script" or "<!--", which would break the page');
  return text;
}

// One set of modules as the worker holds them: `name` = [ {simd, factory, wasm}, ... ], the
// factories each in a scope of its own (`exported` is what the factory script defines), and
// builds whose factories differ only in their file name sharing one.
function moduleTable(name, given, exported, wasmName) {
  const factories = [];
  const entries = [];
  for (const one of given) {
    const [kind, jsFile, wasmFile] = one.split(':');
    if (!['simd', 'plain'].includes(kind) || !jsFile || !wasmFile) fail('a module wants simd|plain:JS:WASM, not ' + one);
    const js = read(jsFile).split(path.basename(wasmFile)).join(wasmName);
    let index = factories.indexOf(js);
    if (index < 0) index = factories.push(js) - 1;
    entries.push({ simd: kind === 'simd', factory: index, wasm: fs.readFileSync(wasmFile).toString('base64') });
  }
  // SIMD first: the worker takes the first build the browser validates.
  entries.sort((a, b) => Number(b.simd) - Number(a.simd));
  const lines = [`const ${name} = (function () {`, '  const factories = [];'];
  factories.forEach((js, i) => {
    lines.push(`  factories[${i}] = (function () {`, js, `  return ${exported};`, '  })();');
  });
  lines.push('  return [');
  for (const e of entries) lines.push(`    { simd: ${e.simd}, factory: factories[${e.factory}], wasm: '${e.wasm}' },`);
  lines.push('  ];', '})();');
  return lines;
}

// What both workers' glue begins with (the choice of a build, the report of a failure).
const workerStart = read(path.join(__dirname, 'worker_start.js'));

// The engine's worker script: its modules, then the workers' shared start and its glue.
function workerScript(args) {
  const lines = [
    '// quintet\'s engine worker, assembled by tools/web/build_page.js from the WebAssembly build: do not edit.',
    ...moduleTable('QUINTET_ENGINE_MODULES', args.modules, 'createQuintetEngine', 'quintet-engine.wasm'),
    '',
    workerStart,
    read(args.workerGlue),
  ];
  return scriptText(lines.join('\n'), 'the worker script');
}

// The analysis worker's script: the solver's and the review's modules, then the workers'
// shared start and its glue.
function analysisScript(args) {
  const lines = [
    '// quintet\'s analysis worker, assembled by tools/web/build_page.js from the WebAssembly build: do not edit.',
    ...moduleTable('QUINTET_ANALYSIS_MODULES', args.analysis, 'createQuintetAnalysis', 'quintet-analysis.wasm'),
    '',
    workerStart,
    read(args.analysisGlue),
  ];
  return scriptText(lines.join('\n'), 'the analysis worker script');
}

// The page with its own files inlined. Only what this builder knows how to carry over is
// accepted: stylesheets, and deferred classic scripts, which move to the end of the body
// (where they run, as deferred scripts do, once the document is parsed), each once: one that
// the local mode carries runs with it. Anything else that names a file fails the build
// rather than make the page load it.
function inlinePage(pageDir, localScripts, texts, worker, analysis) {
  let html = read(path.join(pageDir, 'index.html'));
  const localFile = (href) => {
    const name = href.replace(/^\.?\//, '');
    if (!/^[\w.-]+$/.test(name)) fail('the page names ' + href + ', which is not a file beside index.html');
    return path.join(pageDir, name);
  };
  html = html.replace(/<link\s+rel="stylesheet"\s+href="([^"]+)"\s*\/?>/g,
                      (_, href) => '<style>\n' + read(localFile(href)) + '</style>');
  const pageScripts = [];
  html = html.replace(/<script\b([^>]*)><\/script>\s*/g, (tag, attrs) => {
    const src = /\bsrc="([^"]+)"/.exec(attrs);
    if (!src) return tag;
    if (/\btype="module"/.test(attrs)) fail('the page loads ' + src[1] + ' as a module, which this builder cannot inline');
    if (!/\bdefer\b/.test(attrs)) fail('the page loads ' + src[1] + ' without defer, which this builder cannot move');
    // A script the local mode carries already (the referee, the records) runs once, before the page's.
    const file = localFile(src[1]);
    if (!localScripts.some((local) => path.resolve(local) === path.resolve(file))) pageScripts.push(read(file));
    return '';
  });
  const leftover = /\b(?:src|href)="(?!data:|#|blob:)([^"]*)"/.exec(html);
  if (leftover) fail('the page still names ' + leftover[1] + ', which the single file cannot carry');
  const at = html.lastIndexOf('</body>');
  if (at < 0) fail('the page has no </body>');
  const parts = [
    '<script type="text/plain" id="quintet-engine-worker">\n' + worker + '\n</script>',
    ...(analysis ? ['<script type="text/plain" id="quintet-analysis-worker">\n' + analysis + '\n</script>'] : []),
    ...texts.map(({ id, file, base64 }) => `<script type="text/plain" id="${id}">` +
      (base64 ? fs.readFileSync(file).toString('base64') : scriptText(read(file), file)) + '</script>'),
    ...localScripts.map((file) => '<script>\n' + scriptText(read(file), file) + '</script>'),
    ...pageScripts.map((text, i) => '<script>\n' + scriptText(text, 'page script ' + (i + 1)) + '</script>'),
  ];
  return html.slice(0, at) + parts.join('\n') + '\n' + html.slice(at);
}

function write(file, text) {
  fs.writeFileSync(file + '.tmp', text);
  fs.renameSync(file + '.tmp', file);
}

const args = parseArgs(process.argv.slice(2));
const worker = workerScript(args);
write(args.workerOut, worker + '\n');
const analysis = args.analysis.length ? analysisScript(args) : '';
if (analysis) write(args.analysisOut, analysis + '\n');
write(args.out, inlinePage(args.pageDir, args.local, args.texts, worker, analysis));

// Switches the board page to playing in the page itself, with no server: it sets the page's
// transport (window.quintetTransport, which board.js reaches the server through) to the
// in-page API (local_api.js) over engines that run in Web Workers
// (tools/web/engine_client.js), and window.quintetLocal, for the page to know. It must run
// before the page's own script. The games are kept in the tab's session storage, so that a
// reload finds them.
(function () {
  'use strict';

  window.quintetLocal = true;

  // The first engine tells the engine's name (ABOUT) and is then kept for the first game,
  // so that the first move does not wait for a second start. An engine that cannot start
  // leaves the page working: the game that asks it for a move says what went wrong.
  let spare = null;
  const ready = new Promise((resolve) => {
    setTimeout(() => resolve('quintet'), 10000);
    try {
      spare = QuintetEngines.startEngine();
    } catch (e) {
      resolve('quintet');
      return;
    }
    spare.onLine = (line) => resolve(QuintetLocalEngine.nameFromAbout(line) || 'quintet');
    spare.onExit = () => {
      spare = null;
      resolve('quintet');
    };
    spare.send('ABOUT\n');
  });
  const engine = { name: 'quintet', start: null };
  engine.start = () => {
    if (spare) {
      const e = spare;
      spare = null;
      return e;
    }
    return QuintetEngines.startEngine();
  };

  // Session storage may be refused (a browser set to keep nothing): the games then last as
  // long as the page.
  let storage = null;
  try {
    storage = window.sessionStorage;
    storage.getItem('quintet-local-games');
  } catch (e) {
    storage = null;
  }
  // The built-in openings of each rule, as the page carries them.
  const openings = {};
  for (const rule of ['freestyle', 'standard', 'renju']) {
    const element = document.getElementById(rule === 'freestyle' ? 'quintet-openings-15' : 'quintet-openings-15-' + rule);
    openings[rule] = element ? element.textContent : '';
  }
  const api = QuintetLocalApi.createLocalApi({
    engines: [engine],
    ready: ready.then((name) => { engine.name = name; }),
    openings,
    storage,
    // The solver and the review, when the page carries them: a worker for each solve or review.
    analysis: document.getElementById('quintet-analysis-worker') ? () => QuintetEngines.startAnalysis() : null,
  });

  // As the page's fetch transport: a body is sent as JSON.
  window.quintetTransport = async (method, path, body) => {
    const reply = await api.request(method, path, body === undefined ? '' : body,
                                    body === undefined ? '' : 'application/json');
    return { status: reply.status, text: reply.body };
  };

  // The page says it is going with a request that may not be answered before it has gone.
  window.addEventListener('pagehide', () => api.flush());
})();

// Switches the board page to playing in the page itself, with no server: its requests to
// /api/... (fetch, the beacon it sends when it goes away, and the link to the game record)
// are answered by the in-page API (local_api.js) over engines that run in Web Workers
// (tools/web/engine_client.js). It must run before the page's own script. The page's
// requests for anything else go out unchanged.
(function () {
  'use strict';

  const isApi = (url) => typeof url === 'string' && url.startsWith('/api/');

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
  const api = QuintetLocalApi.createLocalApi({
    engines: [engine],
    ready: ready.then((name) => { engine.name = name; }),
  });

  function targetOf(input) {
    const url = typeof input === 'string' ? input : input instanceof URL ? input.href : input && input.url;
    return isApi(url) ? url : null;
  }

  const pageFetch = window.fetch.bind(window);
  window.fetch = async (input, init = {}) => {
    const target = targetOf(input);
    if (target === null) return pageFetch(input, init);
    const body = init.body === undefined || init.body === null ? '' : String(init.body);
    const reply = await api.request(init.method || 'GET', target, body);
    const headers = new Headers(reply.headers);
    headers.set('Content-Type', reply.contentType);
    return new Response(reply.body, { status: reply.status, headers });
  };

  const pageBeacon = navigator.sendBeacon ? navigator.sendBeacon.bind(navigator) : null;
  navigator.sendBeacon = (url, data) => {
    if (!isApi(url)) return pageBeacon ? pageBeacon(url, data) : false;
    api.request('POST', url, '');
    return true;
  };

  // A link into the API (the game record's download) is answered here and saved as a file.
  document.addEventListener('click', async (event) => {
    const link = event.target.closest && event.target.closest('a[href]');
    if (!link || !isApi(link.getAttribute('href'))) return;
    event.preventDefault();
    const reply = await api.request('GET', link.getAttribute('href'), '');
    const disposition = reply.headers.find(([k]) => k === 'Content-Disposition');
    const name = disposition && /filename="([^"]+)"/.exec(disposition[1]);
    const save = document.createElement('a');
    save.href = URL.createObjectURL(new Blob([reply.body], { type: reply.contentType }));
    save.download = name ? name[1] : 'quintet.sgf';
    document.body.appendChild(save);
    save.click();
    save.remove();
    setTimeout(() => URL.revokeObjectURL(save.href), 10000);
  }, true);
})();

// The first game's path in Debian's WebKitGTK, driven over W3C WebDriver (WebKitWebDriver) by the
// small client below, on an Xvfb display. Its touch actions reach the page as mouse events, so this
// plays the page's pointer path.
import { test, before, after } from 'node:test';
import { spawn } from 'node:child_process';
import { existsSync } from 'node:fs';
import net from 'node:net';
import { startServer, sleep } from './support.mjs';
import assert from 'node:assert/strict';
import { firstGamePath, tapKinds } from './firstgame.mjs';

const DRIVER = process.env.WEBKIT_WEBDRIVER || '/usr/bin/WebKitWebDriver';
const BROWSER = ['webkit2gtk-4.1', 'webkit2gtk-4.0'].map((v) => `/usr/lib/x86_64-linux-gnu/${v}/MiniBrowser`)
  .concat(process.env.WEBKIT_BROWSER || []).reverse().find((p) => existsSync(p));
const VIEWPORT = { width: 412, height: 915 };

let server;
let xvfb;
let driver;
let base;   // the session's WebDriver address
const log = [];

const freePort = () => new Promise((resolve, reject) => {
  const s = net.createServer();
  s.unref();
  s.on('error', reject);
  s.listen(0, '127.0.0.1', () => { const { port } = s.address(); s.close(() => resolve(port)); });
});

// One WebDriver command; a WebDriver error is thrown with its message.
async function command(method, url, body) {
  const res = await fetch(url, {
    method,
    headers: { 'content-type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const json = await res.json();
  if (!res.ok || (json.value && json.value.error)) {
    throw new Error(`WebDriver ${method} ${url.replace(base ?? '', '')}: ${json.value?.error}: ${json.value?.message}`);
  }
  return json.value;
}
const session = (method, path, body) => command(method, `${base}${path}`, body);

// A display of its own, numbered by Xvfb itself.
function startXvfb() {
  const x = spawn('Xvfb', ['-displayfd', '1', '-screen', '0', '1024x1024x24', '-nolisten', 'tcp'],
    { stdio: ['ignore', 'pipe', 'pipe'] });
  return new Promise((resolve, reject) => {
    let seen = '';
    x.stdout.on('data', (chunk) => {
      seen += chunk;
      if (/^\d+\n/.test(seen)) resolve({ process: x, display: `:${parseInt(seen, 10)}` });
    });
    x.on('error', (e) => reject(new Error(`Xvfb did not start (apt-get install xvfb): ${e.message}`)));
    x.on('exit', (code) => reject(new Error(`Xvfb stopped (${code})`)));
    x.stderr.resume();
  });
}

before(async () => {
  if (!BROWSER || !existsSync(DRIVER)) throw new Error('no WebKitGTK WebDriver: apt-get install webkit2gtk-driver');
  server = await startServer();
  xvfb = await startXvfb();
  const port = await freePort();
  driver = spawn(DRIVER, [`--port=${port}`], { stdio: ['ignore', 'pipe', 'pipe'], env: { ...process.env, DISPLAY: xvfb.display } });
  driver.stdout.resume();
  driver.stderr.on('data', (chunk) => log.push(String(chunk).trim()));
  const root = `http://127.0.0.1:${port}`;
  const end = Date.now() + 15000;
  for (;;) {
    try {
      if ((await command('GET', `${root}/status`)).ready) break;
    } catch { /* not listening yet */ }
    if (Date.now() > end) throw new Error('WebKitWebDriver did not start');
    await sleep(100);
  }
  const created = await command('POST', `${root}/session`, {
    capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary: BROWSER, args: ['--automation'] } } },
  });
  base = `${root}/session/${created.sessionId}`;
  // The window's size with the browser's bar and frame around the page, so that the page is a phone's.
  await session('POST', '/window/rect', { x: 0, y: 0, ...VIEWPORT });
  const inner = await session('POST', '/execute/sync', { script: 'return [innerWidth, innerHeight];', args: [] });
  await session('POST', '/window/rect',
    { x: 0, y: 0, width: 2 * VIEWPORT.width - inner[0], height: 2 * VIEWPORT.height - inner[1] });
});

after(async () => {
  if (process.exitCode) console.log(log.slice(-40).join('\n'));
  if (base) await session('DELETE', '').catch(() => {});
  for (const p of [driver, xvfb?.process]) {
    if (p && p.exitCode === null) {
      const gone = new Promise((resolve) => p.once('exit', resolve));
      p.kill('SIGTERM');
      await gone;
    }
  }
  await server?.stop();
});

// Errors the page reports, caught from the moment the first script runs in each page load.
const CATCH_ERRORS = `
  if (!window.__errors) {
    window.__errors = [];
    window.addEventListener('error', (e) => window.__errors.push('pageerror: ' + e.message));
    window.addEventListener('unhandledrejection', (e) => window.__errors.push('pageerror: ' + e.reason));
    const error = console.error.bind(console);
    console.error = (...a) => { window.__errors.push('error: ' + a.join(' ')); error(...a); };
  }`;
let errors = [];
async function collectErrors() {
  errors = errors.concat(await session('POST', '/execute/sync',
    { script: 'const e = window.__errors || []; window.__errors = []; return e;', args: [] }));
}

const phone = {
  evaluate: (fn, arg) => session('POST', '/execute/sync', {
    script: `${CATCH_ERRORS}; return (${fn})(arguments[0]);`, args: [arg === undefined ? null : arg],
  }),
  async goto(url) { await session('POST', '/url', { url }); },
  async reload() { await collectErrors(); await session('POST', '/refresh', {}); },
  async errors() { await collectErrors(); return errors; },
  async touch(points, stepMs, steps) {
    const at = (p) => ({ x: Math.round(p.x), y: Math.round(p.y) });
    const actions = [{ type: 'pointerMove', duration: 0, origin: 'viewport', ...at(points[0]) },
      { type: 'pointerDown', button: 0 }];
    for (let i = 1; i < points.length; i++) {
      const from = points[i - 1];
      const to = points[i];
      for (let s = 1; s <= steps; s++) {
        const k = s / steps;
        actions.push({ type: 'pointerMove', duration: stepMs, origin: 'viewport',
          ...at({ x: from.x + (to.x - from.x) * k, y: from.y + (to.y - from.y) * k }) });
      }
    }
    actions.push({ type: 'pause', duration: stepMs }, { type: 'pointerUp', button: 0 });
    await session('POST', '/actions', { actions: [{ type: 'pointer', id: 'finger', parameters: { pointerType: 'touch' }, actions }] });
    await session('DELETE', '/actions');
  },
};

test('a new player in WebKitGTK', { timeout: 600000 }, async (t) => {
  const { width, height } = await phone.evaluate(() => ({ width: innerWidth, height: innerHeight }));
  console.log(`the page is ${width} x ${height}`);
  await firstGamePath(t, phone, `${server.url}?seed=1`);
  await t.test('its touches reach the page through the pointer path', async () => {
    const kinds = await tapKinds(phone);
    console.log(`a tap brings ${kinds.join(', ')}`);
    assert.ok(kinds.includes('mousedown'), `a tap brought ${kinds}`);
  });
});

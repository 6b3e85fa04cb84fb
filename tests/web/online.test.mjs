// The page and the game services together, in chromium with a phone profile: where the page finds
// the server, and (with the built swipelegion-server) two phones that find each other on the
// leaderboard and a third that takes over one's progress with a transfer code.
// The server binary: $SWIPELEGION_SERVER_BIN, else build/release/server/swipelegion-server.
// Phone screenshots go to build/web-online/.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { spawn } from 'node:child_process';
import { randomBytes } from 'node:crypto';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, statSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {
  REPO, WEB_DIR, sleep, launchBrowser, newPhone, waitReady, dump, waitDump, rect, tap, texts, touchPath,
} from './support.mjs';
import { boardBox, playToEnd } from './firstgame.mjs';

const SERVER_BIN = process.env.SWIPELEGION_SERVER_BIN ||
  path.join(REPO, 'build', 'release', 'server', 'swipelegion-server');
const SHOT_DIR = path.join(REPO, 'build', 'web-online');
const CODE = /\b([2-9A-HJ-NP-Z]{4})-([2-9A-HJ-NP-Z]{4})\b/;

let browser;
const phones = [];
const stops = [];

before(async () => {
  browser = await launchBrowser();
});

after(async () => {
  if (process.exitCode) {
    for (const p of phones) console.log(p.log.slice(-30).join('\n'));
    mkdirSync(SHOT_DIR, { recursive: true });
    for (const [i, p] of phones.entries()) {
      await p.page.screenshot({ path: path.join(SHOT_DIR, `failure-${i}.png`) }).catch(() => {});
    }
  }
  await browser?.close();
  for (const stop of stops.reverse()) await stop();
});

async function until(what, check, timeout = 15000) {
  const end = Date.now() + timeout;
  let last;
  for (;;) {
    last = await check();
    if (last && last.ok) return last.value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}; last: ${JSON.stringify(last && last.value)}`);
    await sleep(100);
  }
}

// ---- where the page finds the server ---------------------------------------

const TYPES = {
  '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.json': 'application/json',
  '.webmanifest': 'application/manifest+json', '.png': 'image/png', '.woff2': 'font/woff2',
  '.data': 'application/octet-stream',
};

// The built page from WEB_DIR, with online.json answered by `onlineJson()`: {status, body}, or
// null to hold the request without an answer.
async function servePage(onlineJson) {
  const held = [];
  const server = createServer((req, res) => {
    const url = new URL(req.url, 'http://x');
    if (url.pathname === '/online.json') {
      const a = onlineJson();
      if (!a) { held.push(res); return; }
      res.writeHead(a.status, { 'Content-Type': 'application/json', 'Cache-Control': 'max-age=3600' });
      res.end(a.body);
      return;
    }
    const rel = url.pathname === '/' ? 'index.html' : decodeURIComponent(url.pathname.slice(1));
    const file = path.join(WEB_DIR, rel);
    if (!file.startsWith(WEB_DIR + path.sep) || !existsSync(file) || !statSync(file).isFile()) {
      res.writeHead(404);
      res.end();
      return;
    }
    res.writeHead(200, { 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream' });
    res.end(readFileSync(file));
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const stop = () => new Promise((resolve) => {
    for (const res of held) res.destroy();
    server.closeAllConnections();
    server.close(() => resolve());
  });
  stops.push(stop);
  return { url: `http://127.0.0.1:${server.address().port}/`, stop };
}

test('the page finds the game services from online.json or ?server=, never from a cache', { timeout: 240000 }, async () => {
  let answer = null;
  const page0 = await servePage(() => answer);
  const origin = page0.url.replace(/\/$/, '');
  const phone = await newPhone(browser);
  phones.push(phone);
  const { page } = phone;
  const json = (body) => ({ status: 200, body });
  // Loaded in this order on one phone: after the first load the service worker serves the page,
  // and each later online.json still comes from the network.
  const cases = [
    { what: 'the file as built (no server)', answer: json(readFileSync(path.join(WEB_DIR, 'online.json'), 'utf8')), server: '' },
    { what: 'the page\'s own host', answer: json('{"server": ""}'), server: origin },
    { what: 'another host', answer: json('{"server": "https://games.example:8443/api/"}'), server: 'https://games.example:8443/api' },
    { what: 'no file', answer: { status: 404, body: '' }, server: '' },
    { what: 'not JSON', answer: json('{"server": '), server: '' },
    { what: 'a server that is not a string', answer: json('{"server": 7}'), server: '' },
    { what: 'an address that is not http', answer: json('{"server": "javascript:alert(1)"}'), server: '' },
    { what: '?server= over the file', query: '?server=http://127.0.0.1:9/x/', answer: json('{"server": ""}'), server: 'http://127.0.0.1:9/x' },
    { what: 'an empty ?server= (offline)', query: '?server=', answer: json('{"server": ""}'), server: '' },
    { what: 'no answer: the page starts anyway', answer: null, server: '' },
  ];
  for (const c of cases) {
    answer = c.answer;
    await page.goto(page0.url + (c.query || ''));
    await waitReady(page, 30000);
    assert.equal(await page.evaluate(() => window.swipelegionHook.server()), c.server, c.what);
    if (c === cases[0]) {
      await until('the service worker to control the page', async () => {
        const ok = await page.evaluate(() => !!(navigator.serviceWorker && navigator.serviceWorker.controller));
        return { ok, value: ok };
      }, 20000);
    }
  }
  // The worker keeps the page's files and never online.json.
  const kept = await page.evaluate(async () => {
    const out = [];
    for (const name of await caches.keys()) {
      for (const r of await (await caches.open(name)).keys()) out.push(new URL(r.url).pathname);
    }
    return out;
  });
  assert.ok(kept.includes('/swipelegion.wasm'), `cached: ${kept.join(' ')}`);
  assert.ok(!kept.includes('/online.json'), 'online.json is cached');
  await phone.context.close();
});

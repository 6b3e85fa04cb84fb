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
import { boardBox, playToEnd, waitStored } from './firstgame.mjs';

const SERVER_BIN = process.env.SWIPELEGION_SERVER_BIN ||
  path.join(REPO, 'build', 'release', 'server', 'swipelegion-server');
const SHOT_DIR = path.join(REPO, 'build', 'web-online');
const CODE = /\b([2-9A-HJ-NP-Z]{4})-([2-9A-HJ-NP-Z]{4})\b/;

let browser;
const phones = [];
const stops = [];
const serverLogs = [];  // what each game server said, shown when a step fails

before(async () => {
  browser = await launchBrowser();
});

after(async () => {
  if (process.exitCode) {
    for (const p of phones) console.log(p.log.slice(-30).join('\n'));
    for (const said of serverLogs) console.log(said().split('\n').slice(-30).join('\n'));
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
    { what: 'no answer after a file that names none: the page starts anyway', answer: null, server: '' },
    // Opened offline, the page keeps to the server found last (the game queues what it sends);
    // an answer that names none forgets it.
    { what: 'the page\'s own host again', answer: json('{"server": ""}'), server: origin },
    { what: 'the phone offline, the page from the service worker', offline: true, answer: json('{"server": null}'), server: origin },
    { what: 'no answer after one', answer: null, server: origin },
    { what: 'a server error after one', answer: { status: 502, body: 'Bad Gateway' }, server: origin },
    { what: '?server= over the one found last', query: '?server=', answer: null, server: '' },
    { what: 'no file after one', answer: { status: 404, body: '' }, server: '' },
    { what: 'no answer after no file', answer: null, server: '' },
  ];
  for (const c of cases) {
    answer = c.answer;
    await phone.context.setOffline(!!c.offline);
    await page.goto(page0.url + (c.query || ''));
    await waitReady(page, 30000);
    assert.equal(await page.evaluate(() => window.swipelegionHook.server()), c.server, c.what);
    await phone.context.setOffline(false);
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

// ---- two phones, one server ------------------------------------------------

// The built game services on a free loopback port, hosting the page too, on a fresh data folder;
// the signing key made for this run only.
async function startGameServer() {
  const data = mkdtempSync(path.join(os.tmpdir(), 'swipelegion-online-'));
  const portFile = path.join(data, 'port');
  const child = spawn(SERVER_BIN, ['--listen', '127.0.0.1', '--port', '0', '--port-file', portFile,
    '--data', path.join(data, 'server'), '--web', WEB_DIR], {
    stdio: ['ignore', 'pipe', 'pipe'],
    env: { ...process.env, SWIPELEGION_SERVER_KEY: randomBytes(32).toString('hex') },
  });
  let said = '';
  child.stdout.on('data', (c) => { said += c; });
  child.stderr.on('data', (c) => { said += c; });
  const stop = () => new Promise((resolve) => {
    const done = () => { rmSync(data, { recursive: true, force: true }); resolve(); };
    if (child.exitCode !== null || child.signalCode !== null) return done();
    const kill = setTimeout(() => child.kill('SIGKILL'), 5000);
    child.once('exit', () => { clearTimeout(kill); done(); });
    child.kill('SIGTERM');
  });
  stops.push(stop);
  const port = await until('the server\'s port file', async () => {
    if (child.exitCode !== null) throw new Error(`the server stopped (${child.exitCode}): ${said}`);
    const text = existsSync(portFile) ? readFileSync(portFile, 'utf8').trim() : '';
    return { ok: /^\d+$/.test(text), value: said };
  }, 15000).then(() => Number(readFileSync(portFile, 'utf8').trim()));
  serverLogs.push(() => said);
  return { url: `http://127.0.0.1:${port}/`, log: () => said, stop };
}

// What one phone does through firstgame.mjs's helpers.
function player(phone) {
  const { page, cdp } = phone;
  return {
    evaluate: (fn, arg) => page.evaluate(fn, arg),
    touch: (points, stepMs, steps) => touchPath(cdp, points, stepMs, steps),
  };
}

async function shot(page, name) {
  mkdirSync(SHOT_DIR, { recursive: true });
  const file = path.join(SHOT_DIR, name);
  await page.screenshot({ path: file });
  console.log(`screenshot: ${file}`);
}

// The calendar's first day claimed (its trophies put the player on the leaderboard whatever the
// first game pays), then the calendar closed.
async function claimAndCloseCalendar(page, cdp) {
  await waitDump(page, (d) => d.screens.includes('DailySign'), 'the calendar');
  await tap(page, cdp, 'UIRoot/DailySign/Panel/Days/Day1/Button');
  await waitDump(page, (d) => d.player.trophy === 10, 'the first day\'s trophies');
  await tap(page, cdp, 'UIRoot/DailySign/Panel/BtnClose');
  await waitDump(page, (d) => !d.screens.includes('DailySign'), 'the calendar to close');
}

// A new phone on the page at `url`, on the menu with its calendar's first day claimed.
async function phoneOnMenu(url) {
  const phone = await newPhone(browser);
  phones.push(phone);
  await phone.page.goto(url);
  await waitReady(phone.page);
  await claimAndCloseCalendar(phone.page, phone.cdp);
  return phone;
}

// The game reopened: on the menu, where the settings are (the calendar closed if it shows again).
async function reopen(page, cdp) {
  await page.reload();
  await waitReady(page);
  await sleep(500);
  if ((await dump(page)).screens.includes('DailySign')) {
    await tap(page, cdp, 'UIRoot/DailySign/Panel/BtnClose');
    await waitDump(page, (d) => !d.screens.includes('DailySign'), 'the calendar to close');
  }
  await waitDump(page, (d) => d.screens.includes('Main'), 'the menu');
}

// The first game played to its end by touch; the dump on its result.
async function playFirstGame(phone) {
  const { page, cdp } = phone;
  const tutorial = await rect(page, 'UIRoot/Tutorial/PlayBtn');
  await tap(page, cdp, tutorial ? 'UIRoot/Tutorial/PlayBtn' : 'UIRoot/Main/BtnPlay');
  const d = await waitDump(page, (x) => x.playing === true && x.round >= 1, 'a game to start');
  const { end } = await playToEnd(player(phone), await boardBox(player(phone), d.grid.length));
  return end;
}

// The rows a leaderboard shows (rank, name, total), from its texts.
function rows(shown) {
  const out = [];
  for (let i = 0; i + 1 < shown.length; i++) {
    const m = /^(Player \d+)( \(you\))?$/.exec(shown[i]);
    if (m) out.push({ name: m[1], you: !!m[2], total: Number(shown[i + 1].replace(/\D/g, '')) });
  }
  return out;
}

async function closeLeaderboard(page, cdp) {
  await tap(page, cdp, 'Leaderboard/Panel/BtnClose');
  await until('the leaderboard to close', async () => {
    const shown = await texts(page, 'Leaderboard');
    return { ok: shown === null, value: shown };
  });
}

// The leaderboard, opened with the trophy counter: its texts once `check` holds for them.
async function leaderboard(phone, check, what) {
  const { page, cdp } = phone;
  if (!(await texts(page, 'Leaderboard'))) await tap(page, cdp, 'UIRoot/Hud/BtnTrophy');
  return until(what, async () => {
    const shown = await texts(page, 'Leaderboard');
    return { ok: !!shown && check(shown), value: shown };
  }, 20000);
}

test('two phones find each other on the leaderboard, and a code moves one\'s progress to a third',
  { timeout: 720000, skip: !existsSync(SERVER_BIN) && `no server at ${SERVER_BIN}` }, async (t) => {
  const server = await startGameServer();
  const origin = server.url.replace(/\/$/, '');
  let a, b, endA, endB;

  await t.test('each phone plays its first game against the server that hosts the page', async () => {
    [a, b] = await Promise.all([phoneOnMenu(`${server.url}?seed=1`), phoneOnMenu(`${server.url}?seed=2`)]);
    for (const p of [a, b]) assert.equal(await p.page.evaluate(() => window.swipelegionHook.server()), origin);
    [endA, endB] = await Promise.all([playFirstGame(a), playFirstGame(b)]);
    console.log(`trophies: A ${endA.player.trophy}, B ${endB.player.trophy}`);
    // The device's id and the outbox live in the data folder, which the page keeps in IndexedDB.
    for (const file of ['device.json', 'outbox.json']) await waitStored(player(a), file);
  });

  await t.test('the leaderboard of each phone lists both players with their totals', async () => {
    const boards = {};
    for (const [name, p, mine, theirs] of [['A', a, endA, endB], ['B', b, endB, endA]]) {
      const shown = await leaderboard(p, (x) => rows(x).length >= 2, `both players on phone ${name}'s leaderboard`);
      console.log(`phone ${name}'s leaderboard: ${JSON.stringify(shown)}`);
      await shot(p.page, `leaderboard-${name.toLowerCase()}.png`);
      const list = rows(shown);
      const own = list.filter((r) => r.you);
      assert.equal(own.length, 1, `one row is the player's own: ${JSON.stringify(list)}`);
      assert.equal(own[0].total, mine.player.trophy, `phone ${name}'s own total`);
      const other = list.filter((r) => !r.you);
      assert.equal(other.length, 1, `one other player: ${JSON.stringify(list)}`);
      assert.equal(other[0].total, theirs.player.trophy, `the other phone's total on phone ${name}`);
      assert.ok(shown.includes('2 players'), `the number of players: ${JSON.stringify(shown)}`);
      boards[name] = { own: own[0].name, other: other[0].name };
    }
    assert.notEqual(boards.A.own, boards.B.own, 'the two phones are two players');
    assert.equal(boards.A.other, boards.B.own, 'phone A sees phone B by its name');
    assert.equal(boards.B.other, boards.A.own, 'phone B sees phone A by its name');
  });

  let code;
  await t.test('phone A backs up and reads a transfer code', async () => {
    const { page, cdp } = a;
    await reopen(page, cdp);
    await tap(page, cdp, 'UIRoot/Main/BtnSetting');
    await tap(page, cdp, 'UIRoot/Setting/Panel/OnlineRow/BtnBackup');
    const shown = await until('the transfer code', async () => {
      const x = await texts(page, 'UIRoot/Backup');
      return { ok: !!x && x.some((t) => CODE.test(t)), value: x };
    });
    code = shown.find((x) => CODE.test(x)).match(CODE).slice(1).join('');
    console.log(`phone A's backup: ${JSON.stringify(shown)}`);
    await shot(page, 'backup-a.png');
  });

  await t.test('a new phone enters the code in Restore and then shows A\'s trophies and coins', async () => {
    assert.ok(code, 'no code');
    const c = await newPhone(browser);
    phones.push(c);
    const { page, cdp } = c;
    // A brand-new phone: the player restores from the first-run tutorial, without a game played first.
    await page.goto(`${server.url}?seed=3`);
    await waitReady(page);
    await waitDump(page, (d) => d.screens.includes('DailySign'), 'the calendar');
    await tap(page, cdp, 'UIRoot/DailySign/Panel/BtnClose');
    await waitDump(page, (d) => !d.screens.includes('DailySign'), 'the calendar to close');
    const fresh = await dump(page);
    assert.ok(fresh.screens.includes('Tutorial'), `the first-run tutorial: ${JSON.stringify(fresh.screens)}`);
    assert.equal(fresh.player.playCount, 0);
    await shot(page, 'first-run-c.png');
    await tap(page, cdp, 'UIRoot/Tutorial/BtnRestore');
    for (const ch of code) await tap(page, cdp, `UIRoot/CodeEntry/Panel/Keypad/Key${ch}`);
    const dashed = `${code.slice(0, 4)}-${code.slice(4)}`;
    await until(`${dashed} typed`, async () => {
      const typed = await texts(page, 'UIRoot/CodeEntry/Panel/CodeFrame');
      return { ok: !!typed && typed[0] === dashed, value: typed };
    }, 5000);
    await tap(page, cdp, 'UIRoot/CodeEntry/Panel/Keypad/BtnOk');
    // Nothing on a fresh phone is newer than the backup: no question, the game is restored.
    const said = await until('the restore\'s result', async () => {
      const x = await texts(page, 'UIRoot/RestoreAsk/Panel');
      return { ok: !!x && !!(await rect(page, 'UIRoot/RestoreAsk/Panel/BtnOk')), value: x };
    });
    console.log(`phone C's restore: ${JSON.stringify(said)}`);
    const d = await waitDump(page, (x) => x.player.trophy === endA.player.trophy && x.player.coin === endA.player.coin,
      'A\'s trophies and coins on phone C');
    assert.equal(d.player.playCount, endA.player.playCount);
    await shot(page, 'restore-c.png');
    await tap(page, cdp, 'UIRoot/RestoreAsk/Panel/BtnOk');
    // As the player reads them, on the counters.
    const counters = await until('the counters', async () => {
      const x = [...((await texts(page, 'UIRoot/Hud/BtnTrophy')) || []), ...((await texts(page, 'UIRoot/Hud/Coin')) || [])];
      return { ok: x.includes(String(endA.player.trophy)) && x.includes(String(endA.player.coin)), value: x };
    });
    assert.ok(counters);
    // A restored game that was played elsewhere has no first-game tutorial: the menu takes taps.
    const menu = await waitDump(page, (x) => !x.screens.includes('Tutorial') && !x.screens.includes('RestoreAsk'),
      'the menu without the tutorial');
    assert.ok(menu.screens.includes('Main'), JSON.stringify(menu.screens));
    await shot(page, 'restored-menu-c.png');
    // The restored game is kept in the browser's storage: a reload still has it.
    await page.reload();
    await waitReady(page);
    const again = await dump(page);
    assert.deepEqual([again.player.trophy, again.player.coin], [endA.player.trophy, endA.player.coin], 'after a reload');
    assert.ok(!again.screens.includes('Tutorial'), `no tutorial after a reload: ${JSON.stringify(again.screens)}`);
  });

  await t.test('with the server gone, the leaderboard says offline with the player\'s own total', async () => {
    const { page, cdp } = b;
    await closeLeaderboard(page, cdp);
    await server.stop();
    const shown = await leaderboard(b, (x) => x.includes('Offline'), 'the offline state');
    console.log(`phone B's leaderboard offline: ${JSON.stringify(shown)}`);
    assert.ok(shown.includes(`Your trophies: ${endB.player.trophy}`), JSON.stringify(shown));
    assert.deepEqual(rows(shown), [], 'no rows offline');
    await shot(page, 'leaderboard-offline-b.png');
    // The game plays on: the next game starts.
    await closeLeaderboard(page, cdp);
    await tap(page, cdp, 'UIRoot/Game/ContinueBtn');
    await until('the next game, or an ad before it', async () => {
      const d = await dump(page);
      return { ok: d.playing || !!(await rect(page, 'AdInterstitial')), value: d.screens };
    });
    assert.deepEqual(b.log.filter((line) => line.startsWith('pageerror')), [], 'errors in the page');
  });
});

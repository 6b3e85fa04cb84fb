// The browser build played as a new player on a phone would: real touches at places on the canvas,
// the game's read-only hook only to find where things are and to read what the game shows.
// SWIPELEGION_SCREENSHOTS=1 also saves the menu and a fight to docs/screenshots/phone-*.png.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { cpSync, mkdtempSync, rmSync, appendFileSync, readFileSync } from 'node:fs';
import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import os from 'node:os';
import path from 'node:path';
import { devices } from 'playwright-core';
import {
  REPO, WEB_DIR, sleep, startServer, launchBrowser, newPhone, waitReady, dump, waitDump, rect, cellRect,
  centre, touchPath, tap,
} from './support.mjs';
import { slide, sameGrid, bestSwipe } from './firstgame.mjs';

const SEED = 1;
const GAME_LIMIT_MS = 300000;   // the first game takes two or three minutes
const SCREENSHOTS = process.env.SWIPELEGION_SCREENSHOTS === '1';
const SHOT_DIR = path.join(REPO, 'docs', 'screenshots');

let server;
let browser;
let phone;

before(async () => {
  server = await startServer();
  browser = await launchBrowser();
  phone = await newPhone(browser);
});

after(async () => {
  if (phone && process.exitCode) {
    // What the phone showed when a step failed, and what the page said.
    console.log(phone.log.slice(-40).join('\n'));
    const file = path.join(REPO, 'build', 'web-test-failure.png');
    await phone.page.screenshot({ path: file }).then(() => console.log(`the screen: ${file}`), () => {});
  }
  await browser?.close();
  await server?.stop();
});

// The board's extent on the page, from its bottom-left and top-right cells.
async function boardBox(page, size) {
  const a = await cellRect(page, 0, 0);
  const b = await cellRect(page, size - 1, size - 1);
  assert.ok(a && b, 'the hook reports no board cells');
  const left = Math.min(a.x, b.x);
  const top = Math.min(a.y, b.y);
  const right = Math.max(a.x + a.w, b.x + b.w);
  const bottom = Math.max(a.y + a.h, b.y + b.h);
  return { x: left, y: top, w: right - left, h: bottom - top, cell: a.w };
}

const STEP = { left: [-1, 0], right: [1, 0], up: [0, -1], down: [0, 1] };

async function swipe(page, cdp, box, dir) {
  const [dx, dy] = STEP[dir];
  const from = { x: box.x + box.w / 2 - dx * box.cell * 0.7, y: box.y + box.h / 2 - dy * box.cell * 0.7 };
  const to = { x: from.x + dx * box.cell * 1.6, y: from.y + dy * box.cell * 1.6 };
  await touchPath(cdp, [from, to], 16, 6);
}

// The saved files as the page keeps them in IndexedDB (emscripten's file system), read from the
// browser's storage, not from the game.
async function savedFiles(page) {
  return page.evaluate(async () => {
    const done = (req) => new Promise((resolve, reject) => {
      req.onsuccess = () => resolve(req.result);
      req.onerror = () => reject(req.error);
    });
    const files = {};
    for (const { name } of await indexedDB.databases()) {
      const db = await done(indexedDB.open(name));
      for (const storeName of db.objectStoreNames) {
        const store = db.transaction(storeName, 'readonly').objectStore(storeName);
        for (const key of await done(store.getAllKeys())) {
          if (typeof key !== 'string') continue;
          const base = key.split('/').pop();
          if (base !== 'fakeplayer.dat' && base !== 'preferences.json') continue;
          const value = await done(store.get(key));
          const c = value && value.contents;
          if (!c) continue;
          const bytes = ArrayBuffer.isView(c) ? new Uint8Array(c.buffer, c.byteOffset, c.byteLength) : new Uint8Array(c);
          files[base] = Array.from(bytes);
        }
      }
      db.close();
    }
    return files;
  });
}

const digest = (bytes) => createHash('sha256').update(Buffer.from(bytes)).digest('hex');

async function closeCalendar(page, cdp) {
  await waitDump(page, (d) => d.screens.includes('DailySign'), 'the calendar');
  await tap(page, cdp, 'UIRoot/DailySign/Panel/BtnClose');
  await waitDump(page, (d) => !d.screens.includes('DailySign'), 'the calendar to close');
}

// The first game shows the tutorial's play button over the menu's.
async function tapPlay(page, cdp) {
  const tutorial = await rect(page, 'UIRoot/Tutorial/PlayBtn');
  await tap(page, cdp, tutorial ? 'UIRoot/Tutorial/PlayBtn' : 'UIRoot/Main/BtnPlay');
  return waitDump(page, (d) => d.playing === true && d.round >= 1, 'a game to start');
}

async function screenshot(page, name) {
  if (!SCREENSHOTS) return;
  const file = path.join(SHOT_DIR, name);
  await page.screenshot({ path: file + '.tmp.png' });
  // Stored at 720 pixels wide like the other screenshots, and small in the repository.
  execFileSync('/usr/bin/python3', ['-c', `
import sys
from PIL import Image
src, dst = sys.argv[1], sys.argv[2]
im = Image.open(src).convert('RGB')
w = 720
im.resize((w, round(im.height * w / im.width)), Image.LANCZOS).save(dst, optimize=True)
`, file + '.tmp.png', file]);
  rmSync(file + '.tmp.png');
}

test('a new player on a phone', { timeout: 600000 }, async (t) => {
  const { page, cdp, context } = phone;
  const url = `${server.url}?seed=${SEED}`;
  let finished;

  await t.test('the page loads and shows the calendar, which a tap closes', async () => {
    await page.goto(url);
    await waitReady(page);
    assert.equal(await page.evaluate(() => window.swipelegionHook.storageOk()), true, 'storage refused');
    await closeCalendar(page, cdp);
  });

  await t.test('a tap on PLAY starts a game and a touch drag moves the tiles', async () => {
    let d = await tapPlay(page, cdp);
    assert.equal(d.board, 'Swipe');
    const size = d.grid.length;
    const box = await boardBox(page, size);
    // The first tiles come in: wait for them, then swipe where they can move.
    d = await waitDump(page, (x) => x.grid.flat().some((v) => v > 0), 'the first tiles');
    await sleep(500);
    d = await dump(page);
    const dir = ['left', 'right', 'up', 'down'].find((x) => !sameGrid(slide(d.grid, x), d.grid));
    assert.ok(dir, `no swipe can move ${JSON.stringify(d.grid)}`);
    const expected = slide(d.grid, dir);
    await swipe(page, cdp, box, dir);
    const moved = await waitDump(page, (x) => !sameGrid(x.grid, d.grid), `the tiles to move ${dir}`, 3000);
    await sleep(600);
    const after = await dump(page);
    // The slid tiles where the slide put them; new tiles only in cells it left empty.
    let fresh = 0;
    expected.forEach((row, r) => row.forEach((v, c) => {
      if (v !== 0) assert.equal(after.grid[r][c], v, `cell row ${r} col ${c} after ${dir}: ${JSON.stringify(after.grid)}`);
      else if (after.grid[r][c] !== 0) fresh++;
    }));
    assert.ok(fresh >= 0 && fresh <= 2, `${fresh} new tiles after one swipe`);
    assert.ok(moved);
  });

  await t.test('the game plays on with swipes until it ends', async () => {
    const d0 = await dump(page);
    const box = await boardBox(page, d0.grid.length);
    const end = Date.now() + GAME_LIMIT_MS;
    let shot = !SCREENSHOTS;
    let i = 0;
    for (;;) {
      const d = await dump(page);
      if (!d.playing && d.round >= 1 && (await rect(page, 'UIRoot/Game/ContinueBtn'))) {
        finished = d;
        break;
      }
      assert.ok(Date.now() < end, `the game did not end in ${GAME_LIMIT_MS / 1000} s: ${JSON.stringify(d)}`);
      if (!shot && d.soldiers.player >= 3 && d.soldiers.enemy >= 3) {
        await screenshot(page, 'phone-fight.png');
        shot = true;
      }
      // Swipes count while a round's countdown runs; the fight in between takes none.
      const dir = d.playing && d.countdown > 0 ? bestSwipe(d.grid, i++) : null;
      if (dir) await swipe(page, cdp, box, dir);
      else await sleep(100);
      await sleep(150);
    }
    console.log(`the game ended in round ${finished.round} after ${((Date.now() - (end - GAME_LIMIT_MS)) / 1000).toFixed(0)} s, ` +
      `bases ${JSON.stringify(finished.baseHp)}`);
    assert.ok(finished.baseHp.enemy <= 0 || finished.baseHp.player <= 0, `a base falls: ${JSON.stringify(finished.baseHp)}`);
    assert.equal(finished.player.playCount, 1);
  });

  await t.test('a reload keeps the trophies, the coins and fakeplayer.dat', async () => {
    // The game writes its files at the end of a game; the page stores them in the browser after.
    let files;
    const end = Date.now() + 15000;
    do {
      files = await savedFiles(page);
      if (files['fakeplayer.dat']) break;
      await sleep(200);
    } while (Date.now() < end);
    assert.ok(files['fakeplayer.dat']?.length > 0, `fakeplayer.dat is not kept; stored: ${Object.keys(files)}`);
    const ghost = digest(files['fakeplayer.dat']);
    await page.reload();
    await waitReady(page);
    const d = await dump(page);
    assert.equal(d.player.trophy, finished.player.trophy, 'trophies after the reload');
    assert.equal(d.player.coin, finished.player.coin, 'coins after the reload');
    assert.equal(d.player.playCount, finished.player.playCount, 'games played after the reload');
    if (finished.baseHp.enemy <= 0) assert.ok(d.player.trophy + d.player.coin > 0, 'a won game pays trophies or coins');
    const again = await savedFiles(page);
    assert.equal(digest(again['fakeplayer.dat'] ?? []), ghost, 'fakeplayer.dat after the reload');
    await closeCalendar(page, cdp);
    await sleep(800);
    await screenshot(page, 'phone-menu.png');
  });

  await t.test('the link board, chosen in the settings, chains three tiles with one drag', async () => {
    // The settings panel is a pop-up of the menu, not a screen of its own: its buttons show it.
    const linkButton = 'UIRoot/Setting/Panel/BoardRow/BtnLink';
    await tap(page, cdp, 'UIRoot/Main/BtnSetting');
    await tap(page, cdp, linkButton);
    await waitDump(page, (d) => d.board === 'Link', 'the link board chosen');
    await tap(page, cdp, 'UIRoot/Setting/Panel/BtnClose');
    const end = Date.now() + 5000;
    while (await rect(page, linkButton)) {
      assert.ok(Date.now() < end, 'the settings do not close');
      await sleep(100);
    }
    await tapPlay(page, cdp);
    let d = await waitDump(page, (x) => x.linkGrid.length > 0, 'the link board\'s tiles');
    await sleep(1000);   // the tiles fall in

    for (let attempt = 0; ; attempt++) {
      d = await dump(page);
      const rows = d.linkGrid.length;
      const at = (x, y) => d.linkGrid[rows - 1 - y][x];
      const chain = findChain(d.linkGrid, 3);
      assert.ok(chain, `no three touching tiles of one level in ${JSON.stringify(d.linkGrid)}`);
      const level = at(chain[0][0], chain[0][1]);
      const points = [];
      for (const [x, y] of chain) points.push(centre(await cellRect(page, x, y)));
      await touchPath(cdp, points, 30, 5);
      // The chain collapses into its last tile, two levels up; the tiles above fall into the gaps.
      const [lx, ly] = chain[chain.length - 1];
      const landed = ly - chain.filter(([x, y]) => x === lx && y < ly).length;
      try {
        await waitDump(page, (x) => x.linkGrid[rows - 1 - landed][lx] === level + 2,
          `a tile of level ${level + 2} at column ${lx} row ${landed}`, 4000);
        break;
      } catch (error) {
        // The board takes no touch while its tiles fall: try again on the board as it is then.
        if (attempt >= 2) throw error;
      }
    }
  });

  await t.test('offline, a reload still starts the game', async () => {
    // The worker has taken over the page and keeps the files of the build.
    await page.waitForFunction(() => navigator.serviceWorker && navigator.serviceWorker.controller !== null,
      null, { timeout: 20000 });
    const cached = await page.evaluate(async () => {
      const names = await caches.keys();
      const counts = {};
      for (const n of names) counts[n] = (await (await caches.open(n)).keys()).length;
      return counts;
    });
    assert.equal(Object.keys(cached).length, 1, `one cache: ${JSON.stringify(cached)}`);
    await context.setOffline(true);
    try {
      await page.reload();
      await waitReady(page);
      const reachable = await page.evaluate(() => fetch('/not-in-the-build.txt').then(() => true, () => false));
      assert.equal(reachable, false, 'the network is still on');
      const d = await dump(page);
      if (d.screens.includes('DailySign')) await closeCalendar(page, cdp);
      const started = await tapPlay(page, cdp);
      assert.equal(started.board, 'Link');
    } finally {
      await context.setOffline(false);
    }
  });
});

// Three (or n) orthogonally touching cells of one level, as [x, y] from the bottom-left.
function findChain(linkGrid, n) {
  const rows = linkGrid.length;
  const cols = linkGrid[0].length;
  const at = (x, y) => linkGrid[rows - 1 - y][x];
  const walk = (chain) => {
    if (chain.length === n) return chain;
    const [x, y] = chain[chain.length - 1];
    for (const [dx, dy] of [[1, 0], [-1, 0], [0, 1], [0, -1]]) {
      const nx = x + dx;
      const ny = y + dy;
      if (nx < 0 || ny < 0 || nx >= cols || ny >= rows) continue;
      if (at(nx, ny) !== at(x, y) || chain.some(([cx, cy]) => cx === nx && cy === ny)) continue;
      const found = walk([...chain, [nx, ny]]);
      if (found) return found;
    }
    return null;
  };
  for (let y = 0; y < rows; y++) {
    for (let x = 0; x < cols; x++) {
      if (at(x, y) === 0) continue;
      const found = walk([[x, y]]);
      if (found) return found;
    }
  }
  return null;
}

test('a new build replaces the old cache', { timeout: 180000 }, async () => {
  // A copy of the build, served, visited, then built again with one file changed.
  const dir = mkdtempSync(path.join(os.tmpdir(), 'swipelegion-web-'));
  const copy = path.join(dir, 'web');
  cpSync(WEB_DIR, copy, { recursive: true });
  const own = await startServer(copy);
  const phone2 = await newPhone(browser);
  const { context } = phone2;
  let page = phone2.page;
  try {
    const url = `${own.url}?seed=${SEED}`;
    const cacheNames = () => page.evaluate(() => caches.keys());
    await page.goto(url);
    await waitReady(page);
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { timeout: 20000 });
    const first = await cacheNames();
    assert.equal(first.length, 1);

    appendFileSync(path.join(copy, 'index.html'), '\n<!-- build 2 -->\n');
    execFileSync('python3', [path.join(REPO, 'frontends', 'web', 'pwa', 'make_pwa.py'), copy], { stdio: 'ignore' });
    const version = /const CACHE = CACHE_PREFIX \+ "([0-9a-f]+)"/.exec(readFileSync(path.join(copy, 'sw.js'), 'utf8'))[1];
    // The player closes the game and opens it again a little later: the worker finds the new build,
    // which takes over and drops the old cache. (Chromium holds that check back for about a minute
    // when the game is reopened at once or reloaded.)
    const reopen = async () => {
      await page.close();
      await sleep(5000);
      page = await context.newPage();
      await page.goto(url);
      await waitReady(page);
    };
    // On a loaded machine the check can land after a later opening: the player opens the game up to
    // three times.
    const newCacheAlone = (names) => names.length === 1 && names[0].endsWith(version);
    let names = [];
    for (let opening = 0; opening < 3 && !newCacheAlone(names); opening++) {
      await reopen();
      const end = Date.now() + 25000;
      do {
        await sleep(200);
        names = await cacheNames();
      } while (!newCacheAlone(names) && Date.now() < end);
    }
    assert.deepEqual(names, [`swipelegion-${version}`], 'the new build\'s cache alone');
    await reopen();
    const html = await page.evaluate(() => fetch('./index.html').then((r) => r.text()));
    assert.match(html, /build 2/, 'the page comes from the new build');
  } finally {
    await context.close();
    await own.stop();
    rmSync(dir, { recursive: true, force: true });
  }
});

// Held sideways the portrait game would be a thin strip: a page asks to turn the phone upright and the
// game waits under it. Upright on a tall phone, the picture fills the screen from top to bottom.
test('a phone held sideways is asked to turn upright; upright, the game fills the screen', { timeout: 120000 }, async () => {
  const context = await browser.newContext({ ...devices['Pixel 7 landscape'], serviceWorkers: 'block' });
  const page = await context.newPage();
  const hook = (name) => page.evaluate((n) => window.swipelegionHook[n](), name);
  try {
    await page.goto(`${server.url}?seed=${SEED}`);
    await page.waitForFunction(() => window.swipelegionHook && window.swipelegionHook.dump() !== null, null,
      { timeout: 30000 });
    await sleep(1000);
    assert.equal(await page.isVisible('#turn'), true, 'the turn-upright page is shown');
    assert.equal(await hook('paused'), true, 'the game waits');
    assert.equal(await hook('ready'), false, 'nothing is drawn under the page');

    for (const size of [{ width: 412, height: 915 }, { width: 390, height: 844 }]) {
      await page.setViewportSize(size);
      await waitReady(page);
      assert.equal(await page.isVisible('#turn'), false, `${size.width}x${size.height}: the page goes`);
      assert.equal(await hook('paused'), false, `${size.width}x${size.height}: the game runs again`);
      await sleep(300);
      const bar = await rect(page, 'UIRoot/Hud/Bar');
      const banner = await rect(page, 'AdBanner');
      assert.ok(bar && banner, 'the heads-up bar and the banner are shown');
      assert.ok(Math.abs(bar.y) < 1, `${size.width}x${size.height}: the bar is at the top, not ${bar.y}`);
      assert.ok(Math.abs(banner.y + banner.h - size.height) < 1,
        `${size.width}x${size.height}: the banner is at the bottom, not ${banner.y + banner.h}`);
    }

    await page.setViewportSize({ width: 915, height: 412 });
    await page.waitForFunction(() => window.swipelegionHook.paused() === true, null, { timeout: 5000 });
    assert.equal(await page.isVisible('#turn'), true, 'turned sideways again, the page is back');
  } finally {
    await context.close();
  }
});

// The swipe board as a player reads it, and the first game's path played on any browser engine:
// load, calendar, a game played by touch to its end, a reload that keeps the progress, the service
// worker in control and a console without errors. An engine is a `phone`:
//   { evaluate(fn, arg), touch(points, stepMs, steps), goto(url), reload(), errors() }
// (each may return a promise)
// where `evaluate` runs `fn(arg)` in the page (awaiting a promise) and `touch` moves one finger
// (or the pointer, where the engine has no touch) down, through the points, and up.
import assert from 'node:assert/strict';
import { sleep } from './support.mjs';

// The swipe board after a slide, before new tiles come in: rows from the top, 0 empty, n a tile of 2^n;
// tiles of one level that meet merge once into the next level.
export function slide(grid, dir) {
  const n = grid.length;
  const lines = [];
  for (let i = 0; i < n; i++) {
    const cells = [];
    for (let j = 0; j < n; j++) {
      // Each line lists its cells from the side the tiles move to.
      if (dir === 'left') cells.push([i, j]);
      if (dir === 'right') cells.push([i, n - 1 - j]);
      if (dir === 'up') cells.push([j, i]);
      if (dir === 'down') cells.push([n - 1 - j, i]);
    }
    lines.push(cells);
  }
  const out = grid.map((row) => row.map(() => 0));
  for (const cells of lines) {
    const values = cells.map(([r, c]) => grid[r][c]).filter((v) => v !== 0);
    const merged = [];
    for (let k = 0; k < values.length; k++) {
      if (k + 1 < values.length && values[k] === values[k + 1]) {
        merged.push(values[k] + 1);
        k++;
      } else {
        merged.push(values[k]);
      }
    }
    merged.forEach((v, k) => { const [r, c] = cells[k]; out[r][c] = v; });
  }
  return out;
}

export const sameGrid = (a, b) => JSON.stringify(a) === JSON.stringify(b);

// A player who keeps the big tiles in the bottom corner and takes the swipe that merges most: every
// merge sends a soldier, so the game ends sooner than with swipes at random. Null when none moves.
export function bestSwipe(grid, turn) {
  const tiles = (g) => g.flat().filter((v) => v > 0).length;
  const order = turn % 2 ? ['down', 'left', 'right', 'up'] : ['left', 'down', 'right', 'up'];
  let best = null;
  let bestScore = -1;
  for (const dir of order) {
    const next = slide(grid, dir);
    if (sameGrid(next, grid)) continue;
    const score = tiles(grid) - tiles(next);   // one less tile for each merge
    if (score > bestScore) {
      best = dir;
      bestScore = score;
    }
  }
  return best;
}

const GAME_LIMIT_MS = 300000;   // the first game takes two or three minutes
const STEP = { left: [-1, 0], right: [1, 0], up: [0, -1], down: [0, 1] };

const hookDump = (phone) => phone.evaluate(() => window.swipelegionHook.dump()).then((t) => JSON.parse(t));
const hookRect = (phone, p) => phone.evaluate((q) => window.swipelegionHook.rect(q), p);
const hookCell = (phone, xy) => phone.evaluate((c) => window.swipelegionHook.cellRect(c[0], c[1]), xy);

async function until(what, timeout, probe) {
  const end = Date.now() + timeout;
  let last;
  for (;;) {
    last = await probe();
    if (last.ok) return last.value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}; last: ${JSON.stringify(last.value)}`);
    await sleep(100);
  }
}

const waitReady = (phone) => until('the first frame', 60000, async () => {
  const ok = await phone.evaluate(() => !!(window.swipelegionHook && window.swipelegionHook.ready()));
  return { ok, value: ok };
});
const waitDump = (phone, check, what, timeout = 15000) => until(what, timeout, async () => {
  const d = await hookDump(phone);
  return { ok: check(d), value: d };
});
// A button's rectangle once it is shown and has stopped moving.
async function waitRect(phone, scenePath) {
  let last = null;
  return until(scenePath, 15000, async () => {
    const r = await hookRect(phone, scenePath);
    const ok = !!(r && last && r.x === last.x && r.y === last.y && r.w === last.w && r.w > 0);
    last = r;
    return { ok, value: r };
  });
}
const centre = (r) => ({ x: r.x + r.w / 2, y: r.y + r.h / 2 });
const tap = async (phone, scenePath) => phone.touch([centre(await waitRect(phone, scenePath))], 40, 0);

async function closeCalendar(phone) {
  await waitDump(phone, (d) => d.screens.includes('DailySign'), 'the calendar');
  await tap(phone, 'UIRoot/DailySign/Panel/BtnClose');
  await waitDump(phone, (d) => !d.screens.includes('DailySign'), 'the calendar to close');
}

// The names of the files the page keeps in IndexedDB (emscripten's file system).
const storedFiles = (phone) => phone.evaluate(async () => {
  const done = (req) => new Promise((resolve, reject) => {
    req.onsuccess = () => resolve(req.result);
    req.onerror = () => reject(req.error);
  });
  const names = [];
  for (const { name } of await indexedDB.databases()) {
    const db = await done(indexedDB.open(name));
    for (const storeName of db.objectStoreNames) {
      const keys = await done(db.transaction(storeName, 'readonly').objectStore(storeName).getAllKeys());
      for (const key of keys) if (typeof key === 'string') names.push(key.split('/').pop());
    }
    db.close();
  }
  return names;
});

// The board's extent on the page, from its bottom-left and top-right cells.
export async function boardBox(phone, size) {
  const a = await hookCell(phone, [0, 0]);
  const b = await hookCell(phone, [size - 1, size - 1]);
  assert.ok(a && b, 'the hook reports no board cells');
  return { x: Math.min(a.x, b.x), y: Math.min(a.y, b.y), w: Math.abs(b.x - a.x) + a.w, h: Math.abs(b.y - a.y) + a.h, cell: a.w };
}

function swipe(phone, box, dir) {
  const [dx, dy] = STEP[dir];
  const from = { x: box.x + box.w / 2 - dx * box.cell * 0.7, y: box.y + box.h / 2 - dy * box.cell * 0.7 };
  return phone.touch([from, { x: from.x + dx * box.cell * 1.6, y: from.y + dy * box.cell * 1.6 }], 16, 6);
}

// Swipes on the board of the game in play until it ends on its result screen; the last dump, and
// whether the page held the screen awake at some time in the game.
export async function playToEnd(phone, box) {
  const start = Date.now();
  let keptAwake = false;
  for (let i = 0; ; ) {
    const d = await hookDump(phone);
    if (!d.playing && d.round >= 1 && (await hookRect(phone, 'UIRoot/Game/ContinueBtn'))) {
      console.log(`the game ended in round ${d.round} after ${((Date.now() - start) / 1000).toFixed(0)} s, ` +
        `bases ${JSON.stringify(d.baseHp)}`);
      return { end: d, keptAwake };
    }
    assert.ok(Date.now() - start < GAME_LIMIT_MS, `the game did not end in ${GAME_LIMIT_MS / 1000} s: ${JSON.stringify(d)}`);
    if (d.playing && !keptAwake) keptAwake = await phone.evaluate(() => window.swipelegionHook.awake());
    // Swipes count while a round's countdown runs; the fight in between takes none.
    const next = d.playing && d.countdown > 0 ? bestSwipe(d.grid, i++) : null;
    if (next) await swipe(phone, box, next);
    else await sleep(100);
    await sleep(150);
  }
}

// The game writes its files at the end of a game; the page stores them in the browser after.
export const waitStored = (phone, file) => until(`${file} in IndexedDB`, 15000, async () => {
  const names = await storedFiles(phone);
  return { ok: names.includes(file), value: names };
});

// Plays the first game's path on `phone` against the page at `url`, as subtests of `t`.
export async function firstGamePath(t, phone, url) {
  let finished;

  await t.test('the page loads and shows the calendar, which a tap closes', async () => {
    await phone.goto(url);
    await waitReady(phone);
    assert.equal(await phone.evaluate(() => window.swipelegionHook.storageOk()), true, 'storage refused');
    await closeCalendar(phone);
  });

  await t.test('the first game, played by touch, goes on to its end', async () => {
    // The first game shows the tutorial's play button over the menu's.
    const tutorial = await hookRect(phone, 'UIRoot/Tutorial/PlayBtn');
    await tap(phone, tutorial ? 'UIRoot/Tutorial/PlayBtn' : 'UIRoot/Main/BtnPlay');
    let d = await waitDump(phone, (x) => x.playing === true && x.round >= 1, 'a game to start');
    assert.equal(d.board, 'Swipe');
    const box = await boardBox(phone, d.grid.length);
    // The first swipe moves the tiles as the board's rule says.
    d = await waitDump(phone, (x) => x.grid.flat().some((v) => v > 0), 'the first tiles');
    await sleep(500);
    d = await hookDump(phone);
    const dir = ['left', 'right', 'up', 'down'].find((x) => !sameGrid(slide(d.grid, x), d.grid));
    assert.ok(dir, `no swipe can move ${JSON.stringify(d.grid)}`);
    await swipe(phone, box, dir);
    const expected = slide(d.grid, dir);
    await waitDump(phone, (x) => !sameGrid(x.grid, d.grid), `the tiles to move ${dir}`, 3000);
    await sleep(600);
    const after = await hookDump(phone);
    expected.forEach((row, r) => row.forEach((v, c) => {
      if (v !== 0) assert.equal(after.grid[r][c], v, `cell row ${r} col ${c} after ${dir}: ${JSON.stringify(after.grid)}`);
    }));

    const played = await playToEnd(phone, box);
    d = played.end;
    finished = d;
    // The screen may sleep again on the result screen, where the browser kept it awake in the game.
    assert.equal(await phone.evaluate(() => window.swipelegionHook.awake()), false, 'the screen kept awake after the game');
    console.log(`the screen was ${played.keptAwake ? '' : 'not '}kept awake during the game`);
    assert.ok(d.baseHp.enemy <= 0 || d.baseHp.player <= 0, `a base falls: ${JSON.stringify(d.baseHp)}`);
    assert.equal(d.player.playCount, 1);
  });

  await t.test('a reload keeps the progress, and the service worker controls the page', async () => {
    assert.ok(finished, 'no finished game');
    await waitStored(phone, 'fakeplayer.dat');
    await phone.reload();
    await waitReady(phone);
    const d = await hookDump(phone);
    for (const key of ['trophy', 'coin', 'playCount']) {
      assert.equal(d.player[key], finished.player[key], `${key} after the reload`);
    }
    await until('the service worker to control the page', 20000, async () => {
      const ok = await phone.evaluate(() => !!(navigator.serviceWorker && navigator.serviceWorker.controller));
      return { ok, value: ok };
    });
    assert.deepEqual(await phone.errors(), [], 'errors in the console');
  });
}

// The kinds of events one tap at an empty corner of the page brings, as "touchstart",
// "pointerdown:touch", "mousedown" and the like.
export async function tapKinds(phone) {
  await phone.evaluate(() => {
    window.__tapKinds = [];
    for (const type of ['touchstart', 'pointerdown', 'mousedown']) {
      window.addEventListener(type, (e) => window.__tapKinds.push(e.pointerType ? `${type}:${e.pointerType}` : type), true);
    }
  });
  const size = await phone.evaluate(() => [innerWidth, innerHeight]);
  await phone.touch([{ x: size[0] - 4, y: size[1] - 4 }], 40, 0);
  await sleep(200);
  return phone.evaluate(() => window.__tapKinds);
}

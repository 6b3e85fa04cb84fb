// What the page keeps in the browser's storage when the browser gets in the way: a second tab of
// the game, storage that runs full, records the page cannot read, the database closed under it,
// storage refused from the start.
// The player's saves here are the settings' board choice (a flush of preferences.json).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import {
  sleep, startServer, launchBrowser, PHONE, waitReady, dump, waitDump, tap, rect,
} from './support.mjs';

const DB = '/data/swipelegion';
const PREFS = `${DB}/preferences.json`;

let server;
let browser;
let url;

before(async () => {
  server = await startServer();
  browser = await launchBrowser();
  url = `${server.url}?seed=1`;
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

// A phone with empty storage and no service worker (a page that is not the game stays that page).
async function newContext() {
  const context = await browser.newContext({ ...PHONE, serviceWorkers: 'block' });
  const log = [];
  const open = async () => {
    const page = await context.newPage();
    page.on('console', (msg) => log.push(`${msg.type()}: ${msg.text()}`));
    page.on('pageerror', (err) => log.push(`pageerror: ${err.message}`));
    return { page, cdp: await context.newCDPSession(page) };
  };
  return { context, log, open };
}

async function startGame(page, cdp) {
  await page.goto(url);
  await waitReady(page);
  const d = await dump(page);
  if (d.screens.includes('DailySign')) {
    await tap(page, cdp, 'UIRoot/DailySign/Panel/BtnClose');
    await waitDump(page, (x) => !x.screens.includes('DailySign'), 'the calendar to close');
  }
}

// The player picks a board in the settings: the game saves its preferences at once.
async function chooseBoard(page, cdp, board) {
  const button = `UIRoot/Setting/Panel/BoardRow/Btn${board}`;
  if (!(await rect(page, button))) await tap(page, cdp, 'UIRoot/Main/BtnSetting');
  await tap(page, cdp, button);
  await waitDump(page, (d) => d.board === board, `the ${board} board chosen`);
}

// The records of the page's IndexedDB store, key -> {timestamp, mode, contents} made plain:
// times as ISO text (or the type of what is there), contents as text. Never makes the database
// (an opening that would is called off); null when the browser does not answer in a few seconds.
async function records(page) {
  return page.evaluate(async ([name]) => {
    const done = (req) => new Promise((resolve, reject) => {
      req.onsuccess = () => resolve(req.result);
      req.onerror = () => reject(req.error);
    });
    const read = async () => {
      const req = indexedDB.open(name);
      req.onupgradeneeded = () => req.transaction.abort();
      let db;
      try {
        db = await done(req);
      } catch {
        return {};  // no database
      }
      const out = {};
      try {
        if (!db.objectStoreNames.contains('FILE_DATA')) return out;
        const store = db.transaction('FILE_DATA', 'readonly').objectStore('FILE_DATA');
        const keys = await done(store.getAllKeys());
        const values = await done(store.getAll());
        keys.forEach((k, i) => {
          const v = values[i];
          const c = v && v.contents;
          out[k] = {
            timestamp: v && v.timestamp instanceof Date && isFinite(v.timestamp.getTime()) ? v.timestamp.toISOString()
              : `(${typeof (v && v.timestamp)}) ${v && v.timestamp}`,
            mode: v && v.mode,
            contents: ArrayBuffer.isView(c) ? new TextDecoder().decode(c) : c === null ? null : typeof c,
          };
        });
      } finally {
        db.close();
      }
      return out;
    };
    return Promise.race([read(), new Promise((resolve) => setTimeout(() => resolve(null), 3000))]);
  }, [DB]);
}

async function waitRecords(page, check, what, timeout = 10000) {
  const end = Date.now() + timeout;
  let last;
  for (;;) {
    last = await records(page);
    if (last && check(last)) return last;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}; stored: ${JSON.stringify(last)}`);
    await sleep(100);
  }
}

// The board choice in the stored preferences.json.
const storedBoard = (r) => {
  const text = r[PREFS]?.contents;
  return typeof text === 'string' ? JSON.parse(text).string?.BoardType : undefined;
};
const storageOk = (page) => page.evaluate(() => window.swipelegionHook.storageOk());

// A player who has played a game (no tutorial over the menu): their preferences.json as the game writes it.
const RETURNING = JSON.stringify({
  format: 'swipelegion-preferences', version: 1,
  int: { firstgame: 0, playercount: 1, playertrophy: 30 }, float: {}, string: { BoardType: 'Swipe' },
});
const FILE_MODE = 0o100644;
const DIR_MODE = 0o040755;

// Writes records straight into the page's IndexedDB store, from a page of the site that is not
// the game, laid out as the game keeps them: key -> {timestamp, mode, contents}; contents given as
// text become bytes, `timestamp: 'now'` a date, anything else is stored as it is.
async function seed(page, entries) {
  await page.goto(`${server.url}not-the-game`);
  await page.evaluate(async ([name, list]) => {
    const req = indexedDB.open(name, 21);
    req.onupgradeneeded = () => {
      const store = req.result.createObjectStore('FILE_DATA');
      store.createIndex('timestamp', 'timestamp', { unique: false });
    };
    const db = await new Promise((resolve, reject) => { req.onsuccess = () => resolve(req.result); req.onerror = () => reject(req.error); });
    const tx = db.transaction('FILE_DATA', 'readwrite');
    for (const [key, record] of list) {
      const value = { ...record };
      if (value.timestamp === 'now') value.timestamp = new Date();
      if (typeof value.contents === 'string') value.contents = new TextEncoder().encode(value.contents);
      tx.objectStore('FILE_DATA').put(value, key);
    }
    await new Promise((resolve, reject) => { tx.oncomplete = resolve; tx.onabort = () => reject(tx.error); });
    db.close();
  }, [DB, Object.entries(entries)]);
}
const returningPlayer = () => ({ [PREFS]: { timestamp: 'now', mode: FILE_MODE, contents: RETURNING } });

// Waits until `check` holds for the dump, watching all the while whether a toast is shown; the
// texts of the toasts seen.
async function watchToasts(page, check, what, timeout = 10000) {
  const seen = new Set();
  const end = Date.now() + timeout;
  for (;;) {
    const d = await dump(page);
    if (d.screens.includes('Toast')) seen.add(d.toast);
    if (check(d, seen)) return [...seen];
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}; toasts ${[...seen]}; last dump: ${JSON.stringify(d)}`);
    await sleep(50);
  }
}

// Pages served over plain http have no Web Locks: the tabs ask each other instead.
const TAB_CASES = [
  { what: 'with Web Locks', init: () => {} },
  { what: 'without Web Locks', init: () => { delete Navigator.prototype.locks; } },
];

test('a second tab of the game waits for the first and never writes the storage', { timeout: 240000 }, async (t) => {
  for (const c of TAB_CASES) await t.test(c.what, () => twoTabs(c.init));
});

async function twoTabs(init) {
  const phone = await newContext();
  await phone.context.addInitScript(init);
  try {
    const first = await phone.open();
    await seed(first.page, returningPlayer());
    await startGame(first.page, first.cdp);

    const second = await phone.open();
    // Every opening of a database by the second tab, counted before any script of the page runs.
    await second.page.addInitScript(() => {
      window.databaseOpens = 0;
      const open = IDBFactory.prototype.open;
      IDBFactory.prototype.open = function (...args) { window.databaseOpens++; return open.apply(this, args); };
    });
    await second.page.goto(url);
    const note = second.page.locator('#other-tab');
    await note.waitFor({ state: 'visible', timeout: 20000 });
    assert.match(await note.innerText(), /open in another tab/);

    // The first tab saves; the second neither plays nor touches the storage.
    await first.page.bringToFront();
    await chooseBoard(first.page, first.cdp, 'Link');
    await waitRecords(first.page, (r) => storedBoard(r) === 'Link', 'the first tab\'s save');
    await sleep(1000);
    assert.equal(await second.page.evaluate(() => window.swipelegionHook.ready()), false, 'the second tab plays');
    assert.equal(await second.page.evaluate(() => window.databaseOpens), 0, 'the second tab opened the storage');

    // The first tab closes: the second takes over, on the first's progress.
    await first.page.close();
    await second.page.bringToFront();
    await waitReady(second.page);
    assert.equal(await note.isVisible(), false, 'the note stays over the game');
    const d = await dump(second.page);
    assert.equal(d.board, 'Link', 'the board the first tab saved');
    assert.equal(await storageOk(second.page), true);
  } catch (error) {
    console.log(phone.log.slice(-30).join('\n'));
    throw error;
  } finally {
    await phone.context.close();
  }
}

// Makes the page's storage full while `window.storageFull` is set: a transaction that writes aborts
// with a QuotaExceededError, as the browser's own does at its commit when the origin's quota is spent.
// (chromium's Storage.overrideQuotaForOrigin reaches only connections opened after it.)
function fullStorage() {
  window.storageFull = false;
  const put = IDBObjectStore.prototype.put;
  IDBObjectStore.prototype.put = function (...args) {
    const request = put.apply(this, args);
    const tx = this.transaction;
    if (window.storageFull && !tx.failing) {
      tx.failing = true;
      const error = new DOMException('The quota has been exceeded.', 'QuotaExceededError');
      Object.defineProperty(tx, 'error', { get: () => error });
      queueMicrotask(() => { try { tx.abort(); } catch { /* ended already */ } });
    }
    return request;
  };
}

test('storage that runs full: the player is told once, and the next save after room comes back is kept',
  { timeout: 120000 }, async () => {
    const phone = await newContext();
    try {
      const { page, cdp } = await phone.open();
      await page.addInitScript(fullStorage);
      await seed(page, returningPlayer());
      await startGame(page, cdp);
      assert.equal(await storageOk(page), true);

      await page.evaluate(() => { window.storageFull = true; });
      await chooseBoard(page, cdp, 'Link');
      const told = await watchToasts(page, (d, seen) => seen.size > 0 && !d.screens.includes('Toast'),
        'the toast of the failed save', 20000);
      assert.deepEqual(told, ['Save failed: Browser storage is full']);
      assert.equal(await storageOk(page), false, 'storage said to be fine while it keeps nothing');
      assert.equal(storedBoard(await records(page)), 'Swipe');

      // Still full: the next save fails too, and the player, told already, is not told again.
      await chooseBoard(page, cdp, 'Swipe');
      await chooseBoard(page, cdp, 'Link');
      const since = Date.now();
      const again = await watchToasts(page, () => Date.now() - since > 3000, 'three seconds');
      assert.deepEqual(again, [], 'a second toast');

      // Room again: the next save reaches storage, and the page says storage is fine again.
      await page.evaluate(() => { window.storageFull = false; });
      await chooseBoard(page, cdp, 'Swipe');
      await chooseBoard(page, cdp, 'Link');
      await waitRecords(page, (r) => storedBoard(r) === 'Link', 'the save after room came back');
      assert.equal(await storageOk(page), true);
      await page.reload();
      await waitReady(page);
      assert.equal((await dump(page)).board, 'Link', 'the board after a reload');
    } catch (error) {
      console.log(phone.log.slice(-30).join('\n'));
      throw error;
    } finally {
      await phone.context.close();
    }
  });

// Records the page cannot load as they are, each next to (or as) a good preferences.json.
const MALFORMED = [
  { what: 'a file record with no contents', key: `${DB}/fakeplayer.dat`, record: { timestamp: 'now', mode: FILE_MODE } },
  { what: 'a file record with null contents', key: `${DB}/fakeplayer.dat`,
    record: { timestamp: 'now', mode: FILE_MODE, contents: null } },
  // Its bytes are good: they are loaded too.
  { what: 'a timestamp that is not a date', key: PREFS,
    record: { timestamp: 'yesterday', mode: FILE_MODE, contents: RETURNING } },
  { what: 'a record that is no record at all', key: `${DB}/notes.txt`, record: 'text where a record belongs' },
  // Readable, only its folder's record is missing: the file is loaded into a folder made for it.
  { what: 'a file under a folder that has no record', key: `${DB}/replays/last.txt`,
    record: { timestamp: 'now', mode: FILE_MODE, contents: 'kept in place' }, loads: true },
];

test('a stored record the page cannot read is kept aside, and the rest loads and saves', { timeout: 300000 }, async (t) => {
  for (const c of MALFORMED) {
    await t.test(c.what, async () => {
      const phone = await newContext();
      try {
        const { page, cdp } = await phone.open();
        await seed(page, { ...returningPlayer(), [c.key]: c.record });
        const bad = (await records(page))[c.key];
        await startGame(page, cdp);
        assert.equal(await storageOk(page), true, 'storage refused');
        assert.equal((await dump(page)).player.trophy, 30, 'the good preferences.json is not loaded');

        await chooseBoard(page, cdp, 'Link');
        const after = await waitRecords(page, (r) => storedBoard(r) === 'Link', 'the next save in storage');
        if (c.loads) {
          assert.deepEqual(after[c.key], bad, 'the file is not kept');
          assert.equal((after[c.key.slice(0, c.key.lastIndexOf("/"))]?.mode & 0o170000), DIR_MODE & 0o170000, "no record of its folder");
        } else {
          const asideKey = `${DB}.corrupt${c.key.slice(DB.length)}`;
          assert.deepEqual(after[asideKey], bad, `not kept as ${asideKey}: ${JSON.stringify(Object.keys(after))}`);
          assert.notDeepEqual(after[c.key], bad, 'the bad record is still in the folder');
        }
        // A load with the record set aside keeps it and adds no second copy.
        await page.reload();
        await waitReady(page);
        assert.equal((await dump(page)).board, 'Link');
        assert.deepEqual(Object.keys(await records(page)).filter((k) => k.includes('.corrupt')).length,
          c.loads ? 0 : 1, 'copies set aside');
      } catch (error) {
        console.log(phone.log.slice(-30).join('\n'));
        throw error;
      } finally {
        await phone.context.close();
      }
    });
  }
});

test('the database closed under the page is opened again; when it cannot be, the player is told',
  { timeout: 120000 }, async () => {
    const phone = await newContext();
    try {
      const { page, cdp } = await phone.open();
      await page.addInitScript(() => {
        // A browser that refuses to open the database while `refuseOpen` is set, and the asks
        // for lasting storage.
        // The page's connections are kept in `connections`.
        window.refuseOpen = false;
        window.persistAsked = 0;
        window.connections = [];
        const open = IDBFactory.prototype.open;
        IDBFactory.prototype.open = function (...args) {
          if (window.refuseOpen) throw new DOMException('refused for the test', 'UnknownError');
          const request = open.apply(this, args);
          request.addEventListener('success', () => window.connections.push(request.result));
          return request;
        };
        if (navigator.storage) {
          const persist = navigator.storage.persist.bind(navigator.storage);
          navigator.storage.persist = () => { window.persistAsked++; return persist(); };
        }
      });
      await seed(page, returningPlayer());
      await startGame(page, cdp);
      await chooseBoard(page, cdp, 'Link');
      await waitRecords(page, (r) => storedBoard(r) === 'Link', 'the first save');
      assert.ok(await page.evaluate(() => window.persistAsked) >= 1, 'lasting storage not asked for after a game');

      // The player clears the site's storage while the game is open: the page stores its folder again.
      const origin = new URL(server.url).origin;
      await cdp.send('Storage.clearDataForOrigin', { origin, storageTypes: 'indexeddb' });
      await waitRecords(page, (r) => storedBoard(r) === 'Link', 'the folder stored again');
      assert.equal(await storageOk(page), true);

      // WebKit closes a page's connection in the background without a word: the next save finds it
      // closed (InvalidStateError) and opens a new one.
      await page.evaluate(() => { for (const c of window.connections) c.close(); });
      await chooseBoard(page, cdp, 'Swipe');
      await waitRecords(page, (r) => storedBoard(r) === 'Swipe', 'the save after the connection closed');
      await chooseBoard(page, cdp, 'Link');
      await waitRecords(page, (r) => storedBoard(r) === 'Link', 'the save after that');
      assert.equal(await storageOk(page), true);

      // Closed again, and this time the browser will not open it: said once, and storage is not fine.
      await page.evaluate(() => { window.refuseOpen = true; });
      await cdp.send('Storage.clearDataForOrigin', { origin, storageTypes: 'indexeddb' });
      const told = await watchToasts(page, (d, seen) => seen.size > 0 && !d.screens.includes('Toast'),
        'the toast of the failed save', 20000);
      assert.equal(told.length, 1);
      assert.match(told[0], /^Save failed: /);
      assert.equal(await storageOk(page), false);

      // It opens again: the next save is kept.
      await page.evaluate(() => { window.refuseOpen = false; });
      await chooseBoard(page, cdp, 'Swipe');
      await waitRecords(page, (r) => storedBoard(r) === 'Swipe', 'the save after the database opens again');
      assert.equal(await storageOk(page), true);
    } catch (error) {
      console.log(phone.log.slice(-30).join('\n'));
      throw error;
    } finally {
      await phone.context.close();
    }
  });

test('storage the browser refuses from the start is said to the player, and the game plays on', { timeout: 60000 }, async () => {
  const phone = await newContext();
  try {
    const { page } = await phone.open();
    await page.addInitScript(() => {
      IDBFactory.prototype.open = () => { throw new DOMException('refused for the test', 'SecurityError'); };
    });
    await page.goto(url);
    await waitReady(page);
    assert.equal(await storageOk(page), false);
    const told = await watchToasts(page, (d, seen) => seen.size > 0, 'the toast of storage refused', 10000);
    assert.match(told[0], /^Save failed: .*progress is not kept/);
    assert.ok((await dump(page)).screens.includes('DailySign'), 'the game does not play on');
  } catch (error) {
    console.log(phone.log.slice(-30).join('\n'));
    throw error;
  } finally {
    await phone.context.close();
  }
});

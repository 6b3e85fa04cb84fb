// The page's phone habits in Debian's chromium: the screen kept awake during a game, the sound back
// after the phone took it away, and installing the game from the settings (or, on an iPhone, a hint
// that shows once how to).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { devices } from 'playwright-core';
import {
  sleep, startServer, launchBrowser, newPhone, waitReady, dump, waitDump, rect, cellRect, centre, tap, tapAt, touchPath,
} from './support.mjs';
import { boardBox, playToEnd, waitStored } from './firstgame.mjs';

let server;
let browser;
const phones = [];

before(async () => {
  server = await startServer();
  browser = await launchBrowser();
});

after(async () => {
  if (process.exitCode) for (const p of phones) console.log(p.log.slice(-20).join('\n'));
  await browser?.close();
  await server?.stop();
});

const url = () => `${server.url}?seed=1`;
const hook = (page, name) => page.evaluate((n) => window.swipelegionHook[n](), name);

async function until(what, check, timeout = 5000) {
  const end = Date.now() + timeout;
  while (!(await check())) {
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(50);
  }
}

async function closeCalendar(page, cdp) {
  await waitDump(page, (d) => d.screens.includes('DailySign'), 'the calendar');
  await tap(page, cdp, 'UIRoot/DailySign/Panel/BtnClose');
  await waitDump(page, (d) => !d.screens.includes('DailySign'), 'the calendar to close');
}

// A phone on the menu, its calendar closed; `init` runs in the page before the game's scripts.
async function onTheMenu(device, init) {
  const phone = await newPhone(browser, device);
  phones.push(phone);
  if (init) await phone.page.addInitScript(init);
  await phone.page.goto(url());
  await waitReady(phone.page);
  await closeCalendar(phone.page, phone.cdp);
  return phone;
}

// PLAY (the tutorial's on a first run), then the game in play.
async function startGame(page, cdp) {
  const tutorial = await rect(page, 'UIRoot/Tutorial/PlayBtn');
  await tap(page, cdp, tutorial ? 'UIRoot/Tutorial/PlayBtn' : 'UIRoot/Main/BtnPlay');
  return waitDump(page, (d) => d.playing === true, 'a game to start');
}

// The game played to its end by touch (`onResult` looks at its result screen), then the page loaded
// again and its calendar closed: a returning player on the menu, whose settings can be opened.
async function finishTheGame({ page, cdp }, onResult) {
  const phone = { evaluate: (fn, arg) => page.evaluate(fn, arg), touch: (points, ms, steps) => touchPath(cdp, points, ms, steps) };
  const played = await playToEnd(phone, await boardBox(phone, (await dump(page)).grid.length));
  played.awakeAfter = await page.evaluate(() => window.swipelegionHook.awake());
  if (onResult) await onResult();
  await waitStored(phone, 'fakeplayer.dat');
  await page.reload();
  await waitReady(page);
  await closeCalendar(page, cdp);
  return played;
}

// The page hidden (another app in front, the screen off) or shown again, as the browser tells it.
async function setHidden(page, hidden) {
  await page.evaluate((h) => {
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (h ? 'hidden' : 'visible') });
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => h });
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
}

let returning;   // the player of the first test, who has played a game

test('the screen stays awake while a game runs, and may sleep again after it', async () => {
  // The browser refuses the first request, as one that wants a tap first does.
  const phone = await onTheMenu(undefined, () => {
    const request = navigator.wakeLock.request.bind(navigator.wakeLock);
    window.wakeRefusals = 1;
    navigator.wakeLock.request = (type) => (window.wakeRefusals-- > 0
      ? Promise.reject(new DOMException('a tap first', 'NotAllowedError')) : request(type));
  });
  const { page, cdp } = phone;
  assert.equal(await hook(page, 'awake'), false, 'awake on the menu');
  await startGame(page, cdp);
  await sleep(300);
  assert.equal(await hook(page, 'awake'), false, 'the refused request');
  const board = centre(await cellRect(page, 1, 1));
  await tapAt(cdp, board);
  await until('the lock after a tap in the game', () => hook(page, 'awake'));

  await setHidden(page, true);
  await until('the lock let go while hidden', async () => !(await hook(page, 'awake')));
  await setHidden(page, false);
  await tapAt(cdp, board);
  await until('the lock again after the next tap', () => hook(page, 'awake'));

  const played = await finishTheGame(phone);
  assert.equal(played.keptAwake, true);
  returning = phone;
  assert.equal(played.awakeAfter, false, 'awake on the result screen');
  assert.equal(await hook(page, 'awake'), false, 'awake on the menu after the game');
});

test('the sound comes back on the next touch after the phone took it away', async () => {
  // Every context the page makes, for the test to take the sound away as a call or a locked screen does.
  const { page, cdp } = await onTheMenu(undefined, () => {
    window.audioContexts = [];
    const Base = window.AudioContext;
    window.AudioContext = class extends Base {
      constructor(...a) { super(...a); window.audioContexts.push(this); }
    };
  });
  const corner = { x: 20, y: 300 };
  await until('sound after the first touch', async () => (await hook(page, 'audioState')) === 'running');
  for (const takeAway of ['suspend', 'close']) {
    await page.evaluate((how) => window.audioContexts[window.audioContexts.length - 1][how](), takeAway);
    await until(`the sound gone (${takeAway})`, async () => (await hook(page, 'audioState')) !== 'running');
    await tapAt(cdp, corner);
    await until(`the sound back after ${takeAway}`, async () => (await hook(page, 'audioState')) === 'running');
  }
  assert.equal(await page.evaluate(() => window.audioContexts.length), 2, 'a new context only after the old one closed');
});

const INSTALL = 'UIRoot/Setting/Panel/InstallRow/BtnInstall';

// The browser's offer, as `beforeinstallprompt` brings it; `answer` is what its prompt() does.
async function offerInstall(page, answer) {
  await page.evaluate((a) => {
    const e = new Event('beforeinstallprompt', { cancelable: true });
    window.prompts = 0;
    e.prompt = () => {
      window.prompts++;
      return a === 'refuse' ? Promise.reject(new DOMException('no tap', 'NotAllowedError'))
        : Promise.resolve({ outcome: a });
    };
    e.userChoice = Promise.resolve({ outcome: a });
    window.dispatchEvent(e);
  }, answer);
}

test('the settings install the game where the browser offers it', async () => {
  assert.ok(returning, 'no player who has played a game');
  const { page, cdp } = returning;
  await tap(page, cdp, 'UIRoot/Main/BtnSetting');
  await sleep(500);
  assert.equal(await rect(page, INSTALL), null, 'an install button with nothing to install');
  // [the player's answer, whether the button is still there after]
  for (const [answer, stays] of [['refuse', true], ['dismissed', false], ['accepted', false]]) {
    await offerInstall(page, answer);
    await tap(page, cdp, INSTALL);
    await until(`the browser asked (${answer})`, () => page.evaluate(() => window.prompts === 1));
    await sleep(300);
    assert.equal(!!(await rect(page, INSTALL)), stays, `the button after "${answer}"`);
  }
  await page.evaluate(() => window.dispatchEvent(new Event('appinstalled')));
  assert.equal(await page.evaluate(() => document.getElementById('install-hint')), null, 'no iPhone hint here');
});

test('on an iPhone, a hint shows once how to put the game on the Home Screen', async () => {
  const hint = (page) => page.evaluate(() => {
    const el = document.getElementById('install-hint');
    return el ? el.textContent : null;
  });
  const phone = await onTheMenu(devices['iPhone 14']);
  const { page, cdp } = phone;
  assert.equal(await hint(page), null, 'the hint before a game was played');
  await startGame(page, cdp);
  await finishTheGame(phone, async () => {
    await until('the hint on the result screen', async () => (await hint(page)) !== null);
    assert.match(await hint(page), /Share.*Add to Home Screen/s, 'the steps');
  });
  assert.equal(await hint(page), null, 'the hint by itself a second time');
  await startGame(page, cdp);
  await finishTheGame(phone, async () => {
    await sleep(500);
    assert.equal(await hint(page), null, 'the hint after the second game');
  });
  // The settings' Install button shows it on demand; its close button takes it away.
  await tap(page, cdp, 'UIRoot/Main/BtnSetting');
  await tap(page, cdp, INSTALL);
  await until('the hint from the Install button', async () => (await hint(page)) !== null);
  const close = await page.evaluate(() => {
    const r = document.getElementById('install-hint-close').getBoundingClientRect();
    return { x: r.x + r.width / 2, y: r.y + r.height / 2 };
  });
  await tapAt(cdp, close);
  await until('the hint closed', async () => (await hint(page)) === null);
  assert.deepEqual(phone.log.filter((l) => /^(error|pageerror)/.test(l)), []);
});

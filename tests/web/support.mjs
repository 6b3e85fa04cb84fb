// What the browser test and the measurement share: the page served from build/web on a loopback
// port, Debian's chromium in a phone profile, and real touches at places on the canvas.
import { spawn, execFileSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium, devices } from 'playwright-core';

export const REPO = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
export const WEB_DIR = process.env.SWIPELEGION_WEB_DIR || path.join(REPO, 'build', 'web');
export const PHONE = devices['Pixel 7'];

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Serves the build folder with python's static server (it knows the wasm type) on a free port.
export async function startServer(dir = WEB_DIR) {
  if (!existsSync(path.join(dir, 'index.html'))) {
    throw new Error(`${dir}/index.html is missing: build the page first (bash scripts/web.sh)`);
  }
  const server = spawn('python3', ['-u', '-m', 'http.server', '0', '--bind', '127.0.0.1', '--directory', dir],
    { stdio: ['ignore', 'pipe', 'pipe'] });
  const port = await new Promise((resolve, reject) => {
    let seen = '';
    const timer = setTimeout(() => reject(new Error(`the file server did not start: ${seen}`)), 10000);
    const onData = (chunk) => {
      seen += chunk;
      const match = /port (\d+)/.exec(seen);
      if (match) {
        clearTimeout(timer);
        resolve(Number(match[1]));
      }
    };
    server.stdout.on('data', onData);
    server.stderr.on('data', onData);
    server.on('exit', (code) => reject(new Error(`the file server stopped (${code}): ${seen}`)));
  });
  server.stdout.resume();
  server.stderr.resume();
  return {
    url: `http://127.0.0.1:${port}/`,
    stop: () => new Promise((resolve) => {
      if (server.exitCode !== null) return resolve();
      server.once('exit', resolve);
      server.kill('SIGTERM');
    }),
  };
}

// Debian's chromium: $CHROMIUM_PATH, else the browser itself behind Debian's wrapper, else PATH.
export function chromiumPath() {
  const candidates = [process.env.CHROMIUM_PATH, '/usr/lib/chromium/chromium'];
  for (const name of ['chromium', 'chromium-browser']) {
    try {
      candidates.push(execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim());
    } catch { /* not on PATH */ }
  }
  const found = candidates.find((c) => c && existsSync(c));
  if (!found) throw new Error('no chromium found: apt-get install chromium, or set CHROMIUM_PATH');
  return found;
}

export async function launchBrowser() {
  return chromium.launch({
    executablePath: chromiumPath(),
    headless: true,
    // No GPU on these machines; keep the frame loop at the display's pace even when unfocused.
    args: ['--disable-background-timer-throttling', '--disable-renderer-backgrounding'],
  });
}

// A new phone with empty storage: touch, a phone's viewport and pixel ratio, mobile (another
// phone's, such as an iPhone's user agent, from `device`).
export async function newPhone(browser, device = PHONE) {
  const { defaultBrowserType, ...profile } = device;
  const context = await browser.newContext({ ...profile, serviceWorkers: 'allow' });
  const page = await context.newPage();
  const log = [];
  page.on('console', (msg) => log.push(`${msg.type()}: ${msg.text()}`));
  page.on('pageerror', (err) => log.push(`pageerror: ${err.message}`));
  const cdp = await context.newCDPSession(page);
  return { context, page, cdp, log };
}

// Waits for the hook to say the first frame is drawn.
export async function waitReady(page, timeout = 30000) {
  await page.waitForFunction(() => window.swipelegionHook && window.swipelegionHook.ready() === true,
    null, { timeout, polling: 50 });
}

export async function dump(page) {
  return JSON.parse(await page.evaluate(() => window.swipelegionHook.dump()));
}

// Polls the dump until `check` holds; returns it, or throws with the last one seen.
export async function waitDump(page, check, what, timeout = 10000) {
  const end = Date.now() + timeout;
  let last;
  for (;;) {
    last = await dump(page);
    if (check(last)) return last;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}; last dump: ${JSON.stringify(last)}`);
    await sleep(50);
  }
}

export async function rect(page, scenePath) {
  return page.evaluate((p) => window.swipelegionHook.rect(p), scenePath);
}

// The texts shown under a UI object, in scene order (null when it is not shown).
export async function texts(page, scenePath) {
  return page.evaluate((p) => window.swipelegionHook.texts(p), scenePath);
}

export async function cellRect(page, x, y) {
  return page.evaluate(([cx, cy]) => window.swipelegionHook.cellRect(cx, cy), [x, y]);
}

// A control refuses presses for its first moments on show (a finger on its way is not a tap).
export const FRESH_MS = 250;

// The button's rectangle once it is shown, has stopped moving (pop-ups slide and scale in) and has
// been there long enough to take a press.
export async function waitRect(page, scenePath, timeout = 10000) {
  const end = Date.now() + timeout;
  let last = null;
  for (;;) {
    const r = await rect(page, scenePath);
    if (r && last && r.x === last.x && r.y === last.y && r.w === last.w && r.h === last.h && r.w > 0) {
      await sleep(FRESH_MS);
      return r;
    }
    last = r;
    if (Date.now() > end) throw new Error(`${scenePath} is not shown (last rect ${JSON.stringify(r)})`);
    await sleep(100);
  }
}

export const centre = (r) => ({ x: r.x + r.w / 2, y: r.y + r.h / 2 });

// One finger: down, moves through the points (a few steps between each), up.
export async function touchPath(cdp, points, stepMs = 16, steps = 4) {
  const at = (p) => [{ x: p.x, y: p.y, radiusX: 4, radiusY: 4, force: 1, id: 1 }];
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: at(points[0]) });
  for (let i = 1; i < points.length; i++) {
    const from = points[i - 1];
    const to = points[i];
    for (let s = 1; s <= steps; s++) {
      await sleep(stepMs);
      const t = s / steps;
      await cdp.send('Input.dispatchTouchEvent',
        { type: 'touchMove', touchPoints: at({ x: from.x + (to.x - from.x) * t, y: from.y + (to.y - from.y) * t }) });
    }
  }
  // Held a moment at the end. Chromium holds the last move back until another input event comes,
  // and a lift alone drops it: a second move at the same place brings it out.
  await sleep(stepMs);
  if (points.length > 1) {
    const last = points[points.length - 1];
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: at({ x: last.x, y: last.y + 0.01 }) });
    await sleep(stepMs);
  }
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
}

export async function tapAt(cdp, point) {
  await touchPath(cdp, [point], 40, 0);
}

// Taps the button at the place the game reports for it.
export async function tap(page, cdp, scenePath) {
  await tapAt(cdp, centre(await waitRect(page, scenePath)));
}

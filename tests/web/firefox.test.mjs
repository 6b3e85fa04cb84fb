// The first game's path in Debian's Firefox ESR, driven by puppeteer-core over WebDriver BiDi, whose
// touch actions reach the page as touch events.
import { test, before, after } from 'node:test';
import { existsSync } from 'node:fs';
import puppeteer from 'puppeteer-core';
import { startServer } from './support.mjs';
import assert from 'node:assert/strict';
import { firstGamePath, tapKinds } from './firstgame.mjs';

const FIREFOX = [process.env.FIREFOX_PATH, '/usr/lib/firefox-esr/firefox-esr', '/usr/bin/firefox-esr']
  .find((p) => p && existsSync(p));

let server;
let browser;
let page;
const log = [];

before(async () => {
  if (!FIREFOX) throw new Error('no Firefox found: apt-get install firefox-esr, or set FIREFOX_PATH');
  server = await startServer();
  browser = await puppeteer.launch({
    browser: 'firefox',
    executablePath: FIREFOX,
    headless: true,
    protocol: 'webDriverBiDi',
  });
  page = await browser.newPage();
  // A phone's viewport and pixel ratio, with touch.
  await page.setViewport({ width: 412, height: 915, deviceScaleFactor: 2.625, isMobile: true, hasTouch: true });
  page.on('console', (msg) => log.push(`${msg.type()}: ${msg.text()}`));
  page.on('pageerror', (err) => log.push(`pageerror: ${err.message}`));
});

after(async () => {
  if (process.exitCode) console.log(log.slice(-40).join('\n'));
  await browser?.close();
  await server?.stop();
});

const phone = {
  evaluate: (fn, arg) => page.evaluate(fn, arg),
  goto: (url) => page.goto(url),
  reload: () => page.reload(),
  errors: () => log.filter((line) => /^(error|pageerror):/.test(line)),
  async touch(points, stepMs, steps) {
    const finger = await page.touchscreen.touchStart(points[0].x, points[0].y);
    for (let i = 1; i < points.length; i++) {
      const from = points[i - 1];
      const to = points[i];
      for (let s = 1; s <= steps; s++) {
        await new Promise((r) => setTimeout(r, stepMs));
        await finger.move(from.x + (to.x - from.x) * (s / steps), from.y + (to.y - from.y) * (s / steps));
      }
    }
    await new Promise((r) => setTimeout(r, stepMs));
    await finger.end();
  },
};

test('a new player in Firefox', { timeout: 600000 }, async (t) => {
  const shown = await page.evaluate(() => `${innerWidth} x ${innerHeight} at ${devicePixelRatio} device pixels a pixel`);
  console.log(`the page is ${shown}`);
  await firstGamePath(t, phone, `${server.url}?seed=1`);
  await t.test('its touches reach the page as touch events', async () => {
    const kinds = await tapKinds(phone);
    assert.ok(kinds.includes('touchstart') && kinds.includes('pointerdown:touch'), `a tap brought ${kinds}`);
  });
});

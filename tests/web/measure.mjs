// Size and speed of the browser build, measured against their budgets:
//   the wasm plus the scripts, gzipped, under 1 MB (the other files reported apart);
//   the first frame drawn within 1 s of the start of the page's navigation;
//   a 100-soldier fight (?bench=fight100) over 10 s of requestAnimationFrame times: a median frame
//   interval of at most 16.7 ms and a 95th percentile of at most 20 ms, the game's own times beside.
// Prints the figures, keeps them in build/web-figures.txt, and exits with 1 when a checked limit is missed.
// What fails the run: the size always (it does not depend on the machine); the first frame only past
// three times its budget; the frame interval budgets only with SWIPELEGION_STRICT_TIMING=1. Headless
// chromium on a CI box paints in software on two shared cores, so its frame pace says little about a
// phone and would fail at random; the game's own work per frame (update, draw list, paint) is checked
// against the 16.7 ms of a frame instead.
import { mkdirSync, readdirSync, readFileSync, statSync, writeFileSync, renameSync } from 'node:fs';
import path from 'node:path';
import { gzipSync } from 'node:zlib';
import { REPO, WEB_DIR, sleep, startServer, launchBrowser, newPhone, waitReady, dump } from './support.mjs';

const FIGURES = process.env.SWIPELEGION_FIGURES || path.join(REPO, 'build', 'web-figures.txt');
const CODE_BUDGET = 1000 * 1000;
const FIRST_FRAME_BUDGET_MS = 1000;
const MEDIAN_BUDGET_MS = 16.7;
const P95_BUDGET_MS = 20;
const FIRST_LOADS = 3;
const BENCH_MS = 10000;

const STRICT_TIMING = process.env.SWIPELEGION_STRICT_TIMING === '1';
const FIRST_FRAME_LIMIT_MS = 3 * FIRST_FRAME_BUDGET_MS;

const lines = [];
const misses = [];
const say = (line) => { lines.push(line); console.log(line); };
// A budget only reported: 'over budget' instead of failing the run.
const report = (ok) => (ok ? 'ok' : 'over budget (reported, not checked)');
const kb = (bytes) => `${(bytes / 1024).toFixed(1)} KiB`;
const ms = (v) => (typeof v === 'number' ? `${v.toFixed(2)} ms` : String(v));
const check = (ok, what) => { if (!ok) misses.push(what); return ok ? 'ok' : 'MISSED'; };

function percentile(sorted, p) {
  if (sorted.length === 0) return NaN;
  const i = Math.min(sorted.length - 1, Math.max(0, Math.ceil((p / 100) * sorted.length) - 1));
  return sorted[i];
}

function files(dir, base = dir) {
  return readdirSync(dir).flatMap((name) => {
    const full = path.join(dir, name);
    return statSync(full).isDirectory() ? files(full, base) : [path.relative(base, full)];
  });
}

function sizes() {
  say('== size (gzip -9)');
  let code = 0;
  let rest = 0;
  let restRaw = 0;
  for (const rel of files(WEB_DIR).sort()) {
    const data = readFileSync(path.join(WEB_DIR, rel));
    const gz = gzipSync(data, { level: 9 }).length;
    // The code: the module and every script of the page but the service worker.
    const isCode = rel.endsWith('.wasm') || (rel.endsWith('.js') && rel !== 'sw.js');
    if (isCode) code += gz;
    else { rest += gz; restRaw += data.length; }
    say(`  ${rel.padEnd(32)} ${kb(data.length).padStart(12)} raw ${kb(gz).padStart(12)} gzipped${isCode ? '  (code)' : ''}`);
  }
  say(`  wasm + script: ${kb(code)} gzipped, budget ${kb(CODE_BUDGET)}: ${check(code < CODE_BUDGET, 'code size')}`);
  say(`  everything else (assets, fonts, page, icons): ${kb(restRaw)} raw, ${kb(rest)} gzipped`);
}

async function firstFrames(browser, url) {
  say(`== first frame (ms from the start of navigation; ${FIRST_LOADS} first visits, each a new phone, then a reload)`);
  const cold = [];
  const warm = [];
  for (let i = 0; i < FIRST_LOADS; i++) {
    const { context, page } = await newPhone(browser);
    try {
      for (const [kind, list] of [['first visit', cold], ['reload', warm]]) {
        if (kind === 'first visit') await page.goto(url);
        else await page.reload();
        await waitReady(page);
        const t = await page.evaluate(() => ({
          first: window.swipelegionHook.firstFrameMs,
          load: performance.getEntriesByType('navigation')[0]?.loadEventEnd ?? null,
        }));
        list.push(t.first);
        say(`  ${kind.padEnd(12)} first frame ${ms(t.first)}  (load event ${ms(t.load)})`);
        // Let the service worker take over before the reload.
        if (kind === 'first visit') {
          await page.waitForFunction(() => !navigator.serviceWorker || navigator.serviceWorker.controller,
            null, { timeout: 20000 }).catch(() => {});
        }
      }
    } finally {
      await context.close();
    }
  }
  const median = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];
  const worstCold = Math.max(...cold);
  say(`  first visit: median ${ms(median(cold))}, worst ${ms(worstCold)}; reload: median ${ms(median(warm))}`);
  say(`  budget ${FIRST_FRAME_BUDGET_MS} ms on the first visit's median: ${report(median(cold) <= FIRST_FRAME_BUDGET_MS)}; ` +
    `checked limit ${FIRST_FRAME_LIMIT_MS} ms: ${check(median(cold) <= FIRST_FRAME_LIMIT_MS, 'first frame')}`);
}

async function fight(browser, url) {
  say(`== 100-soldier fight (?bench=fight100), ${BENCH_MS / 1000} s of requestAnimationFrame times`);
  const { context, page, log } = await newPhone(browser);
  try {
    await page.goto(`${url}?bench=fight100`);
    await waitReady(page);
    await sleep(1000);   // past the start-up frames
    const before = await dump(page);
    const stamps = await page.evaluate((span) => new Promise((resolve) => {
      const times = [];
      const frame = (t) => {
        times.push(t);
        if (t - times[0] < span) requestAnimationFrame(frame);
        else resolve(times);
      };
      requestAnimationFrame(frame);
    }), BENCH_MS);
    const stats = await page.evaluate(() => window.swipelegionHook.frameStats());
    const afterDump = await dump(page);
    // Browsers coarsen the times to 0.1 ms or so: round away the float noise of the differences.
    const intervals = stamps.slice(1).map((t, i) => Math.round((t - stamps[i]) * 1000) / 1000).sort((a, b) => a - b);
    const median = percentile(intervals, 50);
    const p95 = percentile(intervals, 95);
    say(`  soldiers at the start ${JSON.stringify(before.soldiers)}, at the end ${JSON.stringify(afterDump.soldiers)}`);
    say(`  frames ${intervals.length + 1}; interval median ${ms(median)}, p95 ${ms(p95)}, max ${ms(intervals[intervals.length - 1])}`);
    const judge = (ok, what) => (STRICT_TIMING ? check(ok, what) : report(ok));
    say(`  budget median <= ${MEDIAN_BUDGET_MS} ms: ${judge(median <= MEDIAN_BUDGET_MS, 'frame median')}; ` +
      `p95 <= ${P95_BUDGET_MS} ms: ${judge(p95 <= P95_BUDGET_MS, 'frame p95')}`);
    if (stats) {
      const part = (name) => (stats[name] ? `median ${ms(stats[name].median)}, p95 ${ms(stats[name].p95)}` : 'n/a');
      say(`  the game's own, over its last 10 s (${stats.frames} frames): update ${part('updateMs')}; ` +
        `draw list ${part('drawListMs')}; paint ${part('paintMs')}`);
      const own = ['updateMs', 'drawListMs', 'paintMs'].reduce((sum, k) => sum + (stats[k]?.median ?? 0), 0);
      say(`  the game's own work, median per frame ${ms(own)}, within one frame of ${MEDIAN_BUDGET_MS} ms: ` +
        `${check(own <= MEDIAN_BUDGET_MS, "the game's own frame work")}`);
    } else {
      say('  the game reports no frameStats');
      misses.push('frame stats');
    }
    const total = before.soldiers ? before.soldiers.player + before.soldiers.enemy : 0;
    if (total < 90) {
      say(`  only ${total} soldiers on the field at the start: not the 100-soldier fight`);
      misses.push('fight size');
    }
  } catch (error) {
    console.log(log.slice(-20).join('\n'));
    throw error;
  } finally {
    await context.close();
  }
}

async function main() {
  const server = await startServer();
  const browser = await launchBrowser();
  try {
    say(`Swipe Legion browser build, measured ${new Date().toISOString()} in headless ${browser.version()}, ` +
      'Pixel 7 phone profile (412x839 CSS px at 2.625)');
    sizes();
    await firstFrames(browser, server.url);
    await fight(browser, server.url);
  } finally {
    await browser.close();
    await server.stop();
  }
  say(misses.length ? `MISSED: ${misses.join(', ')}` : 'all checked limits kept');
  mkdirSync(path.dirname(FIGURES), { recursive: true });
  writeFileSync(FIGURES + '.tmp', lines.join('\n') + '\n');
  renameSync(FIGURES + '.tmp', FIGURES);
  console.log(`figures kept in ${FIGURES}`);
  process.exitCode = misses.length ? 1 : 0;
}

main().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});

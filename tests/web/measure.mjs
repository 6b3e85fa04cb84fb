// Size and speed of the browser build, measured against their budgets:
//   the wasm plus the scripts, gzipped, under 1 MB (the other files reported apart);
//   the first frame drawn within 1 s of the start of the page's navigation;
//   a 100-soldier fight (?bench=fight100) over 10 s of requestAnimationFrame times: a median frame
//   interval of at most 16.7 ms and a 95th percentile of at most 20 ms, the game's own times beside;
//   the same fight with the main thread slowed 4x (CPU throttling): the frame interval's p95 against 20 ms;
//   the CPU the fight costs per frame beside a reference, as a ratio (at most 1.3): the same page running
//   the same game, its painting replaced by the recorded frames drawn purely from bitmaps rendered before
//   the run (installRecorder);
//   how many frames the page paints in 10 s on the calendar and on the menu, left alone.
// Prints the figures, keeps them in build/web-figures.txt, and exits with 1 when a checked limit is missed.
// What fails the run: the size always (it does not depend on the machine); the first frame only past
// three times its budget; the CPU ratio past 3 (both sides run on the same machine at the same time, so
// the ratio hardly depends on it); the still menu painted in more than half its frames; the frame
// interval budgets, throttled or not, only with SWIPELEGION_STRICT_TIMING=1. Headless
// chromium on a CI box paints in software on two shared cores, so its frame pace says little about a
// phone and would fail at random; the game's own work per frame (update, draw list, paint) is checked
// against the 16.7 ms of a frame instead.
import { mkdirSync, readdirSync, readFileSync, statSync, writeFileSync, renameSync } from 'node:fs';
import path from 'node:path';
import { gzipSync } from 'node:zlib';
import { REPO, WEB_DIR, sleep, startServer, launchBrowser, newPhone, waitReady, dump, waitDump, tap } from './support.mjs';

const FIGURES = process.env.SWIPELEGION_FIGURES || path.join(REPO, 'build', 'web-figures.txt');
const CODE_BUDGET = 1000 * 1000;
const FIRST_FRAME_BUDGET_MS = 1000;
const MEDIAN_BUDGET_MS = 16.7;
const P95_BUDGET_MS = 20;
const FIRST_LOADS = 3;
const BENCH_MS = 10000;
const THROTTLE_RATE = 4;
const RECORD_FRAMES = 120;
const IDLE_MS = 10000;
// Gross misses that fail the run whatever the machine: the painter has lost its bitmaps, or repaints
// a still screen every frame.
const CPU_RATIO_BUDGET = 1.3;
const CPU_RATIO_LIMIT = 3;
const IDLE_PAINT_LIMIT = 0.5 * (IDLE_MS / 1000) * 60;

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

// CPU seconds of every process of the browser (the page's, the GPU's and the browser's own) from one
// reading to the next: the processes alive at both readings.
async function cpuReading(browserCdp) {
  const { processInfo } = await browserCdp.send('SystemInfo.getProcessInfo');
  return new Map(processInfo.map((p) => [p.id, p.cpuTime]));
}
function cpuSpent(from, to) {
  let sum = 0;
  for (const [id, t] of to) if (from.has(id)) sum += t - from.get(id);
  return sum;
}

// requestAnimationFrame times over `span` ms, in the page.
async function frameTimes(page, span) {
  return page.evaluate((ms) => new Promise((resolve) => {
    const times = [];
    const frame = (t) => {
      times.push(t);
      if (t - times[0] < ms) requestAnimationFrame(frame);
      else resolve(times);
    };
    requestAnimationFrame(frame);
  }), span);
}
const intervalsOf = (stamps) => stamps.slice(1).map((t, i) => Math.round((t - stamps[i]) * 1000) / 1000)
  .sort((a, b) => a - b);

// Puts a recorder on the game's canvas: what each painted frame draws, as rectangles, and a switch that
// paints the recorded frames from bitmaps instead of the page's painting (the reference).
function installRecorder() {
  const proto = CanvasRenderingContext2D.prototype;
  const game = document.getElementById('game');
  const real = {};
  for (const name of ['fillRect', 'drawImage', 'fill', 'stroke', 'beginPath', 'moveTo', 'lineTo', 'roundRect',
    'ellipse', 'rect', 'clip', 'closePath', 'save', 'restore', 'setTransform', 'translate', 'scale']) {
    real[name] = proto[name];
  }
  const rec = { recording: false, replaying: false, frames: [], ops: null, path: null };
  window.slRecorder = rec;
  const grow = (x0, y0, x1, y1) => {
    const p = rec.path;
    if (!p) rec.path = [Math.min(x0, x1), Math.min(y0, y1), Math.max(x0, x1), Math.max(y0, y1)];
    else { p[0] = Math.min(p[0], x0, x1); p[1] = Math.min(p[1], y0, y1); p[2] = Math.max(p[2], x0, x1); p[3] = Math.max(p[3], y0, y1); }
  };
  const op = (kind, x, y, w, h) => {
    if (!rec.ops) { rec.ops = []; rec.frames.push(rec.ops); }
    rec.ops.push([kind, x, y, w, h]);
  };
  const wrap = (name, f) => {
    proto[name] = function (...a) {
      if (this.canvas !== game) return real[name].apply(this, a);
      if (rec.replaying) return undefined;  // the page's own painting is left out
      if (rec.recording) f.call(this, a);
      return real[name].apply(this, a);
    };
  };
  wrap('beginPath', () => { rec.path = null; });
  wrap('moveTo', (a) => grow(a[0], a[1], a[0], a[1]));
  wrap('lineTo', (a) => grow(a[0], a[1], a[0], a[1]));
  wrap('roundRect', (a) => grow(a[0], a[1], a[0] + a[2], a[1] + a[3]));
  wrap('rect', () => {});
  wrap('ellipse', (a) => grow(a[0] - a[2], a[1] - a[3], a[0] + a[2], a[1] + a[3]));
  wrap('fill', () => { if (rec.path) op(1, rec.path[0], rec.path[1], rec.path[2] - rec.path[0], rec.path[3] - rec.path[1]); });
  wrap('stroke', function () {
    const p = rec.path;
    const lw = this.lineWidth / 2;
    if (p) op(1, p[0] - lw, p[1] - lw, p[2] - p[0] + 2 * lw, p[3] - p[1] + 2 * lw);
  });
  wrap('fillRect', (a) => op(0, a[0], a[1], a[2], a[3]));
  // An image drawn at its own size is kept: the page's own bitmap is the reference's too.
  wrap('drawImage', (a) => {
    const img = a[0];
    if (a.length === 3) { op(2, a[1], a[2], img.width, img.height); rec.ops[rec.ops.length - 1].push(img); }
    else if (a.length === 5) op(1, a[1], a[2], a[3], a[4]);
    else op(1, a[5], a[6], a[7], a[8]);
  });
  for (const name of ['clip', 'closePath', 'save', 'restore', 'setTransform', 'translate', 'scale']) wrap(name, () => {});
  // A painted frame starts by resetting the transform (it may then fill only the part that changed).
  const setTransform = proto.setTransform;
  proto.setTransform = function (...a) {
    if (this.canvas === game && rec.recording && a.join() === '1,0,0,1,0,0') rec.ops = null;
    return setTransform.apply(this, a);
  };

  rec.record = (n) => new Promise((resolve) => {
    rec.frames = []; rec.ops = null; rec.recording = true;
    const wait = () => {
      if (rec.frames.length > n) {
        rec.recording = false;
        rec.frames.length = n;  // the last one may be partial
        resolve(rec.frames.reduce((sum, f) => sum + f.length, 0) / n);
      } else requestAnimationFrame(wait);
    };
    requestAnimationFrame(wait);
  });
  // The recorded frames, one a frame in a loop: rectangles filled as rectangles, and everything else
  // drawn unscaled at whole pixels from a bitmap of its size: the page's own for an image it drew so,
  // else one rendered here before the run.
  rec.replay = () => {
    const ctx = game.getContext('2d');
    const bitmaps = new Map();
    for (const f of rec.frames) {
      for (const o of f) {
        if (o[0] !== 1) continue;
        // What of it is on the canvas: the land reaching far past the edges is a bitmap of the screen's part.
        const x0 = Math.max(0, o[1]), y0 = Math.max(0, o[2]);
        const x1 = Math.min(game.width, o[1] + o[3]), y1 = Math.min(game.height, o[2] + o[4]);
        o[1] = x0; o[2] = y0; o[3] = Math.max(0, x1 - x0); o[4] = Math.max(0, y1 - y0);
        const up = (v) => Math.min(4096, Math.max(4, Math.ceil(v / 4) * 4));
        const w = up(o[3]), h = up(o[4]);
        const key = w + 'x' + h;
        if (bitmaps.has(key)) { o.push(bitmaps.get(key)); continue; }
        const c = document.createElement('canvas');
        c.width = w; c.height = h;
        const g = c.getContext('2d');
        g.fillStyle = 'rgba(200,120,60,0.9)';
        g.beginPath();
        g.roundRect(0.5, 0.5, w - 1, h - 1, Math.min(w, h) / 4);
        g.fill();
        bitmaps.set(key, c);
        o.push(c);
      }
    }
    rec.replaying = true;
    let i = 0;
    const frame = () => {
      if (!rec.replaying) return;
      requestAnimationFrame(frame);
      const f = rec.frames[i++ % rec.frames.length];
      real.setTransform.call(ctx, 1, 0, 0, 1, 0, 0);
      ctx.globalAlpha = 1;
      for (const o of f) {
        if (o[0] === 0) { ctx.fillStyle = '#456'; real.fillRect.call(ctx, o[1], o[2], o[3], o[4]); }
        else real.drawImage.call(ctx, o[5], Math.round(o[1]), Math.round(o[2]));
      }
    };
    requestAnimationFrame(frame);
    return bitmaps.size;
  };
  rec.stop = () => { rec.replaying = false; };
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
  const browserCdp = await browser.newBrowserCDPSession();
  try {
    await page.goto(`${url}?bench=fight100`);
    await waitReady(page);
    await sleep(1000);   // past the start-up frames
    const before = await dump(page);
    const cpuFrom = await cpuReading(browserCdp);
    const stamps = await frameTimes(page, BENCH_MS);
    const cpuTo = await cpuReading(browserCdp);
    const stats = await page.evaluate(() => window.swipelegionHook.frameStats());
    const afterDump = await dump(page);
    // Browsers coarsen the times to 0.1 ms or so: round away the float noise of the differences.
    const intervals = intervalsOf(stamps);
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

    // The reference: the same page keeps running the game and building its frames, but its painting is
    // replaced by the recorded frames drawn from bitmaps rendered before the run. CPU per frame is the CPU
    // time of all the browser's processes over the span, over the frames drawn in it.
    const cpuPerFrame = (cpuSpent(cpuFrom, cpuTo) * 1000) / stamps.length;
    await page.evaluate(installRecorder);
    const opsPerFrame = await page.evaluate((n) => window.slRecorder.record(n), RECORD_FRAMES);
    const bitmaps = await page.evaluate(() => window.slRecorder.replay());
    await sleep(500);
    const refFrom = await cpuReading(browserCdp);
    const refStamps = await frameTimes(page, BENCH_MS / 2);
    const refTo = await cpuReading(browserCdp);
    await page.evaluate(() => window.slRecorder.stop());
    const refPerFrame = (cpuSpent(refFrom, refTo) * 1000) / refStamps.length;
    const ratio = cpuPerFrame / refPerFrame;
    say(`== CPU per frame (all the browser's processes, SystemInfo.getProcessInfo, over the frames drawn)`);
    say(`  the fight: ${ms(cpuPerFrame)} over ${stamps.length} frames; the reference, ${opsPerFrame.toFixed(0)} ` +
      `draws a frame from ${bitmaps} bitmaps: ${ms(refPerFrame)} over ${refStamps.length} frames`);
    say(`  ratio ${ratio.toFixed(2)}, budget ${CPU_RATIO_BUDGET}: ${report(ratio <= CPU_RATIO_BUDGET)}; ` +
      `checked limit ${CPU_RATIO_LIMIT}: ${check(ratio <= CPU_RATIO_LIMIT, 'CPU per frame beside the reference')}`);
  } catch (error) {
    console.log(log.slice(-20).join('\n'));
    throw error;
  } finally {
    await browserCdp.detach().catch(() => {});
    await context.close();
  }
}

async function throttled(browser, url) {
  say(`== the fight with the main thread slowed ${THROTTLE_RATE}x, ${BENCH_MS / 1000} s`);
  const { context, page, cdp, log } = await newPhone(browser);
  try {
    await page.goto(`${url}?bench=fight100`);
    await waitReady(page);
    await cdp.send('Emulation.setCPUThrottlingRate', { rate: THROTTLE_RATE });
    await sleep(1500);
    const intervals = intervalsOf(await frameTimes(page, BENCH_MS));
    const p95 = percentile(intervals, 95);
    say(`  frames ${intervals.length + 1}; interval median ${ms(percentile(intervals, 50))}, p95 ${ms(p95)}`);
    say(`  budget p95 <= ${P95_BUDGET_MS} ms: ` +
      `${STRICT_TIMING ? check(p95 <= P95_BUDGET_MS, 'throttled frame p95') : report(p95 <= P95_BUDGET_MS)}`);
  } catch (error) {
    console.log(log.slice(-20).join('\n'));
    throw error;
  } finally {
    await context.close();
  }
}

// Frames painted in IDLE_MS, counted by the recorder's eye on the game's canvas.
async function paintedFrames(page) {
  return page.evaluate((span) => new Promise((resolve) => {
    const rec = window.slRecorder;
    let frames = 0;
    rec.frames = []; rec.ops = null; rec.recording = true;
    const start = performance.now();
    const frame = () => {
      if (rec.frames.length) { ++frames; rec.frames = []; rec.ops = null; }
      if (performance.now() - start < span) requestAnimationFrame(frame);
      else { rec.recording = false; resolve(frames); }
    };
    requestAnimationFrame(frame);
  }), IDLE_MS);
}

// Frames the page paints left alone on a first visit's calendar (its claim button pulses), then on the
// menu behind it, where nothing moves: a still screen is painted once.
async function idle(browser, url) {
  say(`== frames painted in ${IDLE_MS / 1000} s, untouched`);
  const { context, page, cdp, log } = await newPhone(browser);
  try {
    await page.goto(url);
    await waitReady(page);
    await waitDump(page, (d) => d.screens.includes('DailySign'), 'the calendar');
    await sleep(2000);   // its opening animation
    await page.evaluate(installRecorder);
    say(`  the calendar, its claim button pulsing: ${await paintedFrames(page)} frames painted`);
    await tap(page, cdp, 'UIRoot/DailySign/Panel/BtnClose');
    await waitDump(page, (d) => !d.screens.includes('DailySign'), 'the calendar to close');
    await sleep(2000);
    const painted = await paintedFrames(page);
    say(`  the menu: ${painted} frames painted; checked limit ${IDLE_PAINT_LIMIT}: ` +
      `${check(painted <= IDLE_PAINT_LIMIT, 'idle repaints')}`);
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
    await throttled(browser, server.url);
    await idle(browser, server.url);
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

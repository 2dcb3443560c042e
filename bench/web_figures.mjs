// Figures of the browser build in headless chromium (not a test: nothing here passes or fails).
//   node bench/web_figures.mjs [SECONDS=60] [VISITS=5] [RATES=1,4,6] [--slowed-only]
//     [--before=SITE]
//   (after tools/web_build.sh; --slowed-only: only the last part, the game beside the bare page;
//   --before: in that part another build's site, such as main's, plays too, in the same run
//   between the same two measurements of the bare page, before this build)
// Prints file sizes raw and as sent (gzip, brotli); for each viewport, navigation to the first
// frame on VISITS first visits (a fresh profile each: art cache and offline copy cold) and on
// two later visits after each (warm), medians; and over SECONDS of autoplay: frames per second
// of the page, the game's own work per pass (median, p95, the longest and what it was doing),
// long frames, and memory (the wasm heap, JavaScript's heap) at the start and the end; then the
// phone with the processor slowed RATES times, the game beside the bare page.
import { existsSync, readFileSync, statSync } from "node:fs";
import { join } from "node:path";
import * as B from "../web/tests/browser.mjs";
import { serve } from "../web/serve.mjs";

const argv = process.argv.slice(2).filter((a) => !a.startsWith("--"));
const slowedOnly = process.argv.includes("--slowed-only");
const beforeSite = (process.argv.find((a) => a.startsWith("--before=")) || "").slice(9);
const seconds = Number(argv[0] || 60);
const visits = Number(argv[1] || 5);
const rates = (argv[2] || "1,4,6").split(",").map(Number).filter((x) => x >= 1);
const kb = (n) => `${(n / 1024).toFixed(0)} KB`;
const mb = (n) => `${(n / 1048576).toFixed(2)} MB`;
const sorted = (xs) => xs.slice().sort((a, b) => a - b);
const q = (xs, p) => sorted(xs)[Math.min(xs.length - 1, Math.floor(p * xs.length))];
const median = (xs) => {
  const s = sorted(xs);
  const m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
};
const baseline = await serve(new URL("web_baseline", import.meta.url).pathname, 0);
const ms = (xs) => xs.map((t) => t.toFixed(0)).join(" ");

// The sizes as sent: the build's own brotli and gzip copies, the game's files under their
// hashed names (build.js says which).
const hashed = {};
for (const m of readFileSync(join(B.SITE, "build.js"), "utf8").matchAll(/"(herorun\.\w+)": "([^"]+)"/g))
  hashed[m[1]] = m[2];
const size = (f) => (existsSync(f) ? statSync(f).size : 0);
console.log("file sizes (raw / gzip / brotli, as sent):");
let raw = 0, gz = 0, br = 0;
for (const name of ["herorun.wasm", "herorun.js", "herorun.data", "index.html", "app.js", "sw.js",
  "build.js", "manifest.webmanifest"]) {
  const f = join(B.SITE, hashed[name] || name);
  const z = size(`${f}.gz`), b = size(`${f}.br`);
  raw += size(f);
  gz += z;
  br += b;
  console.log(`  ${name.padEnd(20)} ${mb(size(f)).padStart(9)} / ${kb(z).padStart(8)} / ${kb(b).padStart(8)}`);
}
console.log(`  ${"all".padEnd(20)} ${mb(raw).padStart(9)} / ${mb(gz).padStart(8)} / ${mb(br).padStart(8)}`);

const firstFrame = (b) => b.page.evaluate(() => window.herorunFirstFrameAt);
// The art painted at start is copied to the browser's storage a few seconds after the first
// frame; the next visit is warm only once that copy is done.
const artKept = async (b) => {
  const n = await b.page.evaluate(() => window.herorunTest.artPainted());
  await b.page.waitForFunction((k) => window.herorunTest.artKept(k), n, { timeout: 30000 });
};

const fps = (gaps) => gaps.length / (gaps.reduce((a, x) => a + x, 0) / 1000);

// The page's animation frames over `seconds`: [gap since the previous one, when], in ms.
const pageFrames = (page, seconds) => page.evaluate((span) => new Promise((done) => {
  const out = [];
  let last = null;
  let end = null;
  const tick = (t) => {
    if (last === null) end = t + span; else out.push([t - last, t]);
    last = t;
    if (t < end) requestAnimationFrame(tick); else done(out);
  };
  requestAnimationFrame(tick);
}), seconds * 1000);

async function autoplay(b, what) {
  await b.cdp.send("Performance.enable");
  await b.page.evaluate(() => window.herorunTest.work());
  const mem0 = await memory(b);
  const r0 = await B.report(b.page);
  const intervals = await pageFrames(b.page, seconds);
  const work = await b.page.evaluate(() => window.herorunTest.work());
  const saves = await b.page.evaluate(() => (window.herorunTest.saveTimes ?
    window.herorunTest.saveTimes() : []));
  const mem1 = await memory(b);
  const r = await B.report(b.page);
  const gaps = intervals.map((x) => x[0]);
  const passes = work.passes.map((p) => p[0]);
  const drawn = work.passes.filter((p) => p[1] > 0);
  const longest = work.passes.reduce((a, p) => (p[0] > a[0] ? p : a), [0]);
  console.log(`${what}: ${seconds} s autoplay, ${r.frames - r0.frames} game frames: ` +
    `${fps(gaps).toFixed(1)} fps (${gaps.length} page frames); work per pass median ` +
    `${median(passes).toFixed(2)} ms, p95 ${q(passes, 0.95).toFixed(2)} ms, max ` +
    `${longest[0].toFixed(1)} ms (${longest[1]} steps, drawing ${longest[2].toFixed(1)} ms, ` +
    `hand-over ${longest[3].toFixed(1)} ms); drawing median ` +
    `${median(drawn.map((p) => p[2])).toFixed(2)} ms; passes over 33 ms: ` +
    `${passes.filter((x) => x > 33).length}; page frames over 33 ms: ` +
    `${gaps.filter((x) => x > 33).length}, over 50 ms: ${gaps.filter((x) => x > 50).length}, ` +
    `longest ${Math.max(...gaps).toFixed(0)} ms; wasm heap ${mb(mem0.wasm)} -> ` +
    `${mb(mem1.wasm)}, JS heap ${mb(mem0.js)} -> ${mb(mem1.js)}`);
  if (saves.length) {
    const journal = saves.map((x) => x[0]), held = saves.map((x) => x[1]);
    console.log(`  saves: ${saves.length}; journal (localStorage) median ${median(journal).toFixed(1)} ` +
      `ms, max ${Math.max(...journal).toFixed(1)} ms; until the IndexedDB write was done (no ` +
      `frame drawn meanwhile) median ${median(held).toFixed(1)} ms, p95 ` +
      `${q(held, 0.95).toFixed(1)} ms, max ${Math.max(...held).toFixed(1)} ms`);
  }
  for (const l of work.long)
    console.log(`  pass over 33 ms: frame ${l.frame} in "${l.scene}", ${l.ms.toFixed(1)} ms, ` +
      `${l.steps} steps, drawing ${l.drawMs.toFixed(1)} ms`);
  const t0 = intervals.length ? intervals[0][1] - intervals[0][0] : 0;
  const over = intervals.filter((x) => x[0] > 50);
  for (const [gap, t] of over.slice(0, 20)) {
    // A save begun in the frame before or during the gap, and how long its write took.
    const save = saves.find((x) => x[2] >= t - gap - 20 && x[2] <= t);
    console.log(`  page frame over 50 ms: ${gap.toFixed(1)} ms ending at ` +
      `${((t - t0) / 1000).toFixed(2)} s` + (save ? ` (a save began ` +
      `${(t - save[2]).toFixed(0)} ms before its end; journal ${save[0].toFixed(1)} ms, ` +
      `written in ${save[1].toFixed(0)} ms)` : ""));
  }
  return fps(gaps);
}

async function memory(b) {
  const m = await b.cdp.send("Performance.getMetrics");
  const js = m.metrics.find((x) => x.name === "JSHeapUsedSize").value;
  return { wasm: await b.page.evaluate(() => Module.HEAPU8.length), js };
}

// The browser alone, same canvas and the same upload and draw a frame, nothing of ours; with
// the processor slowed `rate` times when given. Its frame rate.
// frame: at the game's own capped pixel ratio instead of the device's.
async function bare(kind, rate = 1, frame = false) {
  const b = await B.openBrowser(kind);
  try {
    if (rate > 1) await b.cdp.send("Emulation.setCPUThrottlingRate", { rate });
    await b.page.goto(`http://127.0.0.1:${baseline.address().port}/${frame ? "?ratio=frame" : ""}`);
    const gaps = (await pageFrames(b.page, seconds)).map((x) => x[0]);
    const gl = await b.page.evaluate(() => window.glRenderer());
    const size = await b.page.evaluate(() => `${canvas.width}x${canvas.height}`);
    console.log(`${kind}${rate > 1 ? ` at ${rate}x CPU` : ""}: baseline page (WebGL on ${gl}, ` +
      `canvas ${size}): ${fps(gaps).toFixed(1)} fps; page frames over 33 ms: ` +
      `${gaps.filter((x) => x > 33).length}, over 50 ms: ${gaps.filter((x) => x > 50).length}, ` +
      `longest ${Math.max(...gaps).toFixed(0)} ms`);
    return fps(gaps);
  } finally {
    await b.close();
  }
}

for (const kind of slowedOnly ? [] : ["desktop", "phone"]) {
  const cold = [], warm = [];
  for (let v = 0; v < visits; v++) {
    const b = await B.openBrowser(kind);
    try {
      await B.openGame(b);
      cold.push(await firstFrame(b));
      for (let again = 0; again < 2; again++) {
        await artKept(b);
        await B.reloadWhenSaved(b);
        warm.push(await firstFrame(b));
      }
      if (b.errors.length) console.log(`${kind}: page errors: ${b.errors.join("; ")}`);
    } finally {
      await b.close();
    }
  }
  console.log(`${kind}: navigation to first frame, median of ${cold.length} cold: ` +
    `${median(cold).toFixed(0)} ms (${ms(cold)}); of ${warm.length} warm: ` +
    `${median(warm).toFixed(0)} ms (${ms(warm)})`);

  await bare(kind);

  const b = await B.openBrowser(kind);
  try {
    // A player who has seen the menu before (its art kept), then plays: the first session's
    // play art is painted as it first shows; the second session is a later visit.
    await B.openGame(b);
    await artKept(b);
    for (const session of ["first play session", "later session"]) {
      await b.page.goto(`${await B.origin()}/?test=1&autoplay=1`);
      await B.waitForFirstFrame(b.page);
      await B.until(b.page, (r) => r.frames > 60, "the first second of autoplay");
      await autoplay(b, `${kind}, ${session}`);
      await artKept(b);
    }
    if (b.errors.length) console.log(`${kind}: page errors: ${b.errors.join("; ")}`);
  } finally {
    await b.close();
  }
}
// A mid-range phone: the phone's viewport with the processor slowed 4 (and 6) times, the bare
// page and the game one after the other in the same run, the bare page on the game's canvas
// both before and after the game (the machine's load drifts; the game is compared with the
// mean of the two). The game's session is a later visit's (its art kept), with the first play
// frame of each run inside the span measured.
const other = beforeSite ? await serve(beforeSite, 0) : null;
async function game(rate, at, what) {
  const b = await B.openBrowser("phone");
  try {
    await b.page.goto(`${at}/?test=1`);
    await B.waitForFirstFrame(b.page);
    await artKept(b);
    if (rate > 1) await b.cdp.send("Emulation.setCPUThrottlingRate", { rate });
    await b.page.goto(`${at}/?test=1&autoplay=1`);
    await B.waitForFirstFrame(b.page);
    await B.until(b.page, (r) => r.frames > 60, "the first second of autoplay", 60000);
    const size = await b.page.evaluate(() => `${canvas.width}x${canvas.height}`);
    const got = await autoplay(b, `phone at ${rate}x CPU (canvas ${size})${what}`);
    if (b.errors.length) console.log(`phone at ${rate}x: page errors: ${b.errors.join("; ")}`);
    return got;
  } finally {
    await b.close();
  }
}
for (const rate of rates) {
  const full = await bare("phone", rate);
  const before = await bare("phone", rate, true);
  const was = other ? await game(rate, `http://127.0.0.1:${other.address().port}`,
    `, the --before build`) : 0;
  const got = await game(rate, await B.origin(), other ? ", this build" : "");
  const after = await bare("phone", rate, true);
  const base = (before + after) / 2;
  console.log(`phone at ${rate}x CPU: the game ${got.toFixed(1)} fps, the bare page on the same ` +
    `canvas ${before.toFixed(1)} before and ${after.toFixed(1)} after: the game at ` +
    `${(100 * got / base).toFixed(0)}% of the bare page's frame rate on the same canvas, ` +
    `${(100 * got / full).toFixed(0)}% of it on the device's full canvas` +
    (other ? `; the --before build ${was.toFixed(1)} fps, ${(100 * was / base).toFixed(0)}%` : ""));
}
if (other) other.close();
baseline.close();
B.stopServer();

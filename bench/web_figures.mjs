// Figures of the browser build in headless chromium (not a test: nothing here passes or fails).
//   node bench/web_figures.mjs [SECONDS]        (after tools/web_build.sh; default 60 s of play)
// Prints file sizes raw and gzipped, navigation to first frame on a first visit (art cache
// cold) and on a second one (warm), and for each viewport over SECONDS of autoplay: frames per
// second of the page, the game's own work per frame (median, p95, max), long frames, memory.
import { readFileSync } from "node:fs";
import { gzipSync } from "node:zlib";
import { join } from "node:path";
import * as B from "../web/tests/browser.mjs";

const seconds = Number(process.argv[2] || 60);
const kb = (n) => `${(n / 1024).toFixed(0)} KB`;
const mb = (n) => `${(n / 1048576).toFixed(2)} MB`;
const q = (xs, p) => xs.slice().sort((a, b) => a - b)[Math.min(xs.length - 1, Math.floor(p * xs.length))];

console.log("file sizes (raw / gzip -9):");
let raw = 0, gz = 0;
for (const f of ["herorun.wasm", "herorun.js", "herorun.data", "index.html", "app.js", "sw.js"]) {
  const body = readFileSync(join(B.SITE, f));
  const z = gzipSync(body, { level: 9 }).length;
  raw += body.length;
  gz += z;
  console.log(`  ${f.padEnd(14)} ${mb(body.length).padStart(9)} / ${kb(z).padStart(8)}`);
}
console.log(`  ${"all".padEnd(14)} ${mb(raw).padStart(9)} / ${mb(gz).padStart(8)}`);

for (const kind of ["desktop", "phone"]) {
  const b = await B.openBrowser(kind);
  const firsts = [];
  for (let visit = 0; visit < 3; visit++) {
    if (visit === 0) await B.openGame(b);
    else await B.reloadWhenSaved(b);
    firsts.push(await b.page.evaluate(() => window.herorunFirstFrameAt));
    // The art painted at start is copied to the browser's storage 3 s after the first frame.
    await b.page.waitForTimeout(4500);
  }
  console.log(`${kind}: navigation to first frame: cold ${firsts[0].toFixed(0)} ms, ` +
    `warm ${firsts.slice(1).map((t) => t.toFixed(0)).join(" / ")} ms`);

  await b.page.goto(`${await B.origin()}/?test=1&autoplay=1`);
  await B.waitForFirstFrame(b.page);
  await b.page.waitForTimeout(1000);
  await b.page.evaluate(() => window.herorunTest.work());
  const heap0 = await b.page.evaluate(() => Module.HEAPU8.length);
  const intervals = await b.page.evaluate((ms) => new Promise((done) => {
    const out = [];
    let last = performance.now();
    const end = last + ms;
    const tick = (t) => {
      out.push(t - last);
      last = t;
      if (t < end) requestAnimationFrame(tick); else done(out);
    };
    requestAnimationFrame(tick);
  }), seconds * 1000);
  const work = await b.page.evaluate(() => window.herorunTest.work());
  const heap1 = await b.page.evaluate(() => Module.HEAPU8.length);
  const runs = ((await B.report(b.page)).runs || []).length;
  const fps = intervals.length / (intervals.reduce((a, x) => a + x, 0) / 1000);
  console.log(`${kind}: ${seconds} s autoplay (${runs} runs finished): ${fps.toFixed(1)} fps; ` +
    `work per frame median ${q(work, 0.5).toFixed(1)} ms, p95 ${q(work, 0.95).toFixed(1)} ms, ` +
    `max ${Math.max(...work).toFixed(0)} ms; frames over 50 ms: ${intervals.filter((x) => x > 50).length}` +
    `, longest ${Math.max(...intervals).toFixed(0)} ms; wasm heap ${mb(heap0)} -> ${mb(heap1)}`);
  await b.close();
}
B.stopServer();

// Where the browser build's frames go (not a test): the phone at 844x390@3 in autoplay, with
// the processor slowed RATE times, sampled by Chromium's profiler for SECONDS after the first
// second of play; prints the functions taking the most time, their own and with what they call.
//   node bench/web_profile.mjs [RATE=4] [SECONDS=10] [OUT.cpuprofile]
// The game's own functions have names only in a build linked with them
// (-DHERORUN_WEB_PROFILING=ON in build-web, then tools/web_build.sh); the .cpuprofile opens in
// Chromium's DevTools.
import { writeFileSync } from "node:fs";
import * as B from "../web/tests/browser.mjs";

const rate = Number(process.argv[2] || 4);
const seconds = Number(process.argv[3] || 10);
const out = process.argv[4];
const b = await B.openBrowser("phone");
try {
  await B.openGame(b);
  await b.page.waitForTimeout(4000);
  if (rate > 1) await b.cdp.send("Emulation.setCPUThrottlingRate", { rate });
  await b.page.goto(`${await B.origin()}/?test=1&autoplay=1`);
  await B.waitForFirstFrame(b.page);
  await B.until(b.page, (r) => r.frames > 60, "the first second of autoplay", 60000);
  await b.cdp.send("Profiler.enable");
  await b.cdp.send("Profiler.setSamplingInterval", { interval: 200 });
  await b.cdp.send("Profiler.start");
  await b.page.waitForTimeout(seconds * 1000);
  const { profile } = await b.cdp.send("Profiler.stop");
  if (out) writeFileSync(out, JSON.stringify(profile));
  const byId = new Map(profile.nodes.map((n) => [n.id, n]));
  const parent = new Map();
  for (const n of profile.nodes) for (const c of n.children || []) parent.set(c, n.id);
  const name = (n) => (n.callFrame.functionName || "(anonymous)").slice(0, 100);
  const own = new Map(), all = new Map();
  for (const s of profile.samples) {
    own.set(name(byId.get(s)), (own.get(name(byId.get(s))) || 0) + 1);
    const seen = new Set();
    for (let q = s; q; q = parent.get(q)) seen.add(name(byId.get(q)));
    for (const f of seen) all.set(f, (all.get(f) || 0) + 1);
  }
  const n = profile.samples.length;
  const top = (m, k) => [...m].sort((x, y) => y[1] - x[1]).slice(0, k)
    .map(([f, c]) => `  ${(100 * c / n).toFixed(1).padStart(5)}%  ${f}`).join("\n");
  console.log(`phone at ${rate}x CPU, ${seconds} s of autoplay, ${n} samples of the page's thread`);
  console.log(`own time:\n${top(own, 25)}`);
  // The glue between the game's code and JavaScript (exceptions' invoke_ calls) hides nothing
  // here: it is left out of the inclusive list.
  const glue = /^(invoke_|js-to-wasm|wasm-to-js|dynCall)/;
  console.log(`with what they call:\n${top(new Map([...all].filter(([f]) => !glue.test(f))), 40)}`);
} finally {
  await b.close();
  B.stopServer();
}

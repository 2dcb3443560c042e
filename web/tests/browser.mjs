// Drives the browser build in Debian's chromium: a fresh profile per test, the page served on
// the loopback address, real touch events through the browser's own input pipeline.
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { chromium } from "playwright-core";
import { serve } from "../serve.mjs";

export const SITE = process.env.HERORUN_SITE || new URL("../../build-web/site", import.meta.url).pathname;

// The desktop build, which replays what the page saved.
export const NATIVE = process.env.HERORUN_NATIVE || new URL("../../build/herorun", import.meta.url).pathname;

export const VIEWPORTS = {
  desktop: { viewport: { width: 1280, height: 720 }, deviceScaleFactor: 1 },
  phone: { viewport: { width: 844, height: 390 }, deviceScaleFactor: 3, isMobile: true },
};
// The phones held sideways and the tablet the whole screen and the thumbs' rules are held at:
// 19.5:9, 20:9 twice, 4:3.
export const SCREENS = {
  "844x390@3": { viewport: { width: 844, height: 390 }, deviceScaleFactor: 3, isMobile: true },
  "915x412@2.625": { viewport: { width: 915, height: 412 }, deviceScaleFactor: 2.625, isMobile: true },
  "800x360@3": { viewport: { width: 800, height: 360 }, deviceScaleFactor: 3, isMobile: true },
  "1180x820@2": { viewport: { width: 1180, height: 820 }, deviceScaleFactor: 2, isMobile: true },
};
Object.assign(VIEWPORTS, SCREENS);

function chromiumPath() {
  if (process.env.HERORUN_CHROMIUM) return process.env.HERORUN_CHROMIUM;
  return execFileSync("sh", ["-c", "command -v chromium"], { encoding: "utf8" }).trim();
}

let server = null;
// Every answer the server gave: {method, url, status, bytes, encoding}.
export const served = [];
export async function origin() {
  if (!server) server = await serve(SITE, 0, served);
  return `http://127.0.0.1:${server.address().port}`;
}
export function stopServer() {
  if (server) server.close();
  server = null;
}

// A browser with a profile of its own; close() removes it.
export async function openBrowser(kind) {
  const dir = mkdtempSync(join(tmpdir(), "herorun-chromium-"));
  const context = await chromium.launchPersistentContext(dir, {
    executablePath: chromiumPath(),
    headless: true,
    args: ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
      "--disable-background-networking", "--disable-component-update", "--disable-sync"],
    hasTouch: true,
    ...VIEWPORTS[kind],
  });
  // Nothing leaves this machine: any address but the loopback one gets a stand-in answer.
  await context.route((url) => url.hostname !== "127.0.0.1",
    (route) => route.fulfill({ status: 200, contentType: "text/plain", body: "stand-in" }));
  const page = context.pages()[0] || (await context.newPage());
  const errors = [];
  page.on("console", (m) => { if (m.type() === "error") errors.push(m.text()); });
  page.on("pageerror", (e) => errors.push(e.message));
  const cdp = await context.newCDPSession(page);
  return {
    context, page, errors, cdp,
    async close() {
      await context.close();
      rmSync(dir, { recursive: true, force: true });
    },
  };
}

// Opens the game for tests and waits for its first picture.
export async function openGame(b, query = "") {
  await b.page.goto(`${await origin()}/?test=1${query}`);
  await waitForFirstFrame(b.page);
}

export async function waitForFirstFrame(page, timeout = 30000) {
  await page.waitForFunction(() => window.herorunFirstFrameAt !== undefined, null, { timeout });
}

export const report = (page) => page.evaluate(() => window.herorunTest.report());
export const control = (page, name) => page.evaluate((n) => window.herorunTest.control(n), name);
// Reloads once every committed change is on lasting storage, as a player who comes back later.
export async function reloadWhenSaved(b) {
  await b.page.waitForFunction(() => !window.herorunTest.savesPending());
  await b.page.reload();
  await waitForFirstFrame(b.page);
}

export const command = (page, line) => page.evaluate((l) => window.herorunTest.command(l), line);

// Polls the game's report until pred(report) holds.
export async function until(page, pred, what, timeout = 15000) {
  const end = Date.now() + timeout;
  let last = null;
  while (Date.now() < end) {
    last = await report(page);
    if (last && pred(last)) return last;
    await page.waitForTimeout(50);
  }
  throw new Error(`timed out waiting for ${what}; last report: scene ${last && last.scene}, ` +
    `frames ${last && last.frames}`);
}

// Where a control is, waiting until it is on screen and has stopped moving (menus slide in).
export async function whereIs(page, name, timeout = 10000) {
  const end = Date.now() + timeout;
  const size = page.viewportSize() ||
    (await page.evaluate(() => ({ width: innerWidth, height: innerHeight })));
  let last = null;
  while (Date.now() < end) {
    const c = await control(page, name);
    const shown = c && c.x !== undefined && c.x >= 0 && c.y >= 0 && c.x < size.width &&
      c.y < size.height;
    if (shown && last && Math.abs(last.x - c.x) < 0.5 && Math.abs(last.y - c.y) < 0.5) return c;
    last = shown ? c : null;
    await page.waitForTimeout(100);
  }
  throw new Error(`no control named ${name} settled on screen`);
}

// Touch points: [{id, x, y}] in CSS pixels. touchStart and touchMove list every finger on the
// glass; touchEnd lists the fingers that lift ([] lifts all).
export const touch = (b, type, points) =>
  b.cdp.send("Input.dispatchTouchEvent", {
    type,
    touchPoints: points.map((p) => ({ x: p.x, y: p.y, id: p.id, radiusX: 4, radiusY: 4, force: 1 })),
  });

// A full-screen ad, if its close control shows within `wait` ms, is closed with it, as a
// player would.
export async function closeAd(b, wait = 8000) {
  const end = Date.now() + wait;
  while (Date.now() < end) {
    if ((await control(b.page, "AdClose")).x !== undefined) {
      await tap(b, "AdClose");
      await b.page.waitForFunction(() => window.herorunTest.control("AdClose").x === undefined);
      return true;
    }
    await b.page.waitForTimeout(100);
  }
  return false;
}

export async function tap(b, name) {
  await tapAt(b, await whereIs(b.page, name));
}

export async function tapAt(b, c) {
  await touch(b, "touchStart", [{ id: 1, x: c.x, y: c.y }]);
  await b.page.waitForTimeout(80);
  await touch(b, "touchEnd", []);
  await b.page.waitForTimeout(80);
}

// A browser run as its own process on a profile that outlives it, for tests that kill it as a
// phone's system would: {context, page, cdp, errors, kill(), close()}. No request routing here
// (it would turn the HTTP cache off); the page only ever asks the loopback address.
export async function launchKillable(dir, kind = "desktop") {
  const { spawn } = await import("node:child_process");
  const { viewport, deviceScaleFactor } = VIEWPORTS[kind];
  // As playwright does: no sandbox (it cannot run as root).
  const proc = spawn(chromiumPath(), ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic",
    "--no-first-run", "--disable-background-networking", "--disable-component-update",
    "--disable-sync", "--remote-debugging-port=0", `--user-data-dir=${dir}`,
    `--window-size=${viewport.width},${viewport.height}`, "about:blank"],
  { detached: true, stdio: ["ignore", "ignore", "pipe"] });
  const ws = await new Promise((ok, fail) => {
    let text = "";
    const timer = setTimeout(() => fail(new Error(`chromium did not start: ${text}`)), 20000);
    proc.stderr.on("data", (d) => {
      text += d;
      const m = /DevTools listening on (ws:\/\/\S+)/.exec(text);
      if (m) {
        clearTimeout(timer);
        ok(m[1]);
      }
    });
  });
  proc.stderr.resume();
  const browser = await chromium.connectOverCDP(ws);
  const context = browser.contexts()[0];
  const page = context.pages()[0] || (await context.newPage());
  const errors = [];
  page.on("console", (m) => { if (m.type() === "error") errors.push(m.text()); });
  page.on("pageerror", (e) => errors.push(e.message));
  const cdp = await context.newCDPSession(page);
  await cdp.send("Emulation.setDeviceMetricsOverride", { ...viewport, deviceScaleFactor, mobile: false });
  await cdp.send("Emulation.setTouchEmulationEnabled", { enabled: true, maxTouchPoints: 5 });
  return {
    context, page, cdp, errors,
    kill() {
      try { process.kill(-proc.pid, "SIGKILL"); } catch { /* gone already */ }
      return new Promise((ok) => (proc.exitCode !== null || proc.signalCode ? ok() : proc.once("exit", ok)));
    },
    async close() {
      await browser.close().catch(() => {});
      await this.kill();
    },
  };
}

// Touch targets as a thumb meets them (CSS pixels, from window.herorunTest.targets()): every one
// at least MIN across, GAP from any other and EDGE in from the page's edges, inside the safe
// area's insets ({left, top, right, bottom}, CSS pixels). Returns what breaks the rules (one
// line each) and the figures: the smallest target, the closest pair, the one nearest an edge.
export const THUMB = { MIN: 48, GAP: 8, EDGE: 12 };
const gapBetween = (a, b) => Math.hypot(Math.max(0, a.x - (b.x + b.w), b.x - (a.x + a.w)),
  Math.max(0, a.y - (b.y + b.h), b.y - (a.y + a.h)));
export function measureTargets(targets, size, insets = { left: 0, top: 0, right: 0, bottom: 0 }) {
  const shown = targets.filter((t) => t.w > 0 && t.h > 0 && t.x + t.w > 0 && t.y + t.h > 0 &&
    t.x < size.width && t.y < size.height);
  const bad = [];
  let smallest = null, closest = null, nearest = null;
  for (const t of shown) {
    const s = Math.min(t.w, t.h);
    if (!smallest || s < smallest.s) smallest = { s, t };
    if (s < THUMB.MIN) bad.push(`${t.name} ${t.w.toFixed(1)}x${t.h.toFixed(1)}`);
    const e = Math.min(t.x - insets.left, t.y - insets.top,
      size.width - insets.right - t.x - t.w, size.height - insets.bottom - t.y - t.h);
    if (!nearest || e < nearest.e) nearest = { e, t };
    if (e < THUMB.EDGE) bad.push(`${t.name} ${e.toFixed(1)} px from an edge`);
  }
  for (let i = 0; i < shown.length; i++) {
    for (let j = i + 1; j < shown.length; j++) {
      const g = gapBetween(shown[i], shown[j]);
      if (!closest || g < closest.g) closest = { g, a: shown[i], b: shown[j] };
      if (g < THUMB.GAP) bad.push(`${shown[i].name}-${shown[j].name} ${g.toFixed(1)} px apart`);
    }
  }
  const line = `${shown.length} targets; smallest ` +
    (smallest ? `${smallest.t.name} ${smallest.s.toFixed(0)} px` : "-") + "; closest " +
    (closest ? `${closest.a.name}-${closest.b.name} ${closest.g.toFixed(0)} px` : "-") +
    "; nearest an edge " + (nearest ? `${nearest.t.name} ${nearest.e.toFixed(0)} px` : "-");
  return { count: shown.length, bad, line };
}

// Samples of the page's picture along its four edges, as the browser shows it: how many of
// them are black (a bar) out of how many.
export async function blackAtEdges(page) {
  const png = (await page.screenshot({ scale: "css" })).toString("base64");
  return page.evaluate(async (data) => {
    const img = new Image();
    img.src = `data:image/png;base64,${data}`;
    await img.decode();
    const c = document.createElement("canvas");
    c.width = img.width;
    c.height = img.height;
    const g = c.getContext("2d");
    g.drawImage(img, 0, 0);
    let black = 0, n = 0;
    const at = (x, y) => {
      const p = g.getImageData(x, y, 1, 1).data;
      n++;
      if (p[0] + p[1] + p[2] < 12) black++;
    };
    for (let y = 0; y < c.height; y += 6) for (const x of [0, 2, c.width - 3, c.width - 1]) at(x, y);
    for (let x = 0; x < c.width; x += 6) for (const y of [0, 2, c.height - 3, c.height - 1]) at(x, y);
    return { black, n };
  }, png);
}

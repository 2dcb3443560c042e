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

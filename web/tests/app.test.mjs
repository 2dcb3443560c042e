// The browser build as a phone app, at 844x390 with pixel ratio 3: what a visit costs, saves
// that outlive a reload or a killed browser, a second tab, the back key, a restart. Each test
// starts from a fresh profile and fails on any console error of the page.
import assert from "node:assert/strict";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, afterEach, beforeEach, test } from "node:test";
import * as B from "./browser.mjs";

let b;
beforeEach(async () => { b = await B.openBrowser("phone"); });
afterEach(async () => {
  const errors = b.errors.slice();
  await b.close();
  assert.deepEqual(errors, [], "the page reported console errors");
});
after(() => B.stopServer());

const firstFrameAt = (page) =>
  page.evaluate(() => performance.timeOrigin + window.herorunFirstFrameAt);

test("a first visit costs at most 2 MB with the game's code once; a second visit asks for nothing",
  async (t) => {
    B.served.length = 0;
    await B.openGame(b);
    // The offline copy is made after the first frame; wait until it holds every file.
    await b.page.evaluate(() => navigator.serviceWorker.ready);
    const want = await b.page.evaluate(async () => {
      const keys = await caches.keys();
      return keys.length ? (await (await caches.open(keys[0])).keys()).length : 0;
    });
    await b.page.waitForFunction(async () => {
      const reg = await navigator.serviceWorker.ready;
      return reg.active && reg.active.state === "activated";
    });
    await b.page.waitForTimeout(1000);
    const first = B.served.slice();
    const bytes = first.reduce((a, r) => a + r.bytes, 0);
    const wasm = first.filter((r) => /\.wasm$/.test(r.url));
    assert.ok(want >= 10, `the offline copy holds the build (${want} files)`);
    assert.equal(wasm.length, 1, `the game's code is fetched once: ${JSON.stringify(wasm)}`);
    assert.equal(wasm[0].encoding, "br");
    for (const r of first.filter((x) => /\.(wasm|js|data|html)$|\/(\?|$)/.test(x.url) && x.status === 200))
      assert.ok(r.encoding, `${r.url} is sent compressed`);
    // The page and its icon come before the service worker and again into its copy (a browser
    // would revalidate them from its HTTP cache, which the tests' request routing turns off); the
    // game's files come only into the copy, and from there into the page.
    const twice = first.filter((r, i) => r.status === 200 &&
      first.findIndex((x) => x.url.split("?")[0] === r.url.split("?")[0] && x.status === 200) !== i);
    assert.deepEqual(twice.filter((r) => /herorun\./.test(r.url)), [], "no game file comes twice");
    assert.ok(twice.reduce((a, r) => a + r.bytes, 0) < 120000, `small files twice: ${JSON.stringify(twice)}`);
    t.diagnostic(`first visit: ${first.length} requests, ${bytes} bytes`);
    assert.ok(bytes <= 2000000, `a first visit transfers ${bytes} bytes`);

    B.served.length = 0;
    await b.page.reload();
    await B.waitForFirstFrame(b.page);
    const shown = await firstFrameAt(b.page);
    const before = B.served.filter((r) => r.at <= shown);
    t.diagnostic(`second visit: ${before.length} requests before the first frame, ` +
      `${B.served.length} in all so far`);
    assert.deepEqual(before, [], "the second visit asked the server before its first frame");
  });

async function dismissConsent(x) {
  const ok = await B.whereIs(x.page, "GDPROkButton");
  assert.ok(await B.command(x.page, "set howtoSeen int 1"));
  await B.tapAt(x, ok);
  await B.until(x.page, (r) => !r.objects.GDPRDialog, "the consent dialog to close");
}

// Keeps the saves' IndexedDB store busy for `ms` with a write of its own, as a slow phone's
// storage would be: a write the game starts meanwhile waits behind it.
const busyStorage = (page, ms) => page.evaluate((ms) => new Promise((ok, fail) => {
  const open = indexedDB.open("/data");
  open.onerror = () => fail(open.error);
  open.onsuccess = () => {
    const tx = open.result.transaction(["FILE_DATA"], "readwrite");
    const store = tx.objectStore("FILE_DATA");
    const until = performance.now() + ms;
    const again = () => { if (performance.now() < until) store.count().onsuccess = again; };
    again();
    ok();
  };
}), ms);

// A purchase in the shop, as a player makes it; returns the first report that shows it, taken
// once a frame drawn after the change is on screen. `storageBusyMs`: the saves' storage is
// kept busy that long from just before the touch.
async function buy(x, storageBusyMs = 0) {
  assert.ok(await B.command(x.page, "set gold float 5000"));
  await B.until(x.page, (r) => r.settings.gold && r.settings.gold.float === 5000, "the coins");
  await B.tap(x, "ShopButton");
  await B.until(x.page, (r) => r.scene === "shop", "the shop");
  await B.closeAd(x);
  const at = await B.whereIs(x.page, "BuyHp");
  // Watched from inside the page, frame by frame, so the report comes back as it first shows.
  const shown = x.page.evaluate(() => new Promise((ok) => {
    const look = () => {
      const r = window.herorunTest.report();
      if (r.settings.gold.float < 5000 && window.herorunTest.shownSinceSave()) ok(r);
      else requestAnimationFrame(look);
    };
    look();
  }));
  if (storageBusyMs) await busyStorage(x.page, storageBusyMs);
  await B.touch(x, "touchStart", [{ id: 1, ...at }]);
  await x.page.waitForTimeout(80);
  await B.touch(x, "touchEnd", []);
  return shown;
}

test("a purchase survives a reload the moment it shows", async () => {
  await B.openGame(b);
  await dismissConsent(b);
  const bought = await buy(b);
  await b.page.reload();
  await B.waitForFirstFrame(b.page);
  const again = await B.until(b.page, (r) => r.frames > 5, "the game after the reload");
  assert.deepEqual(again.settings.gold, bought.settings.gold);
  assert.deepEqual(again.settings.hp, bought.settings.hp);
});

for (const [storage, busyMs] of [["", 0], [" on storage busy for a second", 1000]])
test(`a purchase survives the browser killed 50 ms after it shows${storage}`, async () => {
  const dir = mkdtempSync(join(tmpdir(), "herorun-killed-"));
  try {
    const k = await B.launchKillable(dir);
    let bought;
    try {
      await B.openGame(k);
      await dismissConsent(k);
      bought = await buy(k, busyMs);
      await k.page.waitForTimeout(50);
    } finally {
      await k.kill();
    }
    assert.deepEqual(k.errors, []);
    const k2 = await B.launchKillable(dir);
    try {
      await B.openGame(k2);
      const again = await B.until(k2.page, (r) => r.frames > 5, "the game after the restart");
      assert.deepEqual(again.settings.gold, bought.settings.gold, "the coins spent");
      assert.deepEqual(again.settings.hp, bought.settings.hp, "the upgrade bought");
      assert.deepEqual(k2.errors, []);
    } finally {
      await k2.close();
    }
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});

test("a second tab waits while the first plays, then starts with its saves", async () => {
  await B.openGame(b);
  await dismissConsent(b);
  const second = await b.context.newPage();
  const errors = [];
  second.on("pageerror", (e) => errors.push(e.message));
  second.on("console", (m) => { if (m.type() === "error") errors.push(m.text()); });
  await second.goto(`${await B.origin()}/?test=1`);
  await second.waitForSelector("#elsewhere", { state: "visible" });
  // The first tab goes on saving; the second has not started.
  assert.ok(await B.command(b.page, "set gold float 777"));
  await B.until(b.page, (r) => r.settings.gold && r.settings.gold.float === 777, "the coins");
  await second.waitForTimeout(1000);
  assert.equal(await second.evaluate(() => window.herorunFirstFrameAt), undefined,
    "the second tab plays while the first does");
  await b.page.close();
  await B.waitForFirstFrame(second);
  const r = await B.until(second, (x) => x.frames > 5, "the second tab's game");
  assert.deepEqual(r.settings.gold, { float: 777 }, "the first tab's last save");
  assert.equal(await second.isVisible("#elsewhere"), false);
  assert.deepEqual(errors, []);
});

test("too little storage: one line on screen, and play goes on with its saves", async () => {
  await b.cdp.send("Storage.overrideQuotaForOrigin", { origin: await B.origin(), quotaSize: 1024 });
  await B.openGame(b);
  await b.page.waitForSelector("#note.shown");
  const line = await b.page.textContent("#note");
  assert.match(line, /offline copy|storage/, line);
  await dismissConsent(b);
  const bought = await buy(b);
  await B.until(b.page, (r) => r.frames > bought.frames + 60, "a second more of the game");
  await b.page.reload();
  await B.waitForFirstFrame(b.page);
  const again = await B.until(b.page, (r) => r.frames > 5, "the game after the reload");
  assert.deepEqual(again.settings.gold, bought.settings.gold);
});

test("Escape on the menu starts the game again with its sound, and nothing throws", async () => {
  await B.openGame(b);
  await dismissConsent(b);  // the first touch, which starts the sound
  await B.until(b.page, (r) => r.scene === "Menu" && r.frames > 30, "the menu");
  const running = () => b.page.evaluate(() =>
    !!(Module.SDL2 && Module.SDL2.audioContext && Module.SDL2.audioContext.state === "running"));
  await b.page.waitForFunction(() => Module.SDL2 && Module.SDL2.audioContext &&
    Module.SDL2.audioContext.state === "running", null, { timeout: 5000 });
  for (let i = 0; i < 3; i++) {
    const before = (await B.report(b.page)).frames;
    await b.page.keyboard.press("Escape");
    await B.until(b.page, (r) => r.frames < before, "the game to start again");
    await B.until(b.page, (r) => r.scene === "Menu" && r.frames > 30, "the menu again");
    await b.page.waitForTimeout(300);
  }
  assert.ok(await running(), "the sound plays after the restarts");
});

async function startRun(x) {
  await B.openGame(x);
  await dismissConsent(x);
  await B.tap(x, "PlayButton");
  await B.until(x.page, (r) => r.scene === "play" && r.objects.Hero, "the run");
  await B.closeAd(x);
}
// Whether the game's frames go on over `ms`.
const advancing = async (page, ms = 400) => {
  const a = (await B.report(page)).frames;
  await page.waitForTimeout(ms);
  return (await B.report(page)).frames > a;
};
// Whether the run's clock goes on over `ms` (under the pause panel the frames go on, the clock
// stands).
const playing = async (page, ms = 400) => {
  const a = (await B.report(page)).time;
  await page.waitForTimeout(ms);
  return (await B.report(page)).time > a;
};
// The run's count-in: shown, the run waiting under it, then gone and the run going on.
async function countIn(page) {
  await B.until(page, (r) => r.objects.PauseCount && !r.objects.PausePanel, "the count-in");
  assert.equal(await playing(page, 300), false, "the run waits for its count-in");
  await B.until(page, (r) => !r.objects.PauseCount, "the end of the count-in", 5000);
  assert.ok(await playing(page), "the run goes on after the count-in");
}

test("Back and Escape in a run open the run's own pause panel, pressed again go to the menu, and never leave the page",
  async () => {
    await startRun(b);
    const url = b.page.url();
    await b.page.keyboard.press("Escape");
    await B.until(b.page, (r) => r.objects.PausePanel, "the run's pause panel");
    assert.equal((await B.report(b.page)).scene, "play", "Escape pauses the run");
    assert.equal(await playing(b.page), false, "the run waits under the panel");
    // Resume by touch: the count-in, then the run goes on.
    await B.tap(b, "PauseResume");
    await countIn(b.page);
    // The corner button opens the same panel, and Back over it goes to the menu.
    await B.tap(b, "PauseButton");
    await B.until(b.page, (r) => r.objects.PausePanel, "the panel from the corner button");
    await b.page.goBack();
    await B.until(b.page, (r) => r.scene === "Menu", "the menu");
    assert.equal(b.page.url(), url, "still the game's page");
    // Back on the menu stays in the game.
    await b.page.goBack();
    await b.page.waitForTimeout(300);
    assert.equal(b.page.url(), url, "Back on the menu left the page");
    assert.ok(await advancing(b.page), "the menu goes on");
    // The browser's Back in a second run: the same panel, and a second Back goes to the menu.
    await B.tap(b, "PlayButton");
    await B.until(b.page, (r) => r.scene === "play" && r.objects.Hero, "a second run");
    await B.closeAd(b);
    await b.page.goBack();
    await B.until(b.page, (r) => r.objects.PausePanel, "the panel from Back");
    assert.equal((await B.report(b.page)).scene, "play");
    await b.page.goBack();
    await B.until(b.page, (r) => r.scene === "Menu", "the menu from the second Back");
    // Escape twice from a third run goes to the menu once.
    await B.tap(b, "PlayButton");
    await B.until(b.page, (r) => r.scene === "play" && r.objects.Hero, "a third run");
    await B.closeAd(b);
    await b.page.keyboard.press("Escape");
    await B.until(b.page, (r) => r.objects.PausePanel, "the panel from Escape");
    await b.page.keyboard.press("Escape");
    await B.until(b.page, (r) => r.scene === "Menu", "the menu from the second Escape");
    await b.page.waitForTimeout(300);
    assert.equal((await B.report(b.page)).scene, "Menu", "one menu, no restart");
  });

test("a run held upright comes back after the run's count-in; a stalled page does not catch up", async () => {
  await startRun(b);
  await b.page.setViewportSize({ width: 390, height: 844 });
  await b.page.waitForFunction(() => matchMedia("(orientation: portrait)").matches);
  await b.page.waitForTimeout(300);
  await b.page.setViewportSize({ width: 844, height: 390 });
  await countIn(b.page);
  // The page stalled for three seconds (its main thread busy, as when a phone starves it),
  // then 200 ms of play.
  const { stalled, after } = await b.page.evaluate(() => new Promise((ok) => {
    const stalled = window.herorunTest.report().frames;
    const start = performance.now();
    while (performance.now() - start < 3000) { /* the stall */ }
    const woke = performance.now();
    const look = () => (performance.now() - woke >= 200
      ? ok({ stalled, after: window.herorunTest.report().frames }) : requestAnimationFrame(look));
    look();
  }));
  const before = stalled;
  // 200 ms of play is 12 frames; at most five more make up for the time lost.
  assert.ok(after - before <= 12 + 5 + 3, `${after - before} frames ran within 200 ms of waking`);
});

test("the menu's idle frames paint the art a run shows, so the run paints no sprite of its own",
  async () => {
    await B.openGame(b);
    await dismissConsent(b);
    const painted = () => b.page.evaluate(() => window.herorunTest.artPainted());
    let n = await painted();
    for (let still = 0; still < 4;) {
      await b.page.waitForTimeout(250);
      const now = await painted();
      still = now === n ? still + 1 : 0;
      n = now;
    }
    // The art cache's files: sprites by name; text lines, fonts and resized copies apart.
    const files = () => b.page.evaluate(() => {
      const out = [];
      const walk = (d) => {
        for (const name of FS.readdir(d)) {
          if (name === "." || name === "..") continue;
          const p = `${d}/${name}`;
          if (FS.isDir(FS.stat(p).mode)) walk(p); else out.push(name);
        }
      };
      walk("/cache");
      return out;
    });
    const had = new Set(await files());
    await B.tap(b, "PlayButton");
    await B.until(b.page, (r) => r.scene === "play" && r.objects.Hero, "the run");
    await B.closeAd(b);
    await b.page.waitForTimeout(1500);
    const sprites = (await files()).filter((f) => !had.has(f) && !/^(text|font)-|--copy-/.test(f));
    assert.deepEqual(sprites, [], "sprites first painted in the run");
  });

test("a run's first frame leaves the files of what it painted to the frames after it", async () => {
  // A first visit in autoplay: the run's first frame makes its resized copies and text lines.
  await B.openGame(b, "&autoplay=1");
  const passes = [];
  const firstInRun = () => passes.findIndex((p) => p[5] === 1);
  const end = Date.now() + 30000;
  while (Date.now() < end && (firstInRun() < 0 || passes.length - firstInRun() < 120)) {
    passes.push(...(await b.page.evaluate(() => window.herorunTest.work())).passes);
    await b.page.waitForTimeout(200);
  }
  const first = firstInRun();
  assert.ok(first >= 0, "the run began");
  assert.equal(passes[first][4], 0, "pictures written to the cache folder in the run's first frame");
  const later = passes.slice(first + 1).reduce((a, p) => a + p[4], 0);
  assert.ok(later > 0, "the run's new pictures reach the cache folder in the frames after");
});

// What a player does on a phone, at one viewport: each test starts from a fresh profile (a
// first visit) unless it says otherwise, and fails on any console error of the page.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { existsSync, readFileSync } from "node:fs";
import { after, afterEach, beforeEach, test } from "node:test";
import * as B from "./browser.mjs";

export function suite(kind) {
  let b;
  beforeEach(async () => { b = await B.openBrowser(kind); });
  afterEach(async () => {
    const errors = b.errors.slice();
    await b.close();
    assert.deepEqual(errors, [], "the page reported console errors");
  });
  after(() => B.stopServer());

  const settle = (ms = 300) => b.page.waitForTimeout(ms);
  // Tests about something else play a player who has read the how-to already, so the panel a
  // first visit brings does not come over the menu they use.
  const dismissConsent = async ({ howtoSeen = true } = {}) => {
    const ok = await B.whereIs(b.page, "GDPROkButton");
    if (howtoSeen) assert.ok(await B.command(b.page, "set howtoSeen int 1"));
    await B.tapAt(b, ok);
    await B.until(b.page, (r) => !r.objects.GDPRDialog, "the consent dialog to close");
  };

  test(`${kind}: a first visit asks for consent, OK stores it and a reload keeps it`, async () => {
    await B.openGame(b);
    const first = await B.until(b.page, (r) => r.scene === "Menu", "the menu");
    assert.equal(first.objects.GDPRDialog, 1, "the consent dialog is shown on a first visit");
    assert.equal(first.settings.gdprok, undefined);
    assert.equal(first.objects.TutorialPanel, undefined, "no how-to over the dialog");
    await dismissConsent({ howtoSeen: false });
    await B.until(b.page, (r) => r.settings.gdprok && r.settings.gdprok.int === 1, "gdprok");
    // Once the menu is in, the how-to comes by itself; closing it is remembered.
    const how = await B.until(b.page, (r) => r.objects.TutorialPanel, "the how-to panel");
    assert.equal(how.settings.howtoSeen, undefined);
    await B.tap(b, "TutorialClose");
    await B.until(b.page, (r) => r.settings.howtoSeen && r.settings.howtoSeen.int === 1,
      "the how-to to be marked seen");
    await B.reloadWhenSaved(b);
    const again = await B.until(b.page, (r) => r.scene === "Menu" && r.frames > 5, "the menu");
    assert.equal(again.objects.GDPRDialog, undefined, "consent is not asked again");
    assert.deepEqual(again.settings.gdprok, { int: 1 });
    assert.deepEqual(again.settings.howtoSeen, { int: 1 });
    await B.until(b.page, (r) => r.frames > again.frames + 240, "four seconds of menu");
    assert.equal((await B.report(b.page)).objects.TutorialPanel, undefined, "not by itself again");
  });

  test(`${kind}: the play button starts a run`, async () => {
    await B.openGame(b);
    await dismissConsent();
    await B.tap(b, "PlayButton");
    const r = await B.until(b.page, (x) => x.scene === "play" && x.objects.Hero, "the run");
    assert.equal(r.run.die, false);
  });

  test(`${kind}: two thumbs at once: the stick moves the hero while a skill spends mana`, async () => {
    await B.openGame(b);
    await dismissConsent();
    await B.tap(b, "PlayButton");
    await B.until(b.page, (x) => x.scene === "play" && x.objects.Hero, "the run");
    assert.ok(await B.closeAd(b), "a run starts with a full-screen ad");
    const stick = await B.whereIs(b.page, "Joystick");
    const skill = await B.whereIs(b.page, "Skill1Button");
    const before = await B.report(b.page);
    const heroBefore = await B.whereIs(b.page, "Hero");
    // Left thumb down on the stick and pushed right, and held there.
    await B.touch(b, "touchStart", [{ id: 1, ...stick }]);
    for (let i = 1; i <= 6; i++) {
      await B.touch(b, "touchMove", [{ id: 1, x: stick.x + i * 10, y: stick.y }]);
      await b.page.waitForTimeout(30);
    }
    const held = { id: 1, x: stick.x + 60, y: stick.y };
    // Right thumb taps the skill while the left one stays down.
    await B.touch(b, "touchStart", [held, { id: 2, ...skill }]);
    await b.page.waitForTimeout(100);
    await B.touch(b, "touchEnd", [{ id: 2, ...skill }]);  // lifts the skill thumb only
    await b.page.waitForTimeout(600);
    const during = await B.report(b.page);
    const heroAfter = await B.whereIs(b.page, "Hero");
    await B.touch(b, "touchEnd", []);
    assert.ok(during.run.mana < before.run.mana,
      `mana drops (from ${before.run.mana} to ${during.run.mana})`);
    assert.ok(heroAfter.x > heroBefore.x + 5,
      `the hero moves right (from ${heroBefore.x} to ${heroAfter.x})`);
  });

  test(`${kind}: a purchase in the shop survives a reload`, async () => {
    await B.openGame(b);
    await dismissConsent();
    assert.ok(await B.command(b.page, "set gold float 5000"));
    await B.until(b.page, (r) => r.settings.gold && r.settings.gold.float === 5000, "the coins");
    await B.tap(b, "ShopButton");
    await B.until(b.page, (r) => r.scene === "shop", "the shop");
    assert.ok(await B.closeAd(b), "the shop opens with a full-screen ad");
    const before = await B.report(b.page);
    await B.tap(b, "BuyHp");
    const bought = await B.until(b.page, (r) => r.settings.gold.float < 5000, "the purchase");
    assert.ok(bought.settings.hp.float > before.settings.hp.float, "the upgrade is applied");
    await B.reloadWhenSaved(b);
    const again = await B.until(b.page, (r) => r.frames > 5, "the game after the reload");
    assert.deepEqual(again.settings.gold, bought.settings.gold);
    assert.deepEqual(again.settings.hp, bought.settings.hp);
  });

  test(`${kind}: in portrait the page asks to turn the phone and the game waits`, async () => {
    await B.openGame(b);
    await dismissConsent();
    const { width, height } = B.VIEWPORTS[kind].viewport;
    assert.equal(await b.page.isVisible("#turn"), false, "no cover in landscape");
    await b.page.setViewportSize({ width: height, height: width });
    await b.page.waitForFunction(() => matchMedia("(orientation: portrait)").matches);
    assert.equal(await b.page.isVisible("#turn"), true, "the turn-your-phone cover shows");
    await settle(200);
    const paused = (await B.report(b.page)).frames;
    await settle(700);
    assert.equal((await B.report(b.page)).frames, paused, "no frames run under the cover");
    await b.page.setViewportSize({ width, height });
    await B.until(b.page, (r) => r.frames > paused + 5, "the game to go on in landscape");
    assert.equal(await b.page.isVisible("#turn"), false);
  });

  test(`${kind}: a second visit starts with the network off`, async () => {
    await B.openGame(b);
    await b.page.evaluate(() => navigator.serviceWorker.ready);
    await b.page.waitForFunction(async () => {
      const keys = await caches.keys();
      if (!keys.length) return false;
      const c = await caches.open(keys[0]);
      return (await c.keys()).length >= 10;
    });
    await b.context.setOffline(true);
    await b.page.reload();
    await B.waitForFirstFrame(b.page);
    const r = await B.until(b.page, (x) => x.scene === "Menu" && x.frames > 5, "the menu offline");
    assert.equal(r.problems.length, 0, `no problems: ${r.problems.join("; ")}`);
    await b.context.setOffline(false);
  });

  test(`${kind}: art first painted in a run is on lasting storage for the next visit`, async () => {
    await B.openGame(b);
    await dismissConsent();
    const kept = (n) => b.page.waitForFunction((k) => window.herorunTest.artKept(k), n,
      { timeout: 10000 });
    // The start-up's pictures are copied first; the run's are all painted after that copy.
    await kept(await b.page.evaluate(() => window.herorunTest.artPainted()));
    const before = await b.page.evaluate(() => window.herorunTest.artPainted());
    await B.tap(b, "PlayButton");
    await B.until(b.page, (x) => x.scene === "play" && x.objects.Hero, "the run");
    await B.closeAd(b);
    const started = (await B.report(b.page)).frames;
    await B.until(b.page, (x) => x.frames > started + 120, "two seconds of the run");
    // Paused, the game paints nothing more, so every file of its cache folder must be kept.
    await b.page.evaluate(() => Module._herorun_set_paused(1));
    const painted = await b.page.evaluate(() => window.herorunTest.artPainted());
    assert.ok(painted > before, `the run painted pictures (${before} -> ${painted})`);
    // Not kept in time: the check below says which files would be lost.
    await kept(painted).catch(() => {});
    const lost = await b.page.evaluate(async () => {
      const files = [];
      const walk = (dir) => {
        for (const name of FS.readdir(dir)) {
          if (name === "." || name === "..") continue;
          const path = `${dir}/${name}`;
          if (FS.isDir(FS.stat(path).mode)) walk(path); else files.push(path);
        }
      };
      walk("/cache");
      const ask = (r) => new Promise((ok, fail) => { r.onsuccess = () => ok(r.result); r.onerror = () => fail(r.error); });
      const db = await ask(indexedDB.open("/cache"));
      const keys = new Set(await ask(db.transaction("FILE_DATA").objectStore("FILE_DATA").getAllKeys()));
      db.close();
      return files.filter((f) => !keys.has(f));
    });
    assert.deepEqual(lost, [], "pictures only in memory are lost when the page is closed");
  });

  test(`${kind}: a later visit paints nothing that the first one painted`, async () => {
    const painted = () => b.page.evaluate(() => window.herorunTest.artPainted());
    await B.openGame(b);
    await B.until(b.page, (r) => r.scene === "Menu" && r.frames > 120, "the menu");
    // The menu goes on painting the art of a run in its idle frames: until it is done.
    let first = await painted();
    for (let still = 0; still < 4;) {
      await settle(250);
      const now = await painted();
      still = now === first ? still + 1 : 0;
      first = now;
    }
    assert.ok(first > 0, "a first visit paints its art");
    await b.page.waitForFunction((k) => window.herorunTest.artKept(k), first);
    await B.reloadWhenSaved(b);
    await B.until(b.page, (r) => r.scene === "Menu" && r.frames > 120, "the menu again");
    assert.equal(await painted(), 0, "the second visit painted pictures and text again");
  });

  // The menu's button group: its toggle lets the rate and share buttons pop up (they grow from
  // nothing, in place, so their position alone does not say when they can be pressed).
  const openGroup = async () => {
    await dismissConsent();
    await B.tap(b, "ButtonOpen");
    await B.whereIs(b.page, "rateButton");
    await settle(1000);
  };

  test(`${kind}: rate opens the store page in a new tab`, async () => {
    await B.openGame(b);
    await openGroup();
    const tab = b.context.waitForEvent("page");
    await B.tap(b, "rateButton");
    const store = await tab;
    await store.waitForLoadState();
    assert.match(store.url(), /^https:\/\/play\.google\.com\/store\/apps\/details\?id=[\w.]+$/);
    assert.match(b.page.url(), /^http:\/\/127\.0\.0\.1:/, "the game stays in its own tab");
  });

  test(`${kind}: share hands the screenshot on as a PNG file (a download here)`, async () => {
    await B.openGame(b);
    await openGroup();
    const download = b.page.waitForEvent("download");
    await B.tap(b, "fbButton");
    const file = await download;
    assert.match(file.suggestedFilename(), /^\d{4}-\d\d-\d\d-\d{6}\.png$/);
    const bytes = readFileSync(await file.path());
    assert.deepEqual([...bytes.subarray(0, 8)], [137, 80, 78, 71, 13, 10, 26, 10], "a PNG");
    // The picture is the game's frame, of the page's shape (720 high on a page wider than
    // 16:9): its width and height are in the header.
    const { width, height } = B.VIEWPORTS[kind].viewport;
    assert.equal(bytes.readUInt32BE(16), Math.round(720 * width / height));
    assert.equal(bytes.readUInt32BE(20), 720);
  });

  test(`${kind}: a run saved from the game-over panel replays the same on the desktop build`,
    async (t) => {
      if (!existsSync(B.NATIVE)) {
        t.skip(`no desktop build at ${B.NATIVE} to replay with`);
        return;
      }
      await B.openGame(b);
      await dismissConsent();
      await B.tap(b, "PlayButton");
      await B.until(b.page, (x) => x.scene === "play" && x.objects.Hero, "the run");
      await B.closeAd(b);
      // A look at the game on the way, which the replay takes at the same frame.
      assert.ok(await B.command(b.page, "dump"));
      // A little play by touch: the stick pushed up and right, a skill, a second one.
      const stick = await B.whereIs(b.page, "Joystick");
      await B.touch(b, "touchStart", [{ id: 1, ...stick }]);
      for (let i = 1; i <= 8; i++) {
        await B.touch(b, "touchMove", [{ id: 1, x: stick.x + i * 8, y: stick.y - i * 5 }]);
        await b.page.waitForTimeout(40);
      }
      await B.touch(b, "touchEnd", []);
      await B.tap(b, "Skill1Button");
      await b.page.waitForTimeout(400);
      await B.tap(b, "Skill2Button");
      await b.page.waitForTimeout(300);
      // The run ends there (waiting for the enemies would take a minute).
      // The end of a run shows a full-screen ad only if one has loaded by then; the game waits
      // under it, and its close control comes after a three-second countdown.
      const shows = (r) => r.ads.filter((e) => e.event === "show" && e.kind !== "banner").length;
      const shown = shows(await B.report(b.page));
      assert.ok(await B.command(b.page, "run heart float 0"));
      const over = await B.until(b.page, (x) => x.run.die, "the end of the run");
      if (shows(over) > shown) assert.ok(await B.closeAd(b, 15000), "the ad after the run closes");
      const download = b.page.waitForEvent("download");
      await B.tap(b, "SaveReplayButton");
      const file = await download;
      assert.match(file.suggestedFilename(), /^\d{4}-\d\d-\d\d-\d{6}\.hrr$/);
      const page = await B.report(b.page);
      const run = spawnSync(B.NATIVE, ["--headless", "--replay", await file.path(), "--report", "-"],
        { encoding: "utf8", env: { ...process.env, SDL_VIDEODRIVER: "dummy", SDL_AUDIODRIVER: "dummy" } });
      assert.ok(run.status === 0 || run.status === 4, `the replay plays (${run.stderr})`);
      const native = JSON.parse(run.stdout);
      assert.equal(native.replay.reproduced, true,
        `the desktop build parted from the page at frame ${native.replay.firstDifference}`);
      assert.ok(native.replay.digestsChecked > 10, "digests were compared");
      const seen = new Map(page.digests.map(([f, d]) => [f, d]));
      for (const [f, d] of native.digests) assert.equal(d, seen.get(f), `the digest of frame ${f}`);
      assert.deepEqual(native.runEnds, page.runEnds);
      assert.equal(native.runEnds.length, 1);
      assert.equal(native.snapshots.length, 1);
      for (const k of ["frame", "scene", "run", "objects", "active", "settings"])
        assert.deepEqual(native.snapshots[0][k], page.snapshots[0][k], `the snapshot's ${k}`);
    });

  test(`${kind}: a hit makes the phone buzz through the Vibration API`, async () => {
    // Headless chromium has no vibrator: the page's own call is what is checked.
    await b.page.addInitScript(() => {
      window.buzzes = [];
      navigator.vibrate = (ms) => { window.buzzes.push(ms); return true; };
    });
    await B.openGame(b);
    await dismissConsent();
    await B.tap(b, "PlayButton");
    await B.until(b.page, (x) => x.scene === "play" && x.objects.Hero, "the run");
    await B.closeAd(b);
    assert.deepEqual(await b.page.evaluate(() => window.buzzes), []);
    assert.ok(await B.command(b.page, "run heart float 40"));
    const r = await B.until(b.page, (x) => x.vibrations > 0, "the buzz");
    const buzzes = await b.page.evaluate(() => window.buzzes);
    assert.equal(buzzes.length, r.vibrations);
    assert.ok(buzzes[0] > 0 && buzzes[0] <= 1000, `a short buzz (${buzzes[0]} ms)`);
  });

  test(`${kind}: without the test flag the page answers no questions`, async () => {
    await b.page.goto(`${await B.origin()}/`);
    await B.waitForFirstFrame(b.page);
    assert.equal(await b.page.evaluate(() => typeof window.herorunTest), "undefined");
    assert.equal(await b.page.evaluate(() => Module.UTF8ToString(Module._herorun_test_report())), "");
  });
}

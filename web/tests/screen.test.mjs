// The whole screen on phones held sideways and a tablet: the game covers the page with no bars,
// the hero roams and the opponents enter along the view that is shown, and every target a thumb
// meets, in every scene, is at least 48 CSS px, 8 px from the next and 12 px in from the edges of
// the safe area. Driven with real touch events through the browser's input pipeline.
import assert from "node:assert/strict";
import { after, test } from "node:test";
import * as B from "./browser.mjs";

after(() => B.stopServer());

const targets = (b) => b.page.evaluate(() => window.herorunTest.targets());
const settle = (b, ms = 1200) => b.page.waitForTimeout(ms);  // panels slide and fly in

async function thumbsOk(b, scene, insets) {
  const m = B.measureTargets(await targets(b), b.page.viewportSize(), insets);
  assert.ok(m.count > 0, `${scene}: no targets shown`);
  assert.deepEqual(m.bad, [], `${scene}: ${m.line}`);
}

async function noBars(b, scene) {
  const { black, n } = await B.blackAtEdges(b.page);
  assert.ok(black <= n * 0.02, `${scene}: ${black} of ${n} samples along the edges are black`);
}

// Runs the stick to the right for `ms` with one thumb, as a player would.
async function holdRight(b, ms) {
  const stick = await B.whereIs(b.page, "Joystick");
  await B.touch(b, "touchStart", [{ id: 1, ...stick }]);
  for (let i = 1; i <= 8; i++) {
    await B.touch(b, "touchMove", [{ id: 1, x: stick.x + i * 12, y: stick.y }]);
    await b.page.waitForTimeout(20);
  }
  await b.page.waitForTimeout(ms);
  await B.touch(b, "touchEnd", []);
}

for (const view of Object.keys(B.SCREENS)) {
  test(`${view}: no bars, the view's rules follow it, and every scene's targets fit a thumb`, async () => {
    const b = await B.openBrowser(view);
    try {
      const size = b.page.viewportSize();
      await B.openGame(b);
      const canvas = await b.page.evaluate(() => {
        const r = document.getElementById("canvas").getBoundingClientRect();
        return { x: r.x, y: r.y, w: r.width, h: r.height };
      });
      assert.deepEqual(canvas, { x: 0, y: 0, w: size.width, h: size.height });
      const ok = await B.whereIs(b.page, "GDPROkButton");
      await noBars(b, "consent");
      await thumbsOk(b, "consent");
      await B.command(b.page, "set howtoSeen int 1");
      await B.tapAt(b, ok);
      await B.whereIs(b.page, "PlayButton");
      await B.whereIs(b.page, "ButtonOpen");
      await noBars(b, "menu");
      await thumbsOk(b, "menu");
      await B.tap(b, "ButtonOpen");
      await settle(b);
      await thumbsOk(b, "menu with its button group open");
      await B.tap(b, "ButtonOpen");
      await settle(b, 600);
      await B.tap(b, "ShopButton");
      await B.until(b.page, (r) => r.scene === "shop", "the shop");
      await B.closeAd(b);
      await settle(b);
      await noBars(b, "shop");
      await thumbsOk(b, "shop");
      await b.page.keyboard.press("Escape");
      await B.until(b.page, (r) => r.scene === "Menu", "the menu");
      await B.tap(b, "PlayButton");
      await B.until(b.page, (r) => r.scene === "play" && r.objects.Hero, "the run");
      await B.closeAd(b);
      await settle(b, 300);
      await noBars(b, "run");
      await thumbsOk(b, "run");

      // The view is the page: world units are a 16:9 view's per screen height on a wider
      // screen, per screen width on a taller one.
      const unit = Math.min(size.height / 7.2, size.width / 12.8);  // CSS px per world unit
      // The first opponent appears outside the page on its right, as on a 16:9 screen.
      let first = null;
      for (let i = 0; i < 120 && !first; i++) {
        for (const name of ["enemy1", "enemy2", "enemy3"]) {
          const c = await B.control(b.page, name);
          if (c.x !== undefined && !first) first = { name, ...c };
        }
        if (!first) await b.page.waitForTimeout(50);
      }
      assert.ok(first, "an opponent came");
      assert.ok(first.x > size.width,
        `${first.name} appeared at x ${first.x.toFixed(0)}, inside the ${size.width} px page`);
      // The hero goes as far right as the page shows, not a 16:9 picture's edge.
      await B.command(b.page, "run heart float 100000");
      await holdRight(b, 2500);
      const hero = await B.control(b.page, "Hero");
      assert.ok(hero.x > size.width - 1.0 * unit && hero.x < size.width,
        `the hero stops at x ${hero.x.toFixed(0)} of ${size.width} (a unit is ${unit.toFixed(1)} px)`);

      // The run's pause panel, from its corner button and from the back key.
      await B.tap(b, "PauseButton");
      await B.whereIs(b.page, "PauseResume");
      await thumbsOk(b, "the run's pause panel");
      await B.tap(b, "PauseResume");
      await b.page.keyboard.press("Escape");
      await B.whereIs(b.page, "PauseResume");
      await thumbsOk(b, "the run's pause panel from the back key");
      await B.tap(b, "PauseResume");

      await B.command(b.page, "run heart float 0");
      await B.until(b.page, (r) => r.run.die, "the end of the run");
      await B.closeAd(b, 6000);
      await B.whereIs(b.page, "SaveReplayButton");
      await settle(b);
      await thumbsOk(b, "game over");
      assert.deepEqual(b.errors, []);
    } finally {
      await b.close();
    }
  });
}

test("844x390@3 with a notch and a home strip: the controls stay a thumb's margin inside them", async () => {
  const b = await B.openBrowser("844x390@3");
  const insets = { left: 47, top: 0, right: 47, bottom: 21 };
  try {
    await b.cdp.send("Emulation.setSafeAreaInsetsOverride", { insets });
    await B.openGame(b, "&seed=3");
    await B.command(b.page, "set gdprok int 1");
    await B.command(b.page, "set howtoSeen int 1");
    await B.command(b.page, "scene play");
    await B.until(b.page, (r) => r.scene === "play" && r.objects.Hero, "the run");
    await B.closeAd(b);
    await settle(b, 300);
    await thumbsOk(b, "run", insets);
    await noBars(b, "run under the insets");  // the picture still reaches the page's edges
    const skill = (await targets(b)).find((t) => t.name === "Skill1Button");
    assert.ok(skill.x + skill.w <= 844 - insets.right - 12, `Skill1Button ends at ${skill.x + skill.w}`);
    assert.ok(skill.y + skill.h <= 390 - insets.bottom - 12, `Skill1Button's foot at ${skill.y + skill.h}`);
    const stick = (await targets(b)).find((t) => t.name === "Joystick");
    assert.ok(stick.x >= insets.left + 12, `the stick starts at ${stick.x}`);
    assert.deepEqual(b.errors, []);
  } finally {
    await b.close();
  }
});

// Screenshots of the browser build on a phone held sideways (844x390, pixel ratio 3, saved at
// CSS size) for docs/screenshots/: consent, menu, the how-to a first visit brings, play with two
// thumbs, the portrait cover and a second visit with the network off; then the menu, a run and
// the game-over panel at each of the four phone and tablet viewports the whole screen is held
// at (web-VIEW-menu.png, web-VIEW-run.png, web-VIEW-over.png).
//   node tools/web_screenshots.mjs      (after tools/web_build.sh)
import { fileURLToPath } from "node:url";
import * as B from "../web/tests/browser.mjs";

const out = fileURLToPath(new URL("../docs/screenshots/", import.meta.url));
const b = await B.openBrowser("phone");
const shot = (name) => b.page.screenshot({ path: `${out}web-${name}.png`, scale: "css" });
try {
  await B.openGame(b);
  await B.whereIs(b.page, "GDPROkButton");
  await shot("consent");
  await B.tap(b, "GDPROkButton");
  await B.whereIs(b.page, "PlayButton");
  await shot("menu");
  // Once the menu is in, a first visit brings the how-to by itself.
  await B.until(b.page, (r) => r.objects.TutorialPanel, "the how-to panel");
  await B.whereIs(b.page, "TutorialClose");
  await shot("howto");
  await B.tap(b, "TutorialClose");
  await B.tap(b, "PlayButton");
  await B.until(b.page, (r) => r.scene === "play" && r.objects.Hero, "the run");
  await B.closeAd(b);
  const stick = await B.whereIs(b.page, "Joystick");
  const skill = await B.whereIs(b.page, "Skill3Button").catch(() => B.whereIs(b.page, "Skill1Button"));
  await B.touch(b, "touchStart", [{ id: 1, ...stick }]);
  for (let i = 1; i <= 6; i++) {
    await B.touch(b, "touchMove", [{ id: 1, x: stick.x + i * 8, y: stick.y - i * 4 }]);
    await b.page.waitForTimeout(40);
  }
  const held = { id: 1, x: stick.x + 48, y: stick.y - 24 };
  await B.touch(b, "touchStart", [held, { id: 2, ...skill }]);
  await b.page.waitForTimeout(350);
  await shot("two-fingers");
  await B.touch(b, "touchEnd", []);
  await b.page.setViewportSize({ width: 390, height: 844 });
  await b.page.waitForFunction(() => matchMedia("(orientation: portrait)").matches);
  await b.page.waitForTimeout(200);
  await shot("portrait");
  await b.page.setViewportSize({ width: 844, height: 390 });
  await b.page.evaluate(() => navigator.serviceWorker.ready);
  await b.context.setOffline(true);
  await B.reloadWhenSaved(b);
  await B.whereIs(b.page, "PlayButton");
  await shot("second-visit");
} finally {
  await b.close();
}

try {
  for (const view of Object.keys(B.SCREENS)) {
    const v = await B.openBrowser(view);
    const at = (name) => v.page.screenshot({ path: `${out}web-${view.split("@")[0]}-${name}.png`, scale: "css" });
    try {
      await B.openGame(v);
      await B.command(v.page, "set howtoSeen int 1");
      await B.command(v.page, "set gold float 350");
      await B.tap(v, "GDPROkButton");
      await B.whereIs(v.page, "PlayButton");
      await B.whereIs(v.page, "ButtonOpen");
      await B.tap(v, "ButtonOpen");
      await v.page.waitForTimeout(1200);
      await at("menu");
      await B.tap(v, "ButtonOpen");
      await v.page.waitForTimeout(600);
      await B.tap(v, "PlayButton");
      await B.until(v.page, (r) => r.scene === "play" && r.objects.Hero, "the run");
      await B.closeAd(v);
      await B.command(v.page, "run heart float 100000");
      const stick = await B.whereIs(v.page, "Joystick");
      await B.touch(v, "touchStart", [{ id: 1, ...stick }]);
      for (let i = 1; i <= 6; i++) {
        await B.touch(v, "touchMove", [{ id: 1, x: stick.x + i * 8, y: stick.y - i * 5 }]);
        await v.page.waitForTimeout(40);
      }
      await v.page.waitForTimeout(3500);  // the first opponents are in
      await at("run");
      await B.touch(v, "touchEnd", []);
      await B.command(v.page, "run heart float 0");
      await B.until(v.page, (r) => r.run.die, "the end of the run");
      await B.closeAd(v, 6000);
      await B.whereIs(v.page, "SaveReplayButton");
      await v.page.waitForTimeout(1200);
      await at("over");
    } finally {
      await v.close();
    }
  }
} finally {
  B.stopServer();
}

// Screenshots of the browser build on a phone held sideways (844x390, pixel ratio 3, saved at
// CSS size) for docs/screenshots/: consent, menu, the how-to a first visit brings, play with two
// thumbs, the portrait cover and a second visit with the network off.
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
  B.stopServer();
}

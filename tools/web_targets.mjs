// Measures the browser build's touch targets as the page shows them (CSS pixels, from the
// game's own rectangles through the page's scaling) at four phone and tablet viewports, on the
// screens a player touches: the menu, its open button group, the shop, a run, the game-over
// panel. Prints each screen's smallest target, the closest pair and the target nearest an edge,
// and every target under 48 px, closer than 8 px to another or than 12 px to an edge.
//   node tools/web_targets.mjs      (after tools/web_build.sh)
import * as B from "../web/tests/browser.mjs";

function measure(view, screen, targets, size) {
  const m = B.measureTargets(targets, size);
  console.log(`${view} ${screen}: ${m.line}`);
  if (m.bad.length) {
    const { MIN, GAP, EDGE } = B.THUMB;
    console.log(`  under ${MIN} px, ${GAP} px apart or ${EDGE} px in: ${m.bad.join(", ")}`);
  }
}

for (const [view, metrics] of Object.entries(B.SCREENS)) {
  const b = await B.openBrowser(view);
  const targets = () => b.page.evaluate(() => window.herorunTest.targets());
  const size = metrics.viewport;
  const at = async (screen, ms = 1200) => {
    await b.page.waitForTimeout(ms);  // panels slide in
    measure(view, screen, await targets(), size);
  };
  try {
    await B.openGame(b);
    await at("consent");
    const ok = await B.whereIs(b.page, "GDPROkButton");
    await B.command(b.page, "set howtoSeen int 1");
    await B.tapAt(b, ok);
    await B.until(b.page, (r) => !r.objects.GDPRDialog, "the consent dialog to close");
    await at("menu", 2500);  // the buttons fly in a second after the dialog
    await B.tap(b, "ButtonOpen");
    await at("menu, button group open");
    await B.tap(b, "ButtonOpen");
    await B.tap(b, "ShopButton");
    await B.until(b.page, (r) => r.scene === "shop", "the shop");
    await B.closeAd(b);
    await at("shop");
    await b.page.keyboard.press("Escape");
    await B.until(b.page, (r) => r.scene === "Menu", "the menu");
    await B.tap(b, "PlayButton");
    await B.until(b.page, (r) => r.scene === "play" && r.objects.Hero, "the run");
    await B.closeAd(b);
    await at("run");
    await B.command(b.page, "run heart float 0");
    await B.until(b.page, (r) => r.run.die, "the end of the run");
    await B.closeAd(b, 6000);
    await at("game over");
  } finally {
    await b.close();
  }
}
B.stopServer();

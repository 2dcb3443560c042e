// Measures the browser build's touch targets as the page shows them (CSS pixels, from the
// game's own rectangles through the page's scaling) at four phone and tablet viewports, on the
// screens a player touches: the menu, its open button group, the shop, a run, the game-over
// panel. Prints each screen's smallest target, the closest pair and the target nearest an edge,
// and every target under 48 px, closer than 8 px to another or than 12 px to an edge.
//   node tools/web_targets.mjs      (after tools/web_build.sh)
import * as B from "../web/tests/browser.mjs";

const VIEWS = {
  "844x390@3": { viewport: { width: 844, height: 390 }, deviceScaleFactor: 3 },
  "915x412@2.625": { viewport: { width: 915, height: 412 }, deviceScaleFactor: 2.625 },
  "800x360@3": { viewport: { width: 800, height: 360 }, deviceScaleFactor: 3 },
  "1180x820@2": { viewport: { width: 1180, height: 820 }, deviceScaleFactor: 2 },
};
const MIN = 48, GAP = 8, EDGE = 12;

// The gap between two rectangles (0 when they touch or overlap).
const gap = (a, b) => Math.hypot(Math.max(0, a.x - (b.x + b.w), b.x - (a.x + a.w)),
  Math.max(0, a.y - (b.y + b.h), b.y - (a.y + a.h)));

function measure(view, screen, targets, size) {
  const shown = targets.filter((t) => t.w > 0 && t.h > 0 && t.x + t.w > 0 && t.y + t.h > 0 &&
    t.x < size.width && t.y < size.height);
  const bad = [];
  let smallest = null, closest = null, nearest = null;
  for (const t of shown) {
    const s = Math.min(t.w, t.h);
    if (!smallest || s < smallest.s) smallest = { s, t };
    if (s < MIN) bad.push(`${t.name} ${t.w.toFixed(0)}x${t.h.toFixed(0)}`);
    const e = Math.min(t.x, t.y, size.width - t.x - t.w, size.height - t.y - t.h);
    if (!nearest || e < nearest.e) nearest = { e, t };
    if (e < EDGE) bad.push(`${t.name} ${e.toFixed(0)} px from an edge`);
  }
  for (let i = 0; i < shown.length; i++) {
    for (let j = i + 1; j < shown.length; j++) {
      const g = gap(shown[i], shown[j]);
      if (!closest || g < closest.g) closest = { g, a: shown[i], b: shown[j] };
      if (g < GAP) bad.push(`${shown[i].name}-${shown[j].name} ${g.toFixed(0)} px apart`);
    }
  }
  console.log(`${view} ${screen}: ${shown.length} targets; smallest ` +
    (smallest ? `${smallest.t.name} ${smallest.s.toFixed(0)} px` : "-") + "; closest " +
    (closest ? `${closest.a.name}-${closest.b.name} ${closest.g.toFixed(0)} px` : "-") +
    "; nearest an edge " + (nearest ? `${nearest.t.name} ${nearest.e.toFixed(0)} px` : "-"));
  if (bad.length) console.log(`  under ${MIN} px, ${GAP} px apart or ${EDGE} px in: ${bad.join(", ")}`);
}

for (const [view, metrics] of Object.entries(VIEWS)) {
  B.VIEWPORTS[view] = { ...metrics, isMobile: true };
  const b = await B.openBrowser(view);
  const targets = () => b.page.evaluate(() => window.herorunTest.targets());
  const size = metrics.viewport;
  const at = async (screen) => {
    await b.page.waitForTimeout(1200);  // panels slide in
    measure(view, screen, await targets(), size);
  };
  try {
    await B.openGame(b);
    await at("consent");
    const ok = await B.whereIs(b.page, "GDPROkButton");
    await B.command(b.page, "set howtoSeen int 1");
    await B.tapAt(b, ok);
    await B.until(b.page, (r) => !r.objects.GDPRDialog, "the consent dialog to close");
    await at("menu");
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

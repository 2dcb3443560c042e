// The browser build and the boards: the real stack (server/stack.sh: PostgreSQL, the front on
// 127.0.0.1 and verifiers on the desktop build) on a port of its own; the page opened with
// ?server= plays a run of the daily challenge, submits it by itself with fetch, and the run is
// verified and appears on the day's board.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, mkdtempSync, rmSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, test } from "node:test";
import * as B from "./browser.mjs";

const ROOT = new URL("../..", import.meta.url).pathname;
const SERVER_BIN = process.env.HERORUN_SERVER_BIN ||
  join(ROOT, "build", "server", "herorun-server");

const freePort = () => new Promise((resolve) => {
  const s = createServer().listen(0, "127.0.0.1", () => {
    const { port } = s.address();
    s.close(() => resolve(port));
  });
});

let stackDir = null;
let url = null;
const stack = (cmd) => execFileSync(join(ROOT, "server", "stack.sh"), [cmd], {
  encoding: "utf8",
  env: { ...process.env, HERORUN_STACK_DIR: stackDir, HERORUN_STACK_PORT: String(url.port),
    HERORUN_SERVER_BIN: SERVER_BIN, HERORUN_GAME_BIN: B.NATIVE, HERORUN_STACK_WORKERS: "1" },
  stdio: ["ignore", "pipe", "pipe"],
});

before(async () => {
  assert.ok(existsSync(SERVER_BIN), `no herorun-server at ${SERVER_BIN} (build it first)`);
  stackDir = mkdtempSync(join(tmpdir(), "herorun-stack-"));
  url = new URL(`http://127.0.0.1:${await freePort()}`);
  stack("start");
});

after(() => {
  if (stackDir) {
    try { stack("stop"); } finally { rmSync(stackDir, { recursive: true, force: true }); }
  }
  B.stopServer();
});

async function getJson(path) {
  const res = await fetch(new URL(path, url));
  return { status: res.status, body: await res.json() };
}

test("a browser run of the daily challenge is submitted with fetch and reaches the day's board", async () => {
  const b = await B.openBrowser("desktop");
  try {
    await B.openGame(b, `&server=${encodeURIComponent(url.origin)}`);
    const ok = await B.whereIs(b.page, "GDPROkButton");
    assert.ok(await B.command(b.page, "set howtoSeen int 1"));
    await B.tapAt(b, ok);
    await B.until(b.page, (r) => !r.objects.GDPRDialog, "the consent dialog to close");
    await B.tap(b, "DailyButton");
    await B.until(b.page, (r) => r.scene === "play" && r.objects.Hero, "the daily run");
    await B.closeAd(b);
    // The run ends at once; the command is in the session's replay, so the verifier plays it too.
    assert.ok(await B.command(b.page, "run heart float 0"));
    const over = await B.until(b.page, (r) => r.runEnds.length === 1, "the run's end");
    const end = over.runEnds[0];
    assert.match(end.daily, /^\d{4}-\d\d-\d\d$/);
    assert.equal(typeof end.seed, "number");
    const sent = await B.until(b.page,
      (r) => r.log.some((l) => l.includes("run 0 sent to the daily board")), "the submission");
    assert.ok(!sent.log.some((l) => l.includes("cannot reach")), "the server was reachable");
    // The verifier plays the browser's replay on the desktop build; then the run is on the board.
    let board = null;
    const until = Date.now() + 60000;
    while (Date.now() < until) {
      board = await getJson(`/v1/boards/daily/${end.daily}`);
      if (board.status === 200 && board.body.entries.length > 0) break;
      await new Promise((r) => setTimeout(r, 200));
    }
    assert.equal(board.status, 200);
    assert.equal(board.body.entries.length, 1, JSON.stringify(board.body));
    assert.equal(board.body.entries[0].score, end.score);
    assert.equal(board.body.entries[0].frame, end.frame);
    // And the game hears, by asking after its submission, that the run was accepted.
    await B.until(b.page, (r) => r.log.some((l) => l.includes("is on the daily board, rank 1")),
      "the game to hear its run was accepted", 30000);
    assert.deepEqual(b.errors, [], "the page reported console errors");
  } finally {
    await b.close();
  }
});

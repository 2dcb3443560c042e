// The page's server on its own: what it sends for which request, and how it refuses.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { mkdirSync, mkdtempSync, rmSync, symlinkSync, writeFileSync } from "node:fs";
import { request } from "node:http";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { gzipSync, brotliCompressSync } from "node:zlib";
import { encodings, serve } from "../serve.mjs";

const SERVE = new URL("../serve.mjs", import.meta.url).pathname;
let dir, outside, server, port;
const wasm = Buffer.alloc(5000, 7);

before(async () => {
  dir = mkdtempSync(join(tmpdir(), "herorun-serve-"));
  outside = mkdtempSync(join(tmpdir(), "herorun-outside-"));
  writeFileSync(join(outside, "secret.txt"), "not for the page");
  mkdirSync(join(dir, "site"));
  const site = join(dir, "site");
  writeFileSync(join(site, "index.html"), "<!doctype html>page");
  writeFileSync(join(site, "herorun.0123456789ab.wasm"), wasm);
  writeFileSync(join(site, "herorun.0123456789ab.wasm.br"), brotliCompressSync(wasm));
  writeFileSync(join(site, "herorun.0123456789ab.wasm.gz"), gzipSync(wasm));
  writeFileSync(join(site, "sw.js"), "// worker");
  symlinkSync(join(outside, "secret.txt"), join(site, "escape.txt"));
  symlinkSync(outside, join(site, "escape-dir"));
  symlinkSync(join(site, "index.html"), join(site, "alias.html"));
  server = await serve(site, 0);
  port = server.address().port;
});
after(() => {
  server.close();
  rmSync(dir, { recursive: true, force: true });
  rmSync(outside, { recursive: true, force: true });
});

const get = (path, { method = "GET", headers = {} } = {}) => new Promise((ok, fail) => {
  const req = request({ host: "127.0.0.1", port, path, method, headers }, (res) => {
    const parts = [];
    res.on("data", (d) => parts.push(d));
    res.on("end", () => ok({ status: res.statusCode, headers: res.headers, body: Buffer.concat(parts) }));
  });
  req.on("error", fail);
  req.end();
});

test("Accept-Encoding is read with its weights", () => {
  for (const [header, want] of [
    ["gzip, deflate, br", ["br", "gzip"]],
    ["gzip", ["gzip"]],
    ["br;q=0, gzip;q=0.5", ["gzip"]],
    ["*", ["br", "gzip"]],
    ["identity", []],
    ["", []],
    [undefined, []],
  ]) assert.deepEqual(encodings(header), want, `Accept-Encoding: ${header}`);
});

test("the pre-compressed copy goes to a browser that takes it, with its own strong tag", async () => {
  const path = "/herorun.0123456789ab.wasm";
  const br = await get(path, { headers: { "accept-encoding": "gzip, deflate, br" } });
  const gz = await get(path, { headers: { "accept-encoding": "gzip" } });
  const plain = await get(path);
  assert.equal(br.headers["content-encoding"], "br");
  assert.deepEqual(brotliCompressSync(wasm), br.body);
  assert.equal(gz.headers["content-encoding"], "gzip");
  assert.equal(plain.headers["content-encoding"], undefined);
  assert.deepEqual(plain.body, wasm);
  for (const r of [br, gz, plain]) {
    assert.equal(r.status, 200);
    assert.equal(r.headers["content-type"], "application/wasm");
    assert.equal(r.headers.vary, "Accept-Encoding");
    assert.match(r.headers.etag, /^"[\w-]+"$/, "a strong validator");
    assert.match(r.headers["cache-control"], /max-age=31536000, immutable/, "a hashed name is kept");
    assert.equal(Number(r.headers["content-length"]), r.body.length);
  }
  assert.equal(new Set([br, gz, plain].map((r) => r.headers.etag)).size, 3, "one tag per encoding");
  const again = await get(path, { headers: { "accept-encoding": "br", "if-none-match": br.headers.etag } });
  assert.equal(again.status, 304);
  assert.equal(again.body.length, 0);
  const other = await get(path, { headers: { "accept-encoding": "gzip", "if-none-match": br.headers.etag } });
  assert.equal(other.status, 200, "another encoding's tag does not match");
});

test("the page and the service worker are asked about again at each visit", async () => {
  for (const path of ["/", "/index.html", "/sw.js"]) {
    const r = await get(path);
    assert.equal(r.status, 200, path);
    assert.equal(r.headers["cache-control"], "no-cache", path);
    assert.ok(r.headers.etag, path);
    const again = await get(path, { headers: { "if-none-match": r.headers.etag } });
    assert.equal(again.status, 304, path);
  }
});

test("only GET and HEAD; nothing outside the folder, links included", async () => {
  const head = await get("/index.html", { method: "HEAD" });
  assert.equal(head.status, 200);
  assert.equal(head.body.length, 0);
  for (const method of ["POST", "PUT", "DELETE", "PATCH", "OPTIONS"]) {
    const r = await get("/index.html", { method });
    assert.equal(r.status, 405, method);
    assert.equal(r.headers.allow, "GET, HEAD");
  }
  for (const [path, status] of [
    ["/escape.txt", 403], ["/escape-dir/secret.txt", 403], ["/../outside/secret.txt", 404],
    ["/%2e%2e/%2e%2e/etc/passwd", 404], ["/missing.js", 404], ["/%zz", 400], ["/alias.html", 200],
  ]) {
    const r = await get(path);
    assert.equal(r.status, status, path);
    assert.ok(!r.body.toString().includes("not for the page"), path);
  }
});

test("a missing folder or a port in use: one line and status 2", async () => {
  const run = (...args) => spawnSync("node", [SERVE, ...args], { encoding: "utf8", timeout: 10000 });
  for (const [args, line] of [
    [[join(dir, "nothing-here"), "0"], /^serve: no folder .*nothing-here to serve\n$/],
    [[join(dir, "site", "index.html"), "0"], /^serve: .*index\.html is not a folder\n$/],
    [[join(dir, "site"), String(port)], new RegExp(`^serve: cannot listen on 127\\.0\\.0\\.1:${port}: the port is in use\\n$`)],
    [[join(dir, "site"), "http"], /^serve: bad port http\n$/],
  ]) {
    const r = run(...args);
    assert.equal(r.status, 2, `${args}: ${r.stderr}`);
    assert.match(r.stderr, line);
    assert.equal(r.stdout, "", "no \"served at\" line");
  }
});

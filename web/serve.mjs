// A small static server for the browser build, on the loopback address only.
//   node web/serve.mjs DIR [PORT]   (PORT 0 picks a free one; the address is printed)
// Sends the build's pre-compressed copies (.br, .gz) to browsers that take them, with strong
// validators; files named after their content (herorun.<hash>.wasm) are kept by the browser for
// good, everything else (the page, the service worker) is asked about again at each visit.
// Only GET and HEAD; nothing outside DIR, symbolic links included.
import { createHash } from "node:crypto";
import { createServer } from "node:http";
import { readFile, realpath, stat } from "node:fs/promises";
import { statSync } from "node:fs";
import { extname, join, normalize, resolve, sep } from "node:path";

const TYPES = {
  ".html": "text/html; charset=utf-8", ".js": "text/javascript; charset=utf-8",
  ".wasm": "application/wasm", ".data": "application/octet-stream",
  ".png": "image/png", ".webmanifest": "application/manifest+json", ".json": "application/json",
};
const IMMUTABLE = /\.[0-9a-f]{12,}\.[a-z]+$/;

// The encodings a request takes, best first, from its Accept-Encoding.
export function encodings(header) {
  const take = new Map();
  for (const part of String(header || "").split(",")) {
    const [name, ...params] = part.trim().toLowerCase().split(";");
    if (!name) continue;
    const q = params.map((p) => p.trim()).find((p) => p.startsWith("q="));
    take.set(name, q ? Number(q.slice(2)) : 1);
  }
  const ok = (n) => (take.has(n) ? take.get(n) > 0 : take.has("*") && take.get("*") > 0);
  return ["br", "gzip"].filter(ok);
}

export function serve(root, port = 0, log = null) {
  const top = (async () => realpath(resolve(root)))();
  // Entity tags by file, made once per file version (its size and change time).
  const tags = new Map();
  async function load(file) {
    const st = await stat(file);
    if (!st.isFile()) return null;
    const key = `${file}:${st.size}:${st.mtimeMs}`;
    let hit = tags.get(file);
    if (!hit || hit.key !== key) {
      const body = await readFile(file);
      hit = { key, body, tag: createHash("sha256").update(body).digest("base64url").slice(0, 27) };
      tags.set(file, hit);
    }
    return hit;
  }
  const inside = (dir, file) => file === dir || file.startsWith(dir.endsWith(sep) ? dir : dir + sep);

  const server = createServer(async (req, res) => {
    const done = (status, headers = {}, body = null) => {
      res.writeHead(status, headers);
      res.end(req.method === "HEAD" ? undefined : body);
      if (log) log.push({ method: req.method, url: req.url, status, at: Date.now(),
        bytes: body && req.method !== "HEAD" ? body.length : 0, encoding: headers["Content-Encoding"] || null });
    };
    if (req.method !== "GET" && req.method !== "HEAD") {
      done(405, { Allow: "GET, HEAD" });
      return;
    }
    let path;
    try {
      path = decodeURIComponent(new URL(req.url, "http://127.0.0.1").pathname);
    } catch {
      done(400);
      return;
    }
    if (path.endsWith("/")) path += "index.html";
    const dir = await top;
    const asked = normalize(join(dir, path));
    let file;
    try {
      file = await realpath(asked);
    } catch {
      done(404);
      return;
    }
    if (!inside(dir, file)) {
      done(403);
      return;
    }
    try {
      const plain = await load(file);
      if (!plain) {
        done(404);
        return;
      }
      const type = TYPES[extname(file)] || "application/octet-stream";
      let chosen = plain;
      let encoding = null;
      for (const e of encodings(req.headers["accept-encoding"])) {
        const copy = `${file}.${e === "br" ? "br" : "gz"}`;
        const got = await realpath(copy).then((p) => (inside(dir, p) ? load(p) : null), () => null);
        if (got) {
          chosen = got;
          encoding = e;
          break;
        }
      }
      const tag = `"${plain.tag}${encoding ? "-" + encoding : ""}"`;
      const headers = {
        "Content-Type": type,
        "Cache-Control": IMMUTABLE.test(file) ? "public, max-age=31536000, immutable" : "no-cache",
        ETag: tag,
        Vary: "Accept-Encoding",
        "X-Content-Type-Options": "nosniff",
      };
      if (encoding) headers["Content-Encoding"] = encoding;
      const match = String(req.headers["if-none-match"] || "").split(",").map((t) => t.trim());
      if (match.includes(tag) || match.includes("*")) {
        done(304, headers);
        return;
      }
      headers["Content-Length"] = chosen.body.length;
      done(200, headers, chosen.body);
    } catch {
      done(404);
    }
  });
  return new Promise((ok, fail) => {
    server.once("error", fail);
    server.listen(port, "127.0.0.1", () => {
      server.off("error", fail);
      ok(server);
    });
  });
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const root = process.argv[2] || ".";
  const port = Number(process.argv[3] || 8080);
  let problem = null;
  try {
    if (!statSync(root).isDirectory()) problem = `${root} is not a folder`;
  } catch {
    problem = `no folder ${root} to serve`;
  }
  if (!problem && !(Number.isInteger(port) && port >= 0 && port < 65536)) problem = `bad port ${process.argv[3]}`;
  if (problem) {
    console.error(`serve: ${problem}`);
    process.exit(2);
  }
  try {
    const server = await serve(root, port);
    console.log(`Hero Run is served at http://127.0.0.1:${server.address().port}/`);
  } catch (e) {
    console.error(`serve: cannot listen on 127.0.0.1:${port}: ${e.code === "EADDRINUSE" ? "the port is in use" : e.message}`);
    process.exit(2);
  }
}

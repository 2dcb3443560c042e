// The page around the game: lasting storage for the saves, the portrait cover, pausing when
// hidden, full screen on the first touch, and the browser's share, store and vibration services.
"use strict";
(function () {
  const params = new URLSearchParams(location.search);
  // Tests open the page with ?test=1: the game then answers their questions (its report, where
  // its controls are). Nothing else changes, except that full screen is not asked for.
  const testMode = params.get("test") === "1";
  const args = ["--data-dir", "/data", "--web-build", self.HERORUN_BUILD || "dev"];
  if (testMode) args.push("--web-test");
  if (params.get("autoplay") === "1") args.push("--autoplay");
  if (/^[0-9]{1,9}$/.test(params.get("seed") || "")) args.push("--seed", params.get("seed"));
  // The boards' server (none unless asked for: nothing leaves the page).
  if (/^https?:\/\/[^\s]+$/.test(params.get("server") || "")) args.push("--server", params.get("server"));

  const canvas = document.getElementById("canvas");

  // The game's frame covers the whole page, with no bars: 720 reference pixels high on a page
  // wider than 16:9 (more than 1280 across), 1280 across on a taller one (the game's view grows
  // along the longer side). The page tells it the safe area's insets (a notch, rounded corners,
  // the home strip) in the frame's pixels, and on a touch screen how many of them make a CSS
  // pixel, which its controls take thumb-sized targets from.
  const REF_W = 1280, REF_H = 720;
  const touchScreen = matchMedia("(pointer: coarse)").matches;
  const probe = document.createElement("div");
  probe.style.cssText = "position:fixed;left:0;top:0;width:0;height:0;visibility:hidden;" +
    "pointer-events:none;padding:env(safe-area-inset-top,0px) env(safe-area-inset-right,0px) " +
    "env(safe-area-inset-bottom,0px) env(safe-area-inset-left,0px)";
  document.body.appendChild(probe);
  function screenShape() {
    const w = Math.max(1, innerWidth), h = Math.max(1, innerHeight);
    const wide = w * REF_H >= h * REF_W;
    const fw = wide ? Math.round(REF_H * w / h) : REF_W;
    const fh = wide ? REF_H : Math.round(REF_W * h / w);
    const k = Math.max(fw / w, fh / h);  // frame pixels per CSS pixel, where the frame is rounded
    const cs = getComputedStyle(probe);
    const inset = (side) => Math.max(0, parseFloat(cs[`padding${side}`]) || 0) * k;
    return { w: fw, h: fh, left: inset("Left"), top: inset("Top"), right: inset("Right"),
      bottom: inset("Bottom"), touch: touchScreen ? k : 0 };
  }
  const first = screenShape();
  args.push("--size", `${first.w}x${first.h}`, "--touch", first.touch.toFixed(4));

  // The game paints a frame of the page's shape (see screenShape) and the canvas shows it
  // scaled to cover the page. A canvas with more pixels than the frame covers it with shows
  // nothing more of it: each pixel of the frame is only spread over more of them, which the
  // browser's own scaling to the screen does as well.
  // Filling a 2532x1170 canvas every frame is most of the drawing's cost on a phone, so the
  // pixel ratio the game's window takes (SDL reads it at start and at each resize) stops where
  // the frame lands one to one.
  const FRAME_W = REF_W, FRAME_H = REF_H;
  const ratio = Object.getOwnPropertyDescriptor(window, "devicePixelRatio");
  if (ratio && ratio.get && ratio.configurable) {
    const device = () => ratio.get.call(window) || 1;
    Object.defineProperty(window, "devicePixelRatio", {
      configurable: true,
      get: () => {
        const shown = Math.min(innerHeight, innerWidth * FRAME_H / FRAME_W);  // CSS px tall
        return Math.min(device(), Math.max(1, FRAME_H / Math.max(1, shown)));
      },
    });
  }
  const loading = document.getElementById("loading");
  const portrait = matchMedia("(orientation: portrait)");
  let running = false;

  // The game waits while nobody can see it, as the desktop window does when it loses focus. A
  // run that was held comes back after the run's own count-in, so it does not start again under
  // the player's thumbs.
  let wasHeld = false;
  function syncPause() {
    if (!running) return;
    const held = document.hidden || portrait.matches;
    Module._herorun_set_paused(held ? 1 : 0);
    if (!held && wasHeld) Module._herorun_count_in();
    wasHeld = held;
  }
  document.addEventListener("visibilitychange", syncPause);
  portrait.addEventListener("change", syncPause);

  // A resized or turned page gives the game its new shape; in portrait, under the cover, it
  // keeps the last one it played in. The game lets a repeat pass.
  function tellScreen() {
    if (!running || portrait.matches) return;
    const s = screenShape();
    Module._herorun_set_screen(s.w, s.h, s.left, s.top, s.right, s.bottom, s.touch);
  }
  addEventListener("resize", tellScreen);
  setInterval(tellScreen, 500);  // a restarted game starts with the page's first shape

  // Back (the browser's, or a phone's) and Escape in a run open the run's own pause panel, the
  // one its corner button opens; pressed again, they go to the menu as the panel's MENU does.
  // The page is never left by Back: an entry of its own stays on top of the page's history.
  const back = () => running && Module._herorun_back_in_run() === 1;
  addEventListener("keydown", (e) => {
    if (e.key !== "Escape" || !running) return;
    if (!e.repeat && !back()) return;  // on the menu and in the shop the game has its own
    e.preventDefault();
    e.stopImmediatePropagation();
  }, true);
  const guard = () => {
    if (!history.state || !history.state.herorun) history.pushState({ herorun: 1 }, "");
  };
  // Pushed once the player has touched the page: a browser skips entries a page adds unasked.
  for (const type of ["pointerdown", "touchstart", "keydown"])
    addEventListener(type, guard, { capture: true, passive: true });
  addEventListener("popstate", () => {
    if (running) back();
    guard();
  });
  addEventListener("pagehide", () => { syncPause(); copyMount("/cache"); });

  // The browser's own gestures stay off over the game: menus, zoom, selection, pull to refresh.
  for (const type of ["contextmenu", "selectstart", "gesturestart", "dblclick"])
    document.addEventListener(type, (e) => e.preventDefault(), { passive: false });
  document.addEventListener("touchmove", (e) => e.preventDefault(), { passive: false });

  // Full screen and landscape where the browser allows, asked for on the first touch.
  function goFullScreen() {
    if (testMode || document.fullscreenElement) return;
    const el = document.documentElement;
    if (!el.requestFullscreen) return;
    el.requestFullscreen({ navigationUI: "hide" })
      .then(() => screen.orientation && screen.orientation.lock &&
        screen.orientation.lock("landscape").catch(() => {}))
      .catch(() => {});
  }
  addEventListener("touchend", goFullScreen, { once: true });

  // One line the player sees for a while at the top of the screen; play goes on under it.
  const note = document.getElementById("note");
  let noteTimer = null;
  const said = new Set();
  function tell(line) {
    if (said.has(line)) return;
    said.add(line);
    console.warn(line);
    note.textContent = line;
    note.classList.add("shown");
    clearTimeout(noteTimer);
    noteTimer = setTimeout(() => note.classList.remove("shown"), 8000);
  }

  // The art cache goes to lasting storage now and then (IDBFS's own copy, which compares every
  // file); a copy asked for while one is under way is made right after it.
  const copies = {};
  // `done` (optional) is called once a copy that started after this call has finished.
  function copyMount(path, done) {
    const state = copies[path] || (copies[path] = { busy: false, again: false, waiting: [] });
    if (done) state.waiting.push(done);
    if (state.busy) { state.again = true; return; }
    state.busy = true;
    const finished = state.waiting.splice(0);
    const mount = FS.lookupPath(path).node.mount;
    IDBFS.syncfs(mount, false, (err) => {
      state.busy = false;
      if (err) console.warn(`${path}: could not be written to the browser's storage: ${err}`);
      for (const f of finished) f(err);
      if (state.again) { state.again = false; copyMount(path); }
    });
  }

  // Saves (the settings file, the best run's track) are kept the moment the game commits a
  // change, before it shows it: a numbered journal of the small files goes to localStorage at
  // once (it outlives a reload at any moment), and the files that changed go to the data
  // folder's IndexedDB copy in one write (which outlives a killed browser: localStorage reaches
  // the disk only seconds later). At start the journal is replayed over the IndexedDB copy when
  // it is the newer of the two.
  const JOURNAL = "herorun-saves";
  const SEQ = "/data/.saved";  // the number of the change the IndexedDB copy holds
  const journaled = (name, size) => name !== ".saved" && !/\.log(\.\d+)?$|-shm$/.test(name) &&
    size <= 256 * 1024;
  let seq = 0;
  let known = {};  // path -> change time of each file the IndexedDB copy holds
  const dataFiles = () => FS.readdir("/data").filter((n) => n !== "." && n !== "..")
    .map((n) => ({ n, st: FS.stat(`/data/${n}`) })).filter((f) => FS.isFile(f.st.mode));
  const toBase64 = (bytes) => {
    let s = "";
    for (let i = 0; i < bytes.length; i += 0x8000)
      s += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(s);
  };
  const fromBase64 = (text) => Uint8Array.from(atob(text), (c) => c.charCodeAt(0));

  function writeJournal() {
    seq++;
    FS.writeFile(SEQ, String(seq));
    const files = {};
    for (const { n, st } of dataFiles())
      if (journaled(n, st.size)) files[n] = toBase64(FS.readFile(`/data/${n}`));
    try {
      localStorage.setItem(JOURNAL, JSON.stringify({ seq, files }));
    } catch (e) {
      tell("No room left in the browser for saves: changes may be lost when the page closes");
    }
  }

  function replayJournal() {
    let kept = 0;
    try { kept = Number(FS.readFile(SEQ, { encoding: "utf8" })) || 0; } catch (e) { /* none yet */ }
    let j = null;
    try { j = JSON.parse(localStorage.getItem(JOURNAL) || "null"); } catch (e) { /* unreadable */ }
    seq = kept;
    if (!j || typeof j.seq !== "number" || !j.files || j.seq <= kept) return false;
    // The journal is the whole set of small files at its change: a file it lacks was not there.
    for (const { n, st } of dataFiles())
      if (journaled(n, st.size) && !(n in j.files)) FS.unlink(`/data/${n}`);
    for (const [n, text] of Object.entries(j.files))
      if (!n.includes("/")) FS.writeFile(`/data/${n}`, fromBase64(text));
    FS.writeFile(SEQ, String(j.seq));
    seq = j.seq;
    return true;
  }

  // The files that changed since the last write, in one IndexedDB transaction (IDBFS's own
  // records, so its copy at start reads them as usual).
  function writeChanged(mount, done) {
    IDBFS.getLocalSet(mount, (err, local) => {
      if (err) return done(err);
      const put = Object.keys(local.entries)
        .filter((p) => known[p] !== local.entries[p].timestamp.getTime()).sort();
      const gone = Object.keys(known).filter((p) => !local.entries[p]).sort().reverse();
      if (!put.length && !gone.length) return done(null);
      IDBFS.getDB(mount.mountpoint, (err, db) => {
        if (err) return done(err);
        let tx;
        try {
          tx = db.transaction([IDBFS.DB_STORE_NAME], "readwrite");
        } catch (e) {
          return done(e);
        }
        const store = tx.objectStore(IDBFS.DB_STORE_NAME);
        const times = {};
        for (const p of put) {
          IDBFS.loadLocalEntry(p, (e, entry) => {
            if (e) return;
            times[p] = entry.timestamp.getTime();
            try { store.put(entry, p); } catch (x) { /* the transaction's error says it */ }
          });
        }
        for (const p of gone) store.delete(p);
        tx.oncomplete = () => {
          Object.assign(known, times);
          for (const p of gone) delete known[p];
          done(null);
        };
        tx.onabort = () => done(tx.error || new Error("the write was abandoned"));
      });
    });
  }
  function saveProblem(err) {
    if (!err) return;
    const full = err.name === "QuotaExceededError" || /quota/i.test(String(err));
    // The journal still holds the saves for this browser; only a full one loses them.
    if (full) tell("The browser's storage is full: saves are kept only in a small journal");
  }
  // Each change is written at once, never behind the one before: IndexedDB runs the writes in
  // the order they were made.
  let writing = 0;
  // For the figures: each committed change's journal time, the time until its IndexedDB write
  // was done (the game draws no frame meanwhile) and when it began, in ms.
  const saveTimes = [];
  function writeNow(journalMs, t0) {
    writing++;
    writeChanged(FS.lookupPath("/data").node.mount, (err) => {
      writing--;
      if (testMode && saveTimes.length < 5000)
        saveTimes.push([journalMs, performance.now() - t0, t0]);
      if (err) console.warn(`/data: could not be written to the browser's storage: ${err}`);
      saveProblem(err);
    });
  }
  let drawnAtSave = 0;  // for tests: the frames drawn before the last change
  function persist() {
    const t0 = performance.now();
    if (testMode) drawnAtSave = Module._herorun_test_drawn();
    writeJournal();
    writeNow(performance.now() - t0, t0);
  }

  // One tab at a time plays: two would each save over the other's changes. A second tab waits
  // under a cover until the first one closes, then starts with its saves.
  const elsewhere = document.getElementById("elsewhere");
  function holdSaves(then) {
    if (!navigator.locks) return then();
    navigator.locks.request("herorun-saves", { ifAvailable: true }, (lock) => {
      if (lock) {
        then();
        return new Promise(() => {});  // held for the life of the page
      }
      elsewhere.classList.add("shown");
      navigator.locks.request("herorun-saves", () => {
        elsewhere.classList.remove("shown");
        then();
        return new Promise(() => {});
      });
      return undefined;
    }).catch(() => then());
  }

  // The art painted at start-up is copied a few seconds after the first frame, out of the way of
  // the start; art painted later (what a run shows for the first time, lines of text) within
  // two seconds, once for all painted meanwhile, so the next visit does not paint it again.
  let artStarted = false;
  let artTimer = null;
  let artPainted = 0;  // pictures the game stored in its cache folder
  let artKept = 0;  // how many of them are on lasting storage
  // The art folder's IndexedDB copy one file a task, the files that changed since the copy
  // was made: IDBFS.syncfs reads and writes all of them in one go, and the run's art with the
  // backdrop's 4.4 MB copy among it held the page for 50 ms of a slow phone's time.
  let artCopying = null;  // the callbacks waiting for the copy under way
  function copyArtSpread(done) {
    if (artCopying) { artCopying.push(done); return; }
    artCopying = [done];
    const finish = (err) => {
      if (err) console.warn(`/cache: could not be written to the browser's storage: ${err}`);
      const waiting = artCopying;
      artCopying = null;
      for (const f of waiting) f(err);
    };
    const mount = FS.lookupPath("/cache").node.mount;
    IDBFS.getLocalSet(mount, (err, local) => {
      if (err) return finish(err);
      IDBFS.getRemoteSet(mount, (err2, remote) => {
        if (err2) return finish(err2);
        const put = Object.keys(local.entries).filter((p) => {
          const r = remote.entries[p];
          return !r || r.timestamp.getTime() !== local.entries[p].timestamp.getTime();
        }).sort();
        const next = () => {
          const p = put.shift();
          if (p === undefined) return finish(null);
          IDBFS.loadLocalEntry(p, (e, entry) => {
            if (e) return setTimeout(next, 0);  // gone meanwhile
            let tx;
            try {
              tx = remote.db.transaction([IDBFS.DB_STORE_NAME], "readwrite");
              tx.objectStore(IDBFS.DB_STORE_NAME).put(entry, p);
            } catch (x) {
              return finish(x);
            }
            tx.oncomplete = () => setTimeout(next, 0);
            tx.onabort = () => finish(tx.error || new Error("the write was abandoned"));
          });
        };
        next();
      });
    });
  }
  function keepArt() {
    artTimer = null;
    const upTo = artPainted;
    copyArtSpread((err) => { if (!err) artKept = Math.max(artKept, upTo); });
  }
  function artStored() {
    artPainted++;
    if (artStarted && artTimer === null) artTimer = setTimeout(keepArt, 2000);
  }

  function download(file) {
    const a = document.createElement("a");
    a.href = URL.createObjectURL(file);
    a.download = file.name;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(a.href), 10000);
  }

  // The game's big files carry their content's hash in their names (see build.js).
  const names = self.HERORUN_NAMES || {};
  window.Module = {
    canvas,
    arguments: args,
    locateFile: (path, prefix) => (prefix || "") + (names[path] || path),
    print: (t) => console.log(t),
    printErr: (t) => console.warn(t),
    preRun: [() => {
      FS.mkdir("/data");
      FS.mount(IDBFS, {}, "/data");
      FS.mkdir("/cache");
      FS.mount(IDBFS, {}, "/cache");
      // The saves are read back before the game starts, by the one tab that may play.
      addRunDependency("saves");
      holdSaves(() => FS.syncfs(true, (err) => {
        if (err) console.warn("saves: could not be read from the browser's storage: " + err);
        try {
          IDBFS.getLocalSet(FS.lookupPath("/data").node.mount, (e, local) => {
            if (!e) for (const p of Object.keys(local.entries))
              known[p] = local.entries[p].timestamp.getTime();
          });
          if (replayJournal()) writeNow(0, performance.now());
        } catch (e) {
          console.warn("saves: the journal could not be replayed: " + e);
        }
        removeRunDependency("saves");
      }));
    }],
    herorunPersist: persist,
    // True while a committed change is not yet on lasting storage: the game shows it after.
    herorunSaving: () => writing > 0,
    herorunFirstFrame() {
      running = true;
      tellScreen();
      loading.classList.add("gone");
      window.herorunFirstFrameAt = performance.now();
      syncPause();
      setTimeout(() => {
        artStarted = true;
        keepArt();
      }, 3000);
    },
    herorunArtStored: artStored,
    // The screenshot goes to the phone's share sheet with the file where the browser can share
    // files, else it is downloaded (a saved replay always is). True once handed on.
    herorunShare(path, type) {
      let file;
      try {
        file = new File([FS.readFile(path)], path.split("/").pop(), { type });
      } catch (e) {
        console.warn(`share: cannot read ${path}: ${e}`);
        return false;
      }
      // Only pictures go to a share sheet; a replay is for the player's own machine.
      if (type.startsWith("image/") && navigator.canShare && navigator.canShare({ files: [file] })) {
        navigator.share({ files: [file], title: "Hero Run" }).catch((e) => {
          if (e.name !== "AbortError") download(file);
        });
      } else {
        download(file);
      }
      return true;
    },
    // The store page in a new tab, away from the game. With "noopener" the browser gives no
    // handle back, so a blocked tab cannot be told from an opened one.
    herorunOpen(url) {
      window.open(url, "_blank", "noopener");
      return true;
    },
    herorunVibrate(ms) {
      if (navigator.vibrate) navigator.vibrate(ms);
    },
  };
  if (testMode) window.herorunTest = {
    report: () => JSON.parse(Module.UTF8ToString(Module._herorun_test_report()) || "null"),
    control: (name) => JSON.parse(Module.ccall("herorun_test_control", "string", ["string"],
      [name]) || "{}"),
    // True while a committed change is not yet on the browser's lasting storage.
    savesPending: () => writing > 0,
    // Whether a frame drawn after the last committed change has been handed to the screen.
    shownSinceSave: () => Module._herorun_test_drawn() > drawnAtSave,
    // Pictures the game painted so far, and whether the first n of them are on lasting storage
    // (the next visit's art cache).
    artPainted: () => artPainted,
    artKept: (n) => artKept >= n,
    targets: () => JSON.parse(Module.UTF8ToString(Module._herorun_test_targets()) || "[]"),
    command: (line) => Module.ccall("herorun_test_command", "number", ["string"], [line]) === 1,
    work: () => JSON.parse(Module.UTF8ToString(Module._herorun_test_work()) || "null"),
    // The saves' [journal ms, until written ms, when] since the last call.
    saveTimes: () => saveTimes.splice(0),
  };

  function startGame() {
    const s = document.createElement("script");
    s.src = names["herorun.js"] || "herorun.js";
    document.body.appendChild(s);
  }
  // The game loads from the offline copy. On a first visit the service worker makes that copy
  // first (every file of the build, once) and the game then loads from it, so nothing comes down
  // twice; a worker that cannot be installed (no room, no support) leaves the game to load from
  // the network.
  const sw = "serviceWorker" in navigator ? navigator.serviceWorker : null;
  if (!sw || sw.controller) {
    startGame();
    if (sw) sw.register("sw.js").catch(() => {});
  } else {
    let started = false;
    const go = () => {
      if (!started) {
        started = true;
        startGame();
      }
    };
    const noCopy = (why) => {
      console.warn(`offline copy: ${why}`);
      tell("The offline copy could not be kept: the game needs the network to start");
      go();
    };
    sw.addEventListener("controllerchange", go);
    sw.register("sw.js").then((reg) => {
      const w = reg.installing || reg.waiting;
      if (!w) {
        go();  // active but not in charge of this page (a forced reload)
        return;
      }
      w.addEventListener("statechange", () => {
        if (w.state === "redundant") noCopy("the browser could not keep it");
      });
    }, (e) => noCopy(e.message));
  }
})();

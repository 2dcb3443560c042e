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

  const canvas = document.getElementById("canvas");
  const loading = document.getElementById("loading");
  const portrait = matchMedia("(orientation: portrait)");
  let running = false;

  // The game waits while nobody can see it, as the desktop window does when it loses focus.
  function syncPause() {
    Module._herorun_set_paused(document.hidden || portrait.matches ? 1 : 0);
  }
  document.addEventListener("visibilitychange", syncPause);
  portrait.addEventListener("change", syncPause);
  addEventListener("pagehide", () => { syncPause(); persist(); copyMount("/cache"); });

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

  // Saves are written to lasting storage after each change the game committed; a change that
  // comes while a copy is under way is copied right after it. The saves and the art cache are
  // copied apart, so a save never waits behind megabytes of pictures.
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
      for (const f of finished) f();
      if (state.again) { state.again = false; copyMount(path); }
    });
  }
  const persist = () => copyMount("/data");

  // The art painted at start-up is copied a few seconds after the first frame, out of the way of
  // the start; art painted later (what a run shows for the first time, lines of text) within
  // two seconds, once for all painted meanwhile, so the next visit does not paint it again.
  let artStarted = false;
  let artTimer = null;
  let artPainted = 0;  // pictures the game stored in its cache folder
  let artKept = 0;  // how many of them are on lasting storage
  function keepArt() {
    artTimer = null;
    const upTo = artPainted;
    copyMount("/cache", () => { artKept = Math.max(artKept, upTo); });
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

  window.Module = {
    canvas,
    arguments: args,
    print: (t) => console.log(t),
    printErr: (t) => console.warn(t),
    preRun: [() => {
      FS.mkdir("/data");
      FS.mount(IDBFS, {}, "/data");
      FS.mkdir("/cache");
      FS.mount(IDBFS, {}, "/cache");
      // The saves are read back before the game starts.
      addRunDependency("saves");
      FS.syncfs(true, (err) => {
        if (err) console.warn("saves: could not be read from the browser's storage: " + err);
        removeRunDependency("saves");
      });
    }],
    herorunPersist: persist,
    herorunFirstFrame() {
      running = true;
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
    savesPending: () => !!copies["/data"] && (copies["/data"].busy || copies["/data"].again),
    // Pictures the game painted so far, and whether the first n of them are on lasting storage
    // (the next visit's art cache).
    artPainted: () => artPainted,
    artKept: (n) => artKept >= n,
    command: (line) => Module.ccall("herorun_test_command", "number", ["string"], [line]) === 1,
    work: () => JSON.parse(Module.UTF8ToString(Module._herorun_test_work()) || "null"),
  };

  if ("serviceWorker" in navigator) navigator.serviceWorker.register("sw.js").catch((e) =>
    console.warn("offline copy: " + e.message));

  const s = document.createElement("script");
  s.src = "herorun.js";
  document.body.appendChild(s);
})();

// The browser front end's page side: loads the module, keeps the data folder
// in IndexedDB, runs the frame loop on requestAnimationFrame, paints each
// frame's packed draw list on a Canvas 2D context, turns touches, the mouse
// and the arrow / W A S D keys into the game's pointer input, plays the cues
// through Web Audio and offers the read-only test hook.
(function () {
  "use strict";

  const STEP = 1 / 60;        // the game's fixed step, seconds
  const MAX_STEPS = 4;        // catch-up per animation frame at most
  const SYNC_DELAY_MS = 300;  // writes close together reach IndexedDB in one go
  const STATS_WINDOW_MS = 10000;
  // The Latin face's line height and ascent over its em (DejaVu Sans Bold).
  const LINE_PER_EM = 1.164, ASCENT_PER_EM = 0.928;
  const OUTLINE_COLOR = "rgb(24,20,30)";
  const FONT_FAMILY = "SLLatin, SLCJK, sans-serif";
  // Packed draw list layout (render/PackedDrawList.h).
  const CMD_WORDS = 16, RUN_WORDS = 2;
  const T_FILL = 0, T_ROUNDED = 1, T_CIRCLE = 2, T_POLYGON = 3, T_LINE = 4, T_SPRITE = 5, T_TEXT = 6,
        T_CLIP_PUSH = 7, T_CLIP_POP = 8, T_GROUP = 9, T_GROUP_END = 10;

  const params = new URLSearchParams(location.search);
  const canvas = document.getElementById("game");
  const mainCtx = canvas.getContext("2d", { alpha: false });
  const status = document.getElementById("status");

  let M = null;               // the module
  let booted = false, ready = false, firstFrameMs = null;
  let storageOk = true, storageWarned = false;
  let paused = document.visibilityState === "hidden";

  function say(text) { if (status) status.textContent = text; }
  function storageFailed(why) {
    storageOk = false;
    if (!storageWarned) {
      storageWarned = true;
      console.warn("Swipe Legion: the browser refuses storage; progress will not be kept (" + why + ")");
    }
  }

  // ---- sound --------------------------------------------------------------
  const cues = new Map();  // name -> {samples: Float32Array, rate, buffer}
  let audio = null;
  function unlockAudio() {
    try {
      if (audio && audio.state === "closed") audio = null;
      if (!audio) {
        for (const cue of cues.values()) cue.buffer = null;  // buffers of the context that closed
        const AC = window.AudioContext || window.webkitAudioContext;
        if (!AC) return;
        audio = new AC();
      }
      // Suspended before the first touch, or after the phone took the sound away (a call, the
      // screen locked; Safari then says "interrupted"): a touch brings it back.
      if (audio.state !== "running") {
        const p = audio.resume();
        if (p && p.catch) p.catch(function () { /* tried again on the next touch */ });
      }
    } catch (e) { audio = null; }
  }
  function addCue(name, int16, rate) {
    const f = new Float32Array(int16.length);
    for (let i = 0; i < int16.length; ++i) f[i] = int16[i] / 32768;
    cues.set(name, { samples: f, rate: rate, buffer: null });
  }
  function playCue(name) {
    if (!audio || audio.state !== "running") return;
    const cue = cues.get(name);
    if (!cue || !cue.samples.length) return;
    try {
      if (!cue.buffer) {
        cue.buffer = audio.createBuffer(1, cue.samples.length, cue.rate);
        cue.buffer.getChannelData(0).set(cue.samples);
      }
      const source = audio.createBufferSource();
      source.buffer = cue.buffer;
      source.connect(audio.destination);
      source.start();
    } catch (e) { /* a cue that cannot play is skipped */ }
  }

  // ---- storage ------------------------------------------------------------
  // The data folder lives in the module's memory and is copied into IndexedDB
  // after writes, one transaction a copy, in the layout emscripten's IDBFS
  // keeps (a database named by the folder's path, store FILE_DATA, records
  // {timestamp, mode, contents} under each file's full path), so saves made
  // by earlier builds still load.
  const DB_VERSION = 21, DB_STORE = "FILE_DATA";
  const LOAD_LIMIT_MS = 4000;    // a load that does not answer by then: the game plays in memory
  const COPY_LIMIT_MS = 15000;   // a copy that neither commits nor aborts by then counts as failed
  const RETRY_MS = 1000;         // a failed copy is tried again this soon, once
  const S_IFMT = 0o170000, S_IFDIR = 0o040000, S_IFREG = 0o100000;
  let dataDir = null;            // the folder's path
  let loaded = false;            // read from storage: only then may a copy replace what is stored
  let db = null;                 // the open connection, null when closed
  const stored = new Map();      // path -> mtime (ms) of the copy IndexedDB holds
  const dirty = new Map();       // path -> write count, for writes within one millisecond
  let writes = 0;
  let aside = [];                // {key, asideKey, value}: records that cannot be loaded, to keep out of the way
  let syncTimer = null, syncing = false, syncAgain = false;
  let persistAsked = false;
  let retried = false;           // the copy that failed was already tried again

  function requestSync(now, path, played) {
    if (path) dirty.set(path, ++writes);
    if (played) askPersistence();
    if (!loaded) return;
    if (now) {
      if (syncTimer) clearTimeout(syncTimer);
      syncTimer = null;
      doSync();
    } else if (!syncTimer) {
      syncTimer = setTimeout(function () { syncTimer = null; doSync(); }, SYNC_DELAY_MS);
    }
  }
  // Once a game has been played, asks the browser not to clear the storage on its own.
  function askPersistence() {
    if (persistAsked || !navigator.storage || !navigator.storage.persist) return;
    persistAsked = true;
    navigator.storage.persisted().then(function (yes) { return yes || navigator.storage.persist(); })
      .catch(function () { /* the browser decides; nothing to do */ });
  }
  function storageWhy(err) {
    const name = err && err.name;
    if (name === "QuotaExceededError") return "Browser storage is full";
    if (name === "InvalidStateError") return "Browser storage was closed";
    const text = name && name !== "Error" ? name : err && err.message ? err.message : String(err);
    return "Browser storage refused it (" + text + ")";
  }
  // A copy that did not reach storage: said to the player (the game shows a failed save once)
  // and tried again at the next save.
  function copyFailed(err) {
    storageOk = false;
    const why = storageWhy(err);
    console.warn("Swipe Legion: progress did not reach the browser's storage (" + why + "); trying again at the next save");
    tellPlayer(why);
  }
  function tellPlayer(why) {
    if (!booted) return;
    const n = M.lengthBytesUTF8(why) + 1, s = M._malloc(n);
    M.stringToUTF8(why, s, n);
    M._sl_storage_failed(s);
    M._free(s);
  }
  function doSync() {
    if (syncing) { syncAgain = true; return; }
    syncing = true;
    let settled = false;
    const finish = function (err) {
      if (settled) return;
      settled = true;
      clearTimeout(watchdog);
      syncing = false;
      if (!err) {
        storageOk = true;
        retried = false;
      } else if (!retried) {
        // Once more soon on a new connection (the browser may have closed this one
        // under the page), before the player hears of it.
        storageOk = false;
        retried = true;
        if (db) { try { db.close(); } catch (_) { /* closed already */ } db = null; }
        setTimeout(function () { requestSync(true); }, RETRY_MS);
      } else {
        copyFailed(err);
      }
      if (syncAgain) { syncAgain = false; doSync(); }
    };
    const watchdog = setTimeout(function () { finish(new Error("IndexedDB does not answer")); }, COPY_LIMIT_MS);
    withDB(function (err, d) { if (err) finish(err); else copyTo(d, finish, true); });
  }
  function openDB(done) {
    let req;
    try { req = indexedDB.open(dataDir, DB_VERSION); } catch (e) { done(e); return; }
    req.onupgradeneeded = function () {
      const d = req.result, tx = req.transaction;
      const store = d.objectStoreNames.contains(DB_STORE) ? tx.objectStore(DB_STORE) : d.createObjectStore(DB_STORE);
      if (!store.indexNames.contains("timestamp")) store.createIndex("timestamp", "timestamp", { unique: false });
    };
    req.onsuccess = function () {
      const d = req.result;
      // The browser closed the database under the page (storage cleared, a phone's
      // background): a new connection copies everything again at once.
      d.onclose = function () { if (db === d) { db = null; requestSync(true); } };
      // Another connection deletes or upgrades it: let it, and come back after.
      d.onversionchange = function () { d.close(); if (db === d) { db = null; requestSync(false); } };
      done(null, d);
    };
    req.onerror = function (e) { e.preventDefault(); done(req.error || new Error("IndexedDB refused to open")); };
  }
  function withDB(done) {
    if (db) { done(null, db); return; }
    openDB(function (err, d) {
      if (!err) db = d;
      done(err, d);
    });
  }
  function dataRange() { return IDBKeyRange.bound(dataDir + "/", dataDir + "0", false, true); }
  // The folders and files under the data folder, path -> stat.
  function localEntries() {
    const FS = M.FS, out = new Map();
    const walk = function (dir) {
      for (const name of FS.readdir(dir)) {
        if (name === "." || name === "..") continue;
        const path = dir + "/" + name;
        const st = FS.stat(path);
        if (FS.isDir(st.mode)) { out.set(path, st); walk(path); } else if (FS.isFile(st.mode)) out.set(path, st);
      }
    };
    walk(dataDir);
    return out;
  }
  // One copy: records set aside first, then every folder and file that changed, and the
  // removal of what is gone, in one transaction, so storage holds the old folder or the new one.
  function copyTo(d, finish, mayReopen) {
    let tx;
    try {
      tx = d.transaction([DB_STORE], "readwrite");
    } catch (e) {
      // A connection the browser closed (InvalidStateError): once more on a new one.
      if (db === d) db = null;
      try { d.close(); } catch (_) { /* closed already */ }
      if (mayReopen) withDB(function (err, d2) { if (err) finish(err); else copyTo(d2, finish, false); });
      else finish(e);
      return;
    }
    const store = tx.objectStore(DB_STORE);
    const movedAside = aside.slice();
    const put = new Map(), removed = [];
    const marks = new Map(dirty);
    tx.oncomplete = function () {
      for (const [path, t] of put) stored.set(path, t);
      for (const path of removed) stored.delete(path);
      for (const [path, n] of marks) if (dirty.get(path) === n) dirty.delete(path);
      aside = aside.filter(function (r) { return movedAside.indexOf(r) < 0; });
      finish(null);
    };
    // A request that fails aborts the whole copy; storage keeps what it had.
    let failure = null;
    tx.onabort = function () { finish(tx.error || failure || new Error("the copy was aborted")); };
    try {
      for (const r of movedAside) store.put(r.value, r.asideKey);
      const keys = store.getAllKeys(dataRange());
      keys.onsuccess = function () {
        try {
          const remote = new Set(keys.result);
          const local = localEntries();
          for (const [path, st] of local) {
            const t = st.mtime.getTime();
            if (remote.has(path) && stored.get(path) === t && !marks.has(path)) continue;
            const record = { timestamp: new Date(t), mode: st.mode };
            if (M.FS.isFile(st.mode)) record.contents = M.FS.readFile(path);
            store.put(record, path);
            put.set(path, t);
          }
          for (const key of remote) {
            if (!local.has(key)) { store.delete(key); removed.push(key); }
          }
        } catch (e) {
          failure = e;
          try { tx.abort(); } catch (_) { /* ended already */ }
        }
      };
    } catch (e) {
      try { tx.abort(); } catch (_) { /* ended already */ }
      finish(e);
    }
  }

  // ---- one tab at a time --------------------------------------------------
  // Two tabs on one storage would each save over the other's progress: the page
  // plays only while it holds the data folder's lock, which the browser lets go
  // when the tab closes; a second tab says so and waits for it.
  function holdTabLock() {
    return new Promise(function (resolve) {
      const locks = navigator.locks;
      if (!locks || !locks.request) { askOtherTabs(resolve); return; }
      const name = "swipelegion-data-" + dataName();
      let held = false;
      const hold = function () {
        held = true;
        showOtherTab(false);
        resolve();
        return new Promise(function () {});  // kept until the page goes
      };
      const noLocks = function (e) {
        if (held) return;
        console.warn("Swipe Legion: no lock on the storage (" + (e && e.message ? e.message : e) + ")");
        showOtherTab(false);
        resolve();
      };
      try {
        locks.request(name, { ifAvailable: true }, function (lock) {
          if (lock) return hold();
          showOtherTab(true);
          locks.request(name, hold).catch(noLocks);
          return null;
        }).catch(noLocks);
      } catch (e) { noLocks(e); }
    });
  }
  // Without Web Locks (a page served over plain http): the tab that plays answers the
  // others' question on a channel of the page's tabs; a tab that hears an answer waits
  // and asks again, and plays once no tab answers.
  const ASK_WAIT_MS = 300, ASK_AGAIN_MS = 1000;
  function askOtherTabs(resolve) {
    if (typeof BroadcastChannel !== "function") { resolve(); return; }
    let channel;
    try { channel = new BroadcastChannel("swipelegion-data-" + dataName()); } catch (e) { resolve(); return; }
    let answered = false, playing = false, timer = null;
    const ask = function () {
      answered = false;
      channel.postMessage("who-plays");
      timer = setTimeout(function () {
        if (answered) { showOtherTab(true); timer = setTimeout(ask, ASK_AGAIN_MS); return; }
        playing = true;
        showOtherTab(false);
        resolve();
      }, ASK_WAIT_MS);
    };
    channel.onmessage = function (e) {
      if (e.data === "who-plays" && playing) channel.postMessage("i-play");
      else if (e.data === "i-play" && !playing) answered = true;
      else if (e.data === "i-leave" && !playing && timer) { clearTimeout(timer); ask(); }
    };
    window.addEventListener("pagehide", function () { if (playing) channel.postMessage("i-leave"); });
    ask();
  }
  function showOtherTab(on) {
    const screen = document.getElementById("other-tab");
    if (screen) screen.hidden = !on;
    if (status) status.hidden = on;
  }

  function dataName() {
    const n = params.get("data");
    return n && /^[A-Za-z0-9_-]{1,40}$/.test(n) ? n : "swipelegion";
  }
  // The bytes of a stored file, or null when the record holds none.
  function recordBytes(c) {
    if (c instanceof Uint8Array) return c;
    if (ArrayBuffer.isView(c)) return new Uint8Array(c.buffer, c.byteOffset, c.byteLength);
    if (c instanceof ArrayBuffer) return new Uint8Array(c);
    return null;
  }
  // Why a stored record cannot be loaded as it is, or "" when it can.
  function unreadable(key, v) {
    const rel = key.slice(dataDir.length + 1).split("/");
    if (rel.some(function (p) { return p === "" || p === "." || p === ".."; })) return "its name is not a path in the folder";
    if (!v || typeof v !== "object") return "it is not a record";
    if (typeof v.mode !== "number") return "it has no mode";
    const type = v.mode & S_IFMT;
    if (type !== S_IFDIR && type !== S_IFREG) return "it is neither a file nor a folder";
    if (type === S_IFREG && !recordBytes(v.contents)) return "it has no contents";
    if (!(v.timestamp instanceof Date) || !isFinite(v.timestamp.getTime())) return "its time is not a date";
    return "";
  }
  // A record whose only fault is its time: its folder or bytes are loaded all the same.
  function loadableAnyway(v) {
    return !!v && typeof v === "object" && typeof v.mode === "number" &&
      ((v.mode & S_IFMT) === S_IFDIR || ((v.mode & S_IFMT) === S_IFREG && !!recordBytes(v.contents)));
  }
  // Where a record that cannot be loaded is kept: DATA.corrupt/NAME (NAME.2, ... when taken),
  // outside the folder, so no copy replaces or removes it.
  function asideKeyOf(key, taken) {
    const base = dataDir + ".corrupt" + key.slice(dataDir.length);
    let k = base;
    for (let n = 2; taken.has(k); ++n) k = base + "." + n;
    taken.add(k);
    return k;
  }
  // Puts the stored records into the folder: folders, then files (a file whose folder has
  // no record gets its folder). What cannot be loaded is set aside at the first copy.
  function applyRecords(keys, values, asideTaken) {
    const FS = M.FS;
    const order = keys.map(function (k, i) { return i; });
    order.sort(function (a, b) { return keys[a] < keys[b] ? -1 : keys[a] > keys[b] ? 1 : 0; });
    for (const i of order) {
      const key = keys[i], v = values[i];
      if (typeof key !== "string") continue;
      let why = unreadable(key, v);
      // Kept as it was, and loaded when nothing but its time is wrong (it is stored anew with a good one).
      const load = !why || (why === "its time is not a date" && loadableAnyway(v));
      if (load) {
        try {
          const t = why ? Date.now() : v.timestamp.getTime();
          if ((v.mode & S_IFMT) === S_IFDIR) {
            FS.mkdirTree(key, v.mode & 0o7777);
          } else {
            FS.mkdirTree(key.slice(0, key.lastIndexOf("/")));
            FS.writeFile(key, recordBytes(v.contents));
          }
          FS.chmod(key, v.mode & 0o7777);
          FS.utime(key, t, t);
          if (!why) stored.set(key, t);
        } catch (e) {
          why = "it does not fit the folder (" + (e && e.message ? e.message : e) + ")";
        }
      }
      if (why) {
        const asideKey = asideKeyOf(key, asideTaken);
        aside.push({ key: key, asideKey: asideKey, value: v });
        console.warn("Swipe Legion: stored " + key + " cannot be loaded as it is (" + why + "); kept as " + asideKey);
      }
    }
  }
  // Reads the data folder from IndexedDB; resolves with the folder's path either way.
  function loadData() {
    dataDir = "/data/" + dataName();
    M.FS.mkdirTree(dataDir);
    return new Promise(function (resolve) {
      let done = false;
      const finish = function (ok, why) {
        if (done) return;
        done = true;
        if (!ok) storageFailed(why);
        resolve(dataDir);
      };
      setTimeout(function () { finish(false, "IndexedDB does not answer"); }, LOAD_LIMIT_MS);
      try {
        if (!window.indexedDB) throw new Error("no IndexedDB");
        withDB(function (err, d) {
          if (err) { finish(false, err); return; }
          try {
            const tx = d.transaction([DB_STORE], "readonly");
            const store = tx.objectStore(DB_STORE);
            const keys = store.getAllKeys(dataRange()), values = store.getAll(dataRange());
            const taken = store.getAllKeys(IDBKeyRange.bound(dataDir + ".corrupt/", dataDir + ".corrupt0", false, true));
            tx.oncomplete = function () {
              if (done) return;
              try {
                applyRecords(keys.result, values.result, new Set(taken.result));
              } catch (e) {
                finish(false, e && e.message ? e.message : String(e));
                return;
              }
              loaded = true;
              finish(true);
            };
            tx.onabort = function () { finish(false, tx.error || "the load was aborted"); };
          } catch (e) {
            finish(false, e && e.message ? e.message : String(e));
          }
        });
      } catch (e) {
        finish(false, e && e.message ? e.message : String(e));
      }
    });
  }

  // ---- images -------------------------------------------------------------
  const images = new Map();  // asset path (+"#gray") -> ImageBitmap/canvas, or null while loading
  function loadImage(path) {
    if (images.has(path)) return Promise.resolve(images.get(path));
    images.set(path, null);
    let bytes;
    try { bytes = M.FS.readFile("/assets/" + path); } catch (e) {
      console.warn("Swipe Legion: no image " + path);
      return Promise.resolve(null);
    }
    return createImageBitmap(new Blob([bytes], { type: "image/png" })).then(function (bmp) {
      images.set(path, bmp);
      repaint = true;  // sprites that waited for it
      return bmp;
    }, function () { console.warn("Swipe Legion: cannot read image " + path); return null; });
  }
  // The image in shades of gray, as the desktop makes it: (77 r + 150 g + 29 b) / 256.
  function grayOf(path) {
    const key = path + "#gray";
    if (images.has(key)) return images.get(key);
    const src = images.get(path);
    if (!src) { loadImage(path); return null; }
    const c = document.createElement("canvas");
    c.width = src.width; c.height = src.height;
    repaint = true;
    const g = c.getContext("2d");
    g.drawImage(src, 0, 0);
    const d = g.getImageData(0, 0, c.width, c.height);
    const p = d.data;
    for (let i = 0; i < p.length; i += 4) {
      const l = (p[i] * 77 + p[i + 1] * 150 + p[i + 2] * 29) >> 8;
      p[i] = p[i + 1] = p[i + 2] = l;
    }
    g.putImageData(d, 0, 0);
    images.set(key, c);
    return c;
  }
  function imageOf(path, gray) {
    if (gray) return grayOf(path);
    const img = images.get(path);
    if (img === undefined) loadImage(path);
    return img || null;
  }

  // Bounded caches that forget entries not used lately: the oldest entry goes unless it was used since
  // it was last looked at, in which case it gets another round (a hit only marks the entry, which
  // costs less than reordering the map on each of a frame's hundreds of hits).
  function makeCache(maxEntries, maxPixels) {
    const map = new Map();
    let pixels = 0;
    return {
      get: function (k) {
        const v = map.get(k);
        if (v !== undefined) v.used = true;
        return v;
      },
      put: function (k, v, px) {
        map.set(k, v);
        v.px = px;
        v.used = false;
        pixels += px;
        while (map.size > maxEntries || pixels > maxPixels) {
          const oldest = map.keys().next().value;
          const gone = map.get(oldest);
          map.delete(oldest);
          if (gone.used && gone !== v) {
            gone.used = false;
            map.set(oldest, gone);
            continue;
          }
          pixels -= gone.px;
          if (gone !== v && gone.canvas && gone.canvas.close) gone.canvas.close();
        }
      },
      size: function () { return map.size; },
      pixels: function () { return pixels; },
    };
  }
  const tinted = makeCache(512, 16e6);
  const texts = makeCache(1024, 32e6);
  // The size each text had the last time it was drawn (by its words, colours and layout).
  const textSizes = new Map();
  const TEXT_SIZE_STEPS = 24;  // sizes a text in motion is rendered at, per doubling

  // ---- painting -----------------------------------------------------------
  let strings = [], stringGeneration = -1;
  const decoder = new TextDecoder("utf-8");
  const colors = new Map();
  function css(c) {
    let s = colors.get(c);
    if (s === undefined) {
      s = "rgba(" + (c & 255) + "," + ((c >>> 8) & 255) + "," + ((c >>> 16) & 255) + "," + ((c >>> 24) / 255) + ")";
      if (colors.size > 4096) colors.clear();
      colors.set(c, s);
    }
    return s;
  }
  function rgb(c) { return "rgb(" + (c & 255) + "," + ((c >>> 8) & 255) + "," + ((c >>> 16) & 255) + ")"; }

  function takeStrings(H, h) {
    const generation = H[h + 9];
    if (generation !== stringGeneration) { strings = []; stringGeneration = generation; }
    const count = H[h + 6], lens = H[h + 7] >> 2, first = H[h + 10];
    let at = H[h + 8];
    const U8 = M.HEAPU8;
    for (let i = 0; i < count; ++i) {
      const n = H[lens + i];
      strings[first + i] = n ? decoder.decode(U8.subarray(at, at + n)) : "";
      at += n;
    }
  }

  function isWide(cp) {
    return (cp >= 0x2E80 && cp <= 0x9FFF) || (cp >= 0xAC00 && cp <= 0xD7AF) || (cp >= 0xF900 && cp <= 0xFAFF) ||
           (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFFEF) || (cp >= 0x20000 && cp <= 0x3FFFF);
  }
  function isSpace(cp) { return cp === 32 || cp === 9 || cp === 0x3000; }

  const measure = document.createElement("canvas").getContext("2d");
  // Lays out and draws a text command into its own canvas, as the desktop
  // lays it out: words, spaces and wide glyphs as tokens, greedy lines
  // broken to the box's width, newlines kept, lines aligned in the box.
  function renderText(runs, px, align, wrapWidth, outline) {
    const em = px / LINE_PER_EM;
    const font = em.toFixed(2) + "px " + FONT_FAMILY;
    measure.font = font;
    const tokens = [];
    for (let r = 0; r < runs.length; ++r) {
      for (const ch of runs[r].text) {
        const cp = ch.codePointAt(0);
        if (cp === 13) continue;
        const t = { text: cp === 9 ? " " : ch, run: r, newline: cp === 10, space: isSpace(cp), wide: isWide(cp), width: 0 };
        if (t.newline) t.text = "";
        const last = tokens.length ? tokens[tokens.length - 1] : null;
        if (last && !t.newline && !t.wide && !last.newline && !last.wide && last.run === t.run && last.space === t.space)
          last.text += t.text;
        else
          tokens.push(t);
      }
    }
    for (const t of tokens) if (!t.newline) t.width = measure.measureText(t.text).width;
    const lines = [[]], widths = [0];
    const trim = function () {
      const line = lines[lines.length - 1];
      while (line.length && line[line.length - 1].space) widths[widths.length - 1] -= line.pop().width;
    };
    for (const t of tokens) {
      if (t.newline) { trim(); lines.push([]); widths.push(0); continue; }
      const line = lines[lines.length - 1];
      const hasInk = line.some(function (k) { return !k.space; });
      if (wrapWidth > 0 && hasInk && !t.space && widths[widths.length - 1] + t.width > wrapWidth + 0.5) {
        trim(); lines.push([]); widths.push(0);
      }
      if (t.space && wrapWidth > 0 && lines.length > 1 && lines[lines.length - 1].length === 0) continue;
      lines[lines.length - 1].push(t);
      widths[widths.length - 1] += t.width;
    }
    trim();
    const xs = widths.map(function (w) {
      if (align === 1) return Math.floor((wrapWidth - w) * 0.5);
      if (align === 2) return wrapWidth - w;
      return 0;
    });
    let minX = Infinity, maxX = -Infinity;
    for (let l = 0; l < lines.length; ++l) { minX = Math.min(minX, xs[l]); maxX = Math.max(maxX, xs[l] + widths[l]); }
    if (!isFinite(minX)) { minX = 0; maxX = 0; }
    const ring = outline ? Math.max(1, Math.round(px / 14)) : 0;
    const pad = ring + 2;
    const height = lines.length * px;
    const w = Math.min(4096, Math.max(1, Math.ceil(maxX - minX) + 2 * pad));
    const h = Math.min(4096, Math.max(1, Math.ceil(height + px * 0.15) + 2 * pad));
    const c = document.createElement("canvas");
    c.width = w; c.height = h;
    const g = c.getContext("2d");
    g.font = font;
    g.textBaseline = "alphabetic";
    const pass = function (stroke) {
      for (let l = 0; l < lines.length; ++l) {
        let x = pad + xs[l] - minX;
        const y = pad + l * px + ASCENT_PER_EM * em;
        for (const t of lines[l]) {
          if (!t.space) {
            if (stroke) g.strokeText(t.text, x, y);
            else { g.fillStyle = runs[t.run].rgb; g.fillText(t.text, x, y); }
          }
          x += t.width;
        }
      }
    };
    if (ring) {
      g.lineWidth = 2 * ring;
      g.lineJoin = "round";
      g.strokeStyle = OUTLINE_COLOR;
      pass(true);
    }
    pass(false);
    return { canvas: c, x: minX - pad, y: -pad, height: height, w: w, h: h };
  }

  function drawText(ctx, H, F, base, runsAt) {
    const first = H[base + 7], count = H[base + 8], flags = H[base + 9];
    if (!count) return;
    let px = F[base + 6];
    px = isFinite(px) ? Math.min(512, Math.max(1, px)) : 16;
    const x = F[base + 2], y = F[base + 3], bw = F[base + 4], bh = F[base + 5];
    if (!isFinite(x) || !isFinite(y)) return;
    const align = flags & 3, valign = (flags >> 2) & 3, outline = (flags >> 4) & 1;
    const wrapWidth = isFinite(bw) && bw > 0 ? Math.floor(bw) : 0;
    let alpha = -1, sameAlpha = true;
    for (let i = 0; i < count; ++i) {
      const r = runsAt + (first + i) * RUN_WORDS;
      const a = H[r + 1] >>> 24;
      if (alpha < 0) alpha = a; else if (a !== alpha) sameAlpha = false;
    }
    if (sameAlpha && alpha === 0) return;
    let what = align + "|" + outline;
    for (let i = 0; i < count; ++i) {
      const r = runsAt + (first + i) * RUN_WORDS;
      what += "\x1f" + ((sameAlpha ? H[r + 1] & 0xffffff : H[r + 1]) >>> 0) + "\x1e" + strings[H[r]];
    }
    // A text drawn at the size it had the last time is rendered at that size; one
    // that keeps changing size (a label on a soldier walking into the distance)
    // is rendered at the nearest of a few sizes and scaled, not rendered anew
    // every frame.
    const key = px.toFixed(2) + "|" + wrapWidth + "|" + what;
    let entry = texts.get(key), scale = 1;
    if (!entry) {
      const steady = textSizes.get(what) === px;
      let size = px, wrap = wrapWidth, k = key;
      if (!steady) {
        size = Math.pow(2, Math.round(Math.log2(px) * TEXT_SIZE_STEPS) / TEXT_SIZE_STEPS);
        scale = px / size;
        wrap = Math.floor(wrapWidth / scale);
        k = "~" + size.toFixed(3) + "|" + wrap + "|" + what;
        entry = texts.get(k);
      }
      if (!entry) {
        const runs = [];
        for (let i = 0; i < count; ++i) {
          const r = runsAt + (first + i) * RUN_WORDS;
          runs.push({ text: strings[H[r]] || "", rgb: sameAlpha ? rgb(H[r + 1]) : css(H[r + 1]) });
        }
        entry = renderText(runs, size, align, wrap, outline);
        texts.put(k, entry, entry.w * entry.h);
      }
    }
    if (textSizes.size > 4096) textSizes.clear();
    textSizes.set(what, px);
    let top = y;
    if (valign === 1) top += (bh - entry.height * scale) * 0.5;
    if (valign === 2) top += bh - entry.height * scale;
    ctx.globalAlpha = sameAlpha ? alpha / 255 : 1;
    if (scale === 1)
      ctx.drawImage(entry.canvas, Math.round(x + entry.x), Math.round(top + entry.y));
    else
      ctx.drawImage(entry.canvas, x + entry.x * scale, top + entry.y * scale, entry.w * scale, entry.h * scale);
    ctx.globalAlpha = 1;
  }

  function drawSprite(ctx, H, F, base) {
    const col = H[base + 1] >>> 0;
    const a = col >>> 24;
    if (!a) return;
    const path = strings[H[base + 14]];
    const gray = (H[base + 9] >> 5) & 1;
    const img = path ? imageOf(path, gray) : null;
    if (!img) return;
    const iw = img.width, ih = img.height;
    const clamp = function (v, hi) { return Math.min(Math.max(v, 0), hi); };
    const sx0 = clamp(F[base + 10], iw), sy0 = clamp(F[base + 11], ih);
    const sx1 = clamp(F[base + 10] + F[base + 12], iw), sy1 = clamp(F[base + 11] + F[base + 13], ih);
    const sx = Math.round(sx0), sy = Math.round(sy0), sw = Math.round(sx1 - sx0), sh = Math.round(sy1 - sy0);
    if (!(sw > 0 && sh > 0)) return;
    let dx = F[base + 2], dy = F[base + 3], dw = F[base + 4], dh = F[base + 5];
    if (!isFinite(dx) || !isFinite(dy) || !isFinite(dw) || !isFinite(dh) || dw === 0 || dh === 0) return;
    let source = img, ox = sx, oy = sy;
    const tint = col & 0xffffff;
    if (tint !== 0xffffff) {
      // Tinted: the piece multiplied by the colour once, then drawn from the cache.
      const key = path + (gray ? "#g" : "") + "|" + sx + "," + sy + "," + sw + "," + sh + "|" + tint;
      let piece = tinted.get(key);
      if (!piece) {
        const c = document.createElement("canvas");
        c.width = sw; c.height = sh;
        const g = c.getContext("2d");
        g.drawImage(img, sx, sy, sw, sh, 0, 0, sw, sh);
        g.globalCompositeOperation = "multiply";
        g.fillStyle = rgb(tint);
        g.fillRect(0, 0, sw, sh);
        g.globalCompositeOperation = "destination-in";
        g.drawImage(img, sx, sy, sw, sh, 0, 0, sw, sh);
        piece = { canvas: c };
        tinted.put(key, piece, sw * sh);
      }
      source = piece.canvas; ox = 0; oy = 0;
    }
    ctx.globalAlpha = a / 255;
    if (dw < 0 || dh < 0) {
      // A negative size mirrors the sprite.
      ctx.save();
      ctx.translate(dx, dy);
      ctx.scale(dw < 0 ? -1 : 1, dh < 0 ? -1 : 1);
      ctx.drawImage(source, ox, oy, sw, sh, 0, 0, Math.abs(dw), Math.abs(dh));
      ctx.restore();
    } else if (!blitShape(ctx, "s" + path + (gray ? "#g" : "") + "|" + sx + "," + sy + "," + sw + "," + sh + "|" + tint,
                          dx, dy, dw, dh, function (g, w, h) { g.drawImage(source, ox, oy, sw, sh, 0, 0, w, h); })) {
      ctx.drawImage(source, ox, oy, sw, sh, dx, dy, dw, dh);
    }
    ctx.globalAlpha = 1;
  }

  // Shapes and sprite pieces that come again at one size (a fort, a tile, the disc under a soldier),
  // kept as bitmaps of their size in whole pixels and blitted at whole pixels: a scaled or filtered
  // blit, or a path, costs the canvas more. Kept from the second frame that shows one on.
  const shapes = makeCache(2048, 4e6);
  const seenShapes = new Set();
  let shapeScratch = null, shapeMisses = 0;
  const SHAPE_MISSES_PER_FRAME = 24, SHAPE_MAX_SIDE = 512;
  function takeBitmap(w, h, draw) {
    if (!shapeScratch) shapeScratch = new OffscreenCanvas(w, h);
    shapeScratch.width = w; shapeScratch.height = h;
    const g = shapeScratch.getContext("2d");
    draw(g, w, h);
    return shapeScratch.transferToImageBitmap();
  }
  // Draws the shape of `what` at x, y, w, h from its bitmap; false when it is to be drawn directly.
  function blitShape(ctx, what, x, y, w, h, draw) {
    const iw = Math.round(w), ih = Math.round(h);
    if (!(iw > 0 && ih > 0 && iw <= SHAPE_MAX_SIDE && ih <= SHAPE_MAX_SIDE) || !isFinite(x) || !isFinite(y)) return false;
    const key = what + "@" + iw + "x" + ih;
    let entry = shapes.get(key);
    if (!entry) {
      if (!seenShapes.has(key)) {
        if (seenShapes.size >= 8192) seenShapes.clear();
        seenShapes.add(key);
        return false;
      }
      if (shapeMisses >= SHAPE_MISSES_PER_FRAME) return false;
      ++shapeMisses;
      seenShapes.delete(key);
      entry = { canvas: takeBitmap(iw, ih, draw) };
      shapes.put(key, entry, iw * ih);
    }
    ctx.drawImage(entry.canvas, Math.round(x + (w - iw) / 2), Math.round(y + (h - ih) / 2));
    return true;
  }

  // Groups (a soldier in one pose, a badge): drawn once into a bitmap of their
  // own and blitted from it while a group of the same key comes again.
  // Sized for a 100-soldier fight's figures in every pose and size step (up to 27M pixels in use).
  const groups = makeCache(8192, 32e6);
  const GROUP_PAD = 2;             // device pixels around a group's bounds for its antialiased edges
  const GROUP_MAX_PIXELS = 512 * 512;
  let groupMisses = 0;             // groups rendered anew this frame
  const seenGroups = new Set();    // keys shown once, not kept yet
  let groupScratch = null;
  const groupCounts = { blitted: 0, rendered: 0, direct: 0 };  // since the start
  // Past this many the rest are drawn directly, so one frame never stalls; a render costs about what
  // drawing the figure directly does, and is blitted from then on.
  const GROUP_MISSES_PER_FRAME = 48;

  // Whether a picture not cached yet is rendered into a bitmap now (it then counts `cost` against the
  // frame's renders). A picture is kept from the second frame it shows in on: one seen once (a soldier
  // running past) costs no more than its shapes.
  function admitRender(key, cost) {
    if (!seenGroups.has(key)) {
      if (seenGroups.size >= 8192) seenGroups.clear();
      seenGroups.add(key);
      ++groupCounts.direct;
      return false;
    }
    if (groupMisses >= GROUP_MISSES_PER_FRAME) { ++groupCounts.direct; return false; }
    groupMisses += cost;
    ++groupCounts.rendered;
    seenGroups.delete(key);
    return true;
  }

  // Draws group b (its commands follow it) from its bitmap; false when it is to be drawn directly.
  function drawGroup(ctx, H, F, i, list) {
    const b = list.cmds + i * CMD_WORDS;
    const x = F[b + 2], y = F[b + 3], w = F[b + 4], h = F[b + 5], inside = H[b + 8];
    if (!(isFinite(x) && isFinite(y) && w > 0 && h > 0)) return false;
    const key = (H[b + 11] & 0x1fffff) * 4294967296 + (H[b + 10] >>> 0);
    if ((w + 2 * GROUP_PAD) * (h + 2 * GROUP_PAD) > GROUP_MAX_PIXELS) return drawLayer(ctx, H, F, i, list, key);
    let entry = groups.get(key);
    if (!entry) {
      if (!admitRender(key, 1)) return false;
      const ox = Math.floor(x) - GROUP_PAD, oy = Math.floor(y) - GROUP_PAD;
      const cw = Math.ceil(x + w) + GROUP_PAD - ox, ch = Math.ceil(y + h) + GROUP_PAD - oy;
      // Rendered on one scratch canvas and taken off it as an ImageBitmap: a still image the canvas
      // draws from without copying it first.
      if (!groupScratch) groupScratch = new OffscreenCanvas(cw, ch);
      groupScratch.width = cw; groupScratch.height = ch;
      const g = groupScratch.getContext("2d");
      g.setTransform(1, 0, 0, 1, -ox, -oy);
      drawRange(g, H, F, list, i + 1, inside);
      entry = { canvas: groupScratch.transferToImageBitmap(), dx: ox - x, dy: oy - y, w: w, h: h };
      groups.put(key, entry, cw * ch);
    }
    ++groupCounts.blitted;
    // Blitted whole pixels apart, unscaled (a scaled or filtered blit costs the canvas more than the
    // shapes): the same picture up to a size step away stands centred over the bottom of these bounds.
    ctx.drawImage(entry.canvas, Math.round(x + (w - entry.w) / 2 + entry.dx), Math.round(y + h - entry.h + entry.dy));
    return true;
  }

  // Large groups (the battlefield's backdrop, the board): the part on the canvas kept as one bitmap
  // where it stands, blitted while the same picture comes again at the same place.
  const layers = makeCache(6, 8e6);
  // The main canvas's clips, as whole-pixel rectangles [x0, y0, x1, y1], the canvas itself at the bottom.
  const clipStack = [[0, 0, 0, 0]];
  let layerScratch = null, opaqueScratch = null;
  let opaqueLayerAt = -1;  // the command index of the layer drawn first over the painted area
  // The whole-pixel rectangle a layer at command i takes on the canvas, under the clips before it.
  function layerRect(F, b, c) {
    const x = F[b + 2], y = F[b + 3], w = F[b + 4], h = F[b + 5];
    const ox = Math.max(c[0], Math.floor(x) - GROUP_PAD), oy = Math.max(c[1], Math.floor(y) - GROUP_PAD);
    return [ox, oy, Math.min(c[2], Math.ceil(x + w) + GROUP_PAD) - ox, Math.min(c[3], Math.ceil(y + h) + GROUP_PAD) - oy];
  }
  function drawLayer(ctx, H, F, i, list, key) {
    const b = list.cmds + i * CMD_WORDS;
    const r = layerRect(F, b, clipStack[clipStack.length - 1]);
    const ox = r[0], oy = r[1], cw = r[2], ch = r[3];
    if (!(cw > 0 && ch > 0)) return true;  // nothing of it on the canvas
    // The first picture over the painted area is kept opaque, over black, and stands for the fill.
    const opaque = i === opaqueLayerAt;
    const k = key + "@" + ox + "," + oy + "," + cw + "," + ch + (opaque ? "#o" : "");
    let entry = layers.get(k);
    if (!entry) {
      if (!admitRender(k, 4)) return false;
      const scratch = opaque ? opaqueScratch || (opaqueScratch = new OffscreenCanvas(cw, ch))
                             : layerScratch || (layerScratch = new OffscreenCanvas(cw, ch));
      scratch.width = cw; scratch.height = ch;
      const g = scratch.getContext("2d", { alpha: !opaque });
      g.setTransform(1, 0, 0, 1, -ox, -oy);
      drawRange(g, H, F, list, i + 1, H[b + 8]);
      entry = { canvas: scratch.transferToImageBitmap() };
      layers.put(k, entry, cw * ch);
    }
    ++groupCounts.blitted;
    ctx.drawImage(entry.canvas, ox, oy);
    return true;
  }

  // Whether the rectangle between corners (ax, ay), (bx, by) lies more than 2 pixels off rect r.
  function outside(ax, ay, bx, by, r) {
    return Math.min(ax, bx) > r[2] + 2 || Math.min(ay, by) > r[3] + 2 || Math.max(ax, bx) < r[0] - 2 ||
           Math.max(ay, by) < r[1] - 2;
  }

  // Draws `count` commands from command index `from` of the frame on `ctx`.
  function drawRange(ctx, H, F, list, from, count) {
    const cmds = list.cmds, pts = list.pts, nPts = list.nPts, runs = list.runs;
    const nested = ctx !== mainCtx;
    let clips = 0;
    const end = from + count;
    for (let i = from; i < end; ++i) {
      const b = cmds + i * CMD_WORDS;
      const type = H[b];
      // Outside the part being painted: left as it is (rect-bound kinds only; their ink stays in the rect).
      if (!nested && paintPart && (type <= T_CIRCLE || type === T_SPRITE || type === T_GROUP) &&
          outside(F[b + 2], F[b + 3], F[b + 2] + F[b + 4], F[b + 3] + F[b + 5], paintPart)) {
        if (type === T_GROUP) i += Math.min(H[b + 8] + 1, end - i - 1);
        continue;
      }
      if (type <= T_LINE) {
        const col = H[b + 1] >>> 0;
        if (!(col >>> 24)) continue;
        const x = F[b + 2], y = F[b + 3], w = F[b + 4], hh = F[b + 5];
        switch (type) {
          case T_FILL:
            ctx.fillStyle = css(col);
            ctx.fillRect(x, y, w, hh);
            break;
          case T_ROUNDED: {
            const r = Math.min(F[b + 6], Math.abs(w) / 2, Math.abs(hh) / 2);
            ctx.fillStyle = css(col);
            if (r >= 0.5) {
              ctx.beginPath();
              ctx.roundRect(x, y, w, hh, r);
              ctx.fill();
            } else {
              ctx.fillRect(x, y, w, hh);
            }
            break;
          }
          case T_CIRCLE:
            if (!(w > 0 && hh > 0)) break;
            if (!nested && blitShape(ctx, "e" + col, x, y, w, hh, function (g, bw, bh) {
              g.fillStyle = css(col);
              g.beginPath();
              g.ellipse(bw / 2, bh / 2, bw / 2, bh / 2, 0, 0, 2 * Math.PI);
              g.fill();
            })) break;
            ctx.fillStyle = css(col);
            ctx.beginPath();
            ctx.ellipse(x + w / 2, y + hh / 2, w / 2, hh / 2, 0, 0, 2 * Math.PI);
            ctx.fill();
            break;
          case T_POLYGON: {
            const first = H[b + 7], count = H[b + 8];
            if (count < 3 || first + count > nPts) break;
            ctx.fillStyle = css(col);
            ctx.beginPath();
            const p = pts + first * 2;
            ctx.moveTo(F[p], F[p + 1]);
            for (let k = 1; k < count; ++k) ctx.lineTo(F[p + 2 * k], F[p + 2 * k + 1]);
            ctx.closePath();
            ctx.fill();
            break;
          }
          case T_LINE: {
            const first = H[b + 7];
            if (first + 2 > nPts) break;
            const p = pts + first * 2;
            ctx.strokeStyle = css(col);
            ctx.lineWidth = F[b + 6];
            ctx.lineCap = "butt";
            ctx.beginPath();
            ctx.moveTo(F[p], F[p + 1]);
            ctx.lineTo(F[p + 2], F[p + 3]);
            ctx.stroke();
            break;
          }
        }
      } else if (type === T_SPRITE) {
        drawSprite(ctx, H, F, b);
      } else if (type === T_TEXT) {
        drawText(ctx, H, F, b, runs);
      } else if (type === T_GROUP) {
        const inside = Math.min(H[b + 8], end - i - 1);
        if (!nested && drawGroup(ctx, H, F, i, list)) i += inside;
      } else if (type === T_CLIP_PUSH) {
        const x0 = Math.floor(F[b + 2]), y0 = Math.floor(F[b + 3]);
        const x1 = Math.ceil(F[b + 2] + F[b + 4]), y1 = Math.ceil(F[b + 3] + F[b + 5]);
        ctx.save();
        ctx.beginPath();
        if (isFinite(x0) && isFinite(y0) && x1 > x0 && y1 > y0) ctx.rect(x0, y0, x1 - x0, y1 - y0);
        ctx.clip();
        ++clips;
        if (!nested) {
          const c = clipStack[clipStack.length - 1];
          const ok = isFinite(x0) && isFinite(y0) && x1 > x0 && y1 > y0;
          clipStack.push(ok ? [Math.max(c[0], x0), Math.max(c[1], y0), Math.min(c[2], x1), Math.min(c[3], y1)]
                            : [0, 0, 0, 0]);
        }
      } else if (type === T_CLIP_POP) {
        if (clips > 0) { ctx.restore(); --clips; if (!nested) clipStack.pop(); }
      }
    }
    while (clips-- > 0) { ctx.restore(); if (!nested) clipStack.pop(); }
  }

  // The last painted frame's arrays: a frame that draws the same is not painted again.
  let lastCmds = new Uint32Array(0), lastPts = new Uint32Array(0), lastRuns = new Uint32Array(0);
  let lastGeneration = -1, repaint = true;
  let paintPart = null;  // [x0, y0, x1, y1] of a frame painted only where it changed
  const paintCounts = { whole: 0, part: 0 };  // frames painted whole, and only where they changed
  function sameAs(last, view) {
    if (last.length !== view.length) return false;
    for (let i = 0; i < view.length; ++i) if (last[i] !== view[i]) return false;
    return true;
  }
  function keep(last, view, Type) {
    const copy = last.length >= view.length && last.buffer.byteLength >= view.byteLength ? new Type(last.buffer, 0, view.length)
                                                                                           : new Type(view.length);
    copy.set(view);
    return copy;
  }

  // Whether command i of the frame (H, its points at pts, runs at runs) draws what command j of the last
  // painted one did: their words, and the points or runs they name rather than where those lie.
  function sameCmd(H, F, i, list, j) {
    const b = list.cmds + i * CMD_WORDS, o = j * CMD_WORDS;
    const type = H[b];
    const refers = type === T_POLYGON || type === T_LINE || type === T_TEXT;
    for (let k = 0; k < CMD_WORDS; ++k) if (k !== 7 && H[b + k] !== lastCmds[o + k]) return false;
    if (!refers) return H[b + 7] === lastCmds[o + 7];
    const n = type === T_LINE ? 2 : H[b + 8];
    if (type === T_TEXT) {
      const a = list.runs + H[b + 7] * RUN_WORDS, c = lastCmds[o + 7] * RUN_WORDS;
      if (c + n * RUN_WORDS > lastRuns.length) return false;
      for (let k = 0; k < n * RUN_WORDS; ++k) if (H[a + k] !== lastRuns[c + k]) return false;
    } else {
      if (H[b + 7] + n > list.nPts) return false;
      const a = list.pts + H[b + 7] * 2, c = lastCmds[o + 7] * 2;
      if (c + n * 2 > lastPts.length) return false;
      for (let k = 0; k < n * 2; ++k) if (H[a + k] !== lastPts[c + k]) return false;
    }
    return true;
  }
  // The matching ClipPop of each ClipPush in commands at `at` (words) of `words` (or -1 when unclosed).
  function clipEnds(W, at, n) {
    const ends = new Int32Array(n).fill(-1), open = [];
    for (let i = 0; i < n; ++i) {
      const type = W[at + i * CMD_WORDS];
      if (type === T_CLIP_PUSH) open.push(i);
      else if (type === T_CLIP_POP && open.length) ends[open.pop()] = i;
    }
    return ends;
  }
  // Grows box [x0, y0, x1, y1] by the ink of commands [from, to) at word `at` of W (F its floats, P and
  // PF the points); false when one has no known bounds.
  function inkOf(W, F, at, P, from, to, box) {
    for (let i = from; i < to; ++i) {
      const b = at + i * CMD_WORDS, type = W[b];
      let x0, y0, x1, y1;
      if (type === T_POLYGON || type === T_LINE) {
        const first = W[b + 7], count = type === T_LINE ? 2 : W[b + 8];
        if (first + count > P.length / 2) return false;
        const pad = type === T_LINE ? F[b + 6] / 2 + 1 : 1;
        x0 = y0 = Infinity; x1 = y1 = -Infinity;
        for (let k = first; k < first + count; ++k) {
          x0 = Math.min(x0, P[2 * k]); y0 = Math.min(y0, P[2 * k + 1]);
          x1 = Math.max(x1, P[2 * k]); y1 = Math.max(y1, P[2 * k + 1]);
        }
        x0 -= pad; y0 -= pad; x1 += pad; y1 += pad;
      } else if (type === T_CLIP_PUSH || type === T_CLIP_POP || type === T_GROUP_END) {
        continue;
      } else {
        // A text may reach past its box (a label centred on a box of no width); a group's bitmap by its pad.
        if (type === T_TEXT && !(F[b + 4] > 0)) return false;
        const pad = type === T_TEXT ? 2 * Math.abs(F[b + 6]) + 4 : GROUP_PAD + 1;
        x0 = Math.min(F[b + 2], F[b + 2] + F[b + 4]) - pad; x1 = Math.max(F[b + 2], F[b + 2] + F[b + 4]) + pad;
        y0 = Math.min(F[b + 3], F[b + 3] + F[b + 5]) - pad; y1 = Math.max(F[b + 3], F[b + 3] + F[b + 5]) + pad;
      }
      if (!(isFinite(x0) && isFinite(y0) && isFinite(x1) && isFinite(y1))) return false;
      box[0] = Math.min(box[0], x0); box[1] = Math.min(box[1], y0);
      box[2] = Math.max(box[2], x1); box[3] = Math.max(box[3], y1);
    }
    return true;
  }
  // Where the frame differs from the last painted one, as a whole-pixel rectangle [x0, y0, x1, y1]
  // outside which both frames draw the same, so the pixels there are already right; null: paint it all.
  // The commands between the common start and the common end of the two lists hold every change: the
  // rectangle is their ink, cut to the innermost clip that holds them all in both frames.
  function changedPart(H, F, list, n) {
    const m = lastCmds.length / CMD_WORDS;
    const most = Math.min(n, m);
    let p = 0;
    while (p < most && sameCmd(H, F, p, list, p)) ++p;
    let q = 0;
    while (q < most - p && sameCmd(H, F, n - 1 - q, list, m - 1 - q)) ++q;
    const ink = [Infinity, Infinity, -Infinity, -Infinity];
    const known = inkOf(H, F, list.cmds, F.subarray(list.pts, list.pts + list.nPts * 2), p, n - q, ink) &&
      inkOf(lastCmds, new Float32Array(lastCmds.buffer, 0, lastCmds.length), 0,
            new Float32Array(lastPts.buffer, 0, lastPts.length), p, m - q, ink);
    let part = changedClip(H, F, list, n, m, p, q);
    if (known) {
      const r = isFinite(ink[0]) ? [Math.floor(ink[0]), Math.floor(ink[1]), Math.ceil(ink[2]), Math.ceil(ink[3])]
                                 : [0, 0, 0, 0];
      if (!part) part = [0, 0, canvas.width, canvas.height];
      part = [Math.max(part[0], r[0]), Math.max(part[1], r[1]), Math.min(part[2], r[2]), Math.min(part[3], r[3])];
      part[2] = Math.max(part[0], part[2]); part[3] = Math.max(part[1], part[3]);
    }
    // Painting most of the canvas in parts saves nothing.
    if (part && (part[2] - part[0]) * (part[3] - part[1]) > 0.8 * canvas.width * canvas.height) return null;
    return part;
  }
  // The rectangle of the innermost clip that holds commands [p, n - q) of the frame and [p, m - q) of
  // the last one, or null.
  function changedClip(H, F, list, n, m, p, q) {
    const ends = clipEnds(H, list.cmds, n), oldEnds = clipEnds(lastCmds, 0, m);
    let best = -1;
    for (let c = 0; c < p; ++c) {
      if (H[list.cmds + c * CMD_WORDS] !== T_CLIP_PUSH) continue;
      const e = ends[c];
      if (e >= n - q && e - n + m === oldEnds[c]) best = c;  // the innermost that holds every change
    }
    if (best < 0) return null;
    const b = list.cmds + best * CMD_WORDS;
    const x0 = Math.max(0, Math.floor(F[b + 2])), y0 = Math.max(0, Math.floor(F[b + 3]));
    const x1 = Math.min(canvas.width, Math.ceil(F[b + 2] + F[b + 4]));
    const y1 = Math.min(canvas.height, Math.ceil(F[b + 3] + F[b + 5]));
    if (!(isFinite(x0) && isFinite(y0) && isFinite(x1) && isFinite(y1))) return null;
    return [x0, y0, Math.max(x0, x1), Math.max(y0, y1)];
  }

  // A canvas the browser dropped and gave back is blank.
  canvas.addEventListener("contextrestored", function () { repaint = true; });

  // Paints the frame of the header; false when it is the picture already on the canvas.
  function paint(headerPtr) {
    const H = M.HEAPU32, F = M.HEAPF32;
    const h = headerPtr >> 2;
    takeStrings(H, h);
    const n = H[h];
    const list = { cmds: H[h + 1] >> 2, pts: H[h + 3] >> 2, nPts: H[h + 2], runs: H[h + 5] >> 2 };
    const cmdView = H.subarray(list.cmds, list.cmds + n * CMD_WORDS);
    const ptView = H.subarray(list.pts, list.pts + list.nPts * 2);
    const runView = H.subarray(list.runs, list.runs + H[h + 4] * RUN_WORDS);
    if (!repaint && stringGeneration === lastGeneration && sameAs(lastCmds, cmdView) && sameAs(lastPts, ptView) &&
        sameAs(lastRuns, runView))
      return false;
    const part = !repaint && stringGeneration === lastGeneration ? changedPart(H, F, list, n) : null;
    paintPart = part;
    repaint = false;
    lastGeneration = stringGeneration;
    lastCmds = keep(lastCmds, cmdView, Uint32Array);
    lastPts = keep(lastPts, ptView, Uint32Array);
    lastRuns = keep(lastRuns, runView, Uint32Array);
    const ctx = mainCtx;
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.globalAlpha = 1;
    ctx.globalCompositeOperation = "source-over";
    ctx.fillStyle = "#000";
    const area = part || [0, 0, canvas.width, canvas.height];
    if (part) {
      ctx.save();
      ctx.beginPath();
      ctx.rect(part[0], part[1], part[2] - part[0], part[3] - part[1]);
      ctx.clip();
    }
    groupMisses = 0;
    shapeMisses = 0;
    clipStack.length = 1;
    clipStack[0] = [0, 0, canvas.width, canvas.height];
    // When the first thing drawn is a large group over all of the area, its opaque bitmap is the fill.
    opaqueLayerAt = -1;
    let c = clipStack[0], fill = true;
    for (let i = 0; i < n; ++i) {
      const b = list.cmds + i * CMD_WORDS, type = H[b];
      if (type === T_CLIP_PUSH) {
        const x0 = Math.floor(F[b + 2]), y0 = Math.floor(F[b + 3]);
        const x1 = Math.ceil(F[b + 2] + F[b + 4]), y1 = Math.ceil(F[b + 3] + F[b + 5]);
        c = [Math.max(c[0], x0), Math.max(c[1], y0), Math.min(c[2], x1), Math.min(c[3], y1)];
        continue;
      }
      if (type === T_GROUP && (F[b + 4] + 2 * GROUP_PAD) * (F[b + 5] + 2 * GROUP_PAD) > GROUP_MAX_PIXELS) {
        const r = layerRect(F, b, c);
        if (r[0] <= area[0] && r[1] <= area[1] && r[0] + r[2] >= area[2] && r[1] + r[3] >= area[3]) {
          const key = (H[b + 11] & 0x1fffff) * 4294967296 + (H[b + 10] >>> 0);
          opaqueLayerAt = i;
          fill = !layers.get(key + "@" + r[0] + "," + r[1] + "," + r[2] + "," + r[3] + "#o");
        }
      }
      break;
    }
    if (fill) ctx.fillRect(area[0], area[1], area[2] - area[0], area[3] - area[1]);
    drawRange(ctx, H, F, list, 0, n);
    if (part) ctx.restore();
    if (part) ++paintCounts.part; else ++paintCounts.whole;
    return true;
  }

  // ---- size and safe area -------------------------------------------------
  const safe = document.getElementById("safe");
  let sizeKey = "";
  function fitCanvas() {
    const dpr = window.devicePixelRatio || 1;
    const cssW = canvas.clientWidth || window.innerWidth, cssH = canvas.clientHeight || window.innerHeight;
    const w = Math.max(1, Math.round(cssW * dpr)), h = Math.max(1, Math.round(cssH * dpr));
    const s = getComputedStyle(safe);
    const inset = [s.paddingLeft, s.paddingTop, s.paddingRight, s.paddingBottom].map(function (v) {
      return (parseFloat(v) || 0) * dpr;
    });
    const key = w + "x" + h + ":" + inset.join(",");
    if (key === sizeKey) return false;
    sizeKey = key;
    canvas.width = w;
    canvas.height = h;
    M._sl_resize(w, h, inset[0], inset[1], inset[2], inset[3]);
    return true;
  }
  // Device pixels of the canvas per CSS pixel, and where the canvas is on the page.
  function toDevice(clientX, clientY) {
    const r = canvas.getBoundingClientRect();
    return [(clientX - r.left) * (canvas.width / (r.width || 1)), (clientY - r.top) * (canvas.height / (r.height || 1))];
  }
  function toPage(x, y, w, h) {
    const r = canvas.getBoundingClientRect();
    const sx = (r.width || 1) / canvas.width, sy = (r.height || 1) / canvas.height;
    return { x: r.left + x * sx, y: r.top + y * sy, w: w * sx, h: h * sy };
  }

  // ---- input --------------------------------------------------------------
  let touchId = null;
  function pointer(kind, clientX, clientY, button) {
    if (!booted) return;
    const p = toDevice(clientX, clientY);
    M._sl_pointer(kind, p[0], p[1], button);
  }
  function findTouch(list) {
    for (let i = 0; i < list.length; ++i) if (list[i].identifier === touchId) return list[i];
    return null;
  }
  canvas.addEventListener("touchstart", function (e) {
    e.preventDefault();
    unlockAudio();
    if (touchId !== null) return;  // one finger plays; others are ignored
    const t = e.changedTouches[0];
    touchId = t.identifier;
    pointer(0, t.clientX, t.clientY, 0);
  }, { passive: false });
  canvas.addEventListener("touchmove", function (e) {
    e.preventDefault();
    const t = findTouch(e.changedTouches);
    if (t) pointer(1, t.clientX, t.clientY, 0);
  }, { passive: false });
  const touchEnd = function (e) {
    e.preventDefault();
    const t = findTouch(e.changedTouches);
    if (!t) return;
    touchId = null;
    pointer(2, t.clientX, t.clientY, 0);
  };
  canvas.addEventListener("touchend", touchEnd, { passive: false });
  canvas.addEventListener("touchcancel", touchEnd, { passive: false });
  const mouseButton = function (b) { return b === 0 ? 0 : b === 2 ? 1 : b === 1 ? 2 : -1; };
  canvas.addEventListener("mousedown", function (e) {
    unlockAudio();
    canvas.focus();
    const b = mouseButton(e.button);
    if (b >= 0) pointer(0, e.clientX, e.clientY, b);
  });
  window.addEventListener("mousemove", function (e) { pointer(1, e.clientX, e.clientY, 0); });
  window.addEventListener("mouseup", function (e) {
    const b = mouseButton(e.button);
    if (b >= 0) pointer(2, e.clientX, e.clientY, b);
  });
  canvas.addEventListener("contextmenu", function (e) { e.preventDefault(); });
  const KEYS = { ArrowLeft: 0, KeyA: 0, ArrowRight: 1, KeyD: 1, ArrowUp: 2, KeyW: 2, ArrowDown: 3, KeyS: 3 };
  window.addEventListener("keydown", function (e) {
    unlockAudio();
    if (!booted || e.repeat || e.ctrlKey || e.altKey || e.metaKey) return;
    // A screen that takes typing (the transfer code) gets the key instead of a swipe.
    const typed = e.key.length === 1 ? e.key.toUpperCase().charCodeAt(0)
      : ({ Backspace: -1, Delete: -1, Enter: -2, Escape: -3 })[e.key] || 0;
    if (M._sl_type(typed) === 1) {
      if (typed !== 0) e.preventDefault();
      return;
    }
    const d = KEYS[e.code];
    if (d === undefined) return;
    e.preventDefault();
    M._sl_key(d);
  });

  // ---- pause and flush ----------------------------------------------------
  function setPaused(p) {
    paused = p;
    if (!booted) return;
    if (p) touchId = null;
    M._sl_pause(p ? 1 : 0);
    if (p) requestSync(true);
    lastTime = null;
  }
  // A phone held sideways gets a page asking to turn it upright, and the game waits under it:
  // the portrait picture would be a thin strip with buttons too small to hit.
  const sidewaysQuery = window.matchMedia ?
    window.matchMedia("(orientation: landscape) and (pointer: coarse) and (max-height: 600px)") : null;
  let sideways = false;
  function shouldPause() { return document.visibilityState === "hidden" || sideways; }
  function checkSideways() {
    const now = !!(sidewaysQuery && sidewaysQuery.matches);
    if (now === sideways) return;
    sideways = now;
    document.body.classList.toggle("sideways", sideways);
    setPaused(shouldPause());
  }
  if (sidewaysQuery) {
    if (sidewaysQuery.addEventListener) sidewaysQuery.addEventListener("change", checkSideways);
    else if (sidewaysQuery.addListener) sidewaysQuery.addListener(checkSideways);
  }
  window.addEventListener("resize", checkSideways);
  checkSideways();
  paused = shouldPause();
  document.addEventListener("visibilitychange", function () { setPaused(shouldPause()); });
  window.addEventListener("pagehide", function () { setPaused(true); });
  window.addEventListener("pageshow", function () { if (!shouldPause()) setPaused(false); });

  // ---- the phone's habits: screen awake in a game, installing ------------
  // The screen stays on while a game runs. The lock goes when the page is
  // hidden and comes back when the game runs on, or with the next tap in the
  // game where the browser wants a tap for it.
  let wakeLock = null, wakePending = false, wasInGame = false;
  function inGame() { return booted && !paused && M._sl_in_game() === 1; }
  function keepAwake() {
    if (wakeLock || wakePending || !navigator.wakeLock || document.visibilityState !== "visible") return;
    wakePending = true;
    navigator.wakeLock.request("screen").then(function (lock) {
      wakePending = false;
      if (!inGame()) { lock.release().catch(function () {}); return; }  // the game ended meanwhile
      wakeLock = lock;
      lock.addEventListener("release", function () { if (wakeLock === lock) wakeLock = null; });
    }, function () { wakePending = false; /* refused: tried again on the next tap */ });
  }
  function letSleep() {
    const lock = wakeLock;
    wakeLock = null;
    if (lock) lock.release().catch(function () {});
  }
  // Each frame: a game that starts takes the lock, one that ends lets it go.
  function watchGame() {
    const now = inGame();
    if (now === wasInGame) return;
    wasInGame = now;
    if (now) {
      keepAwake();
      hideIosHint();
    } else {
      letSleep();
      maybeShowIosHint();  // after a game, on its result
    }
  }
  function onTap() {
    unlockAudio();
    if (inGame()) keepAwake();
  }
  // Hidden, the game pauses and no frame runs: the lock goes now, and comes back with the game.
  document.addEventListener("visibilitychange", function () {
    if (document.visibilityState !== "hidden") return;
    wasInGame = false;
    letSleep();
  });
  for (const type of ["pointerdown", "pointerup", "touchend", "keydown"])
    window.addEventListener(type, onTap, { capture: true, passive: true });

  // Installing: where the browser offers it, the settings' Install button
  // asks the browser; Safari on an iPhone or iPad offers none, so there the
  // button and, once after the first game, a hint by itself show how: Share,
  // then "Add to Home Screen".
  const IOS_HINT_KEY = "swipelegion-install-hint-shown";
  let installPrompt = null, iosHint = null;
  const standalone = navigator.standalone === true ||
                     (window.matchMedia && window.matchMedia("(display-mode: standalone)").matches);
  const ios = /iPhone|iPad|iPod/.test(navigator.userAgent) ||
              (navigator.platform === "MacIntel" && navigator.maxTouchPoints > 1);
  function offerInstall() {
    if (booted) M._sl_set_install(installPrompt || (ios && !standalone) ? 1 : 0);
  }
  window.addEventListener("beforeinstallprompt", function (e) {
    e.preventDefault();  // offered in the settings instead of the browser's own banner
    installPrompt = e;
    offerInstall();
  });
  window.addEventListener("appinstalled", function () { installPrompt = null; offerInstall(); });
  // The settings' Install button (called by the game a frame after the tap).
  function install() {
    const prompt = installPrompt;
    if (!prompt) { if (ios && !standalone) showIosHint(); return; }
    let asked;
    try { asked = prompt.prompt(); } catch (e) { return; }
    // One offer asks once; the browser makes a new one if the player says no.
    installPrompt = null;
    offerInstall();
    Promise.resolve(asked).catch(function () {
      // Not asked after all (the tap was too long ago): the offer stands.
      if (!installPrompt) { installPrompt = prompt; offerInstall(); }
    });
  }
  function hideIosHint() {
    if (iosHint) iosHint.remove();
    iosHint = null;
  }
  function showIosHint() {
    if (iosHint) return;
    try { localStorage.setItem(IOS_HINT_KEY, "1"); } catch (e) { /* shown again next time */ }
    const box = document.createElement("div");
    box.id = "install-hint";
    box.setAttribute("role", "dialog");
    box.style.cssText = "position:fixed;left:50%;transform:translateX(-50%);" +
      "bottom:calc(env(safe-area-inset-bottom) + 16px);width:min(88vw,420px);box-sizing:border-box;" +
      "padding:14px 44px 14px 16px;border-radius:14px;background:rgba(24,20,30,0.94);color:#fff;" +
      "font:15px/1.45 -apple-system,sans-serif;touch-action:manipulation;z-index:2";
    const share = '<svg width="16" height="20" viewBox="0 0 16 20" style="vertical-align:-3px" aria-hidden="true">' +
      '<path d="M8 1v12M4 5l4-4 4 4M3 8H1v11h14V8h-2" fill="none" stroke="#4da3ff" stroke-width="1.8"/></svg>';
    box.innerHTML = "<b>Play from your Home Screen</b><br>1. Tap Share " + share +
      " in Safari's bar.<br>2. Choose <b>Add to Home Screen</b>.";
    const close = document.createElement("button");
    close.id = "install-hint-close";
    close.textContent = "\u2715";
    close.setAttribute("aria-label", "Close");
    close.style.cssText = "position:absolute;right:4px;top:4px;width:40px;height:40px;border:0;" +
      "background:none;color:#ccc;font-size:20px";
    close.addEventListener("click", hideIosHint);
    box.appendChild(close);
    document.body.appendChild(box);
    iosHint = box;
  }
  // Once by itself, at the end of a game on an iPhone that has not put the game on its Home Screen yet.
  function maybeShowIosHint() {
    if (!ios || standalone) return;
    let shown = false;
    try { shown = localStorage.getItem(IOS_HINT_KEY) === "1"; } catch (e) { shown = true; }
    if (!shown) showIosHint();
  }

  // ---- online services ----------------------------------------------------
  // The game's HTTP requests go out with fetch and their answers go back into
  // the module, which hands them to the game on its next frame. No answer (no
  // network, a timeout, a refusal) is status 0: the game plays on offline.
  const DISCOVERY_LIMIT_MS = 2500;  // the boot waits no longer for online.json
  const HTTP_LIMIT_MS = 15000;      // a request's time when the game names none
  let serverUrl = "";               // the game services' base URL, "" for none
  function httpFetch(id, method, url, headers, body, timeoutMs) {
    if (typeof fetch !== "function") return false;
    const abort = typeof AbortController === "function" ? new AbortController() : null;
    let answered = false;
    const answer = function (status, bytes, error, retryAfter) {
      if (answered) return;
      answered = true;
      clearTimeout(timer);
      if (!booted) return;
      const n = bytes ? bytes.length : 0;
      const b = M._malloc(n || 1);
      if (n) M.HEAPU8.set(bytes, b);
      const en = M.lengthBytesUTF8(error) + 1, e = M._malloc(en);
      M.stringToUTF8(error, e, en);
      M._sl_http_done(id, status, b, n, e, retryAfter);
      M._free(b);
      M._free(e);
    };
    const limit = timeoutMs > 0 ? timeoutMs : HTTP_LIMIT_MS;
    const timer = setTimeout(function () {
      if (abort) abort.abort();
      answer(0, null, "no answer in " + limit + " ms", -1);
    }, limit);
    const init = { method: method, headers: headers, cache: "no-store", credentials: "omit", redirect: "follow" };
    if (method !== "GET" && method !== "HEAD") init.body = body;
    if (abort) init.signal = abort.signal;
    try {
      fetch(url, init).then(function (r) {
        const retryAfter = retryAfterSeconds(r.headers.get("Retry-After"));
        return r.arrayBuffer().then(function (buf) { answer(r.status, new Uint8Array(buf), "", retryAfter); });
      }).catch(function (e) { answer(0, null, "no answer (" + (e && e.message ? e.message : e) + ")", -1); });
    } catch (e) {
      answer(0, null, "no answer (" + (e && e.message ? e.message : e) + ")", -1);
    }
    return true;
  }
  // Seconds, or an HTTP date; -1 for none.
  function retryAfterSeconds(text) {
    if (!text) return -1;
    text = text.trim();
    if (/^\d{1,9}$/.test(text)) return Number(text);
    const t = Date.parse(text);
    return isFinite(t) ? Math.max(0, Math.ceil((t - Date.now()) / 1000)) : -1;
  }
  // An http(s) address as the game's base URL (no trailing slash), or "" when it is none.
  function serverFrom(text) {
    try {
      const u = new URL(text, location.href);
      if (u.protocol !== "http:" && u.protocol !== "https:") return "";
      return (u.origin + u.pathname).replace(/\/+$/, "");
    } catch (e) { return ""; }
  }
  // Where the game services are: ?server=URL (empty: none), else online.json beside the page:
  // {"server": ""} when the page's own host serves them, a URL when another host does, and
  // no file or a bad one when there are none (the local stand-ins serve). Without an answer (the
  // page opened offline) the server found last time serves: the game's outbox keeps what it
  // sends until the server is reachable, where the stand-ins would keep it on the phone for good.
  const SERVER_KEY = "swipelegion-server";
  function remember(url) {
    try {
      if (url) localStorage.setItem(SERVER_KEY, url); else localStorage.removeItem(SERVER_KEY);
    } catch (e) { /* not kept: the next offline start plays on the stand-ins */ }
    return url;
  }
  function remembered() {
    let url = "";
    try { url = localStorage.getItem(SERVER_KEY) || ""; } catch (e) { /* none */ }
    return url ? serverFrom(url) : "";
  }
  function discoverServer() {
    if (params.has("server")) {
      const given = params.get("server");
      const url = given ? serverFrom(given) : "";
      if (given && !url) console.warn("Swipe Legion: ?server= is not an http(s) address; playing offline");
      return Promise.resolve(url);
    }
    if (typeof fetch !== "function" || !/^https?:$/.test(location.protocol)) return Promise.resolve("");
    const abort = typeof AbortController === "function" ? new AbortController() : null;
    const asked = fetch("online.json", { cache: "no-store", credentials: "omit", signal: abort ? abort.signal : undefined })
      .then(function (r) {
        if (r.status >= 500) return remembered();  // the host is there but its server is not: as no answer
        return (r.ok ? r.json() : Promise.resolve(null)).catch(function () { return null; }).then(function (j) {
          if (!j || typeof j !== "object" || typeof j.server !== "string") return remember("");
          return remember(j.server === "" ? serverFrom(".") : serverFrom(j.server));
        });
      }, function () { return remembered(); });
    const late = new Promise(function (resolve) {
      setTimeout(function () { if (abort) abort.abort(); resolve(remembered()); }, DISCOVERY_LIMIT_MS);
    });
    return Promise.race([asked, late]);
  }
  function tellServer(url) {
    const n = M.lengthBytesUTF8(url) + 1, s = M._malloc(n);
    M.stringToUTF8(url, s, n);
    M._sl_set_server(s);
    M._free(s);
  }

  // ---- frame loop and statistics -----------------------------------------
  const stats = [];  // {t, update, build, paint, interval}
  let lastTime = null, lastRaf = null, acc = 0, paintedFrames = 0;
  function frame(t) {
    requestAnimationFrame(frame);
    const interval = lastRaf === null ? 0 : t - lastRaf;
    lastRaf = t;
    if (paused) { lastTime = null; return; }
    if (lastTime === null) { lastTime = t; acc = STEP; }
    acc += Math.min(Math.max(t - lastTime, 0) / 1000, MAX_STEPS * STEP);
    lastTime = t;
    let steps = 0;
    // A little slack: a display just under 60 Hz still gets one step a frame.
    while (acc >= STEP - 0.002 && steps < MAX_STEPS) { acc -= STEP; ++steps; }
    if (steps === MAX_STEPS) acc = Math.min(acc, STEP);
    const resized = fitCanvas();
    if (!steps && !resized && ready) return;
    const t0 = performance.now();
    if (steps) M._sl_step(steps);
    const t1 = performance.now();
    watchGame();
    const header = M._sl_build();
    const t2 = performance.now();
    if (resized) repaint = true;
    const painted = paint(header);
    if (painted) ++paintedFrames;
    const t3 = performance.now();
    if (!ready) {
      ready = true;
      firstFrameMs = t3;
      if (status) status.remove();
    }
    stats.push({ t: t3, update: t1 - t0, build: t2 - t1, paint: t3 - t2, interval: interval, painted: painted });
    while (stats.length && stats[0].t < t3 - STATS_WINDOW_MS) stats.shift();
  }
  function summary(values) {
    if (!values.length) return { median: null, p95: null };
    const v = values.slice().sort(function (a, b) { return a - b; });
    const at = function (q) { return v[Math.min(v.length - 1, Math.floor(q * v.length))]; };
    return { median: at(0.5), p95: at(0.95) };
  }

  // ---- the read-only hook -------------------------------------------------
  let scratch = 0;
  function rectFrom(found) {
    if (!found) return null;
    const F = M.HEAPF32, p = scratch >> 2;
    return toPage(F[p], F[p + 1], F[p + 2], F[p + 3]);
  }
  window.swipelegionHook = {
    ready: function () { return ready; },
    get firstFrameMs() { return firstFrameMs; },
    dump: function () { return booted ? M.UTF8ToString(M._sl_dump()) : null; },
    rect: function (path) {
      if (!booted || typeof path !== "string") return null;
      const n = M.lengthBytesUTF8(path) + 1;
      const s = M._malloc(n);
      M.stringToUTF8(path, s, n);
      const found = M._sl_rect(s, scratch);
      M._free(s);
      return rectFrom(found);
    },
    // The texts shown under a UI object, or null when it is not shown.
    texts: function (path) {
      if (!booted || typeof path !== "string") return null;
      const n = M.lengthBytesUTF8(path) + 1;
      const s = M._malloc(n);
      M.stringToUTF8(path, s, n);
      const out = JSON.parse(M.UTF8ToString(M._sl_texts(s)));
      M._free(s);
      return out;
    },
    cellRect: function (x, y) { return booted ? rectFrom(M._sl_cell_rect(x | 0, y | 0, scratch)) : null; },
    frameStats: function () {
      const pick = function (k) { return stats.map(function (s) { return s[k]; }); };
      return {
        frames: stats.length,
        updateMs: summary(pick("update")),
        drawListMs: summary(pick("build")),
        paintMs: summary(pick("paint")),
        frameMs: summary(pick("interval").filter(function (v) { return v > 0; })),
        painted: stats.filter(function (s) { return s.painted; }).length,
        groups: { blitted: groupCounts.blitted, rendered: groupCounts.rendered, direct: groupCounts.direct,
                  cached: groups.size(), pixels: groups.pixels() },
        paints: { whole: paintCounts.whole, part: paintCounts.part },
      };
    },
    storageOk: function () { return storageOk; },
    paused: function () { return paused; },
    // Frames painted since the start (a frame that draws what is shown already is skipped).
    paintedFrames: function () { return paintedFrames; },
    awake: function () { return wakeLock !== null; },
    audioState: function () { return audio ? audio.state : null; },
    // The game services' base URL the page found, "" for none.
    server: function () { return serverUrl; },
  };

  // ---- start --------------------------------------------------------------
  function fontsReady() {
    if (!document.fonts || !document.fonts.load) return Promise.resolve();
    const wait = Promise.all([document.fonts.load("32px SLLatin", "Swipe 0123"), document.fonts.load("32px SLCJK", "提示")]);
    // Fonts that are slow to come are swapped in later; the first frame does not wait long for them.
    return Promise.race([wait.catch(function () {}), new Promise(function (r) { setTimeout(r, 700); })]);
  }
  function start() {
    if (typeof createSwipeLegion !== "function") { say("The game's script did not load."); return; }
    const fonts = fontsReady();
    const server = discoverServer();
    createSwipeLegion({
      slAddCue: addCue,
      slPlayCue: playCue,
      slRequestSync: function (path, played) { requestSync(false, path, played); },
      slInstall: install,
      slFetch: httpFetch,
      print: function (t) { console.log(t); },
      printErr: function (t) { console.warn(t); },
    }).then(function (module) {
      M = module;
      scratch = M._malloc(16);
      const atlases = [];
      try {
        for (const name of M.FS.readdir("/assets/SpriteAtlas"))
          if (/\.png$/.test(name)) atlases.push(loadImage("SpriteAtlas/" + name));
      } catch (e) { /* no atlases: sprites are skipped */ }
      return holdTabLock().then(function () { return Promise.all([loadData(), fonts, Promise.all(atlases), server]); });
    }).then(function (r) {
      const dir = r[0];
      const seedText = params.get("seed");
      const seed = seedText !== null && /^\d{1,15}$/.test(seedText) ? Number(seedText) : null;
      const bench = params.get("bench") === "fight100";
      serverUrl = r[3];
      tellServer(serverUrl);
      if (!M._sl_boot_path) {
        const n = M.lengthBytesUTF8(dir) + 1;
        M._sl_boot_path = M._malloc(n);
        M.stringToUTF8(dir, M._sl_boot_path, n);
      }
      const ok = M._sl_boot(M._sl_boot_path, seed !== null || bench ? 1 : 0, seed !== null ? seed : 11, bench ? 1 : 0,
                            storageOk ? 1 : 0);
      if (!ok) { say("The game could not start."); return; }
      booted = true;
      sizeKey = "";  // the game learns the canvas's size now that it runs
      fitCanvas();
      if (paused) M._sl_pause(1);
      if (!loaded) tellPlayer("Browser storage is not available: progress is not kept");
      offerInstall();
      requestSync(false);  // the log and any file written at start-up
      requestAnimationFrame(frame);
    }).catch(function (e) {
      console.error(e);
      say("The game could not start: " + (e && e.message ? e.message : e));
    });
  }
  start();
})();

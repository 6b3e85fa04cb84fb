#!/usr/bin/env python3
"""Makes the browser build installable and playable offline.

Run on a finished build folder (python3 frontends/web/pwa/make_pwa.py build/web). Writes into it:
  manifest.webmanifest   name, icons, portrait, full screen, colours
  icons/                 the home screen icons, drawn from assets/icons/swipelegion.png
  sw.js                  a service worker that precaches every file of the build under a cache named
                         after a hash of their contents, so each new build replaces the old cache
"""
import hashlib
import json
import os
import sys

try:
    from PIL import Image
except ImportError:
    # A python of its own on PATH (pyenv, a venv) may lack Debian's python3-pil: use the system one.
    system_python = "/usr/bin/python3"
    if os.path.realpath(sys.executable) != os.path.realpath(system_python) and os.path.exists(system_python):
        os.execv(system_python, [system_python, *sys.argv])
    sys.exit("make_pwa.py: Pillow is missing (apt-get install python3-pil)")

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", ".."))
SOURCE_ICON = os.path.join(ROOT, "assets", "icons", "swipelegion.png")

NAME = "Swipe Legion"
SHORT_NAME = "Swipe Legion"
THEME_COLOUR = "#101014"       # as the page's theme-color
BACKGROUND_COLOUR = "#0f0f14"  # the page's own, behind the letterbox
ICON_BACKGROUND = (78, 156, 242, 255)   # the blue of the icon's own tile, behind a maskable icon
CACHE_PREFIX = "swipelegion-"

# Build leftovers that are not part of the page (in case a tool builds in the same folder).
# online.json says where the game services are: asked of the network every time, never kept.
SKIP_NAMES = {"sw.js", "online.json", "CMakeCache.txt", "Makefile", "build.ninja", "cmake_install.cmake", ".ninja_deps",
              ".ninja_log"}
SKIP_DIRS = {"CMakeFiles"}
SKIP_SUFFIXES = (".o", ".a", ".d", ".tmp")


def write_atomic(path, data):
    """Writes a file through a temporary file and a rename, so a broken run leaves the old one."""
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
        f.flush()
        os.fsync(f.fileno())
    os.replace(tmp, path)


def save_png(image, path):
    tmp = path + ".tmp"
    image.save(tmp, format="PNG", optimize=True)
    os.replace(tmp, path)


def make_icons(out_dir):
    """The sizes phones ask for; returns the manifest's icon entries."""
    icons_dir = os.path.join(out_dir, "icons")
    os.makedirs(icons_dir, exist_ok=True)
    source = Image.open(SOURCE_ICON).convert("RGBA")

    def scaled(size):
        return source.resize((size, size), Image.LANCZOS)

    def on_background(size, inner):
        # Opaque, with the icon in the middle: a maskable icon keeps its picture inside the central
        # circle of 80 %, and iOS paints transparent corners black.
        canvas = Image.new("RGBA", (size, size), ICON_BACKGROUND)
        icon = scaled(inner)
        offset = (size - inner) // 2
        canvas.alpha_composite(icon, (offset, offset))
        return canvas.convert("RGB")

    save_png(scaled(192), os.path.join(icons_dir, "icon-192.png"))
    save_png(scaled(512), os.path.join(icons_dir, "icon-512.png"))
    save_png(on_background(512, 400), os.path.join(icons_dir, "icon-maskable-512.png"))
    save_png(on_background(180, 180), os.path.join(icons_dir, "icon-180.png"))
    return [
        {"src": "icons/icon-192.png", "sizes": "192x192", "type": "image/png", "purpose": "any"},
        {"src": "icons/icon-512.png", "sizes": "512x512", "type": "image/png", "purpose": "any"},
        {"src": "icons/icon-maskable-512.png", "sizes": "512x512", "type": "image/png", "purpose": "maskable"},
        {"src": "icons/icon-180.png", "sizes": "180x180", "type": "image/png"},
    ]


def make_manifest(out_dir, icons):
    manifest = {
        "id": "./",
        "name": NAME,
        "short_name": SHORT_NAME,
        "description": "Swipe the board, merge the numbers, send your soldiers into battle.",
        "start_url": "./",
        "scope": "./",
        "display": "fullscreen",
        "orientation": "portrait",
        "theme_color": THEME_COLOUR,
        "background_color": BACKGROUND_COLOUR,
        "icons": icons,
    }
    write_atomic(os.path.join(out_dir, "manifest.webmanifest"),
                 (json.dumps(manifest, indent=2, ensure_ascii=False) + "\n").encode("utf-8"))


def build_files(out_dir):
    """Every file of the page, as URLs relative to the folder, in a stable order."""
    files = []
    for dirpath, dirnames, filenames in os.walk(out_dir):
        dirnames[:] = sorted(d for d in dirnames if d not in SKIP_DIRS and not d.startswith("."))
        for name in sorted(filenames):
            if name in SKIP_NAMES or name.endswith(SKIP_SUFFIXES) or name.startswith("."):
                continue
            rel = os.path.relpath(os.path.join(dirpath, name), out_dir)
            files.append(rel.replace(os.sep, "/"))
    return sorted(files)


def content_hash(out_dir, files):
    digest = hashlib.sha256()
    for rel in files:
        digest.update(rel.encode("utf-8") + b"\0")
        with open(os.path.join(out_dir, rel), "rb") as f:
            digest.update(hashlib.sha256(f.read()).digest())
    return digest.hexdigest()[:16]


SERVICE_WORKER = """// Written by frontends/web/pwa/make_pwa.py: do not edit, build the page again.
// Keeps every file of this build in one cache, so after the first visit the game starts without a
// network; a new build has a new cache name, and the old cache goes when the new worker takes over.
'use strict';
const CACHE_PREFIX = @PREFIX@;
const CACHE = CACHE_PREFIX + @VERSION@;
const FILES = @FILES@;

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    // Straight from the server, not from the browser's HTTP cache, so the cache holds this build.
    await cache.addAll(FILES.map((file) => new Request(file, { cache: 'reload' })));
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    const names = await caches.keys();
    await Promise.all(names.filter((name) => name.startsWith(CACHE_PREFIX) && name !== CACHE)
      .map((name) => caches.delete(name)));
    await self.clients.claim();
  })());
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  // Where the game services are, and their answers, come from the network only.
  const scope = new URL(self.registration.scope).pathname, where = new URL(request.url).pathname;
  const local = where.startsWith(scope) ? where.slice(scope.length) : '';
  if (local === 'online.json' || local.startsWith('v1/')) return;
  // Each time the game is opened, look for a new build: the browser's own check may not come for a
  // day. A new build installs beside this one and takes over once all its files are in.
  if (request.mode === 'navigate') event.waitUntil(self.registration.update().catch(() => {}));
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    // The page takes ?seed= and the like: the same file whatever the query.
    const hit = await cache.match(request, { ignoreSearch: true });
    if (hit) return hit;
    try {
      return await fetch(request);
    } catch (error) {
      if (request.mode === 'navigate') {
        const page = await cache.match('./', { ignoreSearch: true });
        if (page) return page;
      }
      throw error;
    }
  })());
});
"""


def make_service_worker(out_dir):
    files = build_files(out_dir)
    if "index.html" not in files:
        sys.exit(f"make_pwa.py: {out_dir} has no index.html: build the page first")
    version = content_hash(out_dir, files)
    urls = ["./"] + files   # the folder itself is how the page is usually opened
    text = (SERVICE_WORKER.replace("@PREFIX@", json.dumps(CACHE_PREFIX))
            .replace("@VERSION@", json.dumps(version))
            .replace("@FILES@", json.dumps(urls, indent=2)))
    write_atomic(os.path.join(out_dir, "sw.js"), text.encode("utf-8"))
    return version, len(files)


def main(argv):
    if len(argv) != 2:
        sys.exit("usage: make_pwa.py BUILD_DIR")
    out_dir = argv[1]
    if not os.path.isdir(out_dir):
        sys.exit(f"make_pwa.py: {out_dir} is not a folder")
    icons = make_icons(out_dir)
    make_manifest(out_dir, icons)
    version, count = make_service_worker(out_dir)
    print(f"make_pwa.py: manifest, icons and sw.js ({count} files, cache {CACHE_PREFIX}{version})")


if __name__ == "__main__":
    main(sys.argv)

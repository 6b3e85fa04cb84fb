#!/usr/bin/env python3
"""Web fonts of the browser build: the desktop's faces cut down to the
characters the game's texts use, as WOFF2.

  latin.woff2  DejaVu Sans Bold: printable ASCII, Latin-1 and every other
               non-CJK character found in the texts
  cjk.woff2    WenQuanYi Micro Hei: the CJK characters found in the texts
               (the fallback, glyph by glyph, as on the desktop)

The texts are the assets' data files and the string literals of the game's
sources. Usage: make_fonts.py SOURCE_DIR OUT_DIR
"""
import pathlib
import re
import sys

from fontTools import subset
from fontTools.ttLib import TTCollection, TTFont

LATIN = ["/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"]
CJK = ["/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"]
GAME_DIRS = ["platform", "core", "model", "board", "battle", "linkboard", "ui", "services", "render", "app"]
LITERAL = re.compile(r'u8?"((?:[^"\\\n]|\\.)*)"|"((?:[^"\\\n]|\\.)*)"')


def texts(source):
    for path in sorted((source / "assets").rglob("*.json")):
        yield path.read_text(encoding="utf-8", errors="replace")
    for d in GAME_DIRS:
        for path in sorted((source / d).rglob("*")):
            if path.suffix in (".cpp", ".h"):
                for m in LITERAL.finditer(path.read_text(encoding="utf-8", errors="replace")):
                    yield m.group(1) or m.group(2) or ""


def is_wide(cp):
    return (0x2E80 <= cp <= 0x9FFF or 0xAC00 <= cp <= 0xD7AF or 0xF900 <= cp <= 0xFAFF or
            0xFE30 <= cp <= 0xFE4F or 0xFF00 <= cp <= 0xFFEF or 0x20000 <= cp <= 0x3FFFF)


def first_existing(paths):
    for p in paths:
        if pathlib.Path(p).exists():
            return p
    sys.exit("make_fonts: none of " + ", ".join(paths) + " found (fonts-dejavu-core, fonts-wqy-microhei)")


def cut(font, codepoints, out):
    options = subset.Options()
    options.flavor = "woff2"
    options.layout_features = ["*"]
    options.name_IDs = ["*"]
    options.notdef_outline = True
    options.hinting = False
    sub = subset.Subsetter(options)
    sub.populate(unicodes=sorted(codepoints))
    sub.subset(font)
    font.flavor = "woff2"
    font.save(out)


def main():
    source, out = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    out.mkdir(parents=True, exist_ok=True)
    used = set()
    for t in texts(source):
        used.update(ord(c) for c in t)
    latin = set(range(0x20, 0x7F)) | set(range(0xA0, 0x100)) | {0x2026, 0x2014, 0x2013, 0x2022, 0xD7}
    latin |= {c for c in used if c >= 0x80 and not is_wide(c)}
    cjk = {c for c in used if c >= 0x80}
    latin_font = TTFont(first_existing(LATIN))
    cut(latin_font, latin, out / "latin.woff2")
    cjk_path = first_existing(CJK)
    cjk_font = TTCollection(cjk_path).fonts[0] if cjk_path.endswith(".ttc") else TTFont(cjk_path)
    cut(cjk_font, cjk | {0x20}, out / "cjk.woff2")
    for name in ("latin.woff2", "cjk.woff2"):
        print("fonts: %s %d bytes" % (name, (out / name).stat().st_size))
    print("fonts: %d CJK characters" % len([c for c in cjk if is_wide(c)]))


if __name__ == "__main__":
    main()

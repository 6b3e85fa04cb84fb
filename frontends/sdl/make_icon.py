#!/usr/bin/python3
"""Draws the application icon: the game's trophy on a blue board tile.

Uses the drawing rules of scripts/make_art.py, so the icon matches the
sprite art, drawn at twice the sprite size for a sharp 256x256 image.

    /usr/bin/python3 frontends/sdl/make_icon.py [--out assets/icons/swipelegion.png]
"""

import argparse
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "scripts"))

import make_art as art  # noqa: E402
from PIL import Image  # noqa: E402

SIZE = 256


def tile():
    cv = art.Canvas(SIZE, SIZE)
    face = cv.rrect(8, 8, SIZE - 8, SIZE - 8, 40)
    cv.fill(cv.rrect(8, 14, SIZE - 8, SIZE - 2, 40), art.alpha(art.BLACK, 70))  # drop shadow
    cv.fill(face, cv.vgrad([art.hexc("#5DB8FF"), art.hexc("#2F8BF0"), art.hexc("#1F5FB8")], 8, SIZE - 8))
    cv.fill(cv.rrect(20, 20, SIZE - 20, SIZE - 20, 30), art.alpha(art.WHITE, 40))
    cv.gloss(face, 16, 4, SIZE - 16, 120, 0.35)
    return cv.finish()


def trophy():
    # The sprite's 128-pixel drawing, finished at 192 pixels.
    art.SS = 6
    cv_finish = art.Canvas.finish

    def bigger(self):
        return self.img.convert("RGBa").resize((192, 192), Image.LANCZOS).convert("RGBA")

    art.Canvas.finish = bigger
    try:
        return art.draw_trophy("Icon_ColorIcon_Trophy02_l")
    finally:
        art.Canvas.finish = cv_finish
        art.SS = 4


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--out", default=os.path.join(ROOT, "assets", "icons", "swipelegion.png"))
    args = ap.parse_args()
    icon = tile()
    icon.alpha_composite(trophy(), ((SIZE - 192) // 2, (SIZE - 192) // 2 + 4))
    os.makedirs(os.path.dirname(args.out), exist_ok=True)
    tmp = args.out + ".tmp"
    icon.save(tmp, format="PNG", optimize=True)
    os.replace(tmp, args.out)
    print("make_icon: %s (%dx%d)" % (args.out, icon.size[0], icon.size[1]))
    return 0


if __name__ == "__main__":
    sys.exit(main())

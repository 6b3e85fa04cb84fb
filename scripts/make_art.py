#!/usr/bin/python3
"""Draws the game's sprite art and packs it into the "GUI" atlas.

Every sprite is drawn from shapes and gradients (no image files, no fonts),
four times larger than its final size and scaled down for smooth edges.
The names to draw are the fixed ones the game code asks for plus every line of
assets/SpriteAtlas/names.txt, which grows with the screen layouts. A name is
drawn by its fixed rule, else by its role word ("Btn", "Panel", "Frame",
"Bar", "Toggle", ...: see ROLE_RULES), else by a picture word ("Lock", "Gear",
"Star", ...: see ICON_KEYWORDS). A name that no rule matches stops the script
with exit code 1, writing nothing, so that it gets a drawing before it ships.

    /usr/bin/python3 scripts/make_art.py [--names FILE] [--out DIR] [--sheet FILE]

Writes GUI.png and GUI.json ({"image": "GUI.png", "sprites": {NAME: [x, y, w, h]}})
into assets/SpriteAtlas. --sheet also writes every sprite side by side on a
checkerboard, for looking at the art. Names that only a generic badge could be
found for are listed at the end of the run.
"""

import argparse
import json
import math
import os
import random
import re
import sys

try:
    from PIL import Image, ImageChops, ImageDraw, ImageFilter
except ImportError:
    sys.exit("make_art: needs Pillow from Debian (python3-pil, scripts/install-deps.sh); run it with /usr/bin/python3")

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ATLAS_DIR = os.path.join(ROOT, "assets", "SpriteAtlas")
MAX_ATLAS = 2048
PADDING = 2
SS = 4  # supersampling factor

# Names the game code looks up by itself; drawn even when no layout lists them.
CODE_NAMES = [
    "Icon_ColorIcon_Trophy02_l", "itemicon_coin_gold_dollar", "Icon_Heart", "Icon_ColorIcon_Map01",
    "map0", "map1", "map2", "map3", "map4", "map5", "map6", "map7",
    "DailyFrame01_s_Blue1", "DailyFrame01_s_Blue2", "DailyFrame01_n_Gray1", "DailyFrame01_n_Gray2",
]


# ----------------------------------------------------------------------------------------------
# Colours

def hexc(h, a=255):
    h = h.lstrip("#")
    return (int(h[0:2], 16), int(h[2:4], 16), int(h[4:6], 16), a)


def mix(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(4))


def darker(c, f=0.7):
    return (int(c[0] * f), int(c[1] * f), int(c[2] * f), c[3])


def lighter(c, f=0.4):
    return mix(c, (255, 255, 255, c[3]), f)


def alpha(c, a):
    return (c[0], c[1], c[2], int(a))


WHITE = (255, 255, 255, 255)
BLACK = (0, 0, 0, 255)

# Base colours of buttons, panels and badges, picked by a colour word in the name.
PALETTE = {
    "green": hexc("#4CC93A"), "blue": hexc("#2F9BFF"), "yellow": hexc("#FFC21F"), "orange": hexc("#FF8F1F"),
    "red": hexc("#F2423C"), "purple": hexc("#9B5CF0"), "pink": hexc("#FF6FB0"), "gray": hexc("#9AA4B0"),
    "grey": hexc("#9AA4B0"), "white": hexc("#F4F7FA"), "cyan": hexc("#2CCFE0"), "brown": hexc("#B0713A"),
    "gold": hexc("#FFC21F"), "dark": hexc("#3A4A66"), "black": hexc("#2A2F3A"),
}


# ----------------------------------------------------------------------------------------------
# Drawing surface: coordinates are final-size pixels (floats); masks and images are supersampled.

def S(v):
    return int(round(v * SS))


class Canvas:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.size = (w * SS, h * SS)
        self.img = Image.new("RGBA", self.size, (0, 0, 0, 0))

    def blank(self):
        return Image.new("L", self.size, 0)

    # masks ------------------------------------------------------------------------------------
    def rrect(self, x0, y0, x1, y1, r, grow=0):
        m = self.blank()
        x0, y0, x1, y1, r = x0 - grow, y0 - grow, x1 + grow, y1 + grow, max(0, r + grow)
        ImageDraw.Draw(m).rounded_rectangle([S(x0), S(y0), S(x1) - 1, S(y1) - 1], radius=S(r), fill=255)
        return m

    def rect(self, x0, y0, x1, y1):
        return self.rrect(x0, y0, x1, y1, 0)

    def ellipse(self, x0, y0, x1, y1, grow=0):
        m = self.blank()
        ImageDraw.Draw(m).ellipse([S(x0 - grow), S(y0 - grow), S(x1 + grow) - 1, S(y1 + grow) - 1], fill=255)
        return m

    def circle(self, cx, cy, r, grow=0):
        return self.ellipse(cx - r, cy - r, cx + r, cy + r, grow)

    def poly(self, pts, grow=0):
        m = self.blank()
        d = ImageDraw.Draw(m)
        sp = [(S(x), S(y)) for x, y in pts]
        d.polygon(sp, fill=255)
        if grow > 0:
            self._stroke_into(d, list(pts) + [pts[0]], 2 * grow)
        return m

    def _stroke_into(self, d, pts, width):
        sp = [(S(x), S(y)) for x, y in pts]
        d.line(sp, fill=255, width=max(1, S(width)), joint="curve")
        r = width / 2
        for x, y in (pts[0], pts[-1]):
            d.ellipse([S(x - r), S(y - r), S(x + r), S(y + r)], fill=255)

    def stroke(self, pts, width):
        """A polyline of the given width with round joins and caps."""
        m = self.blank()
        self._stroke_into(ImageDraw.Draw(m), pts, width)
        return m

    def arc(self, cx, cy, rx, ry, a0, a1, width, steps=48):
        """Arc from angle a0 to a1 (degrees, 0 = right, 90 = down) as a round-capped stroke."""
        pts = []
        for i in range(steps + 1):
            a = math.radians(a0 + (a1 - a0) * i / steps)
            pts.append((cx + rx * math.cos(a), cy + ry * math.sin(a)))
        return self.stroke(pts, width)

    def star(self, cx, cy, ro, ri, n=5, rot=-90, grow=0, round_=0.0):
        pts = []
        for i in range(2 * n):
            r = ro if i % 2 == 0 else ri
            a = math.radians(rot + 180.0 * i / n)
            pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
        m = self.poly(pts, grow + round_)
        if round_ > 0:
            m = erode(m, round_)
        return m

    # painting ---------------------------------------------------------------------------------
    def solid(self, c):
        return Image.new("RGBA", self.size, c)

    def vgrad(self, stops, y0=0, y1=None):
        """Vertical gradient through evenly spaced colour stops between y0 and y1."""
        if y1 is None:
            y1 = self.h
        col = Image.new("RGBA", (1, self.size[1]))
        px = col.load()
        n = len(stops) - 1
        for yy in range(self.size[1]):
            t = (yy / SS - y0) / max(1e-6, (y1 - y0))
            t = min(1.0, max(0.0, t))
            k = min(n - 1, int(t * n)) if n > 0 else 0
            lt = t * n - k if n > 0 else 0
            px[0, yy] = mix(stops[k], stops[min(n, k + 1)], lt)
        return col.resize(self.size, Image.NEAREST)

    def hgrad(self, stops, x0=0, x1=None):
        if x1 is None:
            x1 = self.w
        row = Image.new("RGBA", (self.size[0], 1))
        px = row.load()
        n = len(stops) - 1
        for xx in range(self.size[0]):
            t = min(1.0, max(0.0, (xx / SS - x0) / max(1e-6, (x1 - x0))))
            k = min(n - 1, int(t * n))
            px[xx, 0] = mix(stops[k], stops[min(n, k + 1)], t * n - k)
        return row.resize(self.size, Image.NEAREST)

    def radial(self, cx, cy, r, inner, outer):
        g = Image.radial_gradient("L").resize((max(1, S(2 * r)), max(1, S(2 * r))), Image.BILINEAR)
        m = Image.new("L", self.size, 255)
        m.paste(g, (S(cx - r), S(cy - r)))
        return Image.composite(self.solid(outer), self.solid(inner), m)

    def fill(self, mask, paint, opacity=1.0):
        if isinstance(paint, tuple):
            paint = self.solid(paint)
        a = ImageChops.multiply(paint.getchannel("A"), mask)
        if opacity < 1.0:
            a = a.point(lambda v: int(v * opacity))
        layer = paint.copy()
        layer.putalpha(a)
        self.img = Image.alpha_composite(self.img, layer)

    def shadow(self, mask, dx=0, dy=4, blur=3, opacity=0.35, color=BLACK):
        m = shift(mask, dx, dy)
        if blur > 0:
            m = m.filter(ImageFilter.GaussianBlur(S(blur)))
        self.fill(m, color, opacity)

    def gloss(self, mask, x0, y0, x1, y1, opacity=0.45):
        """A white highlight: the shape cut by an ellipse, fading downwards."""
        hl = ImageChops.multiply(mask, self.ellipse(x0, y0, x1, y1))
        self.fill(hl, self.vgrad([WHITE, alpha(WHITE, 40)], y0, y1), opacity)

    def finish(self):
        small = self.img.convert("RGBa").resize((self.w, self.h), Image.LANCZOS)
        return small.convert("RGBA")


def shift(m, dx, dy):
    out = Image.new("L", m.size, 0)
    out.paste(m, (S(dx), S(dy)))
    return out


def union(*ms):
    out = ms[0]
    for m in ms[1:]:
        out = ImageChops.lighter(out, m)
    return out


def inter(a, b):
    return ImageChops.multiply(a, b)


def sub(a, b):
    return ImageChops.subtract(a, b)


def dilate(m, t):
    """Grows a mask by about t pixels: the union of copies moved around two circles."""
    out = m
    for radius in (t, t * 0.5):
        for k in range(16):
            a = 2 * math.pi * k / 16
            out = ImageChops.lighter(out, shift(m, radius * math.cos(a), radius * math.sin(a)))
    return out


def erode(m, t):
    return ImageChops.invert(dilate(ImageChops.invert(m), t))


def outlined(cv, mask, t, color, shadow=True, dy=4):
    """Dark rim around a whole figure, with a soft shadow below it."""
    big = dilate(mask, t)
    if shadow:
        cv.shadow(big, 0, dy, 3, 0.3)
    cv.fill(big, color)
    return big


# ----------------------------------------------------------------------------------------------
# Reward icons the game code names

GOLD = [hexc("#FFF27A"), hexc("#FFCB2B"), hexc("#F29A00")]
GOLD_RIM = hexc("#8A4B00")


def draw_trophy(name):
    cv = Canvas(128, 128)
    bowl = inter(cv.ellipse(28, -22, 100, 82), cv.rect(0, 18, 128, 128))
    rim = cv.rrect(23, 12, 105, 24, 5)
    lh = cv.arc(34, 40, 20, 17, 90, 270, 8)
    rh = cv.arc(94, 40, 20, 17, -90, 90, 8)
    stem = union(cv.poly([(57, 76), (71, 76), (68, 96), (60, 96)]), cv.ellipse(51, 84, 77, 94))
    cap = cv.rrect(40, 94, 88, 104, 4)
    plinth = cv.rrect(32, 102, 96, 120, 5)
    whole = union(bowl, rim, lh, rh, stem, cap, plinth)
    outlined(cv, whole, 4, GOLD_RIM)
    gold = cv.vgrad(GOLD, 14, 96)
    cv.fill(union(lh, rh), cv.vgrad([hexc("#FFD84A"), hexc("#E08A00")], 24, 60))
    cv.fill(bowl, cv.hgrad([hexc("#FFE36A"), hexc("#FFD23A"), hexc("#F5A500"), hexc("#D98200")], 28, 100))
    cv.fill(stem, gold)
    cv.fill(rim, cv.vgrad([hexc("#FFF6A8"), hexc("#FFC41F")], 12, 24))
    cv.fill(cap, cv.vgrad([hexc("#FFE36A"), hexc("#E89500")], 94, 104))
    cv.fill(plinth, cv.vgrad([hexc("#C2413A"), hexc("#8C2320")], 102, 120))
    cv.fill(cv.rrect(50, 107, 78, 115, 2), cv.vgrad([hexc("#FFE77A"), hexc("#E8A000")], 107, 115))
    cv.fill(cv.rect(32, 102, 96, 105), alpha(WHITE, 70))
    st = cv.star(64, 47, 17, 7.5)
    cv.fill(shift(dilate(st, 2.5), 0, 1.5), alpha(hexc("#A85A00"), 200))
    cv.fill(dilate(st, 2.5), hexc("#C87400"))
    cv.fill(st, cv.vgrad([hexc("#FFFFFF"), hexc("#FFE45A")], 30, 64))
    cv.gloss(bowl, 32, 20, 52, 72, 0.6)
    cv.fill(cv.circle(84, 32, 3), alpha(WHITE, 200))
    return cv.finish()


def dollar(cv, cx, cy, h, width):
    r = h * 0.22
    top = cv.arc(cx, cy - r, r * 1.15, r, -30, -270, width)
    bot = cv.arc(cx, cy + r, r * 1.15, r, -90, 150, width)
    bar = cv.stroke([(cx, cy - h / 2), (cx, cy + h / 2)], width * 0.8)
    return union(top, bot, bar)


def draw_coin(name):
    cv = Canvas(128, 128)
    edge = cv.ellipse(10, 14, 118, 122)
    face = cv.ellipse(10, 8, 118, 116)
    outlined(cv, union(edge, face), 4, GOLD_RIM)
    cv.fill(edge, cv.vgrad([hexc("#E08A00"), hexc("#B86400")], 60, 122))
    cv.fill(face, cv.vgrad([hexc("#FFF08A"), hexc("#FFC21F"), hexc("#F29A00")], 8, 116))
    inner = cv.ellipse(24, 22, 104, 102)
    cv.fill(inner, cv.vgrad([hexc("#F5A300"), hexc("#FFD84A"), hexc("#FFE98A")], 22, 102))
    cv.fill(sub(cv.ellipse(22, 20, 106, 104), inner), alpha(hexc("#C97400"), 170))
    d = dollar(cv, 64, 62, 56, 9)
    cv.fill(shift(d, 0, 2), alpha(hexc("#FFF6B0"), 230))
    cv.fill(d, cv.vgrad([hexc("#D97F00"), hexc("#A85A00")], 34, 90))
    cv.gloss(face, 18, 10, 80, 60, 0.5)
    cv.fill(cv.circle(40, 30, 4), alpha(WHITE, 220))
    return cv.finish()


def heart_points(cx, cy, size, steps=120):
    pts = []
    for i in range(steps):
        t = 2 * math.pi * i / steps
        x = 16 * math.sin(t) ** 3
        y = 13 * math.cos(t) - 5 * math.cos(2 * t) - 2 * math.cos(3 * t) - math.cos(4 * t)
        pts.append((cx + x * size / 34, cy - y * size / 34))
    return pts


def heart_mask(cv, cx, cy, size):
    return cv.poly(heart_points(cx, cy, size))


def draw_heart(name):
    cv = Canvas(128, 128)
    h = heart_mask(cv, 64, 62, 112)
    outlined(cv, h, 4, hexc("#7E0A1E"))
    cv.fill(h, cv.vgrad([hexc("#FF8A96"), hexc("#FF3B55"), hexc("#C80F30")], 14, 112))
    cv.fill(sub(h, shift(h, -4, -5)), alpha(hexc("#8E0A22"), 90))
    hl = cv.ellipse(24, 24, 54, 50)
    cv.fill(inter(h, hl), cv.vgrad([alpha(WHITE, 230), alpha(WHITE, 60)], 24, 50))
    cv.fill(cv.circle(62, 32, 4), alpha(WHITE, 200))
    return cv.finish()


def draw_map_icon(name):
    cv = Canvas(128, 128)
    xs = [12, 51, 82, 116]
    tops = [22, 12, 22, 12]
    bots = [108, 118, 108, 118]
    panels = [cv.poly([(xs[i], tops[i]), (xs[i + 1], tops[i + 1]), (xs[i + 1], bots[i + 1]), (xs[i], bots[i])])
              for i in range(3)]
    paper = union(*panels)
    outlined(cv, paper, 4, hexc("#5A3A14"))
    cv.fill(paper, cv.vgrad([hexc("#BFF08A"), hexc("#7CCB4A")], 12, 118))
    water = union(cv.ellipse(54, 20, 118, 66), cv.ellipse(84, 50, 124, 84))
    cv.fill(inter(paper, water), cv.vgrad([hexc("#7FD8FF"), hexc("#2F9BE8")], 20, 84))
    cv.fill(inter(paper, sub(dilate(water, 2), water)), alpha(WHITE, 160))
    hill = union(cv.ellipse(6, 70, 60, 130), cv.ellipse(30, 86, 86, 140))
    cv.fill(inter(paper, hill), cv.vgrad([hexc("#F3D98A"), hexc("#D9AE5A")], 70, 118))
    for tx, ty in ((26, 40), (38, 54), (22, 62)):
        tree = cv.poly([(tx, ty - 10), (tx + 7, ty + 4), (tx - 7, ty + 4)])
        cv.fill(inter(paper, tree), hexc("#2E8B3A"))
    path = [(24, 96), (36, 86), (50, 90), (60, 78), (70, 70), (80, 62)]
    for i in range(len(path) - 1):
        (ax, ay), (bx, by) = path[i], path[i + 1]
        mx, my = ax + (bx - ax) * 0.55, ay + (by - ay) * 0.55
        cv.fill(inter(paper, cv.stroke([(ax, ay), (mx, my)], 4)), hexc("#E0322C"))
    x = union(cv.stroke([(78, 44), (92, 58)], 6), cv.stroke([(92, 44), (78, 58)], 6))
    cv.fill(dilate(x, 2), WHITE)
    cv.fill(x, hexc("#E0322C"))
    # folds: the middle panel is in shadow, the others catch light
    cv.fill(panels[1], (0, 0, 0, 255), 0.16)
    cv.fill(panels[0], (255, 255, 255, 255), 0.12)
    cv.fill(cv.stroke([(51, 12), (51, 118)], 1.5), alpha(hexc("#5A3A14"), 120))
    cv.fill(cv.stroke([(82, 22), (82, 108)], 1.5), alpha(hexc("#5A3A14"), 120))
    return cv.finish()


# ----------------------------------------------------------------------------------------------
# Map pictures: small landscapes, 256x160 with rounded corners and a frame

MAP_W, MAP_H = 256, 160


def sky(cv, top, bottom, y1=None):
    cv.fill(cv.rect(0, 0, cv.w, cv.h), cv.vgrad([top, bottom], 0, y1 or cv.h))


def sun(cv, x, y, r, core=hexc("#FFF3A0"), glow=hexc("#FFD23A")):
    cv.fill(cv.circle(x, y, r * 1.8), cv.radial(x, y, r * 1.8, alpha(glow, 150), alpha(glow, 0)))
    cv.fill(cv.circle(x, y, r), cv.radial(x, y, r, core, glow))


def cloud(cv, x, y, s, color=WHITE, opacity=0.95):
    m = union(cv.ellipse(x - 22 * s, y - 6 * s, x + 22 * s, y + 10 * s), cv.circle(x - 8 * s, y - 6 * s, 10 * s),
              cv.circle(x + 7 * s, y - 9 * s, 12 * s))
    cv.fill(m, cv.vgrad([color, mix(color, hexc("#C8DDF0"), 0.6)], y - 20 * s, y + 10 * s), opacity)


def ridge(cv, y, amp, waves, phase, bottom=None):
    """Mask of the ground under a wavy line."""
    bottom = cv.h + 2 if bottom is None else bottom
    pts = [(-2, bottom)]
    for i in range(0, 65):
        x = cv.w * i / 64
        pts.append((x, y + amp * math.sin(phase + waves * 2 * math.pi * i / 64)))
    pts.append((cv.w + 2, bottom))
    return cv.poly(pts)


def pine(cv, x, base, h, color=hexc("#2E8B4A"), snow=False):
    w = h * 0.42
    trunk = cv.rect(x - h * 0.05, base - h * 0.16, x + h * 0.05, base)
    cv.fill(trunk, hexc("#7A4A22"))
    for k in range(3):
        ty = base - h * 0.14 - k * h * 0.26
        tier = cv.poly([(x, ty - h * 0.44), (x + w * (1 - 0.22 * k), ty), (x - w * (1 - 0.22 * k), ty)])
        cv.fill(dilate(tier, 1.2), darker(color, 0.6))
        cv.fill(tier, cv.hgrad([lighter(color, 0.25), color, darker(color, 0.8)], x - w, x + w))
        if snow:
            cap = inter(tier, union(cv.rect(x - w, ty - h * 0.44, x + w, ty - h * 0.26),
                                    cv.circle(x - w * 0.25, ty - h * 0.24, h * 0.05),
                                    cv.circle(x + w * 0.2, ty - h * 0.25, h * 0.04)))
            cv.fill(cap, hexc("#FFFFFF"))


def tapered(cv, spine, width):
    """A leaf along a curve: widest in the middle, pointed at both ends."""
    left, right = [], []
    for i, (x, y) in enumerate(spine):
        x0, y0 = spine[max(0, i - 1)]
        x1, y1 = spine[min(len(spine) - 1, i + 1)]
        dx, dy = x1 - x0, y1 - y0
        n = math.hypot(dx, dy) or 1.0
        w = width / 2 * math.sin(math.pi * i / (len(spine) - 1)) ** 0.8
        left.append((x - dy / n * w, y + dx / n * w))
        right.append((x + dy / n * w, y - dx / n * w))
    return cv.poly(left + right[::-1])


def palm(cv, x, base, h):
    pts = []
    for i in range(12):
        t = i / 11
        pts.append((x + 18 * math.sin(t * 1.6) * (h / 110), base - t * h))
    top = pts[-1]
    cv.fill(cv.stroke(pts, h * 0.085), hexc("#8A5A2B"))
    for i in range(1, 11, 2):
        cv.fill(cv.stroke([(pts[i][0] - 4, pts[i][1]), (pts[i][0] + 4, pts[i][1] - 1)], 1.6), hexc("#5E3A18"))
    for ang in (-165, -125, -85, -50, -15, 20, 195):
        a = math.radians(ang)
        L = h * 0.52
        spine = []
        for i in range(13):
            t = i / 12
            spine.append((top[0] + math.cos(a) * L * t, top[1] + math.sin(a) * L * t + (L * 0.4) * t * t))
        frond = tapered(cv, spine, h * 0.13)
        cv.fill(dilate(frond, 1.0), hexc("#1C6E2A"))
        cv.fill(frond, cv.vgrad([hexc("#5CCB48"), hexc("#2A9E3A")], top[1] - L * 0.5, top[1] + L * 0.6))
        cv.fill(cv.stroke(spine[1:10], h * 0.018), hexc("#8FE070"))
    for dx in (-4, 4):
        cv.fill(cv.circle(top[0] + dx, top[1] + 5, 4), hexc("#6B4216"))


def cactus(cv, x, base, h, color=hexc("#3FAA4A")):
    w = h * 0.18
    body = cv.rrect(x - w, base - h, x + w, base, w)
    la = union(cv.rrect(x - w * 2.6, base - h * 0.72, x - w * 1.4, base - h * 0.40, w * 0.6),
               cv.rect(x - w * 2.6, base - h * 0.46, x - w * 0.5, base - h * 0.34))
    ra = union(cv.rrect(x + w * 1.4, base - h * 0.86, x + w * 2.6, base - h * 0.52, w * 0.6),
               cv.rect(x + w * 0.5, base - h * 0.58, x + w * 2.6, base - h * 0.46))
    whole = union(body, la, ra)
    cv.fill(dilate(whole, 1.5), darker(color, 0.5))
    cv.fill(whole, cv.hgrad([lighter(color, 0.3), color, darker(color, 0.75)], x - w * 2.6, x + w * 2.6))
    cv.fill(cv.stroke([(x, base - h + w), (x, base - 2)], 1.2), darker(color, 0.7))


def round_tree(cv, x, base, h, colors, trunk=hexc("#6E4222")):
    r = h * 0.34
    cv.fill(cv.rect(x - h * 0.05, base - h * 0.45, x + h * 0.05, base), trunk)
    crown = union(cv.circle(x, base - h + r, r), cv.circle(x - r * 0.7, base - h + r * 1.6, r * 0.8),
                  cv.circle(x + r * 0.7, base - h + r * 1.6, r * 0.8))
    cv.fill(dilate(crown, 1.2), darker(colors[-1], 0.6))
    cv.fill(crown, cv.vgrad(colors, base - h, base - h * 0.3))
    cv.fill(inter(crown, cv.circle(x - r * 0.35, base - h + r * 0.75, r * 0.4)), alpha(WHITE, 45))


def flower(cv, x, y, r, petal, center=hexc("#FFD23A")):
    for k in range(5):
        a = 2 * math.pi * k / 5
        cv.fill(cv.circle(x + r * math.cos(a), y + r * math.sin(a), r * 0.75), petal)
    cv.fill(cv.circle(x, y, r * 0.6), center)


def map_frame(cv, scene):
    """Clips a scene to a rounded card and puts a light frame around it."""
    card = cv.rrect(0, 0, cv.w, cv.h, 16)
    out = Canvas(cv.w, cv.h)
    out.fill(card, scene)
    border = sub(card, cv.rrect(5, 5, cv.w - 5, cv.h - 5, 12))
    out.fill(border, out.vgrad([hexc("#FFFFFF"), hexc("#DDE6F0")]))
    out.fill(sub(card, cv.rrect(1.5, 1.5, cv.w - 1.5, cv.h - 1.5, 14.5)), alpha(hexc("#2A3A55"), 200))
    out.fill(sub(cv.rrect(5, 5, cv.w - 5, cv.h - 5, 12), cv.rrect(6.5, 6.5, cv.w - 6.5, cv.h - 6.5, 11)),
             alpha(hexc("#2A3A55"), 110))
    return out.finish()


def map_beach(cv):
    sky(cv, hexc("#4FB8FF"), hexc("#BDEBFF"), 80)
    sun(cv, 206, 38, 16)
    cloud(cv, 70, 36, 1.0)
    cloud(cv, 150, 24, 0.7)
    sea = cv.rect(0, 78, 256, 160)
    cv.fill(sea, cv.vgrad([hexc("#1E8FE0"), hexc("#38C2E8"), hexc("#5FE0DA")], 78, 130))
    for y, x0 in ((90, 20), (100, 120), (112, 60), (94, 190)):
        cv.fill(cv.arc(x0 + 14, y + 6, 14, 6, 200, 340, 2.2), alpha(WHITE, 200))
    sand = ridge(cv, 120, 6, 0.8, 1.2)
    cv.fill(dilate(sand, 3), alpha(WHITE, 220))
    cv.fill(sand, cv.vgrad([hexc("#FFE7A8"), hexc("#F2C46E")], 110, 160))
    palm(cv, 52, 140, 100)
    # beach umbrella and ball
    canopy = inter(cv.ellipse(148, 92, 220, 136), cv.rect(0, 0, 256, 114))
    cv.fill(cv.stroke([(184, 98), (180, 148)], 3), hexc("#F4F4F4"))
    cv.fill(dilate(canopy, 1.2), hexc("#A82020"))
    cv.fill(canopy, hexc("#FF5050"))
    for k in range(3):
        cv.fill(inter(canopy, cv.poly([(184, 92), (156 + k * 22, 116), (168 + k * 22, 116)])), WHITE)
    cv.fill(cv.ellipse(164, 144, 204, 152), alpha(hexc("#C89A4A"), 140))
    cv.fill(cv.circle(216, 142, 9), cv.hgrad([hexc("#FFD23A"), hexc("#2F9BFF"), hexc("#FF5050")], 207, 225))
    cv.fill(cv.circle(213, 138, 3), alpha(WHITE, 200))


def map_desert(cv):
    sky(cv, hexc("#FF9C4A"), hexc("#FFE7A0"), 90)
    sun(cv, 70, 44, 20, hexc("#FFFBE0"), hexc("#FFC04A"))
    cv.fill(ridge(cv, 86, 10, 1.2, 0.5), hexc("#F0B060"))
    cv.fill(ridge(cv, 104, 12, 0.9, 2.2), cv.vgrad([hexc("#F7C274"), hexc("#E59A48")], 90, 130))
    cv.fill(ridge(cv, 128, 9, 0.7, 4.0), cv.vgrad([hexc("#FFD890"), hexc("#F0B060")], 118, 160))
    cactus(cv, 190, 138, 62)
    cactus(cv, 40, 142, 34, hexc("#4BB552"))
    cv.fill(cv.ellipse(110, 136, 140, 148), hexc("#B9773A"))
    cv.fill(cv.ellipse(114, 136, 132, 142), hexc("#D99552"))
    for bx, by in ((160, 40), (178, 50)):
        cv.fill(cv.arc(bx, by, 5, 4, 200, 340, 1.6), hexc("#6B3A1A"))
        cv.fill(cv.arc(bx + 10, by, 5, 4, 200, 340, 1.6), hexc("#6B3A1A"))


def map_camping(cv):
    sky(cv, hexc("#3D6FD8"), hexc("#A8D8FF"), 100)
    cloud(cv, 190, 30, 0.8)
    cv.fill(cv.circle(60, 30, 12), hexc("#FFF7C8"))
    cv.fill(ridge(cv, 82, 10, 1.0, 1.0), hexc("#6C9BD6"))
    cv.fill(ridge(cv, 100, 8, 1.4, 3.0), hexc("#3F9E5A"))
    ground = ridge(cv, 118, 5, 0.6, 0.3)
    cv.fill(ground, cv.vgrad([hexc("#7ED35A"), hexc("#4BAE3E")], 112, 160))
    for x, b, h in ((20, 116, 60), (46, 110, 48), (226, 118, 66), (204, 108, 46), (246, 104, 40)):
        pine(cv, x, b, h)
    tent = cv.poly([(118, 62), (170, 138), (66, 138)])
    cv.fill(dilate(tent, 2), hexc("#8A3A12"))
    cv.fill(tent, cv.hgrad([hexc("#FFB04A"), hexc("#FF8A1F"), hexc("#E0621A")], 66, 170))
    door = cv.poly([(118, 86), (134, 138), (102, 138)])
    cv.fill(door, hexc("#5A2A10"))
    cv.fill(cv.stroke([(118, 62), (118, 138)], 2), hexc("#C25A14"))
    # campfire
    for a, b in (((176, 146), (200, 138)), ((176, 138), (200, 146))):
        cv.fill(cv.stroke([a, b], 4.5), hexc("#7A4A22"))
    flame = union(cv.ellipse(181, 118, 195, 142), cv.poly([(188, 106), (196, 128), (180, 128)]))
    cv.fill(flame, cv.vgrad([hexc("#FFE04A"), hexc("#FF7A1F")], 106, 142))
    cv.fill(cv.ellipse(185, 128, 191, 141), hexc("#FFF6B0"))


def map_lawn(cv):
    sky(cv, hexc("#5CC0FF"), hexc("#D8F4FF"), 90)
    sun(cv, 36, 34, 14)
    cloud(cv, 120, 32, 1.0)
    cloud(cv, 210, 44, 0.8)
    cv.fill(ridge(cv, 88, 8, 0.8, 2.0), hexc("#8EDB5E"))
    lawn = ridge(cv, 104, 6, 0.6, 0.0)
    cv.fill(lawn, cv.vgrad([hexc("#7BD448"), hexc("#44B03A")], 96, 160))
    for i in range(9):
        cv.fill(cv.stroke([(0, 112 + i * 6), (256, 108 + i * 6)], 2.2), alpha(hexc("#5BC23E"), 120) if i % 2 else
                alpha(hexc("#9BE46A"), 110))
    # white picket fence
    for i in range(11):
        x = 136 + i * 11
        cv.fill(cv.poly([(x, 104), (x + 4, 98), (x + 8, 104), (x + 8, 128), (x, 128)]), hexc("#FFFFFF"))
    cv.fill(cv.rect(134, 108, 256, 112), hexc("#EDEDED"))
    cv.fill(cv.rect(134, 120, 256, 124), hexc("#EDEDED"))
    round_tree(cv, 52, 112, 62, [hexc("#6CD65A"), hexc("#2E9E3E")])
    rng = random.Random(4)
    colors = [hexc("#FF5A7A"), hexc("#FFD23A"), hexc("#FFFFFF"), hexc("#B06BFF"), hexc("#FF8A3A")]
    for i in range(16):
        x = rng.uniform(8, 248)
        y = rng.uniform(126, 152)
        cv.fill(cv.stroke([(x, y), (x, y + 7)], 1.4), hexc("#2E8B3A"))
        flower(cv, x, y, 2.6 + rng.uniform(0, 1.2), colors[i % len(colors)],
               hexc("#FF9C1F") if i % 5 == 1 else hexc("#FFE04A"))


def map_west(cv):
    sky(cv, hexc("#FF7A3A"), hexc("#FFD98A"), 100)
    sun(cv, 180, 70, 22, hexc("#FFF4C0"), hexc("#FFB04A"))
    mesa1 = cv.poly([(-4, 118), (14, 62), (86, 60), (100, 118)])
    mesa2 = cv.poly([(150, 118), (168, 78), (232, 76), (262, 118)])
    for m in (mesa1, mesa2):
        cv.fill(m, cv.vgrad([hexc("#D9643A"), hexc("#A83E24")], 60, 118))
    for y in (74, 88, 102):
        cv.fill(inter(union(mesa1, mesa2), cv.rect(0, y, 256, y + 3)), alpha(hexc("#7A2A14"), 120))
    cv.fill(inter(mesa1, cv.rect(0, 60, 256, 66)), alpha(hexc("#FFB07A"), 160))
    cv.fill(inter(mesa2, cv.rect(0, 76, 256, 82)), alpha(hexc("#FFB07A"), 160))
    ground = ridge(cv, 114, 4, 0.5, 1.0)
    cv.fill(ground, cv.vgrad([hexc("#F2B86A"), hexc("#D9924A")], 110, 160))
    cactus(cv, 120, 140, 44, hexc("#4BA84A"))
    cactus(cv, 226, 148, 30, hexc("#4BA84A"))
    # boulders and a ranch fence
    for x0, y0, x1, y1 in ((30, 132, 62, 150), (54, 140, 74, 152)):
        rock = cv.ellipse(x0, y0, x1, y1 + 6)
        cv.fill(rock, cv.vgrad([hexc("#C2703A"), hexc("#8A4424")], y0, y1))
        cv.fill(inter(rock, cv.ellipse(x0 + 3, y0 + 1, x1 - 8, y0 + 8)), alpha(hexc("#FFC08A"), 150))
    for x in (150, 174, 198):
        cv.fill(cv.rect(x, 122, x + 4, 146), hexc("#7A4A22"))
    cv.fill(cv.rect(146, 128, 206, 131), hexc("#8A5A2B"))
    cv.fill(cv.rect(146, 137, 206, 140), hexc("#8A5A2B"))


def map_skii(cv):
    sky(cv, hexc("#3C8CF0"), hexc("#CFEAFF"), 100)
    cloud(cv, 200, 26, 0.8)
    m1 = cv.poly([(-10, 120), (70, 34), (150, 120)])
    m2 = cv.poly([(90, 120), (180, 22), (270, 120)])
    for m, (px, py) in ((m1, (70, 34)), (m2, (180, 22))):
        cv.fill(m, cv.hgrad([hexc("#8FA8D0"), hexc("#6A84B8")], px - 60, px + 60))
        cap = inter(m, cv.poly([(px - 40, py + 40), (px, py - 4), (px + 40, py + 40), (px + 20, py + 32),
                                (px + 4, py + 44), (px - 14, py + 32)]))
        cv.fill(cap, hexc("#FFFFFF"))
    slope = cv.poly([(-4, 96), (120, 112), (260, 140), (260, 164), (-4, 164)])
    cv.fill(slope, cv.vgrad([hexc("#FFFFFF"), hexc("#DCEBFA")], 96, 160))
    cv.fill(cv.stroke([(20, 104), (120, 126), (240, 154)], 1.6), alpha(hexc("#A8C4E6"), 200))
    cv.fill(cv.stroke([(26, 100), (126, 122), (246, 150)], 1.6), alpha(hexc("#A8C4E6"), 200))
    for x, b, h in ((28, 98, 40), (232, 128, 48), (210, 124, 34)):
        pine(cv, x, b, h, hexc("#2E7D5A"), snow=True)
    # slalom flags
    for i, (x, y) in enumerate(((90, 112), (140, 124), (190, 138))):
        cv.fill(cv.stroke([(x, y), (x, y - 18)], 1.6), hexc("#555555"))
        cv.fill(cv.poly([(x, y - 18), (x + 10, y - 14), (x, y - 10)]), hexc("#FF3B3B") if i % 2 else hexc("#2F6BFF"))
    rng = random.Random(7)
    for _ in range(22):
        cv.fill(cv.circle(rng.uniform(0, 256), rng.uniform(4, 96), rng.uniform(1.0, 2.2)), alpha(WHITE, 230))


def map_maple(cv):
    sky(cv, hexc("#FFB86A"), hexc("#FFF0C8"), 100)
    sun(cv, 210, 40, 15, hexc("#FFF8D8"), hexc("#FFC86A"))
    cv.fill(ridge(cv, 84, 9, 1.0, 1.5), hexc("#E0925A"))
    cv.fill(ridge(cv, 102, 7, 0.8, 3.5), hexc("#C97A3A"))
    ground = ridge(cv, 120, 5, 0.6, 0.8)
    cv.fill(ground, cv.vgrad([hexc("#D9A04A"), hexc("#B07830")], 114, 160))
    path = cv.poly([(110, 160), (150, 160), (136, 118), (128, 118)])
    cv.fill(path, hexc("#E8C88A"))
    for x, b, h, cols in ((36, 128, 86, [hexc("#FF6A3A"), hexc("#D6281E")]),
                          (96, 122, 62, [hexc("#FFB23A"), hexc("#E86A1A")]),
                          (186, 126, 80, [hexc("#FF8A2A"), hexc("#C83A1A")]),
                          (238, 120, 56, [hexc("#FFD04A"), hexc("#E8901A")])):
        round_tree(cv, x, b, h, cols, hexc("#5A3218"))
    rng = random.Random(11)
    for i in range(16):
        x, y = rng.uniform(0, 256), rng.uniform(60, 156)
        cv.fill(cv.star(x, y, 4.2, 2.2, 5, rng.uniform(-120, -60), round_=0.6),
                [hexc("#E8321E"), hexc("#FF8A1F"), hexc("#FFC21F")][i % 3])


def map_farm(cv):
    sky(cv, hexc("#58B8FF"), hexc("#D8F2FF"), 90)
    sun(cv, 40, 32, 14)
    cloud(cv, 150, 28, 0.9)
    cv.fill(ridge(cv, 86, 6, 0.9, 2.0), hexc("#94D860"))
    # striped fields
    rows = [(96, hexc("#F2CF4A")), (108, hexc("#7CCB4A")), (120, hexc("#E8B63A")), (134, hexc("#5DB83E")),
            (148, hexc("#F2CF4A"))]
    for y, c in rows:
        cv.fill(ridge(cv, y, 3, 0.5, y * 0.05), c)
    # barn
    bx0, bx1, by0, by1 = 128, 200, 74, 128
    body = cv.rect(bx0, by0 + 18, bx1, by1)
    roof = cv.poly([(bx0 - 6, by0 + 22), (bx0 + 8, by0), (bx1 - 8, by0), (bx1 + 6, by0 + 22)])
    cv.fill(dilate(union(body, roof), 1.5), hexc("#5A1810"))
    cv.fill(body, cv.hgrad([hexc("#E0443A"), hexc("#C22A22")], bx0, bx1))
    cv.fill(roof, cv.vgrad([hexc("#8A3A2A"), hexc("#6A2418")], by0, by0 + 22))
    dx0, dx1, dy0 = 150, 178, 100
    cv.fill(cv.rect(dx0, dy0, dx1, by1), hexc("#FFFFFF"))
    cv.fill(cv.rect(dx0 + 3, dy0 + 3, dx1 - 3, by1), hexc("#B8261E"))
    cv.fill(cv.stroke([(dx0 + 3, dy0 + 3), (dx1 - 3, by1)], 2.2), WHITE)
    cv.fill(cv.stroke([(dx1 - 3, dy0 + 3), (dx0 + 3, by1)], 2.2), WHITE)
    cv.fill(cv.rect(158, 82, 170, 92), hexc("#FFFFFF"))
    cv.fill(cv.rect(160, 84, 168, 90), hexc("#5A2A18"))
    # silo
    cv.fill(cv.rect(206, 70, 228, 128), cv.hgrad([hexc("#D8DEE6"), hexc("#A8B4C2")], 206, 228))
    cv.fill(cv.ellipse(206, 60, 228, 80), hexc("#8A97A8"))
    for y in (84, 98, 112):
        cv.fill(cv.rect(206, y, 228, y + 1.5), hexc("#8A97A8"))
    # fence
    for i in range(8):
        cv.fill(cv.rect(14 + i * 14, 120, 18 + i * 14, 142), hexc("#A8743A"))
    cv.fill(cv.rect(10, 126, 122, 129), hexc("#C4904A"))
    cv.fill(cv.rect(10, 134, 122, 137), hexc("#C4904A"))
    round_tree(cv, 240, 124, 50, [hexc("#6CD65A"), hexc("#2E9E3E")])


MAP_SCENES = [map_beach, map_desert, map_camping, map_lawn, map_west, map_skii, map_maple, map_farm]


def draw_map(name):
    index = int(re.match(r"^map(\d+)$", name).group(1))
    cv = Canvas(MAP_W, MAP_H)
    MAP_SCENES[index % len(MAP_SCENES)](cv)
    return map_frame(cv, cv.img)


# ----------------------------------------------------------------------------------------------
# Daily sign-in cards

DAILY = {
    # claimable today: white card in a bright blue frame; blue title text sits on the light strip
    "blue": dict(border=[hexc("#8AD8FF"), hexc("#34ADFC"), hexc("#1E90E8")], rim=hexc("#135FA8"),
                 body=[hexc("#FFFFFF"), hexc("#E2F3FF")], strip=[hexc("#FFFFFF"), hexc("#E4F4FF")]),
    # not claimable or claimed: the same card in greys
    "gray": dict(border=[hexc("#D2D8DF"), hexc("#A9B3BE"), hexc("#96A1AD")], rim=hexc("#6E7B88"),
                 body=[hexc("#F4F6F8"), hexc("#DCE1E6")], strip=[hexc("#FAFBFC"), hexc("#E6E9ED")]),
}


def draw_daily(name):
    """Day cells of the sign-in calendar: "...1" is the card, "...2" the title strip on top of it."""
    theme = DAILY["blue" if "blue" in name.lower() else "gray"]
    if name.endswith("2"):
        w, h = 184, 48
        cv = Canvas(w, h)
        cv.fill(cv.rrect(1, 1, w - 1, h - 1, 14), theme["rim"])
        cv.fill(cv.rrect(3, 3, w - 3, h - 3, 12), cv.vgrad(theme["border"], 3, h - 3))
        inner = cv.rrect(6, 6, w - 6, h - 7, 9)
        cv.fill(inner, cv.vgrad(theme["strip"], 6, h - 7))
        cv.gloss(inner, 10, 3, w - 10, 26, 0.5)
        return cv.finish()
    w, h = 200, 250
    cv = Canvas(w, h)
    outer = cv.rrect(2, 2, w - 2, h - 3, 22)
    cv.shadow(outer, 0, 2, 1.5, 0.3)
    cv.fill(outer, theme["rim"])
    cv.fill(cv.rrect(4, 4, w - 4, h - 5, 20), cv.vgrad(theme["border"], 4, h - 5))
    cv.fill(cv.rrect(10, 10, w - 10, h - 11, 15), darker(theme["border"][2], 0.8))
    inner = cv.rrect(12, 12, w - 12, h - 13, 13)
    cv.fill(inner, cv.vgrad(theme["body"], 12, h - 13))
    cv.fill(sub(inner, shift(inner, 0, 4)), alpha(theme["rim"], 70))
    cv.gloss(cv.rrect(4, 4, w - 4, 16, 10), 8, 2, w - 8, 22, 0.6)
    return cv.finish()


# ----------------------------------------------------------------------------------------------
# Generic UI pieces: buttons, toggles, panels, frames, bars. Their look is picked from the words of
# the name; they are drawn close to the aspect the screens show them at, since the UI stretches a
# sprite over its whole rectangle.

def tokens(name):
    """Lower-case words of a sprite name: split at underscores, digits and case changes."""
    out = []
    for p in re.split(r"[_\-\s]+", name):
        out += [w.lower() for w in re.findall(r"[A-Z]+(?![a-z])|[A-Z]?[a-z]+|\d+", p)]
    return out


def has_any(name, *words):
    return bool(set(words).intersection(tokens(name)))


def colour_of(name, default):
    for t in tokens(name):
        if t in PALETTE:
            return PALETTE[t]
    return default


def draw_button_body(cv, x0, y0, x1, y1, base, r):
    """A glossy raised button: dark rim, darker lip below, gradient face and a top highlight."""
    rim = darker(base, 0.5)
    lip = darker(base, 0.72)
    cv.shadow(cv.rrect(x0, y0, x1, y1, r), 0, 2, 1.5, 0.25)
    cv.fill(cv.rrect(x0, y0, x1, y1, r), rim)
    cv.fill(cv.rrect(x0 + 3, y0 + 3, x1 - 3, y1 - 3, r - 3), lip)
    bottom = y1 - 3 - (y1 - y0) * 0.09
    face = cv.rrect(x0 + 3, y0 + 3, x1 - 3, bottom, r - 3)
    cv.fill(face, cv.vgrad([lighter(base, 0.35), base, darker(base, 0.9)], y0 + 3, bottom))
    cv.gloss(face, x0 + 8, y0 + 5, x1 - 8, y0 + 5 + (bottom - y0) * 0.5, 0.55)
    return face


# Buttons that show a picture and no label; every other button is a wide one for a text label.
ICON_BUTTON_KINDS = {"close", "gear", "cart", "bag", "map", "home", "info", "sound", "music", "pause", "arrow",
                     "plus", "minus", "podium", "share", "refresh", "lock", "play", "star", "calendar", "clock",
                     "trophy", "coin", "heart", "crown", "shield", "soldier", "flag", "bolt", "chest", "hand"}
BUTTON_COLOURS = {"close": "red", "gear": "blue", "cart": "orange", "bag": "orange", "map": "cyan",
                  "video": "purple", "check": "green", "play": "green", "refresh": "green", "podium": "yellow",
                  "trophy": "yellow", "coin": "yellow", "heart": "pink", "lock": "gray"}


def draw_button(name):
    ts = tokens(name)
    kind = icon_kind(name)
    big = has_any(name, "big", "wide", "long", "large")
    negative = has_any(name, "cancel", "no", "refuse", "decline", "delete")
    default = PALETTE[BUTTON_COLOURS.get(kind, "blue" if kind in ICON_BUTTON_KINDS and not big else "green")]
    base = colour_of(name, PALETTE["red"] if negative else default)
    round_ = has_any(name, "round", "circle") or kind == "close"
    if round_ or (kind in ICON_BUTTON_KINDS and not big):
        cv = Canvas(128, 128)
        draw_button_body(cv, 4, 4, 124, 124, base, 60 if round_ else 30)
        img = cv.finish()
        if kind in ICON_BUTTON_KINDS:
            glyph = ICONS[kind](name, on_button=True).resize((80, 80), Image.LANCZOS)
            img.alpha_composite(glyph, (24, 18 if kind != "close" else 19))
        return img
    h = 100 if big else 90
    cv = Canvas(256, h)
    draw_button_body(cv, 2, 2, 254, h - 2, base, 30)
    return cv.finish()


def draw_toggle(name):
    """A switch for a centred ON/OFF label: green with the knob right, or grey with the knob left."""
    on = not has_any(name, "off", "disable", "disabled", "no")
    base = colour_of(name, PALETTE["green"] if on else hexc("#8A96A6"))
    cv = Canvas(160, 72)
    outer = cv.rrect(2, 2, 158, 70, 34)
    cv.fill(outer, darker(base, 0.5))
    track = cv.rrect(5, 5, 155, 67, 31)
    cv.fill(track, cv.vgrad([darker(base, 0.8), base, lighter(base, 0.25)], 5, 67))
    cv.fill(sub(track, shift(track, 0, 4)), alpha(BLACK, 60))
    # a small knob close to the end leaves the middle free for the label
    kx = 133 if on else 27
    knob = cv.circle(kx, 36, 19)
    cv.shadow(knob, 0, 3, 2, 0.35)
    cv.fill(cv.circle(kx, 36, 20.5), darker(base, 0.55))
    cv.fill(knob, cv.vgrad([WHITE, hexc("#D6DEE8")], 17, 55))
    cv.gloss(knob, kx - 12, 18, kx + 12, 36, 0.8)
    return cv.finish()


PANEL_THEMES = {
    # popups hold white titles and texts: a deep blue body in a light blue frame
    "blue": dict(rim=hexc("#123A7A"), border=[hexc("#8AD6FF"), hexc("#3C9BF0")], edge=hexc("#1A4E9A"),
                 body=[hexc("#3C8BE8"), hexc("#2A64C8")]),
    "win": dict(rim=hexc("#6A3200"), border=[hexc("#FFF08A"), hexc("#FFC21F"), hexc("#E88A00")],
                edge=hexc("#8A4A00"), body=[hexc("#4A5AD8"), hexc("#2A2E96")]),
    "fail": dict(rim=hexc("#161C28"), border=[hexc("#B8C4D6"), hexc("#7A889E")], edge=hexc("#262E3E"),
                 body=[hexc("#56647E"), hexc("#343E54")]),
    # panels with dark text: cream paper in a wooden orange frame, or a plain white card
    "cream": dict(rim=hexc("#6A3A10"), border=[hexc("#FFC66A"), hexc("#E8902A")], edge=hexc("#A8641E"),
                  body=[hexc("#FFFBEF"), hexc("#FBEBCB")]),
    "white": dict(rim=hexc("#6A7688"), border=[hexc("#F4F7FA"), hexc("#C8D2DE")], edge=hexc("#A8B4C4"),
                  body=[hexc("#FFFFFF"), hexc("#EEF2F6")]),
    "dark": dict(rim=hexc("#0A0E18"), border=[hexc("#5A6C90"), hexc("#2C3A56")], edge=hexc("#141C2C"),
                 body=[alpha(hexc("#26324E"), 240), alpha(hexc("#161E34"), 240)]),
}


def panel_theme(name):
    if has_any(name, "win", "victory", "success"):
        return PANEL_THEMES["win"]
    if has_any(name, "fail", "lose", "lost", "defeat"):
        return PANEL_THEMES["fail"]
    if has_any(name, "dark", "black", "video"):
        return PANEL_THEMES["dark"]
    if has_any(name, "leaderboard", "rank", "ranking", "cream", "paper", "wood", "yellow", "orange", "brown"):
        return PANEL_THEMES["cream"]
    if has_any(name, "ad", "ads", "interstitial", "white", "light"):
        return PANEL_THEMES["white"]
    c = colour_of(name, None)
    if c is not None:
        return dict(rim=darker(c, 0.4), border=[lighter(c, 0.45), c], edge=darker(c, 0.55),
                    body=[darker(c, 0.85), darker(c, 0.65)])
    return PANEL_THEMES["blue"]


def framed_card(cv, w, h, th, r, border):
    """Outer rim, a bevelled border of the given width and a gradient body."""
    outer = cv.rrect(2, 2, w - 2, h - 2, r)
    cv.shadow(outer, 0, 2, 1.5, 0.3)
    cv.fill(outer, th["rim"])
    cv.fill(cv.rrect(4, 4, w - 4, h - 4, r - 2), cv.vgrad(th["border"], 4, h - 4))
    b = 4 + border
    cv.fill(cv.rrect(b - 2, b - 2, w - b + 2, h - b + 2, max(2, r - border)), th["edge"])
    body = cv.rrect(b, b, w - b, h - b, max(2, r - border - 2))
    cv.fill(body, cv.vgrad(th["body"], b, h - b))
    cv.fill(inter(body, cv.ellipse(b - w * 0.2, b - h * 0.25, w - b + w * 0.2, b + h * 0.3)), alpha(WHITE, 26))
    cv.gloss(cv.rrect(4, 4, w - 4, b + 6, r - 2), 8, 2, w - 8, b + 14, 0.55)
    return body


def draw_panel(name):
    th = panel_theme(name)
    if has_any(name, "win", "victory", "success", "fail", "lose", "lost", "defeat"):
        w, h = 280, 210
    elif has_any(name, "card", "interstitial"):
        w, h = 300, 450
    else:
        w, h = 300, 400
    cv = Canvas(w, h)
    framed_card(cv, w, h, th, 28, 9)
    if th is PANEL_THEMES["win"]:
        for x, y, s in ((26, 24, 11), (w - 26, 24, 11), (50, 16, 6), (w - 50, 16, 6)):
            st = cv.star(x, y, s, s * 0.45)
            cv.fill(dilate(st, 1.5), hexc("#8A4A00"))
            cv.fill(st, cv.vgrad([WHITE, hexc("#FFE27A")], y - s, y + s))
    return cv.finish()


def draw_frame(name):
    """Frames that items sit in: counters, cells, shop items, a video frame."""
    if has_any(name, "counter"):
        # a dark pill on the HUD bar for an icon and a number
        cv = Canvas(210, 70)
        outer = cv.rrect(2, 4, 208, 66, 31)
        cv.fill(outer, alpha(hexc("#8AA4D6"), 230))
        inner = cv.rrect(4.5, 6.5, 205.5, 63.5, 28.5)
        cv.fill(inner, cv.vgrad([alpha(hexc("#0A1226"), 230), alpha(hexc("#1A2848"), 230)], 6, 64))
        cv.fill(sub(inner, shift(inner, 0, 3)), alpha(BLACK, 90))
        return cv.finish()
    if has_any(name, "count", "timer", "time"):
        # the countdown layout tints this one: drawn white with soft shading, the tint gives the colour
        cv = Canvas(220, 80)
        outer = cv.rrect(2, 2, 218, 78, 36)
        cv.fill(outer, hexc("#B8C2D2"))
        inner = cv.rrect(5, 5, 215, 75, 33)
        cv.fill(inner, cv.vgrad([WHITE, hexc("#E4E9F0")], 5, 75))
        cv.gloss(inner, 12, 6, 208, 40, 0.6)
        return cv.finish()
    if has_any(name, "video", "movie"):
        cv = Canvas(330, 500)
        framed_card(cv, 330, 500, PANEL_THEMES["dark"], 26, 8)
        return cv.finish()
    # an inset card on a popup: a darker well for white texts, a light rim
    if has_any(name, "map"):
        w, h = 280, 180
    elif has_any(name, "item", "shop", "goods"):
        w, h = 290, 160
    else:
        w, h = 256, 160
    c = colour_of(name, hexc("#1E4EA6"))
    cv = Canvas(w, h)
    outer = cv.rrect(1, 1, w - 1, h - 1, 18)
    cv.shadow(outer, 0, 2, 1.5, 0.3)
    cv.fill(outer, darker(c, 0.5))
    cv.fill(cv.rrect(3, 3, w - 3, h - 3, 16), lighter(c, 0.45))
    body = cv.rrect(6, 6, w - 6, h - 6, 13)
    cv.fill(body, cv.vgrad([darker(c, 0.8), c, darker(c, 0.85)], 6, h - 6))
    cv.fill(sub(body, shift(body, 0, 4)), alpha(BLACK, 70))
    if has_any(name, "map", "cell"):
        cv.fill(inter(body, cv.rect(0, h - 44, w, h)), alpha(darker(c, 0.55), 200))
    return cv.finish()


def draw_bar(name):
    if has_any(name, "hud", "top", "bottom", "header", "menu"):
        # a full-width bar the layout tints: white, with a bevelled lower edge
        cv = Canvas(64, 100)
        cv.fill(cv.rect(0, 0, 64, 100), cv.vgrad([WHITE, hexc("#F0F3F7"), hexc("#D8DEE8")], 0, 92))
        cv.fill(cv.rect(0, 92, 64, 96), hexc("#A8B2C2"))
        cv.fill(cv.rect(0, 96, 64, 100), hexc("#7E8898"))
        return cv.finish()
    w, h = 256, 36
    cv = Canvas(w, h)
    if has_any(name, "bg", "back", "background", "frame", "track", "base", "empty"):
        cv.fill(cv.rrect(1, 1, w - 1, h - 1, 17), hexc("#1B2438"))
        inner = cv.rrect(4, 4, w - 4, h - 4, 14)
        cv.fill(inner, cv.vgrad([hexc("#2A344C"), hexc("#46536E")], 4, h - 4))
        cv.fill(sub(inner, shift(inner, 0, 3)), alpha(BLACK, 110))
        return cv.finish()
    default = PALETTE["red"] if has_any(name, "hp", "health", "blood", "enemy") else PALETTE["green"]
    c = colour_of(name, default)
    cv.fill(cv.rrect(1, 1, w - 1, h - 1, 17), darker(c, 0.55))
    face = cv.rrect(3, 3, w - 3, h - 3, 15)
    cv.fill(face, cv.vgrad([lighter(c, 0.4), c, darker(c, 0.8)], 3, h - 3))
    cv.gloss(face, 8, 3, w - 8, h * 0.55, 0.6)
    return cv.finish()


def draw_strip(name):
    """A light full-width strip for dark text (the ad banner)."""
    cv = Canvas(64, 60)
    cv.fill(cv.rect(0, 0, 64, 60), cv.vgrad([hexc("#FFFFFF"), hexc("#E6EAF0")]))
    cv.fill(cv.rect(0, 0, 64, 3), hexc("#B8C2D0"))
    cv.fill(cv.rect(0, 3, 64, 5), alpha(WHITE, 255))
    return cv.finish()


def draw_row(name):
    """A list row on a cream panel: a soft light band with a thin warm border."""
    cv = Canvas(300, 35)
    outer = cv.rrect(1, 1, 299, 34, 10)
    cv.fill(outer, alpha(hexc("#D9B27A"), 200))
    inner = cv.rrect(2.5, 2.5, 297.5, 32.5, 8.5)
    cv.fill(inner, cv.vgrad([alpha(hexc("#FFFFFF"), 235), alpha(hexc("#FFF3DC"), 235)], 2, 33))
    return cv.finish()


def draw_select_frame(name):
    """A glowing ring laid over a cell to mark it selected; its hole shows the cell."""
    c = colour_of(name, hexc("#FFD23A"))
    w, h = (292, 192) if has_any(name, "map", "cell") else (256, 160)
    cv = Canvas(w, h)
    outer = cv.rrect(1, 1, w - 1, h - 1, 22)
    hole = cv.rrect(11, 11, w - 11, h - 11, 14)
    ring = sub(outer, hole)
    cv.fill(sub(cv.rrect(10, 10, w - 10, h - 10, 15), cv.rrect(16, 16, w - 16, h - 16, 11))
            .filter(ImageFilter.GaussianBlur(S(2))), alpha(lighter(c, 0.4), 200))
    cv.fill(ring, darker(c, 0.55))
    cv.fill(sub(cv.rrect(3, 3, w - 3, h - 3, 20), cv.rrect(9, 9, w - 9, h - 9, 16)),
            cv.vgrad([lighter(c, 0.6), c, darker(c, 0.85)], 3, h - 3))
    cv.fill(sub(cv.rrect(4, 4, w - 4, h - 4, 19), cv.rrect(5.5, 5.5, w - 5.5, h - 5.5, 18)), alpha(WHITE, 150))
    for x, y in ((14, 14), (w - 14, 14), (14, h - 14), (w - 14, h - 14)):
        st = cv.star(x, y, 9, 3.5, 4, -90)
        cv.fill(st, WHITE)
    return cv.finish()


def draw_plain(name):
    """Flat pieces the layouts tint or stretch: toast and dim backdrops, white square, shadow, divider, glow."""
    if has_any(name, "toast", "tip", "tips", "hint"):
        # tinted by its layout: a white pill
        cv = Canvas(280, 46)
        cv.fill(cv.rrect(1, 1, 279, 45, 22), WHITE)
        return cv.finish()
    if has_any(name, "dim", "mask", "black", "shade"):
        cv = Canvas(32, 32)
        cv.fill(cv.rect(0, 0, 32, 32), alpha(hexc("#0A1020"), 170))
        return cv.finish()
    if has_any(name, "shadow"):
        cv = Canvas(128, 48)
        cv.fill(cv.ellipse(8, 8, 120, 40).filter(ImageFilter.GaussianBlur(S(5))), alpha(BLACK, 130))
        return cv.finish()
    if has_any(name, "line", "divider", "separator"):
        cv = Canvas(256, 8)
        c = hexc("#9FB8D8")
        cv.fill(cv.rrect(0, 2, 256, 6, 2), cv.hgrad([alpha(c, 0), c, c, alpha(c, 0)]))
        return cv.finish()
    if has_any(name, "glow", "light", "shine", "ray", "rays", "burst"):
        return draw_glow(name)
    if has_any(name, "bg", "background"):
        c = colour_of(name, hexc("#5CB8FF"))
        cv = Canvas(64, 128)
        cv.fill(cv.rect(0, 0, 64, 128), cv.vgrad([lighter(c, 0.3), c, darker(c, 0.75)]))
        return cv.finish()
    cv = Canvas(32, 32)
    cv.fill(cv.rrect(0, 0, 32, 32, 6), WHITE)
    return cv.finish()


def draw_glow(name):
    c = colour_of(name, hexc("#FFE27A"))
    cv = Canvas(256, 256)
    rays = cv.blank()
    d = ImageDraw.Draw(rays)
    for k in range(12):
        a0, a1 = math.radians(k * 30 - 6), math.radians(k * 30 + 6)
        d.polygon([(S(128), S(128)), (S(128 + 140 * math.cos(a0)), S(128 + 140 * math.sin(a0))),
                   (S(128 + 140 * math.cos(a1)), S(128 + 140 * math.sin(a1)))], fill=255)
    cv.fill(rays, cv.radial(128, 128, 126, alpha(c, 230), alpha(c, 0)))
    cv.fill(cv.circle(128, 128, 126), cv.radial(128, 128, 70, alpha(WHITE, 200), alpha(c, 0)))
    return cv.finish()


def draw_ribbon(name):
    """A banner ribbon with folded tails; deep blue by default so that yellow or white text reads on it."""
    c = colour_of(name, hexc("#2F5FD8"))
    cv = Canvas(320, 80)
    tails = union(cv.poly([(4, 26), (50, 26), (50, 72), (4, 72), (18, 49)]),
                  cv.poly([(316, 26), (270, 26), (270, 72), (316, 72), (302, 49)]))
    folds = union(cv.poly([(40, 62), (62, 62), (62, 74)]), cv.poly([(280, 62), (258, 62), (258, 74)]))
    band = cv.poly([(36, 8), (284, 8), (284, 62), (36, 62)])
    outlined(cv, union(tails, band, folds), 3, darker(c, 0.4), dy=3)
    cv.fill(tails, cv.vgrad([darker(c, 0.85), darker(c, 0.65)], 26, 72))
    cv.fill(folds, darker(c, 0.45))
    cv.fill(band, cv.vgrad([lighter(c, 0.3), c, darker(c, 0.8)], 8, 62))
    cv.fill(inter(band, union(cv.rect(0, 12, 320, 14), cv.rect(0, 56, 320, 58))), alpha(WHITE, 120))
    cv.gloss(band, 40, 4, 280, 36, 0.45)
    return cv.finish()


def draw_tab(name):
    on = has_any(name, "on", "select", "selected", "active", "light")
    c = colour_of(name, PALETTE["yellow"] if on else hexc("#7FA6D6"))
    cv = Canvas(192, 80)
    cv.fill(cv.rrect(2, 2, 190, 96, 22), darker(c, 0.5))
    face = cv.rrect(5, 5, 187, 96, 19)
    cv.fill(face, cv.vgrad([lighter(c, 0.35), c], 5, 80))
    cv.gloss(face, 10, 4, 182, 40, 0.5)
    return cv.finish()


def draw_badge(name):
    """A round glossy badge with a star: the generic element for names without a known picture."""
    c = colour_of(name, PALETTE["blue"])
    cv = Canvas(128, 128)
    disc = cv.circle(64, 64, 54)
    outlined(cv, disc, 4, darker(c, 0.45))
    cv.fill(disc, cv.vgrad([lighter(c, 0.45), c, darker(c, 0.8)], 10, 118))
    st = cv.star(64, 66, 30, 13)
    cv.fill(dilate(st, 2), darker(c, 0.5))
    cv.fill(st, cv.vgrad([WHITE, hexc("#FFF2B0")], 36, 96))
    cv.gloss(disc, 20, 12, 108, 64, 0.45)
    return cv.finish()


def draw_dot(name):
    c = colour_of(name, PALETTE["red"])
    cv = Canvas(48, 48)
    disc = cv.circle(24, 24, 20)
    cv.fill(cv.circle(24, 24, 22), WHITE)
    cv.fill(disc, cv.vgrad([lighter(c, 0.35), c, darker(c, 0.8)], 4, 44))
    cv.gloss(disc, 10, 5, 38, 24, 0.5)
    return cv.finish()


# ----------------------------------------------------------------------------------------------
# Icons by keyword. Each draws into 128x128; on_button asks for a white glyph with a dark rim.

def glyph_style(cv, mask, on_button, fill, rim, t=4):
    if on_button:
        cv.shadow(dilate(mask, 3), 0, 3, 1, 0.35)
        cv.fill(dilate(mask, 3), alpha(BLACK, 60))
        cv.fill(mask, cv.vgrad([WHITE, hexc("#E6EEF8")]))
    else:
        outlined(cv, mask, t, rim)
        cv.fill(mask, fill)


def icon_lock(name, on_button=False):
    cv = Canvas(128, 128)
    shackle = cv.arc(64, 50, 26, 28, 180, 360, 13)
    legs = union(cv.rect(31.5, 48, 44.5, 62), cv.rect(83.5, 48, 96.5, 62))
    body = cv.rrect(22, 56, 106, 118, 14)
    if on_button:
        glyph_style(cv, union(shackle, legs, body), True, None, None)
        cv.fill(cv.circle(64, 82, 7), alpha(hexc("#4A5A70"), 230))
        cv.fill(cv.rrect(60.5, 84, 67.5, 102, 3), alpha(hexc("#4A5A70"), 230))
        return cv.finish()
    outlined(cv, union(shackle, legs, body), 4, hexc("#4A3A10"))
    cv.fill(union(shackle, legs), cv.hgrad([hexc("#E6EEF5"), hexc("#9AA8B8"), hexc("#C8D2DE")], 36, 92))
    cv.fill(body, cv.vgrad(GOLD, 56, 118))
    cv.fill(sub(body, shift(body, 0, -5)), alpha(hexc("#B06A00"), 180))
    cv.fill(cv.circle(64, 82, 9), hexc("#6B3A00"))
    cv.fill(cv.poly([(59, 84), (69, 84), (72, 104), (56, 104)]), hexc("#6B3A00"))
    cv.gloss(body, 26, 54, 102, 86, 0.5)
    return cv.finish()


def icon_gear(name, on_button=False):
    cv = Canvas(128, 128)
    teeth = []
    for k in range(8):
        a = math.radians(k * 45)
        ca, sa = math.cos(a), math.sin(a)
        # a tooth: from radius 36 out to 56, 22 wide at its root and 18 at its tip
        pts = [(64 + ca * r - sa * w, 64 + sa * r + ca * w) for r, w in ((36, 11), (56, 9))]
        pts += [(64 + ca * r + sa * w, 64 + sa * r - ca * w) for r, w in ((56, 9), (36, 11))]
        teeth.append(cv.poly(pts, 1.5))
    gear = sub(union(cv.circle(64, 64, 44), *teeth), cv.circle(64, 64, 17))
    glyph_style(cv, gear, on_button, cv.vgrad([hexc("#E4ECF4"), hexc("#8C9CB0")], 8, 120), hexc("#2E3A4C"))
    if not on_button:
        cv.fill(sub(cv.circle(64, 64, 28), cv.circle(64, 64, 17)), alpha(hexc("#6A7A90"), 120))
        cv.gloss(gear, 16, 8, 100, 60, 0.45)
    return cv.finish()


def icon_cart(name, on_button=False):
    cv = Canvas(128, 128)
    basket = cv.poly([(30, 36), (114, 36), (102, 80), (40, 80)], 2)
    handle = cv.stroke([(8, 22), (24, 22), (40, 88), (100, 88)], 9)
    wheels = union(cv.circle(48, 106, 10), cv.circle(94, 106, 10))
    whole = union(basket, handle, wheels)
    if on_button:
        glyph_style(cv, whole, True, None, None)
        for x in (54, 72, 90):
            cv.fill(cv.stroke([(x, 46), (x - 2, 70)], 4), alpha(hexc("#4A5A70"), 150))
        return cv.finish()
    outlined(cv, whole, 4, hexc("#5A2A00"))
    cv.fill(basket, cv.vgrad([hexc("#FFB84A"), hexc("#FF7A1F")], 36, 80))
    for x in (54, 72, 90):
        cv.fill(cv.stroke([(x, 44), (x - 2, 72)], 3.5), alpha(hexc("#C24A10"), 200))
    cv.fill(handle, cv.vgrad([hexc("#E6EEF5"), hexc("#8C9CB0")], 20, 90))
    cv.fill(wheels, hexc("#3A3A48"))
    cv.fill(union(cv.circle(48, 106, 4), cv.circle(94, 106, 4)), hexc("#C8D2DE"))
    cv.gloss(basket, 34, 30, 110, 60, 0.45)
    return cv.finish()


def icon_bag(name, on_button=False):
    cv = Canvas(128, 128)
    bag = cv.poly([(22, 44), (106, 44), (112, 118), (16, 118)], 4)
    handle = cv.arc(64, 44, 20, 24, 180, 360, 8)
    whole = union(bag, handle)
    if on_button:
        glyph_style(cv, whole, True, None, None)
        return cv.finish()
    outlined(cv, whole, 4, hexc("#5A1A3A"))
    cv.fill(handle, hexc("#C83A6A"))
    cv.fill(bag, cv.vgrad([hexc("#FF8AB8"), hexc("#F0508A"), hexc("#C82A66")], 44, 118))
    cv.fill(cv.star(64, 82, 20, 9), cv.vgrad([WHITE, hexc("#FFE27A")], 62, 102))
    cv.gloss(bag, 22, 40, 104, 80, 0.45)
    return cv.finish()


def icon_close(name, on_button=False):
    cv = Canvas(128, 128)
    x = union(cv.stroke([(32, 32), (96, 96)], 22), cv.stroke([(96, 32), (32, 96)], 22))
    if on_button:
        glyph_style(cv, x, True, None, None)
        return cv.finish()
    disc = cv.circle(64, 64, 56)
    outlined(cv, disc, 3, hexc("#6A0A0A"))
    cv.fill(disc, cv.vgrad([hexc("#FF8A7A"), hexc("#F2423C"), hexc("#C2201A")], 8, 120))
    xm = union(cv.stroke([(42, 42), (86, 86)], 16), cv.stroke([(86, 42), (42, 86)], 16))
    cv.fill(shift(xm, 0, 3), alpha(hexc("#8A0A0A"), 160))
    cv.fill(xm, WHITE)
    cv.gloss(disc, 18, 10, 110, 64, 0.4)
    return cv.finish()


def icon_check(name, on_button=False):
    cv = Canvas(128, 128)
    tick = cv.stroke([(22, 66), (50, 94), (106, 34)], 22)
    glyph_style(cv, tick, on_button, cv.vgrad([hexc("#9AF07A"), hexc("#3CC23A"), hexc("#1E9A2A")], 20, 110),
                hexc("#0E4A14"), 5)
    if not on_button:
        cv.gloss(tick, 16, 22, 112, 70, 0.45)
    return cv.finish()


def icon_play(name, on_button=False):
    cv = Canvas(128, 128)
    tri = cv.poly([(38, 20), (108, 64), (38, 108)], 8)
    if on_button:
        glyph_style(cv, tri, True, None, None)
        return cv.finish()
    disc = cv.circle(64, 64, 56)
    outlined(cv, disc, 3, hexc("#0E4A14"))
    cv.fill(disc, cv.vgrad([hexc("#9AF07A"), hexc("#3CC23A"), hexc("#1E9A2A")], 8, 120))
    t = cv.poly([(50, 38), (92, 64), (50, 90)], 6)
    cv.fill(shift(t, 0, 3), alpha(hexc("#0E5A14"), 170))
    cv.fill(t, WHITE)
    cv.gloss(disc, 18, 10, 110, 64, 0.4)
    return cv.finish()


def icon_hand(name, on_button=False):
    """A pointing hand, index finger up-left, for the tutorial hint."""
    cv = Canvas(128, 128)
    finger = cv.rrect(40, 6, 60, 70, 10)
    palm_ = cv.rrect(38, 52, 104, 112, 22)
    knuckles = union(cv.rrect(58, 40, 76, 72, 9), cv.rrect(74, 44, 92, 74, 9), cv.rrect(88, 50, 104, 78, 8))
    thumb = cv.poly([(40, 70), (18, 56), (12, 64), (30, 88), (44, 96)], 6)
    cuff = cv.rrect(50, 106, 108, 124, 5)
    hand = union(finger, palm_, knuckles, thumb)
    outlined(cv, union(hand, cuff), 4, hexc("#5A3218"))
    cv.fill(hand, cv.hgrad([hexc("#FFE8D2"), hexc("#FFD2AE"), hexc("#F2B488")], 12, 104))
    for b in (cv.rrect(58, 40, 76, 72, 9), cv.rrect(74, 44, 92, 74, 9), cv.rrect(88, 50, 104, 78, 8)):
        cv.fill(sub(dilate(b, 1.2), b), alpha(hexc("#C2825A"), 200))
    cv.fill(cv.rrect(44, 10, 56, 22, 5), alpha(WHITE, 170))
    cv.fill(cuff, cv.vgrad([hexc("#5FB8FF"), hexc("#2F7BD9")], 106, 124))
    cv.gloss(finger, 38, 4, 52, 60, 0.5)
    return cv.finish()


def icon_star(name, on_button=False):
    cv = Canvas(128, 128)
    st = cv.star(64, 68, 60, 27, round_=4)
    if on_button:
        glyph_style(cv, st, True, None, None)
        return cv.finish()
    outlined(cv, st, 4, hexc("#8A4B00"))
    cv.fill(st, cv.vgrad(GOLD, 8, 118))
    cv.fill(cv.star(64, 68, 36, 16, round_=2), alpha(hexc("#FFF6B0"), 130))
    cv.gloss(st, 26, 6, 80, 70, 0.5)
    return cv.finish()


def icon_podium(name, on_button=False):
    cv = Canvas(128, 128)
    first = cv.rrect(44, 46, 84, 118, 4)
    second = cv.rrect(8, 66, 46, 118, 4)
    third = cv.rrect(82, 80, 120, 118, 4)
    st = cv.star(64, 24, 20, 9)
    whole = union(first, second, third, st)
    if on_button:
        glyph_style(cv, whole, True, None, None)
        return cv.finish()
    outlined(cv, whole, 4, hexc("#1C2E5A"))
    cv.fill(second, cv.vgrad([hexc("#EEF2F6"), hexc("#A8B4C4")], 66, 118))
    cv.fill(third, cv.vgrad([hexc("#F2B27A"), hexc("#C2723A")], 80, 118))
    cv.fill(first, cv.vgrad(GOLD, 46, 118))
    cv.fill(st, cv.vgrad([hexc("#FFFBD0"), hexc("#FFC21F")], 4, 44))
    for m, label in ((first, 1), (second, 2), (third, 3)):
        box = m.getbbox()
        cx = (box[0] + box[2]) / 2 / SS
        ty = box[1] / SS + 14
        cv.fill(cv.circle(cx, ty, 8), alpha(WHITE, 200))
        cv.fill(cv.circle(cx, ty, 4), alpha(hexc("#1C2E5A"), 120))
    return cv.finish()


def icon_sound(name, on_button=False):
    cv = Canvas(128, 128)
    spk = cv.poly([(14, 48), (36, 48), (64, 22), (64, 106), (36, 80), (14, 80)], 3)
    off = any(t in ("off", "mute", "close", "no") for t in tokens(name))
    parts = [spk]
    if off:
        parts.append(union(cv.stroke([(80, 46), (112, 82)], 10), cv.stroke([(112, 46), (80, 82)], 10)))
    else:
        parts += [cv.arc(64, 64, 22, 22, -45, 45, 9), cv.arc(64, 64, 44, 44, -50, 50, 9)]
    whole = union(*parts)
    glyph_style(cv, whole, on_button, cv.vgrad([hexc("#7FD0FF"), hexc("#2F86E0")], 20, 108), hexc("#123A6A"))
    return cv.finish()


def icon_music(name, on_button=False):
    cv = Canvas(128, 128)
    note = union(cv.ellipse(18, 82, 52, 108), cv.ellipse(72, 72, 106, 98), cv.rect(42, 22, 52, 94),
                 cv.rect(96, 12, 106, 84), cv.poly([(42, 22), (106, 12), (106, 30), (42, 40)]))
    glyph_style(cv, note, on_button, cv.vgrad([hexc("#C69AFF"), hexc("#8A4AE8")], 12, 108), hexc("#2E125A"))
    return cv.finish()


def icon_video(name, on_button=False):
    cv = Canvas(128, 128)
    screen = cv.rrect(10, 22, 118, 100, 14)
    legs = union(cv.stroke([(40, 100), (30, 118)], 7), cv.stroke([(88, 100), (98, 118)], 7))
    whole = union(screen, legs)
    if on_button:
        glyph_style(cv, whole, True, None, None)
        cv.fill(cv.poly([(52, 40), (84, 61), (52, 82)], 3), hexc("#2E9E3E"))
        return cv.finish()
    outlined(cv, whole, 4, hexc("#2A1A4A"))
    cv.fill(legs, hexc("#5A4A7A"))
    cv.fill(screen, cv.vgrad([hexc("#B07AFF"), hexc("#7A3AD8")], 22, 100))
    cv.fill(cv.rrect(20, 32, 108, 90, 8), cv.vgrad([hexc("#4A5A8A"), hexc("#2A3458")], 32, 90))
    cv.fill(cv.poly([(52, 42), (84, 61), (52, 80)], 3), hexc("#FFD23A"))
    cv.gloss(screen, 14, 20, 114, 56, 0.35)
    return cv.finish()


def icon_plus(name, on_button=False):
    cv = Canvas(128, 128)
    plus = union(cv.rrect(50, 14, 78, 114, 8), cv.rrect(14, 50, 114, 78, 8))
    glyph_style(cv, plus, on_button, cv.vgrad([hexc("#9AF07A"), hexc("#2EB23A")], 14, 114), hexc("#0E4A14"))
    if not on_button:
        cv.gloss(plus, 14, 10, 114, 64, 0.4)
    return cv.finish()


def icon_minus(name, on_button=False):
    cv = Canvas(128, 128)
    m = cv.rrect(14, 50, 114, 78, 8)
    glyph_style(cv, m, on_button, cv.vgrad([hexc("#FF8A7A"), hexc("#D8302A")], 50, 78), hexc("#5A0A0A"))
    return cv.finish()


def icon_arrow(name, on_button=False):
    ts = tokens(name)
    angle = 0  # pointing right
    if any(t in ("left", "back", "prev", "previous", "return") for t in ts):
        angle = 180
    elif "up" in ts:
        angle = -90
    elif "down" in ts:
        angle = 90
    cv = Canvas(128, 128)
    arrow = cv.poly([(14, 48), (64, 48), (64, 18), (114, 64), (64, 110), (64, 80), (14, 80)], 4)
    glyph_style(cv, arrow, on_button, cv.vgrad([hexc("#FFE27A"), hexc("#FFA51F")], 18, 110), hexc("#7A3A00"))
    if not on_button:
        cv.gloss(arrow, 10, 10, 118, 64, 0.4)
    img = cv.finish()
    return img.rotate(-angle, resample=Image.BICUBIC) if angle else img


def icon_info(name, on_button=False):
    cv = Canvas(128, 128)
    q = any(t in ("question", "help", "rule", "rules") for t in tokens(name))
    if q:
        glyph = union(cv.arc(64, 44, 22, 22, 180, 405, 14), cv.stroke([(80, 60), (64, 72), (64, 80)], 14),
                      cv.circle(64, 102, 9))
    else:
        glyph = union(cv.circle(64, 30, 10), cv.rrect(55, 48, 73, 110, 6))
    if on_button:
        glyph_style(cv, glyph, True, None, None)
        return cv.finish()
    disc = cv.circle(64, 64, 56)
    outlined(cv, disc, 3, hexc("#123A6A"))
    cv.fill(disc, cv.vgrad([hexc("#7FD0FF"), hexc("#2F9BFF"), hexc("#1E6AC8")], 8, 120))
    small = Image.new("L", cv.size, 0)
    small.paste(glyph.resize((S(84), S(84)), Image.LANCZOS), (S(22), S(22)))
    cv.fill(shift(small, 0, 3), alpha(hexc("#0E3A7A"), 150))
    cv.fill(small, WHITE)
    cv.gloss(disc, 18, 10, 110, 64, 0.4)
    return cv.finish()


def icon_sword(name, on_button=False):
    cv = Canvas(128, 128)
    blade = cv.poly([(102, 10), (116, 12), (118, 26), (52, 92), (36, 76)], 1)
    guard = cv.stroke([(26, 72), (56, 102)], 12)
    grip = cv.stroke([(38, 90), (18, 110)], 10)
    pommel = cv.circle(15, 113, 8)
    whole = union(blade, guard, grip, pommel)
    if on_button:
        glyph_style(cv, whole, True, None, None)
        return cv.finish()
    outlined(cv, whole, 4, hexc("#2A2A3A"))
    cv.fill(blade, cv.hgrad([hexc("#FFFFFF"), hexc("#C8D4E2"), hexc("#8A9AB0")], 36, 118))
    cv.fill(cv.stroke([(110, 18), (46, 82)], 2), alpha(WHITE, 200))
    cv.fill(guard, cv.vgrad(GOLD, 66, 108))
    cv.fill(grip, hexc("#8A4A22"))
    cv.fill(pommel, cv.vgrad(GOLD, 105, 121))
    return cv.finish()


def icon_shield(name, on_button=False):
    cv = Canvas(128, 128)
    sh = cv.poly([(64, 8), (112, 24), (108, 72), (64, 120), (20, 72), (16, 24)], 4)
    if on_button:
        glyph_style(cv, sh, True, None, None)
        return cv.finish()
    outlined(cv, sh, 4, hexc("#0E2A5A"))
    cv.fill(sh, cv.vgrad([hexc("#E6EEF5"), hexc("#9AA8B8")], 8, 120))
    inner = cv.poly([(64, 20), (100, 32), (96, 70), (64, 106), (32, 70), (28, 32)], 2)
    cv.fill(inner, cv.vgrad([hexc("#5FB8FF"), hexc("#1E6AC8")], 20, 106))
    cv.fill(cv.star(64, 60, 24, 10), cv.vgrad([WHITE, hexc("#FFE27A")], 36, 84))
    cv.gloss(sh, 20, 4, 80, 70, 0.4)
    return cv.finish()


def icon_crown(name, on_button=False):
    cv = Canvas(128, 128)
    crown = cv.poly([(14, 40), (40, 66), (64, 24), (88, 66), (114, 40), (104, 100), (24, 100)], 3)
    band = cv.rrect(22, 94, 106, 112, 4)
    balls = union(cv.circle(14, 38, 8), cv.circle(64, 20, 9), cv.circle(114, 38, 8))
    whole = union(crown, band, balls)
    if on_button:
        glyph_style(cv, whole, True, None, None)
        return cv.finish()
    outlined(cv, whole, 4, GOLD_RIM)
    cv.fill(union(crown, balls), cv.vgrad(GOLD, 14, 104))
    cv.fill(band, cv.vgrad([hexc("#FFD84A"), hexc("#E08A00")], 94, 112))
    for x, c in ((40, hexc("#2F9BFF")), (64, hexc("#F2423C")), (88, hexc("#3CC23A"))):
        cv.fill(cv.circle(x, 103, 5), c)
    cv.gloss(crown, 20, 24, 90, 80, 0.45)
    return cv.finish()


def icon_gift(name, on_button=False):
    cv = Canvas(128, 128)
    box = cv.rrect(18, 58, 110, 118, 6)
    lid = cv.rrect(10, 40, 118, 62, 6)
    bow = union(cv.ellipse(30, 12, 64, 44), cv.ellipse(64, 12, 98, 44))
    whole = union(box, lid, bow)
    if on_button:
        glyph_style(cv, whole, True, None, None)
        return cv.finish()
    outlined(cv, whole, 4, hexc("#4A0E2A"))
    cv.fill(bow, hexc("#FFD23A"))
    cv.fill(union(cv.ellipse(38, 20, 60, 38), cv.ellipse(68, 20, 90, 38)), hexc("#E89A00"))
    cv.fill(box, cv.vgrad([hexc("#FF6A8A"), hexc("#D02A50")], 58, 118))
    cv.fill(lid, cv.vgrad([hexc("#FF8AA6"), hexc("#E8406A")], 40, 62))
    cv.fill(union(cv.rect(56, 40, 72, 118)), cv.vgrad(GOLD, 40, 118))
    cv.gloss(lid, 14, 36, 114, 56, 0.5)
    return cv.finish()


def icon_chest(name, on_button=False):
    cv = Canvas(128, 128)
    lid = union(cv.ellipse(12, 22, 116, 74), cv.rect(12, 48, 116, 62))
    lid = inter(lid, cv.rect(0, 0, 128, 62))
    box = cv.rrect(12, 60, 116, 116, 6)
    whole = union(lid, box)
    if on_button:
        glyph_style(cv, whole, True, None, None)
        return cv.finish()
    outlined(cv, whole, 4, hexc("#3A1A08"))
    cv.fill(lid, cv.vgrad([hexc("#D08A4A"), hexc("#9A5A22")], 22, 62))
    cv.fill(box, cv.vgrad([hexc("#B8743A"), hexc("#7A4218")], 60, 116))
    for x in (24, 94):
        cv.fill(inter(whole, cv.rect(x, 0, x + 10, 128)), cv.vgrad(GOLD, 22, 116))
    cv.fill(cv.rect(12, 58, 116, 66), cv.vgrad(GOLD, 58, 66))
    cv.fill(cv.rrect(54, 60, 74, 84, 4), cv.vgrad(GOLD, 60, 84))
    cv.fill(cv.circle(64, 70, 3.5), hexc("#5A2A00"))
    cv.gloss(lid, 18, 22, 110, 50, 0.4)
    return cv.finish()


def icon_calendar(name, on_button=False):
    cv = Canvas(128, 128)
    page = cv.rrect(12, 20, 116, 118, 14)
    rings = union(cv.rrect(34, 8, 44, 32, 5), cv.rrect(84, 8, 94, 32, 5))
    whole = union(page, rings)
    if on_button:
        glyph_style(cv, whole, True, None, None)
        return cv.finish()
    outlined(cv, whole, 4, hexc("#5A0E0E"))
    cv.fill(page, WHITE)
    cv.fill(inter(page, cv.rect(0, 0, 128, 46)), cv.vgrad([hexc("#FF7A6A"), hexc("#E0322C")], 20, 46))
    cv.fill(rings, cv.vgrad([hexc("#E6EEF5"), hexc("#8C9CB0")], 8, 32))
    for r in range(3):
        for c in range(4):
            col = hexc("#FFB23A") if (r, c) == (1, 2) else hexc("#C8D2DE")
            cv.fill(cv.rrect(22 + c * 22, 54 + r * 20, 38 + c * 22, 68 + r * 20, 3), col)
    return cv.finish()


def icon_home(name, on_button=False):
    cv = Canvas(128, 128)
    roof = cv.poly([(64, 10), (122, 62), (6, 62)], 3)
    house = cv.rect(22, 56, 106, 116)
    whole = union(roof, house)
    if on_button:
        glyph_style(cv, sub(whole, cv.rrect(52, 78, 76, 117, 5)), True, None, None)
        return cv.finish()
    outlined(cv, whole, 4, hexc("#4A1A0A"))
    cv.fill(house, cv.vgrad([hexc("#FFF2D8"), hexc("#F2CFA0")], 56, 116))
    cv.fill(roof, cv.vgrad([hexc("#FF7A5A"), hexc("#D0402A")], 10, 62))
    cv.fill(cv.rrect(52, 78, 76, 116, 5), hexc("#9A5A2A"))
    cv.fill(cv.rrect(82, 70, 98, 86, 2), hexc("#7FD0FF"))
    return cv.finish()


def icon_clock(name, on_button=False):
    cv = Canvas(128, 128)
    face = cv.circle(64, 64, 54)
    hands = union(cv.stroke([(64, 64), (64, 30)], 9), cv.stroke([(64, 64), (88, 76)], 9))
    if on_button:
        glyph_style(cv, sub(face, sub(cv.circle(64, 64, 44), hands)), True, None, None)
        return cv.finish()
    outlined(cv, face, 4, hexc("#123A6A"))
    cv.fill(face, cv.vgrad([hexc("#7FD0FF"), hexc("#2F86E0")], 10, 118))
    cv.fill(cv.circle(64, 64, 44), cv.vgrad([WHITE, hexc("#E0ECF8")], 20, 108))
    for k in range(12):
        a = math.radians(k * 30)
        cv.fill(cv.circle(64 + 37 * math.cos(a), 64 + 37 * math.sin(a), 2.5 if k % 3 else 4), hexc("#4A5A70"))
    cv.fill(hands, hexc("#2A3A55"))
    cv.fill(cv.circle(64, 64, 6), hexc("#F2423C"))
    return cv.finish()


def icon_bolt(name, on_button=False):
    cv = Canvas(128, 128)
    bolt = cv.poly([(74, 6), (24, 72), (58, 72), (46, 122), (104, 50), (68, 50), (82, 6)], 3)
    glyph_style(cv, bolt, on_button, cv.vgrad([hexc("#FFF27A"), hexc("#FFB21F")], 6, 122), hexc("#7A3A00"))
    if not on_button:
        cv.gloss(bolt, 20, 4, 90, 64, 0.45)
    return cv.finish()


def icon_flag(name, on_button=False):
    cv = Canvas(128, 128)
    pole = cv.rrect(22, 10, 32, 120, 4)
    cloth = cv.poly([(32, 16), (70, 24), (112, 14), (104, 44), (112, 76), (70, 84), (32, 76)], 2)
    whole = union(pole, cloth)
    glyph_style(cv, whole, on_button, cv.vgrad([hexc("#FF7A6A"), hexc("#E0322C")], 14, 84), hexc("#5A0E0E"))
    if not on_button:
        cv.fill(pole, cv.hgrad([hexc("#E6EEF5"), hexc("#8C9CB0")], 22, 32))
        cv.gloss(cloth, 30, 10, 110, 50, 0.4)
    return cv.finish()


def icon_pause(name, on_button=False):
    cv = Canvas(128, 128)
    bars = union(cv.rrect(28, 20, 54, 108, 8), cv.rrect(74, 20, 100, 108, 8))
    glyph_style(cv, bars, on_button, cv.vgrad([hexc("#7FD0FF"), hexc("#2F86E0")], 20, 108), hexc("#123A6A"))
    return cv.finish()


def icon_refresh(name, on_button=False):
    cv = Canvas(128, 128)
    ring = cv.arc(64, 66, 40, 40, -60, 230, 16)
    head = cv.poly([(72, 6), (112, 30), (72, 52)], 2)
    whole = union(ring, head)
    glyph_style(cv, whole, on_button, cv.vgrad([hexc("#9AF07A"), hexc("#2EB23A")], 6, 120), hexc("#0E4A14"))
    return cv.finish()


def icon_share(name, on_button=False):
    cv = Canvas(128, 128)
    nodes = union(cv.circle(94, 28, 18), cv.circle(34, 64, 18), cv.circle(94, 100, 18))
    links = union(cv.stroke([(94, 28), (34, 64)], 9), cv.stroke([(34, 64), (94, 100)], 9))
    glyph_style(cv, union(nodes, links), on_button, cv.vgrad([hexc("#7FD0FF"), hexc("#2F86E0")], 10, 118),
                hexc("#123A6A"))
    return cv.finish()


def icon_soldier(name, on_button=False):
    """A little soldier's head with a helmet, for the army and level counters."""
    cv = Canvas(128, 128)
    face = cv.circle(64, 72, 38)
    helmet = union(inter(cv.circle(64, 60, 46), cv.rect(0, 0, 128, 62)), cv.rrect(12, 54, 116, 68, 7))
    whole = union(face, helmet)
    if on_button:
        glyph_style(cv, whole, True, None, None)
        return cv.finish()
    outlined(cv, whole, 4, hexc("#2A1A0A"))
    cv.fill(face, cv.vgrad([hexc("#FFE0C4"), hexc("#F2B488")], 40, 110))
    cv.fill(helmet, cv.vgrad([hexc("#8AD05A"), hexc("#4A8A2A")], 14, 68))
    cv.fill(cv.star(64, 38, 11, 5), hexc("#FFD23A"))
    cv.fill(union(cv.ellipse(44, 76, 54, 90), cv.ellipse(74, 76, 84, 90)), hexc("#2A1A0A"))
    cv.fill(cv.arc(64, 92, 10, 6, 20, 160, 3.5), hexc("#A8442A"))
    cv.gloss(helmet, 24, 14, 90, 50, 0.45)
    return cv.finish()


# The reward pictures keep their colours on a button face too.
def icon_trophy(name, on_button=False):
    return draw_trophy(name)


def icon_coin(name, on_button=False):
    return draw_coin(name)


def icon_heart(name, on_button=False):
    return draw_heart(name)


def icon_map(name, on_button=False):
    return draw_map_icon(name)


# keyword -> icon; the first keyword found among the name's words wins
ICON_KEYWORDS = [
    (("trophy", "cup"), "trophy"), (("coin", "coins", "money", "dollar", "gold"), "coin"),
    (("heart", "hp", "life", "lives", "health"), "heart"), (("map", "maps", "world"), "map"),
    (("lock", "locked", "unlock"), "lock"), (("gear", "setting", "settings", "option", "options", "config"), "gear"),
    (("cart", "shop", "store", "market"), "cart"), (("bag", "buy", "purchase"), "bag"),
    (("close", "exit", "x", "quit"), "close"), (("check", "ok", "tick", "confirm", "yes", "done", "finish",
                                                 "signed", "claimed"), "check"),
    (("play", "start", "go"), "play"), (("hand", "finger", "pointer", "tap", "tutorial", "guide"), "hand"),
    (("star", "stars", "favorite"), "star"), (("rank", "ranking", "leaderboard", "podium", "board", "score"), "podium"),
    (("sound", "audio", "voice", "speaker", "volume"), "sound"), (("music",), "music"),
    (("video", "ads", "ad", "tv", "movie"), "video"), (("plus", "add", "more"), "plus"),
    (("minus", "less", "remove"), "minus"),
    (("arrow", "back", "next", "prev", "previous", "left", "right", "return", "forward"), "arrow"),
    (("info", "question", "help", "rule", "rules", "about"), "info"),
    (("sword", "battle", "fight", "attack", "war"), "sword"), (("shield", "defense", "defence", "guard"), "shield"),
    (("crown", "king", "vip", "win", "winner"), "crown"), (("gift", "present", "reward", "prize", "bonus"), "gift"),
    (("chest", "box", "treasure"), "chest"), (("calendar", "daily", "sign", "day", "signin"), "calendar"),
    (("home", "house", "main", "menu"), "home"), (("clock", "time", "timer"), "clock"),
    (("bolt", "energy", "power", "lightning", "speed"), "bolt"), (("flag", "level", "stage", "round"), "flag"),
    (("pause",), "pause"), (("refresh", "retry", "replay", "restart", "again", "reload"), "refresh"),
    (("share",), "share"), (("soldier", "army", "troop", "player", "avatar", "hero", "user"), "soldier"),
]

ICONS = {
    "trophy": icon_trophy, "coin": icon_coin, "heart": icon_heart, "map": icon_map, "lock": icon_lock,
    "gear": icon_gear, "cart": icon_cart, "bag": icon_bag, "close": icon_close, "check": icon_check,
    "play": icon_play, "hand": icon_hand, "star": icon_star, "podium": icon_podium, "sound": icon_sound,
    "music": icon_music, "video": icon_video, "plus": icon_plus, "minus": icon_minus, "arrow": icon_arrow,
    "info": icon_info, "sword": icon_sword, "shield": icon_shield, "crown": icon_crown, "gift": icon_gift,
    "chest": icon_chest, "calendar": icon_calendar, "home": icon_home, "clock": icon_clock, "bolt": icon_bolt,
    "flag": icon_flag, "pause": icon_pause, "refresh": icon_refresh, "share": icon_share, "soldier": icon_soldier,
}


def icon_kind(name):
    ts = tokens(name)
    for words, kind in ICON_KEYWORDS:
        for t in ts:
            if t in words:
                return kind
    return None


GENERIC = []  # names drawn with the generic badge, reported at the end


def draw_icon(name):
    kind = icon_kind(name)
    if kind is None:
        GENERIC.append(name)
        return draw_badge(name)
    return ICONS[kind](name)


# ----------------------------------------------------------------------------------------------
# Battlefield scenery: the props of the eight maps (drawn with the map pictures' own trees, cacti
# and pines, so a battlefield looks like its card), the far skylines and the forts of the bases.
# Each stands upright with its foot on the bottom edge; names start with "Scene_".

def trimmed(cv):
    """The finished sprite cut to what it covers, so its size in the scene data is its shape."""
    img = cv.finish()
    box = img.getchannel("A").point(lambda v: 255 if v > 6 else 0).getbbox()
    return img.crop(box) if box else img


def umbrella(cv, x, base, h, colour):
    canopy = inter(cv.ellipse(x - h * 0.55, base - h, x + h * 0.55, base - h * 0.3), cv.rect(0, 0, cv.w, base - h * 0.62))
    cv.fill(cv.stroke([(x, base - h * 0.9), (x - 2, base - 1)], 3), hexc("#F4F4F4"))
    cv.fill(dilate(canopy, 1.2), darker(colour, 0.6))
    cv.fill(canopy, colour)
    for k in range(3):
        sx = x - h * 0.42 + k * h * 0.3
        cv.fill(inter(canopy, cv.poly([(x, base - h), (sx, base - h * 0.62), (sx + h * 0.1, base - h * 0.62)])), WHITE)


def scene_palm(name):
    cv = Canvas(220, 230)
    palm(cv, 90, 228, 150)
    return trimmed(cv)


def scene_umbrella(name):
    cv = Canvas(130, 130)
    umbrella(cv, 65, 128, 124, hexc("#FF5050"))
    cv.fill(cv.ellipse(30, 120, 100, 129), alpha(hexc("#C89A4A"), 140))
    return trimmed(cv)


def scene_ball(name):
    cv = Canvas(44, 44)
    cv.fill(cv.circle(22, 22, 20), cv.hgrad([hexc("#FFD23A"), hexc("#2F9BFF"), hexc("#FF5050")], 2, 42))
    cv.fill(cv.circle(16, 15, 6), alpha(WHITE, 200))
    return trimmed(cv)


def scene_cactus(name):
    cv = Canvas(130, 130)
    cactus(cv, 65, 128, 124, hexc("#3FAA4A"))
    return trimmed(cv)


def scene_rock(name):
    cv = Canvas(110, 64)
    for x0, y0, x1, y1 in ((4, 14, 74, 64), (50, 30, 106, 64)):
        rock = cv.ellipse(x0, y0, x1, y1 + 10)
        rock = inter(rock, cv.rect(0, 0, cv.w, 64))
        cv.fill(rock, cv.vgrad([hexc("#C2703A"), hexc("#8A4424")], y0, y1))
        cv.fill(inter(rock, cv.ellipse(x0 + 6, y0 + 2, x1 - 16, y0 + 16)), alpha(hexc("#FFC08A"), 150))
    return trimmed(cv)


def scene_tent(name):
    cv = Canvas(150, 116)
    colour = hexc("#2E86C1") if "Blue" in name else hexc("#FF8A1F")
    tent = cv.poly([(75, 4), (146, 114), (4, 114)])
    cv.fill(dilate(tent, 2), darker(colour, 0.45))
    cv.fill(tent, cv.hgrad([lighter(colour, 0.35), colour, darker(colour, 0.8)], 4, 146))
    cv.fill(cv.poly([(75, 40), (97, 114), (53, 114)]), darker(colour, 0.35))
    cv.fill(cv.stroke([(75, 4), (75, 114)], 2.5), darker(colour, 0.75))
    return trimmed(cv)


def scene_campfire(name):
    cv = Canvas(80, 80)
    for a, b in (((8, 76), (72, 62)), ((8, 62), (72, 76))):
        cv.fill(cv.stroke([a, b], 9), hexc("#7A4A22"))
    flame = union(cv.ellipse(22, 28, 58, 74), cv.poly([(40, 2), (58, 48), (22, 48)]))
    cv.fill(flame, cv.vgrad([hexc("#FFE04A"), hexc("#FF7A1F")], 2, 74))
    cv.fill(cv.ellipse(32, 46, 48, 72), hexc("#FFF6B0"))
    return trimmed(cv)


def scene_pine(name):
    cv = Canvas(130, 152)
    if "Snow" in name:
        pine(cv, 65, 150, 146, hexc("#2E7D5A"), snow=True)
    else:
        pine(cv, 65, 150, 146)
    return trimmed(cv)


def scene_snowman(name):
    cv = Canvas(90, 120)
    for cx, cy, r in ((45, 92, 26), (45, 52, 19), (45, 24, 14)):
        ball = cv.circle(cx, cy, r)
        cv.fill(dilate(ball, 1.5), hexc("#9FB8D0"))
        cv.fill(ball, cv.radial(cx - r * 0.3, cy - r * 0.3, r * 1.4, WHITE, hexc("#DCE8F4")))
    cv.fill(cv.rect(31, 8, 59, 12), hexc("#2A2F3A"))
    cv.fill(cv.rect(36, 0, 54, 10), hexc("#2A2F3A"))
    cv.fill(cv.poly([(45, 24), (60, 27), (45, 29)]), hexc("#FF8A1F"))
    for dx in (-5, 5):
        cv.fill(cv.circle(45 + dx, 20, 2), hexc("#2A2F3A"))
    cv.fill(cv.rrect(27, 36, 63, 42, 3), hexc("#E74C3C"))
    cv.fill(cv.rrect(52, 38, 58, 56, 3), hexc("#E74C3C"))
    for y in (48, 58):
        cv.fill(cv.circle(45, y, 2.2), hexc("#2A2F3A"))
    return trimmed(cv)


def scene_flag(name):
    cv = Canvas(44, 96)
    colour = hexc("#2F6BFF") if "Blue" in name else hexc("#FF3B3B")
    cv.fill(cv.stroke([(6, 4), (6, 94)], 3), hexc("#555555"))
    flag = cv.poly([(7, 4), (42, 16), (7, 30)])
    cv.fill(dilate(flag, 1), darker(colour, 0.6))
    cv.fill(flag, colour)
    return trimmed(cv)


TREE_COLOURS = {
    "Tree": [hexc("#6CD65A"), hexc("#2E9E3E")],
    "MapleRed": [hexc("#FF6A3A"), hexc("#D6281E")],
    "MapleOrange": [hexc("#FFB23A"), hexc("#E86A1A")],
    "MapleYellow": [hexc("#FFD04A"), hexc("#E8901A")],
}


def scene_tree(name):
    cv = Canvas(170, 152)
    kind = name.rsplit("_", 1)[1]
    round_tree(cv, 85, 150, 146, TREE_COLOURS[kind], hexc("#5A3218") if "Maple" in kind else hexc("#6E4222"))
    if "Maple" in kind:
        rng = random.Random(len(kind))
        for i in range(7):
            x, y = rng.uniform(35, 135), rng.uniform(14, 80)
            cv.fill(cv.star(x, y, 5, 2.6, 5, rng.uniform(-120, -60), round_=0.6), [hexc("#FFC21F"), hexc("#E8321E")][i % 2])
    return trimmed(cv)


def scene_bush(name):
    cv = Canvas(120, 70)
    bush = union(cv.circle(34, 44, 26), cv.circle(62, 34, 32), cv.circle(90, 46, 24), cv.rect(10, 46, 110, 70))
    bush = inter(bush, cv.rect(0, 0, 120, 70))
    cv.fill(dilate(bush, 1.5), hexc("#2A7A2E"))
    cv.fill(bush, cv.vgrad([hexc("#7ED35A"), hexc("#3C9A3A")], 4, 70))
    for x, y in ((40, 30), (70, 20), (88, 38)):
        cv.fill(cv.circle(x, y, 5), alpha(WHITE, 50))
    return trimmed(cv)


def scene_picket(name):
    cv = Canvas(220, 70)
    for i in range(10):
        x = 4 + i * 22
        cv.fill(cv.poly([(x, 14), (x + 7, 2), (x + 14, 14), (x + 14, 70), (x, 70)]), hexc("#FFFFFF"))
        cv.fill(cv.rect(x + 11, 14, x + 14, 70), hexc("#D8DEE6"))
    cv.fill(cv.rect(0, 24, 220, 31), hexc("#EDEDED"))
    cv.fill(cv.rect(0, 50, 220, 57), hexc("#EDEDED"))
    return trimmed(cv)


def scene_fence(name):
    cv = Canvas(220, 64)
    for x in (6, 76, 146, 208):
        cv.fill(cv.rect(x, 4, x + 10, 64), cv.hgrad([hexc("#B07A42"), hexc("#7A4A22")], x, x + 10))
    for y in (16, 38):
        cv.fill(cv.rect(0, y, 220, y + 8), cv.vgrad([hexc("#D09A5A"), hexc("#9A6A34")], y, y + 8))
    return trimmed(cv)


def scene_barrel(name):
    cv = Canvas(64, 84)
    body = cv.rrect(4, 2, 60, 82, 18)
    cv.fill(dilate(body, 1.5), hexc("#4A2A12"))
    cv.fill(body, cv.hgrad([hexc("#B07A42"), hexc("#8E5B34"), hexc("#6A3E1E")], 4, 60))
    for y in (14, 66):
        cv.fill(inter(body, cv.rect(0, y, 64, y + 5)), hexc("#5A5F66"))
    return trimmed(cv)


def scene_tumbleweed(name):
    cv = Canvas(64, 64)
    rng = random.Random(5)
    for _ in range(14):
        a = rng.uniform(0, 360)
        cv.fill(cv.arc(32, 32, rng.uniform(14, 28), rng.uniform(14, 28), a, a + rng.uniform(90, 200), 2.2),
                [hexc("#A67C52"), hexc("#8A5E34"), hexc("#C49A6A")][_ % 3])
    return trimmed(cv)


def scene_signpost(name):
    cv = Canvas(90, 110)
    cv.fill(cv.rect(40, 30, 50, 110), cv.hgrad([hexc("#9A6A34"), hexc("#6B4226")], 40, 50))
    board = cv.poly([(4, 12), (74, 12), (88, 28), (74, 44), (4, 44)])
    cv.fill(dilate(board, 1.5), hexc("#4A2A12"))
    cv.fill(board, cv.vgrad([hexc("#C08A52"), hexc("#8E5B34")], 12, 44))
    for y in (22, 32):
        cv.fill(cv.rect(14, y, 66, y + 3), alpha(hexc("#4A2A12"), 160))
    return trimmed(cv)


def scene_barn(name):
    cv = Canvas(180, 150)
    body = cv.rect(20, 52, 160, 150)
    roof = cv.poly([(8, 60), (36, 10), (144, 10), (172, 60)])
    cv.fill(dilate(union(body, roof), 1.5), hexc("#5A1810"))
    cv.fill(body, cv.hgrad([hexc("#E0443A"), hexc("#C22A22")], 20, 160))
    cv.fill(roof, cv.vgrad([hexc("#8A3A2A"), hexc("#6A2418")], 10, 60))
    cv.fill(cv.rect(62, 92, 118, 150), WHITE)
    cv.fill(cv.rect(67, 97, 113, 150), hexc("#B8261E"))
    cv.fill(cv.stroke([(67, 97), (113, 150)], 4), WHITE)
    cv.fill(cv.stroke([(113, 97), (67, 150)], 4), WHITE)
    cv.fill(cv.rect(78, 30, 102, 50), WHITE)
    cv.fill(cv.rect(82, 34, 98, 46), hexc("#5A2A18"))
    return trimmed(cv)


def scene_silo(name):
    cv = Canvas(60, 170)
    cv.fill(cv.rect(6, 28, 54, 170), cv.hgrad([hexc("#D8DEE6"), hexc("#A8B4C2")], 6, 54))
    cv.fill(cv.ellipse(6, 4, 54, 52), cv.hgrad([hexc("#A8B4C6"), hexc("#7A8798")], 6, 54))
    for y in (60, 92, 124):
        cv.fill(cv.rect(6, y, 54, y + 3), hexc("#8A97A8"))
    return trimmed(cv)


def scene_haystack(name):
    cv = Canvas(110, 84)
    stack = union(cv.ellipse(4, 4, 106, 120), cv.rect(4, 60, 106, 84))
    stack = inter(stack, cv.rect(0, 0, 110, 84))
    cv.fill(dilate(stack, 1.5), hexc("#A8801A"))
    cv.fill(stack, cv.vgrad([hexc("#FFE27A"), hexc("#E8B63A")], 4, 84))
    rng = random.Random(9)
    for _ in range(24):
        x, y = rng.uniform(14, 96), rng.uniform(14, 78)
        cv.fill(inter(stack, cv.stroke([(x, y), (x + rng.uniform(-6, 6), y + 9)], 1.4)), alpha(hexc("#B88A1A"), 170))
    return trimmed(cv)


def skyline(cv, pts, top, bottom):
    m = cv.poly([(-4, cv.h + 2)] + pts + [(cv.w + 4, cv.h + 2)])
    cv.fill(m, cv.vgrad([top, bottom], 0, cv.h))
    return m


def scene_mountains(name):
    cv = Canvas(768, 150)
    peaks = [(0, 96), (90, 40), (170, 84), (280, 10), (390, 88), (470, 30), (560, 80), (660, 24), (768, 92)]
    m = skyline(cv, peaks, hexc("#8FA8D0"), hexc("#6A84B8"))
    for px, py in peaks:
        if py < 50:
            cap = inter(m, cv.poly([(px - 60, py + 44), (px, py - 4), (px + 60, py + 44), (px + 26, py + 34),
                                    (px + 6, py + 48), (px - 18, py + 34)]))
            cv.fill(cap, WHITE)
    return cv.finish()


def scene_mesas(name):
    cv = Canvas(768, 110)
    tops = [(0, 70), (20, 14), (150, 12), (172, 70), (300, 110), (340, 110), (360, 46), (520, 40), (550, 110),
            (600, 110), (630, 24), (740, 22), (768, 60)]
    m = skyline(cv, tops, hexc("#D9643A"), hexc("#A83E24"))
    for y in (34, 58, 80):
        cv.fill(inter(m, cv.rect(0, y, 768, y + 4)), alpha(hexc("#7A2A14"), 110))
    return cv.finish()


def scene_dunes(name):
    cv = Canvas(768, 80)
    for k, (top, bottom) in enumerate(((hexc("#F0B060"), hexc("#E0964A")), (hexc("#F7C274"), hexc("#E59A48")))):
        pts = [(x, 20 + k * 26 + 14 * math.sin(x / 768 * 2 * math.pi * (2.5 - k) + k * 1.7)) for x in range(0, 769, 16)]
        skyline(cv, pts, top, bottom)
    return cv.finish()


def scene_hills(name):
    """Rolling hills in light greys: the scene data tints them with each map's colour."""
    cv = Canvas(768, 90)
    for k, (top, bottom) in enumerate(((hexc("#E8EEF4"), hexc("#C8D2DC")), (hexc("#FFFFFF"), hexc("#DDE4EA")))):
        pts = [(x, 18 + k * 30 + 14 * math.sin(x / 768 * 2 * math.pi * (2 + k) + k * 2.1)) for x in range(0, 769, 16)]
        skyline(cv, pts, top, bottom)
    return cv.finish()


FORT_STONE = {"Blue": (hexc("#B8C4D4"), hexc("#7E8FA6"), hexc("#2F6FD6")),
              "Red": (hexc("#D8B8A0"), hexc("#A07A62"), hexc("#C0392B"))}


def merlons(cv, x0, x1, y, h, n):
    step = (x1 - x0) / (2 * n - 1)
    return union(*[cv.rect(x0 + 2 * i * step, y, x0 + (2 * i + 1) * step, y + h + 1) for i in range(n)])


def scene_fort_wall(name):
    light, dark, banner = FORT_STONE[name.rsplit("_", 1)[1]]
    cv = Canvas(400, 84)
    wall = union(cv.rect(0, 22, 400, 84), merlons(cv, 0, 400, 6, 16, 13))
    cv.fill(wall, cv.vgrad([light, dark], 6, 84))
    for row, y in enumerate(range(36, 84, 14)):
        cv.fill(cv.rect(0, y, 400, y + 2), alpha(darker(dark, 0.7), 150))
        for x in range(12 + (row % 2) * 20, 400, 40):
            cv.fill(cv.rect(x, y - 12, x + 2, y), alpha(darker(dark, 0.7), 110))
    cv.fill(cv.rect(0, 22, 400, 28), alpha(darker(dark, 0.6), 160))
    gate = union(cv.rect(172, 52, 228, 84), cv.circle(200, 52, 28))
    cv.fill(dilate(gate, 4), darker(dark, 0.75))
    cv.fill(gate, cv.vgrad([hexc("#8A5A2B"), hexc("#5A3414")], 24, 84))
    for x in range(182, 228, 12):
        cv.fill(inter(gate, cv.rect(x, 20, x + 2.5, 84)), alpha(hexc("#3A2008"), 170))
    cv.fill(inter(gate, cv.rect(160, 58, 240, 62)), hexc("#4A4F58"))
    cv.fill(inter(gate, cv.rect(160, 74, 240, 78)), hexc("#4A4F58"))
    cv.fill(cv.poly([(188, 30), (212, 30), (212, 44), (200, 51), (188, 44)]), banner)
    return cv.finish()


def scene_fort_tower(name):
    light, dark, roof = FORT_STONE[name.rsplit("_", 1)[1]]
    cv = Canvas(100, 190)
    body = union(cv.rect(12, 96, 88, 190), cv.rect(6, 80, 94, 100), merlons(cv, 6, 94, 66, 16, 4))
    cv.fill(body, cv.hgrad([lighter(light, 0.2), light, dark], 6, 94))
    for y in range(112, 190, 18):
        cv.fill(cv.rect(12, y, 88, y + 2), alpha(darker(dark, 0.7), 140))
    cv.fill(cv.rect(6, 96, 94, 101), alpha(darker(dark, 0.6), 170))
    window = union(cv.rect(42, 130, 58, 156), cv.circle(50, 130, 8))
    cv.fill(window, hexc("#2A2F3A"))
    cone = cv.poly([(50, 2), (96, 66), (4, 66)])
    cv.fill(dilate(cone, 1.5), darker(roof, 0.5))
    cv.fill(cone, cv.hgrad([lighter(roof, 0.3), roof, darker(roof, 0.7)], 4, 96))
    return cv.finish()


def scene_fort_flag(name):
    colour = FORT_STONE[name.rsplit("_", 1)[1]][2]
    cv = Canvas(64, 84)
    cv.fill(cv.stroke([(6, 2), (6, 82)], 3.5), hexc("#5A5F66"))
    pts = [(7 + 54 * i / 12, 6 + 5 * math.sin(i / 12 * 2 * math.pi)) for i in range(13)]
    flag = cv.poly(pts + [(p[0], p[1] + 28) for p in reversed(pts)])
    cv.fill(dilate(flag, 1.2), darker(colour, 0.55))
    cv.fill(flag, cv.hgrad([lighter(colour, 0.25), colour], 7, 61))
    cv.fill(cv.star(30, 20, 8, 3.5, 5), WHITE)
    return trimmed(cv)


SCENERY = {
    "Scene_Palm": scene_palm, "Scene_Umbrella": scene_umbrella, "Scene_BeachBall": scene_ball,
    "Scene_Cactus": scene_cactus, "Scene_Rock": scene_rock, "Scene_Tent_Orange": scene_tent,
    "Scene_Tent_Blue": scene_tent, "Scene_Campfire": scene_campfire, "Scene_Pine": scene_pine,
    "Scene_SnowPine": scene_pine, "Scene_Snowman": scene_snowman, "Scene_Flag_Red": scene_flag,
    "Scene_Flag_Blue": scene_flag, "Scene_Tree_Tree": scene_tree, "Scene_Tree_MapleRed": scene_tree,
    "Scene_Tree_MapleOrange": scene_tree, "Scene_Tree_MapleYellow": scene_tree, "Scene_Bush": scene_bush,
    "Scene_Picket": scene_picket, "Scene_Fence": scene_fence, "Scene_Barrel": scene_barrel,
    "Scene_Tumbleweed": scene_tumbleweed, "Scene_Signpost": scene_signpost, "Scene_Barn": scene_barn,
    "Scene_Silo": scene_silo, "Scene_Haystack": scene_haystack, "Scene_Mountains": scene_mountains,
    "Scene_Mesas": scene_mesas, "Scene_Dunes": scene_dunes, "Scene_Hills": scene_hills,
    "Scene_FortWall_Blue": scene_fort_wall, "Scene_FortWall_Red": scene_fort_wall,
    "Scene_FortTower_Blue": scene_fort_tower, "Scene_FortTower_Red": scene_fort_tower,
    "Scene_FortFlag_Blue": scene_fort_flag, "Scene_FortFlag_Red": scene_fort_flag,
}
CODE_NAMES += list(SCENERY)


def draw_scenery(name):
    return SCENERY[name](name)


# ----------------------------------------------------------------------------------------------
# Rules. Fixed names first; then the role word of the name (names read "Screen_Role", e.g.
# "Shop_ItemFrame", or "Role_Detail", e.g. "Btn_Green"), in this order; then any picture word.

FIXED_RULES = [
    (re.compile(r"^Icon_ColorIcon_Trophy02_l$"), draw_trophy),
    (re.compile(r"^itemicon_coin_gold_dollar$"), draw_coin),
    (re.compile(r"^Icon_Heart$"), draw_heart),
    (re.compile(r"^Icon_ColorIcon_Map01$"), draw_map_icon),
    (re.compile(r"^map\d+$"), draw_map),
    (re.compile(r"^DailyFrame\d*_[sn]_(Blue|Gray)[12]$"), draw_daily),
    (re.compile(r"^Scene_"), draw_scenery),
]

ROLE_RULES = [
    (("btn", "button"), draw_button),
    (("toggle", "switch"), draw_toggle),
    (("select", "selected", "highlight", "chosen"), draw_select_frame),
    (("panel", "popup", "window", "dialog", "card"), draw_panel),
    (("strip",), draw_strip),
    (("bar", "progress", "slider"), draw_bar),
    (("row",), draw_row),
    (("frame", "cell", "slot"), draw_frame),
    (("toast", "bg", "background", "dim", "mask", "shadow", "divider", "separator", "line", "white", "blank",
      "glow", "light", "shine", "rays", "burst"), draw_plain),
    (("ribbon", "banner", "title", "header"), draw_ribbon),
    (("tab",), draw_tab),
    (("dot", "badge", "reddot"), draw_dot),
    (("icon", "itemicon", "coloricon", "img", "image", "pic", "picture", "item"), draw_icon),
]


def rule_for(name):
    for pattern, fn in FIXED_RULES:
        if pattern.search(name):
            return fn
    ts = set(tokens(name))
    for words, fn in ROLE_RULES:
        if ts.intersection(words):
            return fn
    if icon_kind(name):
        return draw_icon
    return None


# ----------------------------------------------------------------------------------------------
# Packing: shelves of sprites sorted by height, in the narrowest atlas that holds them

def pack(sizes, width):
    order = sorted(range(len(sizes)), key=lambda i: (-sizes[i][1], -sizes[i][0]))
    x = y = shelf = 0
    places = [None] * len(sizes)
    for i in order:
        w, h = sizes[i]
        if w + 2 * PADDING > width:
            return None, None
        if x + w + 2 * PADDING > width:
            x, y, shelf = 0, y + shelf, 0
        places[i] = (x + PADDING, y + PADDING)
        x += w + 2 * PADDING
        shelf = max(shelf, h + 2 * PADDING)
    return places, y + shelf


def extrude(img, p):
    """The sprite with its edge pixels repeated p times around it, so that filtering at its edges
    never blends in the transparent gap between sprites."""
    w, h = img.size
    out = Image.new("RGBA", (w + 2 * p, h + 2 * p), (0, 0, 0, 0))
    out.paste(img.crop((0, 0, w, 1)).resize((w, p)), (p, 0))
    out.paste(img.crop((0, h - 1, w, h)).resize((w, p)), (p, h + p))
    out.paste(img.crop((0, 0, 1, h)).resize((p, h)), (0, p))
    out.paste(img.crop((w - 1, 0, w, h)).resize((p, h)), (w + p, p))
    for cx, cy, ox, oy in ((0, 0, 0, 0), (w - 1, 0, w + p, 0), (0, h - 1, 0, h + p), (w - 1, h - 1, w + p, h + p)):
        out.paste(img.getpixel((cx, cy)), (ox, oy, ox + p, oy + p))
    out.paste(img, (p, p))
    return out


def build_atlas(images):
    names = list(images)
    sizes = [images[n].size for n in names]
    best = None
    for width in (512, 1024, 2048):
        places, height = pack(sizes, width)
        if places is None or height > MAX_ATLAS:
            continue
        height = (height + 15) // 16 * 16
        if best is None or width * height < best[0] * best[1]:
            best = (width, height, places)
    if best is None:
        sys.exit("make_art: the sprites do not fit into a %dx%d atlas" % (MAX_ATLAS, MAX_ATLAS))
    width, height, places = best
    sheet = Image.new("RGBA", (width, height), (0, 0, 0, 0))
    rects = {}
    for n, (x, y) in zip(names, places):
        img = images[n]
        w, h = img.size
        sheet.paste(extrude(img, PADDING), (x - PADDING, y - PADDING))
        rects[n] = [x, y, w, h]
    return sheet, rects


def read_names(path):
    names = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            n = line.strip()
            if n and not n.startswith("#") and n not in names:
                names.append(n)
    return names


def preview(images, path):
    """All sprites on a checkerboard, for looking at the art."""
    cell = 272
    cols = 6
    rows = (len(images) + cols - 1) // cols
    sheet = Image.new("RGBA", (cols * cell, rows * cell), (255, 255, 255, 255))
    d = ImageDraw.Draw(sheet)
    for y in range(0, rows * cell, 16):
        for x in range(0, cols * cell, 16):
            if (x // 16 + y // 16) % 2:
                d.rectangle([x, y, x + 15, y + 15], fill=(220, 224, 230, 255))
    for i, n in enumerate(images):
        img = images[n]
        s = min(1.0, (cell - 16) / max(img.size))
        if s < 1.0:
            img = img.resize((int(img.size[0] * s), int(img.size[1] * s)), Image.LANCZOS)
        x = (i % cols) * cell + (cell - img.size[0]) // 2
        y = (i // cols) * cell + (cell - img.size[1]) // 2
        sheet.alpha_composite(img, (x, y))
    sheet.save(path)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--names", default=os.path.join(ATLAS_DIR, "names.txt"))
    ap.add_argument("--out", default=ATLAS_DIR)
    ap.add_argument("--sheet", help="also write a preview of every sprite to this PNG")
    args = ap.parse_args()

    names = list(CODE_NAMES)
    for n in read_names(args.names):
        if n not in names:
            names.append(n)
    missing = [n for n in names if rule_for(n) is None]
    if missing:
        print("make_art: no drawing rule for %d sprite name(s):" % len(missing), file=sys.stderr)
        for n in missing:
            print("  " + n, file=sys.stderr)
        return 1

    images = {n: rule_for(n)(n) for n in names}
    sheet, rects = build_atlas(images)
    os.makedirs(args.out, exist_ok=True)
    png = os.path.join(args.out, "GUI.png")
    index = os.path.join(args.out, "GUI.json")
    tmp_png, tmp_index = png + ".tmp", index + ".tmp"
    sheet.save(tmp_png, format="PNG", optimize=True)
    lines = ['  "%s": [%d, %d, %d, %d]' % ((n,) + tuple(rects[n])) for n in sorted(rects)]
    with open(tmp_index, "w", encoding="utf-8") as f:
        f.write('{"image": "GUI.png", "sprites": {\n' + ",\n".join(lines) + "\n}}\n")
    json.loads(open(tmp_index, encoding="utf-8").read())  # the index must stay valid JSON
    os.replace(tmp_png, png)
    os.replace(tmp_index, index)
    if args.sheet:
        preview(images, args.sheet)
    print("make_art: %d sprites in a %dx%d atlas" % (len(rects), sheet.size[0], sheet.size[1]))
    if GENERIC:
        print("make_art: drawn as a generic badge (no picture for their words): " + ", ".join(GENERIC))
    return 0


if __name__ == "__main__":
    sys.exit(main())

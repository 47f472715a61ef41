"""Small pixel-art toolkit over Pillow and numpy: shapes, outlines, gradients and text."""

import functools
import math
import os

import numpy as np
from PIL import Image, ImageDraw, ImageFont

from .files import replaced

# One palette for the whole game.
INK = (34, 30, 58, 255)          # outlines
NAVY = (27, 42, 107, 255)
SEA_DEEP = (22, 46, 112, 255)
SEA_MID = (36, 104, 196, 255)
SEA_NEAR = (64, 196, 220, 255)
FOAM = (236, 252, 255, 255)
SKY = (150, 215, 255, 255)
CREAM = (255, 246, 224, 255)
PAPER = (255, 252, 242, 255)
BLUE = (43, 95, 168, 255)
LIGHT_BLUE = (170, 214, 250, 255)
ORANGE = (255, 140, 42, 255)
YELLOW = (255, 214, 64, 255)
GOLD = (255, 196, 36, 255)
RED = (232, 64, 56, 255)
GREEN = (72, 190, 92, 255)
WHITE = (255, 255, 255, 255)
BLACK = (0, 0, 0, 255)
GREY = (150, 150, 160, 255)
OTTER = (138, 90, 59, 255)
OTTER_DARK = (98, 62, 40, 255)
OTTER_FACE = (236, 212, 172, 255)
CORAL = (255, 150, 110, 255)
CORAL_DARK = (222, 96, 74, 255)
SHELL_LIGHT = (255, 222, 190, 255)


def overlay(img):
    """A transparent layer the size of img and its drawing context; composite it with
    img.alpha_composite(layer) so translucent strokes blend over what is there."""
    layer = Image.new("RGBA", img.size, (0, 0, 0, 0))
    return layer, ImageDraw.Draw(layer)


def blank(w, h, colour=(0, 0, 0, 0)):
    return Image.new("RGBA", (w, h), colour)


def rgba(c, a=None):
    c = tuple(c)
    if len(c) == 3:
        c = c + (255,)
    if a is not None:
        c = c[:3] + (a,)
    return c


def mix(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(4))


def lighter(c, t=0.35):
    return mix(rgba(c), WHITE, t)


def darker(c, t=0.35):
    return mix(rgba(c), (0, 0, 0, c[3] if len(c) > 3 else 255), t)


# The game's own font files (assets/fonts/, copied by tools/copy-fonts), never the system's.
FONTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets", "fonts")


@functools.lru_cache(maxsize=None)
def font(size, bold=True, ja=False):
    if ja:
        name = "ipag.ttf"
    else:
        name = "LiberationSans-Bold.ttf" if bold else "LiberationSans-Regular.ttf"
    return ImageFont.truetype(os.path.join(FONTS, name), size)


def has_japanese(s):
    return any(ord(ch) > 0x2000 for ch in s)


def text(img, xy, s, size, fill=WHITE, stroke=0, stroke_fill=INK, anchor="mm", ja=None,
         bold=True, sharp=False, max_width=None):
    """Draws s centred (by default) on xy; shrinks the size until it fits max_width."""
    if ja is None:
        ja = has_japanese(s)
    # Drawn on its own layer and composited, so anti-aliased edges blend instead of punching
    # see-through holes into opaque pictures.
    target = img
    img = blank(*target.size)
    d = ImageDraw.Draw(img)
    if sharp:
        d.fontmode = "1"
    while True:
        f = font(size, bold, ja)
        box = d.textbbox((0, 0), s, font=f, stroke_width=stroke, anchor=anchor)
        if max_width is None or box[2] - box[0] <= max_width or size <= 6:
            break
        size -= 1
    d.text(xy, s, font=f, fill=fill, stroke_width=stroke, stroke_fill=stroke_fill, anchor=anchor)
    target.alpha_composite(img)
    return size


def alpha(img):
    return np.asarray(img)[:, :, 3]


def outline(img, colour=INK, width=1, diagonal=True):
    """Adds a solid outline around every non-transparent pixel (outside the shape)."""
    a = np.asarray(img).copy()
    mask = a[:, :, 3] > 0
    grown = mask.copy()
    for _ in range(width):
        g = grown.copy()
        g[1:, :] |= grown[:-1, :]
        g[:-1, :] |= grown[1:, :]
        g[:, 1:] |= grown[:, :-1]
        g[:, :-1] |= grown[:, 1:]
        if diagonal:
            g[1:, 1:] |= grown[:-1, :-1]
            g[:-1, :-1] |= grown[1:, 1:]
            g[1:, :-1] |= grown[:-1, 1:]
            g[:-1, 1:] |= grown[1:, :-1]
        grown = g
    ring = grown & ~mask
    a[ring] = rgba(colour)
    return Image.fromarray(a, "RGBA")


def inner_shade(img, light=(255, 255, 255, 90), dark=(0, 0, 0, 70), size=2):
    """Pixel-art bevel: lightens the top-left inner edge and darkens the bottom-right one."""
    a = np.asarray(img).astype(np.int32).copy()
    mask = a[:, :, 3] > 0
    top = mask.copy()
    top[size:, :] &= ~mask[:-size, :]
    top[:size, :] = mask[:size, :]
    bottom = mask.copy()
    bottom[:-size, :] &= ~mask[size:, :]
    bottom[-size:, :] = mask[-size:, :]
    for sel, c in ((top, light), (bottom, dark)):
        t = c[3] / 255.0
        for ch in range(3):
            a[:, :, ch][sel] = (a[:, :, ch][sel] * (1 - t) + c[ch] * t).astype(np.int32)
    return Image.fromarray(a.clip(0, 255).astype(np.uint8), "RGBA")


def vgradient(w, h, stops):
    """Vertical gradient through (t, colour) stops, t from 0 (top) to 1 (bottom)."""
    a = np.zeros((h, w, 4), np.float64)
    for y in range(h):
        t = y / max(h - 1, 1)
        for i in range(len(stops) - 1):
            t0, c0 = stops[i]
            t1, c1 = stops[i + 1]
            if t0 <= t <= t1:
                u = (t - t0) / max(t1 - t0, 1e-9)
                a[y, :, :] = [c0[k] + (c1[k] - c0[k]) * u for k in range(4)]
                break
    return Image.fromarray(a.round().clip(0, 255).astype(np.uint8), "RGBA")


def masked(fill_img, mask_img):
    """fill_img where mask_img is opaque, keeping mask_img's alpha."""
    f = np.asarray(fill_img).copy()
    m = np.asarray(mask_img)
    f[:, :, 3] = np.minimum(f[:, :, 3], m[:, :, 3])
    f[m[:, :, 3] == 0] = 0
    return Image.fromarray(f, "RGBA")


def rounded(w, h, r, fill, border=None, bw=2):
    img = blank(w, h)
    d = ImageDraw.Draw(img)
    if border is not None:
        d.rounded_rectangle((0, 0, w - 1, h - 1), r, fill=border)
        d.rounded_rectangle((bw, bw, w - 1 - bw, h - 1 - bw), max(r - bw, 0), fill=fill)
    else:
        d.rounded_rectangle((0, 0, w - 1, h - 1), r, fill=fill)
    return img


def button(w, h, face, label=None, size=16, pressed=False, r=None, label_fill=WHITE, ja=None,
           stroke_fill=None):
    """A chunky rounded button with a darker rim and a lighter top half."""
    r = min(h // 2, 10) if r is None else r
    img = blank(w, h)
    d = ImageDraw.Draw(img)
    rim = darker(face, 0.45)
    off = 2 if pressed else 0
    d.rounded_rectangle((0, 3, w - 1, h - 1), r, fill=rim)
    top = darker(face, 0.15) if pressed else face
    d.rounded_rectangle((0, off, w - 1, h - 4 + off), r, fill=top)
    d.rounded_rectangle((3, off + 2, w - 4, (h - 4) // 2 + off), max(r - 3, 2),
                        fill=lighter(top, 0.25))
    d.rounded_rectangle((0, off, w - 1, h - 4 + off), r, outline=INK, width=2)
    d.rounded_rectangle((0, 3, w - 1, h - 1), r, outline=INK, width=2)
    d.rounded_rectangle((0, off, w - 1, h - 4 + off), r, outline=INK, width=2)
    if label:
        text(img, (w // 2, (h - 4) // 2 + off + 1), label, size, fill=label_fill, stroke=2,
             stroke_fill=rim if stroke_fill is None else stroke_fill, ja=ja, max_width=w - 10)
    return img


def paste(dst, src, xy):
    """Replaces the pixels under src (frames own their rectangles)."""
    dst.paste(src, (int(xy[0]), int(xy[1])))


def over(dst, src, xy):
    """Alpha-composites src onto dst."""
    layer = blank(*dst.size)
    layer.paste(src, (int(xy[0]), int(xy[1])))
    dst.alpha_composite(layer)


def centre_on(canvas, src, cx, cy):
    over(canvas, src, (int(cx - src.width // 2), int(cy - src.height // 2)))


def star(cx, cy, r_out, r_in, points=5, rot=-90):
    pts = []
    for i in range(points * 2):
        r = r_out if i % 2 == 0 else r_in
        a = math.radians(rot + i * 180 / points)
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return pts


def desaturate(img, dim=0.55):
    a = np.asarray(img).astype(np.float64).copy()
    g = (a[:, :, 0] * 0.3 + a[:, :, 1] * 0.59 + a[:, :, 2] * 0.11) * dim + 40
    for ch in range(3):
        a[:, :, ch] = g
    return Image.fromarray(a.clip(0, 255).astype(np.uint8), "RGBA")


def zero_transparent(img):
    """Transparent pixels become (0, 0, 0, 0): nothing glows under additive blending."""
    a = np.asarray(img).copy()
    a[a[:, :, 3] == 0] = 0
    return Image.fromarray(a, "RGBA")


def save_png(img, path):
    with replaced(path) as out:
        zero_transparent(img).save(out, "PNG", optimize=True)

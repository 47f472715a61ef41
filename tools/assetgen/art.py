"""Drawings shared by the sheets: scallops, otters, items, badges, water."""

import math

import numpy as np
from PIL import Image, ImageDraw

from .paint import (BLACK, BLUE, CORAL, CORAL_DARK, CREAM, FOAM, GOLD, GREEN, GREY, INK, LIGHT_BLUE,
                    ORANGE, OTTER, OTTER_DARK, OTTER_FACE, RED, SHELL_LIGHT, WHITE, YELLOW, blank,
                    darker, inner_shade, lighter, mix, outline, rgba, star, text, vgradient, masked)

SHELL_COLOURS = {
    0: (CORAL, SHELL_LIGHT, CORAL_DARK),                                   # normal
    1: ((255, 196, 40, 255), (255, 240, 160, 255), (214, 120, 20, 255)),   # machine gun: gold
    2: ((90, 230, 255, 255), (230, 255, 255, 255), (30, 140, 230, 255)),   # laser: glowing cyan
    3: ((96, 98, 120, 255), (170, 172, 190, 255), (52, 52, 70, 255)),      # bomb: iron
}


def scallop(kind=0, size=56):
    """A fan-shaped scallop shell, hinge at the bottom, drawn for a size x size frame."""
    s = size / 56.0
    body, light, rib = SHELL_COLOURS.get(kind, SHELL_COLOURS[0])
    img = blank(size, size)
    d = ImageDraw.Draw(img)
    cx = size / 2
    # Fan: an ellipse crown over a wedge that narrows to the hinge.
    d.ellipse((6 * s, 7 * s, 50 * s, 43 * s), fill=body)
    d.polygon([(9 * s, 28 * s), (47 * s, 28 * s), (33 * s, 46 * s), (23 * s, 46 * s)], fill=body)
    # Hinge ears.
    d.polygon([(15 * s, 43 * s), (41 * s, 43 * s), (38 * s, 50 * s), (18 * s, 50 * s)], fill=rib)
    grad = vgradient(size, size, [(0, light), (0.55, body), (1, body)])
    img = masked(grad, img)
    d = ImageDraw.Draw(img)
    hinge = (cx, 46 * s)
    for i in range(7):
        a = math.radians(-150 + i * 20)
        r = 34 * s
        d.line([hinge, (cx + r * math.cos(a) * 0.78, hinge[1] + r * math.sin(a) * 1.02)],
               fill=rib, width=max(2, int(2 * s)))
    d.rectangle((18 * s, 45 * s, 38 * s, 46 * s), fill=darker(rib, 0.2))
    img = outline(img, INK if kind != 2 else (20, 80, 160, 255), max(1, int(2 * s)))
    d = ImageDraw.Draw(img)
    # Shine.
    d.ellipse((15 * s, 13 * s, 22 * s, 19 * s), fill=(255, 255, 255, 230))
    if kind == 1:   # machine gun: speed stripes on both sides
        for y in (16, 24, 32):
            d.line([(1 * s, y * s), (5 * s, y * s)], fill=RED, width=max(1, int(2 * s)))
            d.line([(51 * s, y * s), (55 * s, y * s)], fill=RED, width=max(1, int(2 * s)))
    if kind == 2:   # laser: a white-hot core
        d.ellipse((22 * s, 20 * s, 34 * s, 32 * s), fill=(255, 255, 255, 255))
    if kind == 3:   # bomb: fuse and spark on the crown
        d.line([(cx, 8 * s), (cx + 5 * s, 2 * s)], fill=(200, 160, 90, 255), width=max(1, int(2 * s)))
        d.polygon(star(cx + 6 * s, 2.5 * s, 3.5 * s, 1.5 * s), fill=YELLOW)
        d.ellipse((cx - 5 * s, 22 * s, cx + 5 * s, 32 * s), fill=RED)
    return img


def water_ring(img, cx, cy, rx, ry, colour=FOAM, width=2, fill=(190, 240, 255, 110)):
    d = ImageDraw.Draw(img)
    d.ellipse((cx - rx, cy - ry, cx + rx, cy + ry), fill=fill)
    d.ellipse((cx - rx, cy - ry, cx + rx, cy + ry), outline=colour, width=width)
    d.arc((cx - rx + 4, cy - ry + 2, cx + rx - 4, cy + ry + 2), 200, 340, fill=WHITE, width=1)


def droplets(img, cx, base, spread, height, count, seed):
    rng = np.random.default_rng(seed)
    d = ImageDraw.Draw(img)
    for _ in range(count):
        x = cx + rng.uniform(-spread, spread)
        y = base - rng.uniform(0, height) * (1 - abs(x - cx) / (spread * 1.3))
        r = rng.uniform(1.5, 3.5)
        d.ellipse((x - r, y - r, x + r, y + r), fill=FOAM, outline=(120, 200, 240, 255))


def otter_figure(size=128, paws=True):
    """An upright sea otter seen from the front, 128 x 128, waterline left to the caller."""
    img = blank(size, size)
    d = ImageDraw.Draw(img)
    # Body.
    d.ellipse((36, 46, 92, 118), fill=OTTER)
    d.ellipse((46, 56, 82, 112), fill=lighter(OTTER, 0.18))
    # Head with ears.
    d.ellipse((36, 14, 48, 26), fill=OTTER_DARK)
    d.ellipse((80, 14, 92, 26), fill=OTTER_DARK)
    d.ellipse((38, 14, 90, 62), fill=OTTER)
    # Face: the pale muzzle that makes a sea otter.
    d.ellipse((44, 26, 84, 62), fill=OTTER_FACE)
    d.ellipse((50, 20, 78, 40), fill=lighter(OTTER_FACE, 0.2))
    # Eyes with glints.
    for ex in (52, 70):
        d.ellipse((ex, 32, ex + 6, 39), fill=INK)
        d.rectangle((ex + 1, 33, ex + 2, 34), fill=WHITE)
    # Nose, mouth, cheeks.
    d.ellipse((59, 41, 69, 48), fill=INK)
    d.rectangle((61, 42, 63, 43), fill=(120, 110, 130, 255))
    d.line([(64, 48), (64, 51)], fill=INK, width=1)
    d.arc((56, 47, 64, 55), 20, 160, fill=INK, width=1)
    d.arc((64, 47, 72, 55), 20, 160, fill=INK, width=1)
    d.ellipse((47, 44, 53, 49), fill=(255, 160, 150, 255))
    d.ellipse((75, 44, 81, 49), fill=(255, 160, 150, 255))
    for y in (45, 49):   # whiskers
        d.line([(40, y - 2), (52, y)], fill=(255, 255, 255, 255), width=1)
        d.line([(76, y), (88, y - 2)], fill=(255, 255, 255, 255), width=1)
    if paws:
        d.ellipse((46, 64, 60, 76), fill=OTTER_DARK)
        d.ellipse((68, 64, 82, 76), fill=OTTER_DARK)
    img = outline(img, INK, 2)
    return inner_shade(img, (255, 255, 255, 50), (0, 0, 0, 50), 2)


def clip_below(img, y):
    a = np.asarray(img).copy()
    a[int(y):, :, :] = 0
    return Image.fromarray(a, "RGBA")


def otter_afloat():
    img = blank(128, 128)
    water_ring(img, 64, 90, 42, 11)
    body = clip_below(otter_figure(), 92)
    img.alpha_composite(body)
    d = ImageDraw.Draw(img)
    d.arc((22, 79, 106, 101), 10, 170, fill=FOAM, width=2)   # front of the ring over the body
    d.arc((30, 84, 98, 100), 30, 150, fill=WHITE, width=1)
    return img


def otter_rising(step):
    """Appearing: 0 splash, 1 ears break the surface, 2 head out, 3 afloat."""
    if step >= 3:
        return otter_afloat()
    img = blank(128, 128)
    ring = [(22, 6), (32, 8), (38, 10)][step]
    water_ring(img, 64, 90, ring[0], ring[1])
    if step >= 1:
        rise = [0, 30, 62][step]
        fig = otter_figure(paws=False)
        shifted = blank(128, 128)
        shifted.alpha_composite(fig, (0, 92 - 14 - rise))
        # Nothing of the otter below the waterline.
        img.alpha_composite(clip_below(shifted, 92))
        d = ImageDraw.Draw(img)
        d.arc((64 - ring[0], 90 - ring[1], 64 + ring[0], 90 + ring[1]), 10, 170, fill=FOAM, width=2)
    droplets(img, 64, 88, [18, 30, 34][step], [34, 42, 26][step], [14, 12, 8][step], 11 + step)
    return img


def otter_diving(step):
    """Diving away: 0 leaning in, 1 back and tail, 2 only the tail and the splash."""
    img = blank(128, 128)
    if step == 0:
        # Rolling forward: drawn upright, sunk to the chest, then tipped as a whole.
        fig = blank(128, 128)
        fig.alpha_composite(otter_figure(paws=False), (0, 22))
        fig = clip_below(fig, 92)
        fig = fig.rotate(-28, resample=Image.NEAREST, center=(64, 92))
        water_ring(img, 64, 92, 40, 11)
        img.alpha_composite(clip_below(fig, 94))
        d = ImageDraw.Draw(img)
        d.arc((24, 81, 104, 103), 10, 170, fill=FOAM, width=2)
        droplets(img, 64, 90, 30, 22, 10, 31)
    elif step == 1:
        water_ring(img, 64, 92, 44, 12)
        d = ImageDraw.Draw(img)
        d.ellipse((36, 66, 92, 110), fill=OTTER)   # the back
        d.polygon([(84, 80), (104, 56), (110, 62), (92, 90)], fill=OTTER_DARK)   # tail
        tmp = outline(clip_below(img.copy(), 94), INK, 2)
        img = blank(128, 128)
        water_ring(img, 64, 92, 44, 12)
        img.alpha_composite(clip_below(tmp, 94))
        droplets(img, 64, 90, 40, 36, 16, 32)
    else:
        water_ring(img, 64, 92, 46, 13)
        d = ImageDraw.Draw(img)
        d.polygon([(60, 92), (74, 60), (82, 64), (70, 94)], fill=OTTER_DARK)
        tmp = outline(clip_below(img.copy(), 94), INK, 2)
        img = blank(128, 128)
        water_ring(img, 64, 92, 46, 13)
        img.alpha_composite(clip_below(tmp, 94))
        droplets(img, 64, 90, 44, 50, 22, 33)
    return img


def glow(size, colour=(255, 250, 210), rays=12, seed=0):
    """Additive flash: bright core and rays on black, so only the light adds up."""
    c = (size - 1) / 2
    y, x = np.mgrid[0:size, 0:size]
    r = np.hypot(x - c, y - c) / c
    a = np.arctan2(y - c, x - c)
    core = np.clip(1 - r * 1.6, 0, 1) ** 1.5
    ray = np.clip(np.cos(a * rays) * 0.5 + 0.5, 0, 1) ** 6 * np.clip(1 - r, 0, 1) ** 1.2
    ring = np.exp(-((r - 0.62) / 0.07) ** 2) * 0.55
    inten = np.clip(core + ray * 0.8 + ring, 0, 1)
    inten[r >= 0.98] = 0
    # Quantise to a few steps for the pixel look.
    inten = np.round(inten * 8) / 8
    out = np.zeros((size, size, 4), np.uint8)
    for ch in range(3):
        out[:, :, ch] = (inten * colour[ch]).astype(np.uint8)
    out[:, :, 3] = (inten * 255).astype(np.uint8)
    return Image.fromarray(out, "RGBA")


def halo(size=144):
    """Sunburst of 12 rays: turning it by 30 degrees gives the same picture, so it loops."""
    c = (size - 1) / 2
    y, x = np.mgrid[0:size, 0:size]
    r = np.hypot(x - c, y - c) / c
    a = np.arctan2(y - c, x - c)
    rays = (np.cos(a * 12) > 0.25) & (r < 0.98)
    soft = np.clip(1.1 - r, 0, 1)
    out = np.zeros((size, size, 4), np.uint8)
    out[:, :, 0] = 255
    out[:, :, 1] = (230 - 40 * r).clip(0, 255).astype(np.uint8)
    out[:, :, 2] = (120 - 80 * r).clip(0, 255).astype(np.uint8)
    al = np.where(rays, 60 + 170 * soft, 25 * soft * (r < 0.98))
    al = np.round(al / 32) * 32
    out[:, :, 3] = al.clip(0, 255).astype(np.uint8)
    return Image.fromarray(out, "RGBA")


MEDAL = {
    "wood": ((176, 128, 84, 255), (222, 178, 128, 255)),
    "bronze": ((205, 127, 50, 255), (246, 190, 120, 255)),
    "silver": ((176, 186, 200, 255), (240, 246, 255, 255)),
    "gold": ((240, 180, 20, 255), (255, 242, 140, 255)),
    "platinum": ((110, 210, 230, 255), (220, 252, 255, 255)),
    "rainbow": ((220, 90, 200, 255), (255, 210, 250, 255)),
}


def medal(size, metal, emblem=None, ribbon=None, stars=0, label=None):
    img = blank(size, size)
    d = ImageDraw.Draw(img)
    base, shine = MEDAL[metal]
    s = size / 80.0
    if ribbon:
        d.polygon([(24 * s, 0), (40 * s, 0), (34 * s, 30 * s), (22 * s, 28 * s)], fill=ribbon[0])
        d.polygon([(40 * s, 0), (56 * s, 0), (58 * s, 28 * s), (46 * s, 30 * s)], fill=ribbon[1])
    m = 6 * s if ribbon else 3 * s
    top = 14 * s if ribbon else 3 * s
    d.ellipse((m, top, size - 1 - m, size - 1 - 2 * s), fill=darker(base, 0.25))
    d.ellipse((m + 4 * s, top + 4 * s, size - 1 - m - 4 * s, size - 1 - 6 * s), fill=base)
    d.pieslice((m + 4 * s, top + 4 * s, size - 1 - m - 4 * s, size - 1 - 6 * s), 190, 280, fill=shine)
    d.ellipse((m + 9 * s, top + 9 * s, size - 1 - m - 9 * s, size - 1 - 11 * s), fill=base)
    if metal == "rainbow":
        cols = [RED, ORANGE, YELLOW, GREEN, (80, 160, 255, 255), (170, 90, 230, 255)]
        for i, c in enumerate(cols):
            d.arc((m + 4 * s + i, top + 4 * s + i, size - 1 - m - 4 * s - i, size - 1 - 6 * s - i),
                  0, 360, fill=c, width=1)
    img = outline(img, INK, max(1, int(2 * s)))
    cx = size / 2
    cy = (top + size - 2 * s) / 2
    if emblem is not None:
        shell = emblem.resize((int(emblem.width * s * 0.62), int(emblem.height * s * 0.62)),
                              Image.NEAREST)
        img.alpha_composite(shell, (int(cx - shell.width / 2), int(cy - shell.height / 2)))
    if label:
        text(img, (cx, cy + 1), label, int(20 * s), fill=WHITE, stroke=2, stroke_fill=darker(base, 0.5))
    if stars:
        d = ImageDraw.Draw(img)
        for i in range(stars):
            sx = cx + (i - (stars - 1) / 2) * 11 * s
            d.polygon(star(sx, size - 9 * s, 6 * s, 2.6 * s), fill=YELLOW, outline=INK)
    return img


def item_icon(kind, size=48):
    """HUD icons of items 1-4 (and 0: a scallop) on a round badge."""
    img = blank(size, size)
    d = ImageDraw.Draw(img)
    s = size / 48.0
    faces = {0: CORAL, 1: (255, 170, 40, 255), 2: (60, 150, 255, 255), 3: (120, 110, 140, 255),
             4: (80, 170, 90, 255)}
    face = faces[kind]
    d.ellipse((1 * s, 1 * s, size - 2 * s, size - 2 * s), fill=darker(face, 0.3))
    d.ellipse((3 * s, 2 * s, size - 4 * s, size - 5 * s), fill=face)
    d.pieslice((6 * s, 4 * s, size - 7 * s, size - 8 * s), 200, 300, fill=lighter(face, 0.35))
    if kind == 0:
        sh = scallop(0, int(34 * s))
        img.alpha_composite(sh, (int(7 * s), int(6 * s)))
    elif kind == 1:
        for i, off in enumerate((-9, 0, 9)):
            sh = scallop(1, int(22 * s))
            img.alpha_composite(sh, (int((13 + off) * s), int((13 - abs(off) * 0.3 + i) * s)))
        d = ImageDraw.Draw(img)
        # Top right: the HUD's count digit sits on the bottom right. Too small to read below
        # 32 pixels (the status window's rows say it in words).
        if size >= 32:
            text(img, (size * 0.76, size * 0.2), "x5", int(13 * s), fill=WHITE, stroke=2)
    elif kind == 2:
        d.polygon([(24 * s, 8 * s), (30 * s, 8 * s), (27 * s, 40 * s)], fill=(200, 250, 255, 255))
        for i in range(4):
            y = (30 - i * 7) * s
            r = (5 - i) * s
            d.ellipse((27 * s - r, y - r, 27 * s + r, y + r), fill=(180, 245, 255, 255))
        sh = scallop(2, int(24 * s))
        img.alpha_composite(sh, (int(14 * s), int(22 * s)))
    elif kind == 3:
        d.ellipse((10 * s, 14 * s, 36 * s, 40 * s), fill=(40, 40, 56, 255), outline=INK)
        d.ellipse((15 * s, 18 * s, 21 * s, 24 * s), fill=(150, 150, 180, 255))
        d.rectangle((20 * s, 9 * s, 27 * s, 15 * s), fill=(90, 90, 110, 255), outline=INK)
        d.line([(24 * s, 9 * s), (32 * s, 4 * s)], fill=(220, 180, 100, 255), width=max(1, int(2 * s)))
        d.polygon(star(34 * s, 4 * s, 5 * s, 2 * s), fill=YELLOW)
    elif kind == 4:
        c = size / 2 - 1.5 * s
        d.ellipse((c - 15 * s, c - 15 * s, c + 15 * s, c + 15 * s), outline=INK, width=max(2, int(3 * s)))
        d.ellipse((c - 15 * s, c - 15 * s, c + 15 * s, c + 15 * s), outline=WHITE, width=max(1, int(1 * s)))
        for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
            d.line([(c + dx * 6 * s, c + dy * 6 * s), (c + dx * 19 * s, c + dy * 19 * s)], fill=INK,
                   width=max(2, int(3 * s)))
        d.ellipse((c - 2 * s, c - 2 * s, c + 2 * s, c + 2 * s), fill=RED)
    img = outline(img, INK, 1)
    return img


def arrow(w, h, direction, face=YELLOW):
    img = blank(w, h)
    d = ImageDraw.Draw(img)
    if direction == "left":
        pts = [(w - 3, 2), (w - 3, h - 3), (2, h / 2)]
    elif direction == "right":
        pts = [(2, 2), (2, h - 3), (w - 3, h / 2)]
    elif direction == "down":
        pts = [(2, 2), (w - 3, 2), (w / 2, h - 3)]
    else:
        pts = [(2, h - 3), (w - 3, h - 3), (w / 2, 2)]
    d.polygon(pts, fill=face)
    img = outline(img, INK, 2)
    return inner_shade(img, (255, 255, 255, 120), (0, 0, 0, 60), 2)

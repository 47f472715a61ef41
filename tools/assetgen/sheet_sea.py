"""sea_otter2.png: the sea, waves, sniper scope, level-up and bonus panels, support page
(1024 x 1024)."""

import math

import numpy as np
from PIL import Image, ImageDraw

from . import art
from .paint import (BLACK, BLUE, CREAM, FOAM, GOLD, GREEN, INK, LIGHT_BLUE, ORANGE, PAPER, RED,
                    WHITE, YELLOW, blank, darker, lighter, outline, paste, rounded, star, text,
                    vgradient, desaturate, overlay, font)
from .sheet_otter import heading

FILE = "sea_otter2.png"
W = H = 1024


def play_background():
    """Sky over a sea that is deep and dark at the horizon and bright near the player."""
    img = vgradient(320, 480, [(0, (110, 190, 250, 255)), (0.17, (196, 236, 255, 255)),
                               (0.172, (18, 40, 104, 255)), (0.40, (26, 78, 170, 255)),
                               (0.70, (40, 150, 212, 255)), (1, (84, 214, 222, 255))])
    layer, d = overlay(img)
    # Distant island and clouds on the horizon (screen y ~ 82).
    d.ellipse((214, 66, 300, 96), fill=(60, 130, 90, 255))
    d.rectangle((214, 82, 300, 83), fill=(18, 40, 104, 255))
    for cx, cy, r in ((40, 30, 14), (60, 26, 18), (82, 32, 12), (180, 50, 11), (196, 46, 15)):
        d.ellipse((cx - r, cy - r * 0.6, cx + r, cy + r * 0.6), fill=(255, 255, 255, 230))
    rng = np.random.default_rng(7)
    # Glints: sparse and tiny far away, larger near.
    for i in range(160):
        t = (i / 160) ** 1.6
        y = 86 + t * 390
        x = rng.uniform(0, 320)
        ln = 1 + t * 9
        a = int(80 + t * 120)
        d.line([(x, y), (x + ln, y)], fill=(255, 255, 255, a), width=1 if t < 0.6 else 2)
    d.rectangle((0, 82, 319, 82), fill=(230, 248, 255, 255))
    img.alpha_composite(layer)
    return img


def waves():
    """Wave crests that scroll left; every crest is drawn at x and x +- 480, so the strip
    repeats every 480 pixels without a seam."""
    img = blank(480, 320)
    d = ImageDraw.Draw(img)
    rows = 9
    for r in range(rows):
        t = r / (rows - 1)
        y0 = 8 + (t ** 1.5) * 296
        amp = 1.5 + t * 6
        crests = 6 - int(t * 3)   # whole crests per strip: the sine wraps exactly
        period = 480 / crests
        width = 1 if t < 0.4 else 2
        col = (255, 255, 255, int(70 + 150 * t))
        pts = [(x, y0 + math.sin(2 * math.pi * x / period + r * 1.7) * amp)
               for x in range(-2, 483, 2)]
        d.line(pts, fill=col, width=width)
        rr = 1 + t * 3
        for k in range(crests):
            # Crest top: where the sine is -1.
            cx = ((0.75 - r * 1.7 / (2 * math.pi)) % 1.0) * period + k * period
            cy = y0 - amp
            for shift in (-480, 0, 480):
                x = cx + shift
                d.ellipse((x - rr * 2, cy - rr, x + rr * 2, cy + rr),
                          fill=(255, 255, 255, int(120 + 120 * t)))
    return img


def scope():
    """Black mask with a round hole and a reticle; rows at the top are solid black."""
    size = 320
    c = (size - 1) / 2
    y, x = np.mgrid[0:size, 0:size]
    r = np.hypot(x - c, y - c)
    out = np.zeros((size, size, 4), np.uint8)
    out[:, :, 3] = 255
    hole = r < 96
    out[hole] = 0
    rim = (r >= 92) & (r < 100)
    out[rim] = (70, 80, 96, 255)
    out[(r >= 100) & (r < 102)] = (30, 34, 44, 255)
    img = Image.fromarray(out, "RGBA")
    d = ImageDraw.Draw(img)
    # Light lines with a dark rim: they read on the dark far sea and on foam alike.
    for fill, width in (((10, 10, 10, 255), 4), ((235, 240, 250, 255), 2)):
        for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
            d.line([(c + dx * 14, c + dy * 14), (c + dx * 92, c + dy * 92)], fill=fill,
                   width=width)
            for k in (30, 50, 70):
                ox, oy = c + dx * k, c + dy * k
                d.line([(ox - dy * 5, oy - dx * 5), (ox + dy * 5, oy + dx * 5)], fill=fill,
                       width=width - 1)
    d.ellipse((c - 9, c - 9, c + 9, c + 9), outline=(10, 10, 10, 255), width=4)
    d.ellipse((c - 8, c - 8, c + 8, c + 8), outline=(255, 236, 60, 255), width=2)
    d.ellipse((c - 3, c - 3, c + 3, c + 3), fill=(10, 10, 10, 255))
    d.ellipse((c - 2, c - 2, c + 2, c + 2), fill=(255, 70, 50, 255))
    a = np.asarray(img).copy()
    a[0:4, :] = (0, 0, 0, 255)
    return Image.fromarray(a, "RGBA")


def scope_frame():
    """Frame around the scope view: covers the sides the swaying scope leaves open."""
    img = blank(320, 480)
    d = ImageDraw.Draw(img)
    metal = (44, 52, 70, 255)
    d.rectangle((0, 0, 319, 479), fill=metal)
    for y in range(0, 480, 6):
        d.line([(0, y), (319, y)], fill=(50, 60, 80, 255))
    d.rounded_rectangle((64, 8, 255, 276), 28, fill=(0, 0, 0, 0))
    d.rounded_rectangle((60, 4, 259, 280), 30, outline=(120, 134, 160, 255), width=3)
    d.rounded_rectangle((56, 0, 263, 284), 32, outline=INK, width=2)
    d.rounded_rectangle((24, 306, 295, 404), 20, fill=(30, 34, 48, 255), outline=(120, 134, 160, 255),
                        width=2)
    # The screen's centre line, which the swaying reticle must cross for a hit: a mark at the top
    # of the window (below the score and the item's name) and one below it, fixed while the scope
    # moves.
    for tip, base in ((70, 58), (266, 284)):
        d.polygon([(160, tip), (151, base), (169, base)], fill=YELLOW, outline=INK)
    # Its caption ("SNIPER MODE") is drawn over it from the per-language hud_text pictures.
    for x in (30, 290):
        d.ellipse((x - 5, 440 - 5, x + 5, 440 + 5), fill=(90, 100, 120, 255), outline=INK)
    return img


def level_up():
    img = blank(256, 112)
    d = ImageDraw.Draw(img)
    for i in range(16):
        a = i * math.pi / 8
        d.polygon([(128, 56), (128 + 140 * math.cos(a - 0.1), 56 + 70 * math.sin(a - 0.1)),
                   (128 + 140 * math.cos(a + 0.1), 56 + 70 * math.sin(a + 0.1))],
                  fill=(255, 220, 90, 110))
    text(img, (128, 50), "LEVEL UP!", 44, fill=(255, 240, 100, 255), stroke=4, stroke_fill=INK)
    text(img, (128, 90), "レベルアップ！", 18, fill=WHITE, stroke=3, stroke_fill=INK, ja=True)
    for sx, sy in ((20, 20), (236, 24), (30, 92), (226, 90)):
        d.polygon(star(sx, sy, 9, 4), fill=YELLOW, outline=INK)
    return img


def bonus_panel():
    """Drawn light so that its tint (123, 224, 255) gives a clear sky blue."""
    img = rounded(320, 176, 18, (255, 255, 255, 255), (170, 170, 190, 255), 4)
    d = ImageDraw.Draw(img)
    rng = np.random.default_rng(3)
    for _ in range(24):
        x, y = rng.uniform(16, 304), rng.uniform(14, 162)
        r = rng.uniform(3, 6)
        d.polygon(star(x, y, r, r * 0.4, 4), fill=(235, 235, 245, 255))
    return img


def support_panel_page(item_imgs):
    img = rounded(256, 336, 16, PAPER, (60, 150, 80, 255), 4)
    d = ImageDraw.Draw(img)
    d.rounded_rectangle((10, 260, 245, 326), 10, fill=(232, 244, 232, 255))
    for i, (cx, cy) in enumerate(((48, 152), (128, 152), (208, 152), (88, 224), (168, 224))):
        d.rounded_rectangle((cx - 33, cy - 33, cx + 32, cy + 32), 12, fill=(220, 230, 220, 255),
                            outline=(150, 180, 150, 255), width=2)
        small = desaturate(item_imgs[i], 0.85).resize((48, 48), Image.NEAREST)
        img.alpha_composite(small, (cx - 24, cy - 24))
    return img


def item_choice(i, selected):
    big = art.item_icon(i, 48) if i else art.scallop(0, 48)
    img = blank(64, 64)
    d = ImageDraw.Draw(img)
    if selected:
        d.rounded_rectangle((0, 0, 63, 63), 12, fill=(255, 236, 120, 255), outline=ORANGE, width=3)
    img.alpha_composite(big, (8, 6))
    if selected:
        d = ImageDraw.Draw(img)
        d.polygon(star(54, 10, 8, 3.5), fill=YELLOW, outline=INK)
    return img


def caption(ja):
    img = blank(256, 112)
    d = ImageDraw.Draw(img)
    d.rounded_rectangle((4, 6, 251, 56), 14, fill=(60, 150, 80, 255), outline=INK, width=2)
    # The line under the heading stays left of the otter at x 214 in both languages.
    line_x = 106
    if ja:
        text(img, (128, 31), "応援アイテム", 24, fill=WHITE, stroke=2, stroke_fill=INK, ja=True)
        line, bold = "アバターが貸すアイテムを選ぼう", True
    else:
        text(img, (128, 31), "SUPPORT ITEM", 24, fill=WHITE, stroke=2, stroke_fill=INK)
        line, bold = "Choose what your avatar lends", False
    width = font(13, bold=bold, ja=ja).getlength(line)
    assert line_x + width / 2 <= 210, ("support caption line runs into the otter", line, width)
    text(img, (line_x, 72), line, 13, fill=(40, 60, 40, 255), ja=ja, bold=bold)
    otter = art.otter_afloat().resize((40, 40), Image.NEAREST)
    img.alpha_composite(otter, (214, 66))
    return img


def build(cat):
    sheet = blank(W, H)

    def put(name, rect, img, use, check="visible", shares="-"):
        x, y, w, h = rect
        assert img.size == (w, h), (name, img.size, rect)
        paste(sheet, img, (x, y))
        cat.frame(FILE, name, rect, use, check, shares)

    cat.sheet(FILE, W, H, "sea, waves, sniper scope, level-up and bonus panels, support page")
    put("sea_background", (704, 544, 320, 480), play_background(),
        "play background: deep far away, bright near the player", "opaque")
    put("waves", (208, 704, 480, 320), waves(),
        "wave strip, two copies side by side scroll 480 points in 8 s (tiles horizontally)",
        "tile-x")
    put("scope", (368, 368, 320, 320), scope(),
        "sniper scope: black mask with a round view; sways with the otter in it", "visible",
        "scope_mask")
    cat.frame(FILE, "scope_mask", (368, 369, 320, 1),
              "one row of the scope stretched 320 high above it: solid black", "rgb:000000",
              "scope")
    put("scope_frame", (704, 48, 320, 480), scope_frame(),
        "fixed frame over the scope view, covers the sides the sway opens")
    put("level_up", (0, 0, 256, 112), level_up(), "level-up banner of the status window")
    put("bonus_title", (40, 116, 240, 32),
        heading(240, 32, "PLAY BONUS", "プレイボーナス", (230, 120, 40, 255)),
        "title bar of the play-count bonus screen")
    put("bonus_panel", (0, 160, 320, 176), bonus_panel(),
        "bonus screen panel, drawn light: tinted (123, 224, 255)", "visible")
    put("ranking_title", (0, 340, 320, 32), heading(320, 32, "RANKING", "ランキング",
                                                    (200, 60, 80, 255)), "ranking page title bar")
    items = [art.scallop(0, 48)] + [art.item_icon(i, 48) for i in range(1, 5)]
    put("support_page_panel", (432, 16, 256, 336), support_panel_page(items),
        "support page panel with the five items in their wells")
    put("support_caption_en", (104, 464, 256, 112), caption(False), "support page caption (English)")
    put("support_caption_ja", (104, 576, 256, 112), caption(True), "support page caption (Japanese)")
    for i in range(5):
        put("support_choice_%d" % i, (8, 664 + 72 * i, 64, 64), item_choice(i, True),
            "highlight over the chosen support item %d (only the chosen one shows)" % i)
    return sheet

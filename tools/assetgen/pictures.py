"""Whole-file pictures: splash, screens, avatar windows, buttons, banners, app icons."""

import math
import os

import numpy as np
from PIL import Image, ImageDraw

from . import art
from .paint import (BLACK, BLUE, CORAL, CREAM, FOAM, GOLD, GREEN, GREY, INK, LIGHT_BLUE, NAVY,
                    ORANGE, PAPER, RED, WHITE, YELLOW, blank, button, darker, lighter, outline,
                    rounded, save_png, star, text, vgradient, over)
from .sheet_otter import logo, title_background
from .sheet_sea import play_background

PANEL = (255, 250, 238, 255)
WINDOW_BLUE = (52, 110, 190, 255)


def splash():
    img = title_background()
    d = ImageDraw.Draw(img)
    lg = logo(False)
    img.alpha_composite(lg, (0, 150))
    otter = art.otter_afloat().resize((192, 192), Image.NEAREST)
    img.alpha_composite(otter, (64, 250))
    text(img, (160, 250), "ホタテトス", 22, fill=WHITE, stroke=3, stroke_fill=INK, ja=True)
    return img


def status_footer():
    """Sea floor under the experience screen's window: the lower third the backdrop leaves."""
    w, h = 320, 130
    img = vgradient(w, h, [(0.0, (0, 0, 0, 0)), (0.35, (12, 30, 70, 255)), (1.0, (20, 70, 120, 255))])
    d = ImageDraw.Draw(img)
    rng = np.random.RandomState(316)
    # Sand dunes along the bottom.
    for x0, top in ((-40, 104), (90, 112), (200, 100)):
        d.ellipse((x0, top, x0 + 190, top + 80), fill=(200, 176, 120, 255), outline=(150, 120, 80, 255))
    # Kelp swaying up from the sand.
    for x, tall in ((18, 70), (40, 52), (262, 78), (290, 56), (150, 40)):
        pts = [(x + 5 * math.sin(k / 3.0), 124 - k * tall / 12.0) for k in range(13)]
        d.line(pts, fill=(40, 130, 80, 255), width=5)
        d.line(pts, fill=(90, 190, 110, 255), width=2)
    for i, x in enumerate((70, 120, 214, 236)):
        shell = art.scallop(0, 20 if i % 2 else 16)
        img.alpha_composite(shell, (x, 110 + (i % 2) * 4))
    for _ in range(14):
        bx, by = rng.randint(8, w - 8), rng.randint(40, 100)
        r = rng.randint(2, 5)
        d.ellipse((bx - r, by - r, bx + r, by + r), outline=(180, 230, 255, 200), width=1)
    return img


def window_icon():
    """The desktop window's icon: a scallop on a sea-blue tile."""
    img = rounded(64, 64, 14, (40, 120, 200, 255), INK, 2)
    shell = art.scallop(0, 48)
    img.alpha_composite(shell, (8, 8))
    return img


def loading():
    img = blank(40, 10)
    letters = {"L": ["#  ", "#  ", "#  ", "#  ", "###"], "O": ["###", "# #", "# #", "# #", "###"],
               "A": [" # ", "# #", "###", "# #", "# #"], "D": ["## ", "# #", "# #", "# #", "## "],
               "I": ["#", "#", "#", "#", "#"], "N": ["# #", "###", "###", "# #", "# #"],
               "G": ["###", "#  ", "# #", "# #", "###"], ".": [" ", " ", " ", " ", "#"]}
    x = 1
    for ch in "LOADING..":
        g = letters[ch]
        for y, row in enumerate(g):
            for i, c in enumerate(row):
                if c == "#":
                    img.putpixel((x + i, 2 + y), (40, 90, 170, 255))
        x += len(g[0]) + 1
    return outline(img, WHITE, 1, diagonal=False)


def window(w, h, title_band=True):
    img = rounded(w, h, 16, PANEL, INK, 2)
    d = ImageDraw.Draw(img)
    d.rounded_rectangle((2, 2, w - 3, h - 3), 14, outline=WINDOW_BLUE, width=4)
    if title_band:
        d.rounded_rectangle((6, 6, w - 7, 50), 10, fill=(214, 234, 255, 255))
    return img


def dark_plate(w, h):
    img = rounded(w, h, 12, (30, 52, 110, 235), INK, 2)
    d = ImageDraw.Draw(img)
    d.rounded_rectangle((4, 4, w - 5, h - 5), 9, outline=(110, 170, 240, 255), width=1)
    return img


def highlight(w, h, r=10):
    img = blank(w, h)
    d = ImageDraw.Draw(img)
    d.rounded_rectangle((0, 0, w - 1, h - 1), r, fill=(255, 255, 160, 90), outline=YELLOW, width=3)
    return img


def avatar_pictures():
    out = {}
    m = rounded(288, 120, 16, PANEL, INK, 2)
    ImageDraw.Draw(m).rounded_rectangle((2, 2, 285, 117), 14, outline=ORANGE, width=4)
    out["avatar_001.png"] = (m, "message panel of avatar screens (black text on it)")
    p = rounded(272, 40, 10, WHITE, INK, 2)
    ImageDraw.Draw(p).rounded_rectangle((4, 4, 267, 35), 7, outline=(150, 180, 220, 255), width=2)
    out["avatar_002.png"] = (p, "friend-ID entry plate under the typed ID")
    r = blank(96, 32)
    d = ImageDraw.Draw(r)
    d.polygon([(0, 6), (14, 6), (10, 16), (14, 26), (0, 26)], fill=darker(ORANGE, 0.3))
    d.polygon([(95, 6), (81, 6), (85, 16), (81, 26), (95, 26)], fill=darker(ORANGE, 0.3))
    d.rounded_rectangle((10, 0, 85, 31), 8, fill=ORANGE)
    r = outline(r, INK, 1)
    face = art.otter_figure().crop((32, 8, 96, 64)).resize((32, 28), Image.NEAREST)
    r.alpha_composite(face, (32, 2))
    out["avatar_003.png"] = (r, "ribbon on top of a message panel")
    win = window(312, 320)
    out["avatar_004.png"] = (win, "avatar window (home, setting, friend ranking)")
    for name, words, size, ja in (("avatar_005.png", ("Pick", "your", "avatar"), 20, False),
                                  ("avatar_005_ja.png", ("アバター", "を", "選んでね"), 17, True)):
        pick = window(320, 320)
        d = ImageDraw.Draw(pick)
        d.rounded_rectangle((120, 14, 311, 268), 10, fill=(40, 60, 110, 255))
        for k, word in enumerate(words):
            text(pick, (62, 120 + 28 * k), word, size, fill=WINDOW_BLUE, ja=ja, max_width=104)
        pick.alpha_composite(button(52, 44, BLUE, "◀", 18), (112, 273))
        pick.alpha_composite(button(96, 40, GREEN, "OK", 22), (168, 280))
        pick.alpha_composite(button(52, 44, BLUE, "▶", 18), (264, 273))
        out[name] = (pick, "avatar picker window (%s): page buttons and OK drawn in" %
                     ("Japanese" if ja else "English; the fallback"))
    out["avatar_006.png"] = (highlight(96, 40), "highlight over the picker's OK")
    # 46 high: between the avatar picture above and the first button below (its top at 128).
    out["avatar_007.png"] = (dark_plate(296, 46), "message frame of the avatar home (white text)")
    out["avatar_008.png"] = (dark_plate(288, 80), "note plate of the setting screen (white text)")
    out["avatar_009.png"] = (button(44, 36, GREEN, "OK", 16, r=10),
                             "small OK button; also the tap hint after a round")
    nm = blank(264, 72)
    d = ImageDraw.Draw(nm)
    d.rounded_rectangle((0, 2, 68, 70), 10, fill=(200, 228, 250, 255), outline=INK, width=2)
    d.rounded_rectangle((76, 14, 262, 50), 8, fill=WHITE, outline=INK, width=2)
    d.line([(86, 44), (252, 44)], fill=(200, 210, 230, 255), width=1)
    out["avatar_010.png"] = (nm, "name plate: avatar box and nickname field")
    out["avatar_011.png"] = (button(240, 48, WINDOW_BLUE, None, r=14),
                             "menu button (a white label is drawn on it)")
    out["avatar_012.png"] = (highlight(44, 36), "highlight over the small OK button")
    out["avatar_013.png"] = (highlight(240, 48, 14), "highlight over a menu button")
    for lang, label in (("en", "Friend Ranking"), ("ja", "フレンドランキング")):
        t = blank(240, 32)
        d = ImageDraw.Draw(t)
        d.polygon(star(14, 16, 12, 5), fill=GOLD, outline=INK)
        text(t, (32, 16), label, 20, fill=WINDOW_BLUE, stroke=2, stroke_fill=WHITE, anchor="lm")
        out["avatar_014_%s.png" % lang] = (t, "friend ranking title (%s), named by avatar_014" % lang)
    return out


def dialog():
    img = rounded(48, 48, 14, PANEL, INK, 2)
    d = ImageDraw.Draw(img)
    d.rounded_rectangle((2, 2, 45, 45), 12, outline=WINDOW_BLUE, width=3)
    return img


def edit_box():
    img = rounded(32, 32, 8, WHITE, INK, 2)
    ImageDraw.Draw(img).rounded_rectangle((3, 3, 28, 28), 5, outline=(150, 180, 220, 255), width=1)
    return img


def message_items(cat):
    sheet = blank(600, 208)
    file = "message_box_view_item.png"
    cat.sheet(file, 600, 208, "buttons of the in-game message box")

    def put(name, rect, img, use, check="visible", shares="-"):
        sheet.paste(img, rect[:2])
        cat.frame(file, name, rect, use, check, shares)

    close = blank(16, 16)
    d = ImageDraw.Draw(close)
    d.ellipse((0, 0, 15, 15), fill=RED, outline=INK)
    d.line([(4, 4), (11, 11)], fill=BLACK, width=3)
    d.line([(4, 11), (11, 4)], fill=BLACK, width=3)
    d.rectangle((7, 7, 8, 8), fill=BLACK)
    put("close", (104, 4, 16, 16), close, "close button (type 1, 4, 5); black cross",
        "visible", "dimmer")
    cat.frame(file, "dimmer", (112, 12, 1, 1),
              "centre of the close button's black cross, stretched 320 x 480: screen dimmer",
              "rgb:000000", "close")
    put("button_share", (4, 4, 96, 32), button(96, 32, (70, 160, 230, 255), "SHARE", 16),
        "left button 5 of the review request: share")
    put("button_review_ja", (4, 40, 96, 32), button(96, 32, ORANGE, "レビュー", 15, ja=True),
        "right button 4: review (Japanese)")
    put("button_review_en", (4, 76, 96, 32), button(96, 32, ORANGE, "REVIEW", 16),
        "right button 4: review (English)")
    put("button_no", (500, 100, 96, 32), button(96, 32, GREY, "NO", 16), "right button 3 (type 3)")
    put("button_yes", (500, 136, 96, 32), button(96, 32, GREEN, "YES", 16), "left button 2 (type 3)")
    put("button_ok", (500, 172, 96, 32), button(96, 32, GREEN, "OK", 16), "centre button 6 (type 5)")
    put("button_no_ja", (392, 100, 96, 32), button(96, 32, GREY, "いいえ", 15, ja=True),
        "right button 3 of the quit question (Japanese)")
    put("button_yes_ja", (392, 136, 96, 32), button(96, 32, GREEN, "はい", 15, ja=True),
        "left button 2 of the quit question (Japanese)")
    return sheet


def option_screen():
    img = vgradient(320, 480, [(0, (140, 210, 255, 255)), (1, (60, 150, 220, 255))])
    d = ImageDraw.Draw(img)
    img.alpha_composite(window(296, 200, False), (12, 40))
    text(img, (160, 64), "OPTIONS  設定", 22, fill=WINDOW_BLUE, ja=True)
    for cx, en, ja in ((88, "MUSIC", "音楽"), (232, "SOUND", "効果音")):
        d.rounded_rectangle((cx - 56, 92, cx + 56, 210), 12, fill=(220, 236, 255, 255))
        text(img, (cx, 170), en, 18, fill=INK)
        text(img, (cx, 194), ja, 14, fill=BLUE, ja=True)
    close = button(32, 32, RED, "×", 20, r=10, ja=False)
    img.alpha_composite(close, (8, 8))
    otter = art.otter_afloat().resize((128, 128), Image.NEAREST)
    img.alpha_composite(otter, (96, 290))
    return img


def howto(ja):
    img = vgradient(320, 480, [(0, (255, 250, 235, 255)), (1, (220, 240, 255, 255))])
    d = ImageDraw.Draw(img)
    img.alpha_composite(button(32, 32, RED, "×", 20, r=10), (8, 8))
    text(img, (176, 24), "あそびかた" if ja else "HOW TO PLAY", 24, fill=WINDOW_BLUE)
    if ja:
        steps = ["ホタテを下に引いて離すと\n反対方向へ飛んでいくよ",
                 "遠くのラッコほど高得点！\n最高100点",
                 "アイコンでアイテムを選ぼう\nマシンガン・レーザー・ボム",
                 "スナイパーは照準が真ん中に\n来たときにFIRE！"]
    else:
        steps = ["Pull the scallop down and\nlet go: it flies the other way.",
                 "Far-off otters score more,\nup to 100 points each!",
                 "Tap an icon to use an item:\nmachine gun, laser, bomb.",
                 "Sniper: press FIRE when the\nscope crosses the middle."]
    pics = [art.scallop(0, 56), art.otter_afloat().resize((64, 64), Image.NEAREST),
            art.item_icon(1, 48), art.item_icon(4, 48)]
    for i, (s, pic) in enumerate(zip(steps, pics)):
        y = 60 + i * 102
        d.rounded_rectangle((10, y, 309, y + 94), 12, fill=WHITE, outline=(150, 190, 230, 255), width=2)
        text(img, (24, y + 16), str(i + 1), 18, fill=WHITE, stroke=3, stroke_fill=ORANGE)
        img.alpha_composite(pic, (48 - pic.width // 2 + 10, y + 47 - pic.height // 2))
        for k, line in enumerate(s.split("\n")):
            text(img, (92, y + 34 + k * 24), line, 14 if not ja else 15, fill=INK, anchor="lm",
                 bold=False, ja=ja, max_width=212)
    if True:
        d.line([(48, 118), (48, 140)], fill=ORANGE, width=3)
        d.polygon([(42, 140), (54, 140), (48, 150)], fill=ORANGE)
    return img


def ranking_back():
    img = rounded(304, 344, 16, (255, 252, 242, 240), INK, 2)
    d = ImageDraw.Draw(img)
    d.rounded_rectangle((2, 2, 301, 341), 14, outline=(200, 60, 80, 255), width=3)
    for i in range(3):
        col = [(255, 236, 150, 255), (232, 236, 245, 255), (245, 214, 180, 255)][i]
        y = 22 + 24 * i - 12 + 22 - 22
        d.rounded_rectangle((10, 10 + 24 * i, 293, 32 + 24 * i), 8, fill=col)
    d.line([(14, 92), (289, 92)], fill=(220, 200, 190, 255), width=2)
    for i in range(10):
        if i % 2 == 0:
            d.rounded_rectangle((10, 95 + 24 * i, 293, 117 + 24 * i), 8, fill=(240, 244, 252, 255))
    return img


def myline():
    img = blank(296, 24)
    d = ImageDraw.Draw(img)
    d.rounded_rectangle((0, 0, 295, 23), 10, fill=(255, 210, 80, 170), outline=ORANGE, width=2)
    return img


def share_button():
    img = blank(40, 40)
    d = ImageDraw.Draw(img)
    face = (80, 110, 200, 255)
    d.ellipse((1, 3, 38, 38), fill=darker(face, 0.4))
    d.ellipse((1, 1, 38, 35), fill=face)
    pts = [(12, 18), (27, 10), (27, 26)]
    d.line([pts[0], pts[1]], fill=WHITE, width=2)
    d.line([pts[0], pts[2]], fill=WHITE, width=2)
    for x, y in pts:
        d.ellipse((x - 4, y - 4, x + 4, y + 4), fill=WHITE)
    return outline(img, INK, 1)


def leaderboard_button():
    img = button(160, 40, (120, 80, 200, 255), None, r=12)
    d = ImageDraw.Draw(img)
    for x, h in ((18, 10), (28, 16), (38, 7)):
        d.rectangle((x - 5, 28 - h, x + 4, 28), fill=WHITE, outline=INK)
    text(img, (98, 18), "LEADERBOARD", 14, fill=WHITE, stroke=2, stroke_fill=INK)
    return img


def apps_frame():
    img = rounded(248, 336, 16, (235, 245, 255, 240), INK, 2)
    d = ImageDraw.Draw(img)
    d.rounded_rectangle((2, 2, 245, 333), 14, outline=WINDOW_BLUE, width=3)
    text(img, (130, 20), "MORE GAMES  おすすめ", 14, fill=WINDOW_BLUE, ja=True)
    well = (176, 196, 222, 255)
    for r in range(4):
        for c in range(3):
            x, y = 18 + 76 * c, 42 + 76 * r
            d.rounded_rectangle((x - 2, y - 2, x + 63, y + 63), 10, fill=darker(well, 0.2))
            d.rectangle((x, y, x + 61, y + 61), fill=well)
    d.rectangle((28, 36, 36, 41), fill=well)
    return img, well


def banner(lang):
    img = vgradient(320, 50, [(0, (255, 200, 80, 255)), (1, (255, 140, 60, 255))])
    d = ImageDraw.Draw(img)
    d.rectangle((0, 0, 319, 49), outline=INK, width=2)
    img.alpha_composite(app_icon(0, 44), (4, 3))
    if lang == "offline":
        text(img, (188, 17), "Scallop Toss", 16, fill=WHITE, stroke=2, stroke_fill=INK)
        text(img, (188, 36), "ホタテトス  ― play offline anytime!", 11, fill=INK, ja=True)
    elif lang == "ja":
        text(img, (188, 17), "新作「カニダッシュ」", 17, fill=WHITE, stroke=2, stroke_fill=INK, ja=True)
        text(img, (188, 37), "タップして今すぐチェック！", 12, fill=INK, ja=True)
    else:
        text(img, (188, 17), "NEW: Crab Dash!", 18, fill=WHITE, stroke=2, stroke_fill=INK)
        text(img, (188, 37), "Tap to see our other games", 12, fill=INK, bold=False)
    return img


def banner_back():
    img = vgradient(320, 50, [(0, (40, 80, 160, 255)), (1, (20, 40, 100, 255))])
    d = ImageDraw.Draw(img)
    for x in range(0, 320, 20):
        d.arc((x, 30, x + 20, 50), 180, 360, fill=(90, 150, 230, 255), width=2)
    return img


APPS = [  # index, name, package (fictional), colours
    ("101", "Crab Dash", "com.example.crabdash", (230, 80, 60)),
    ("102", "Puffin Post", "com.example.puffinpost", (60, 120, 220)),
    ("103", "Kelp Garden", "com.example.kelpgarden", (60, 170, 90)),
    ("104", "Tide Tiles", "com.example.tidetiles", (40, 170, 200)),
    ("105", "Lighthouse Lane", "com.example.lighthouselane", (240, 180, 40)),
    ("106", "Seagull Sort", "com.example.seagullsort", (150, 100, 200)),
    ("107", "Crab Climb", "com.example.crabclimb", (200, 60, 110)),
    ("108", "Parcel Puffin", "com.example.parcelpuffin", (90, 90, 160)),
    ("109", "Kelp Forest Run", "com.example.kelpforestrun", (110, 150, 40)),
    ("110", "Tile Tides", "com.example.tiletides", (230, 110, 30)),
    ("111", "Beacon Keeper", "com.example.beaconkeeper", (70, 70, 90)),
    ("112", "Gull Glide", "com.example.gullglide", (30, 140, 150)),
    ("113", "Crab Cook", "com.example.crabcook", (170, 120, 70)),
    ("114", "Puffin Mail Rush", "com.example.puffinmailrush", (220, 70, 160)),
]
# Drawings of the icons; apps after the sixth reuse them in their own colours.
ICON_KINDS = 6


def app_icon(i, size=62):
    idx, name, _pkg, col = APPS[i % len(APPS)]
    img = rounded(size, size, size // 5, col + (255,), INK, 2)
    d = ImageDraw.Draw(img)
    d.rounded_rectangle((4, 4, size - 5, size // 2), size // 6, fill=lighter(col + (255,), 0.25))
    s = size / 62.0
    cx, cy = size / 2, size / 2
    kind = i % ICON_KINDS
    if kind == 0:    # crab
        shell = (255, 120, 90, 255)
        for k in (-1, 1):
            for j in range(3):
                x0 = cx + k * (10 + j * 3) * s
                d.line([(x0, cy + 4 * s), (x0 + k * 8 * s, cy + (10 + j * 3) * s)], fill=INK,
                       width=max(2, int(3 * s)))
            # Pincers: an open claw on an arm.
            d.line([(cx + k * 12 * s, cy - 2 * s), (cx + k * 20 * s, cy - 12 * s)], fill=INK,
                   width=max(2, int(4 * s)))
            d.pieslice((cx + k * 20 * s - 8 * s, cy - 24 * s, cx + k * 20 * s + 8 * s, cy - 8 * s),
                       200 if k < 0 else -20, 340 if k < 0 else 120, fill=shell, outline=INK)
        d.ellipse((cx - 16 * s, cy - 8 * s, cx + 16 * s, cy + 12 * s), fill=shell, outline=INK)
        for k in (-1, 1):
            d.line([(cx + k * 5 * s, cy - 8 * s), (cx + k * 6 * s, cy - 14 * s)], fill=INK, width=2)
            d.ellipse((cx + k * 6 * s - 3 * s, cy - 18 * s, cx + k * 6 * s + 3 * s, cy - 12 * s),
                      fill=WHITE, outline=INK)
        d.arc((cx - 6 * s, cy - 2 * s, cx + 6 * s, cy + 6 * s), 20, 160, fill=INK, width=2)
    elif kind == 1:  # envelope
        d.rectangle((cx - 18 * s, cy - 12 * s, cx + 18 * s, cy + 12 * s), fill=WHITE, outline=INK)
        d.line([(cx - 18 * s, cy - 12 * s), (cx, cy + 2 * s), (cx + 18 * s, cy - 12 * s)], fill=INK, width=2)
    elif kind == 2:  # kelp
        for k in (-10, 0, 10):
            d.line([(cx + k * s, cy + 20 * s), (cx + (k + 4) * s, cy - 4 * s), (cx + k * s, cy - 20 * s)],
                   fill=(30, 110, 50, 255), width=max(2, int(5 * s)))
    elif kind == 3:  # tiles
        for r in range(3):
            for c in range(3):
                if (r + c) % 2 == 0:
                    d.rectangle((cx - 18 * s + c * 12 * s, cy - 18 * s + r * 12 * s,
                                 cx - 8 * s + c * 12 * s, cy - 8 * s + r * 12 * s), fill=WHITE, outline=INK)
    elif kind == 4:  # lighthouse
        d.polygon([(cx - 8 * s, cy + 20 * s), (cx + 8 * s, cy + 20 * s), (cx + 5 * s, cy - 12 * s),
                   (cx - 5 * s, cy - 12 * s)], fill=WHITE, outline=INK)
        d.rectangle((cx - 7 * s, cy - 2 * s, cx + 7 * s, cy + 4 * s), fill=RED)
        d.ellipse((cx - 6 * s, cy - 20 * s, cx + 6 * s, cy - 10 * s), fill=YELLOW, outline=INK)
    else:            # seagull
        d.arc((cx - 20 * s, cy - 8 * s, cx, cy + 10 * s), 200, 340, fill=WHITE, width=max(2, int(4 * s)))
        d.arc((cx, cy - 8 * s, cx + 20 * s, cy + 10 * s), 200, 340, fill=WHITE, width=max(2, int(4 * s)))
    return img


def recommend_shadow():
    img = blank(46, 46)
    d = ImageDraw.Draw(img)
    d.rounded_rectangle((2, 2, 45, 45), 10, fill=(0, 0, 40, 90))
    return img


def recommend_msg(kind):
    img = blank(96, 40)
    d = ImageDraw.Draw(img)
    col = RED if kind == "new" else (60, 140, 230, 255)
    d.rounded_rectangle((8, 2, 95, 37), 10, fill=WHITE, outline=INK, width=2)
    d.polygon([(9, 14), (0, 20), (9, 26)], fill=WHITE, outline=INK)
    d.rectangle((8, 15, 10, 25), fill=WHITE)
    if kind == "new":
        text(img, (52, 13), "NEW!", 14, fill=col)
        text(img, (52, 28), "新作 / Try it", 10, fill=INK, ja=True)
    elif kind == "ja":
        text(img, (52, 13), "おすすめ！", 13, fill=col, ja=True)
        text(img, (52, 28), "タップでチェック", 10, fill=INK, ja=True)
    else:
        text(img, (52, 13), "Try this!", 14, fill=col)
        text(img, (52, 28), "Tap to see it", 10, fill=INK, bold=False)
    return img


# Words over the play screen, one picture per language: hud_text.png is English (and what a game in
# another language falls back to), hud_text_ja.png Japanese, with the same frames.
HUD_TEXT_FRAMES = [("item_name_machinegun", (0, 0, 224, 16)), ("item_name_laser", (0, 16, 224, 16)),
                   ("item_name_bomb", (0, 32, 224, 16)), ("item_name_sniper", (0, 48, 224, 16)),
                   ("sniper_fire", (0, 64, 168, 70)), ("sniper_caption", (0, 134, 160, 16))]


def hud_text(ja):
    img = blank(224, 150)
    names = (["マシンガン", "レーザー", "ボム", "スナイパー"] if ja else
             ["MACHINE GUN", "LASER", "BOMB", "SNIPER"])
    for i, name in enumerate(names):
        b = rounded(224, 16, 6, (20, 30, 70, 220), INK, 1)
        text(b, (112, 8), name, 12, fill=YELLOW, ja=ja)
        img.alpha_composite(b, (0, 16 * i))
    fire = button(168, 70, RED, "発射！" if ja else "FIRE!", 28 if ja else 30, r=20, ja=ja)
    img.alpha_composite(fire, (0, 64))
    cap = blank(160, 16)
    text(cap, (80, 8), "スナイパーモード" if ja else "SNIPER MODE", 12, fill=YELLOW, ja=ja)
    img.alpha_composite(cap, (0, 134))
    return img


def build(cat, out):
    def save(name, img, use, check="visible"):
        save_png(img, os.path.join(out, name))
        cat.picture(name, img.width, img.height, use, check)

    save("Default.png", splash(), "splash, centred on the launch screen", "opaque")
    save("icon.png", window_icon(), "the desktop window's icon")
    save("status_footer.png", status_footer(),
         "sea floor below the experience screen's window (the lower third of the backdrop)")
    save("loading.png", loading(), "loading mark, drawn at scale 2 (80 x 20 points), nearest")
    for name, (img, use) in avatar_pictures().items():
        save(name, img, use)
    save("dialog.png", dialog(), "nine-slice dialog frame of the message box", "nine:16,16,16,16")
    save("edit_box.png", edit_box(), "nine-slice edit box background", "nine:10,10,10,10")
    save_png(message_items(cat), os.path.join(out, "message_box_view_item.png"))
    save("screen_option.png", option_screen(), "options screen; close area top left", "opaque")
    for lang in ("en", "ja"):
        save("howto_%s.png" % lang, howto(lang == "ja"),
             "how-to picture (%s), named by screenHowto; close area top left" % lang, "opaque")
    uses = ["name banner of the selected item 1", "name banner of the selected item 2",
            "name banner of the selected item 3", "name banner of the selected item 4",
            "sniper fire button (dimmed to 76 without a target, 127 after a shot)",
            "caption under the sniper scope"]
    for name, lang in (("hud_text.png", "English; the fallback"), ("hud_text_ja.png", "Japanese")):
        img = hud_text(name.endswith("_ja.png"))
        save_png(img, os.path.join(out, name))
        cat.sheet(name, img.width, img.height, "words over the play screen (%s)" % lang)
        for (frame, rect), use in zip(HUD_TEXT_FRAMES, uses):
            cat.frame(name, frame, rect, use)
    save("screen_ranking_back.png", ranking_back(), "ranking page background behind black rows")
    save("screen_ranking_myline.png", myline(), "highlight bar of the player's ranking row")
    save("facebook_button.png", share_button(), "generic share button on the title (no logo)")
    save("game_center_button.png", leaderboard_button(), "leaderboard button (achievements)")
    frame, well = apps_frame()
    save_png(frame, os.path.join(out, "apps_frame.png"))
    cat.sheet("apps_frame.png", frame.width, frame.height, "other-apps page frame")
    cat.frame("apps_frame.png", "apps_placeholder", (32, 40, 1, 1),
              "slot placeholder colour, stretched 62 x 62", "rgb:%02X%02X%02X" % well[:3])
    save("my_ad_0_offline.png", banner("offline"), "in-house banner shown offline", "opaque")
    save("my_ad_0_en.png", banner("en"), "in-house banner (English), named by adFileName1", "opaque")
    save("my_ad_0_ja.png", banner("ja"), "in-house banner (Japanese), named by adFileName1", "opaque")
    save("my_ad_back.png", banner_back(), "banner background, named by adBackFileName", "opaque")
    save("recommend_shadow.png", recommend_shadow(), "shadow under the recommended app's icon")
    save("recommend_msg_new.png", recommend_msg("new"), "message beside the newest app's icon")
    save("recommend_msg_en.png", recommend_msg("en"),
         "recommendation message (English), named by RecommendMsgFileName")
    save("recommend_msg_ja.png", recommend_msg("ja"),
         "recommendation message (Japanese), named by RecommendMsgFileName")

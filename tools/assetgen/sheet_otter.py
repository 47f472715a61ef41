"""sea_otter.png: play objects, HUD, result screens, title pages (1024 x 1024)."""

import numpy as np
from PIL import Image, ImageDraw

from . import art
from .paint import (BLACK, BLUE, CORAL, CREAM, FOAM, GOLD, GREEN, GREY, INK, LIGHT_BLUE, NAVY,
                    ORANGE, PAPER, RED, SEA_DEEP, SEA_MID, SEA_NEAR, SKY, WHITE, YELLOW, blank,
                    button, darker, desaturate, inner_shade, lighter, outline, paste, rgba,
                    rounded, star, text, vgradient, over, mix, overlay)

FILE = "sea_otter.png"
W = H = 1024


def digit_strip(w, h, size, fill, stroke_fill, stroke, top=None):
    """Ten digits side by side, each centred in a w x h cell."""
    strip = blank(w * 10, h)
    for dgt in range(10):
        cell = blank(w, h)
        text(cell, (w / 2, h / 2), str(dgt), size, fill=fill, stroke=stroke, stroke_fill=stroke_fill)
        if top is not None:
            a = np.asarray(cell).copy()
            # Upper half of the glyph lighter: a two-tone, arcade look.
            glyph = (a[:, :, 3] > 0) & (np.abs(a[:, :, :3].astype(int) - fill[:3]).sum(axis=2) < 60)
            rows = np.arange(h)[:, None] < h * 0.5
            a[glyph & rows, :3] = top[:3]
            cell = Image.fromarray(a, "RGBA")
        strip.paste(cell, (dgt * w, 0))
    return strip


def heading(w, h, en, ja, face=BLUE):
    img = rounded(w, h, 8, face, INK, 2)
    d = ImageDraw.Draw(img)
    d.rectangle((4, 3, w - 5, h // 2 - 1), fill=lighter(face, 0.15))
    text(img, (w / 2 - 4, h / 2), en, 18, fill=WHITE, stroke=2, stroke_fill=darker(face, 0.5),
         anchor="rm")
    text(img, (w / 2 + 4, h / 2 + 1), ja, 13, fill=YELLOW, stroke=2,
         stroke_fill=darker(face, 0.5), anchor="lm")
    return img


def title_background():
    """Sunny bay behind the title pages: sky, horizon, sea bright toward the viewer."""
    img = vgradient(320, 480, [(0, (120, 200, 255, 255)), (0.28, (200, 238, 255, 255)),
                               (0.29, (40, 90, 180, 255)), (0.55, (40, 140, 214, 255)),
                               (1, (90, 220, 230, 255))])
    layer, d = overlay(img)
    rng = np.random.default_rng(5)
    for cx, cy, r in ((60, 40, 18), (84, 34, 22), (110, 44, 15), (236, 70, 16), (258, 62, 20),
                      (280, 72, 13)):
        d.ellipse((cx - r, cy - r * 0.7, cx + r, cy + r * 0.7), fill=(255, 255, 255, 235))
    d.ellipse((246, 14, 290, 58), fill=(255, 240, 150, 255))
    d.ellipse((252, 20, 284, 52), fill=(255, 250, 200, 255))
    for i in range(90):
        y = 142 + (i / 90) ** 1.3 * 330
        x = rng.uniform(0, 320)
        ln = 3 + (y - 140) / 30
        d.line([(x, y), (x + ln, y)], fill=(255, 255, 255, 150 + int(rng.uniform(0, 80))), width=1)
    d.rectangle((0, 138, 319, 139), fill=(255, 255, 255, 255))
    img.alpha_composite(layer)
    return img


def build(cat):
    sheet = blank(W, H)

    def put(name, rect, img, use, check="visible", shares="-"):
        x, y, w, h = rect
        assert img.size == (w, h), (name, img.size, rect)
        paste(sheet, img, (x, y))
        cat.frame(FILE, name, rect, use, check, shares)

    def record(name, rect, use, check="visible", shares="-"):
        cat.frame(FILE, name, rect, use, check, shares)

    cat.sheet(FILE, W, H, "play objects, HUD, result screens and title pages")

    # --- Scallops (flying ones shrink to 28 points at rest: drawn at half scale) ---
    names = ["normal", "machinegun", "laser", "bomb"]
    for t in range(4):
        put("scallop_" + names[t], (56 * t, 412, 56, 56), art.scallop(t),
            "scallop of type %d at the throwing spot and in flight%s" %
            (t, "; drawn additive in flight, so dark where it must not glow" if t == 2 else ""),
            "additive" if t == 2 else "visible", "scallop_caught" if t == 0 else "-")
    record("scallop_caught", (0, 412, 52, 52),
           "caught scallop on an otter: a crop of the normal scallop; additive fade-out",
           "visible", "scallop_normal")
    dot = blank(16, 16)
    d = ImageDraw.Draw(dot)
    d.ellipse((3, 3, 12, 12), fill=WHITE)
    d.ellipse((5, 5, 8, 8), fill=(200, 240, 255, 255))
    put("guide_dot", (216, 280, 16, 16), outline(dot, INK, 2),
        "six aiming dots between the throwing spot and the pulled scallop")

    # --- Otters ---
    record("otter_empty", (800, 80, 0, 0), "empty frame of a hidden otter before it appears",
           "empty")
    for i, x in enumerate((416, 544, 672, 800)):
        put("otter_appear_%d" % i, (x, 80, 128, 128), art.otter_rising(i),
            "otter appearing, frame %d of 4 (0.1 s each)%s" %
            (i + 1, "; the afloat otter, also in the scope and on the title" if i == 3 else ""),
            "visible", "otter_empty" if i == 3 else "-")
    for i, x in enumerate((416, 544, 672)):
        put("otter_dive_%d" % i, (x, 208, 128, 128), art.otter_diving(i),
            "otter diving away, frame %d of 3 (0.1 s each), then fades" % (i + 1))
    put("hit_flash", (801, 209, 190, 190), art.glow(190),
        "flash where an otter catches a scallop; additive, black where it must not glow",
        "additive")
    marker = blank(28, 28)
    d = ImageDraw.Draw(marker)
    d.ellipse((3, 1, 24, 22), outline=RED, width=3)
    d.line([(13.5, 0), (13.5, 7)], fill=RED, width=2)
    d.line([(13.5, 16), (13.5, 23)], fill=RED, width=2)
    d.line([(2, 11.5), (8, 11.5)], fill=RED, width=2)
    d.line([(19, 11.5), (25, 11.5)], fill=RED, width=2)
    d.polygon([(9, 22), (18, 22), (13.5, 27)], fill=RED)
    put("sniper_marker", (224, 436, 28, 28), outline(marker, WHITE, 1),
        "target marker above a far otter (sniper target)")

    # --- HUD ---
    put("digits_score", (0, 328, 280, 32),
        digit_strip(28, 32, 30, (255, 236, 120, 255), INK, 3, top=(255, 255, 230, 255)),
        "score digits 0-9, 28 x 32 each, x = 28 d")
    put("digits_scallops", (0, 360, 280, 32),
        digit_strip(28, 32, 28, WHITE, (150, 40, 30, 255), 3),
        "scallops-left digits 0-9 on the scallop counter, 28 x 32 each")
    put("digits_small", (0, 392, 200, 20), digit_strip(20, 20, 18, WHITE, INK, 2),
        "small digits 0-9 (item counts, status allowances), 20 x 20 each")
    up = art.arrow(20, 20, "right", GREEN)
    put("status_upgrade_arrow", (200, 392, 20, 20), up,
        "arrow from an allowance to its raised value in the level-up choice")
    put("digits_level", (0, 468, 160, 20), digit_strip(16, 20, 19, (255, 120, 60, 255), INK, 2),
        "level digits 0-9 of the status window, 16 x 20 each")
    put("digits_score_effect", (192, 312, 160, 16),
        digit_strip(16, 16, 16, (255, 255, 120, 255), (200, 60, 20, 255), 2),
        "flying score digits 0-9 over a caught otter, 16 x 16, x = 16 (d + 12)")
    item_names = ["machinegun", "laser", "bomb", "sniper"]
    for i in range(4):
        icon = art.item_icon(i + 1, 48)
        put("item_icon_" + item_names[i], (48 * i, 232, 48, 48), icon,
            "HUD icon of item %d (tap to select)" % (i + 1))
        put("item_icon_%s_off" % item_names[i], (48 * i, 280, 48, 48), desaturate(icon),
            "greyed HUD icon of item %d when its count is 0" % (i + 1))
    cursor = blank(48, 44)
    d = ImageDraw.Draw(cursor)
    d.polygon([(10, 6), (38, 6), (24, 30)], fill=YELLOW)
    d.line([(2, 38), (2, 42), (10, 42)], fill=YELLOW, width=2)
    d.line([(46, 38), (46, 42), (38, 42)], fill=YELLOW, width=2)
    cursor = outline(cursor, INK, 2)
    put("item_cursor", (224, 392, 48, 44), cursor,
        "marker above the selected item's icon")
    # The item name banners and the fire button carry words: they are in the per-language
    # pictures hud_text.png and hud_text_ja.png (pictures.hud_text).
    counter = blank(56, 48)
    sh = art.scallop(0, 56).resize((56, 56), Image.NEAREST).crop((0, 2, 56, 50))
    counter.alpha_composite(sh)
    put("scallop_counter", (192, 232, 56, 48), counter,
        "scallops-left badge behind the two scallop digits")

    ready = blank(168, 40)
    text(ready, (84, 20), "READY?", 34, fill=(255, 240, 90, 255), stroke=3, stroke_fill=INK)
    put("banner_ready", (0, 512, 168, 40), ready, "ready banner before play (fades and shrinks in)")
    finish = blank(168, 40)
    text(finish, (84, 20), "FINISH!", 34, fill=(255, 120, 90, 255), stroke=3, stroke_fill=INK)
    put("banner_finish", (0, 552, 168, 40), finish, "finish banner at the round's end")

    ok = button(104, 40, GREEN, "OK", 24)
    ok_pressed = button(104, 40, GREEN, "OK", 24, pressed=True)
    put("ok_button", (0, 192, 104, 40), ok, "OK button of support, result and bonus screens",
        "visible", "ok_button_bonus")
    put("ok_button_pressed", (104, 192, 104, 40), ok_pressed, "OK button while held")
    record("ok_button_bonus", (0, 193, 104, 38),
           "OK button of the bonus screen: a crop of the OK button", "visible", "ok_button")

    # One-pixel colours between the option buttons and the arrows.
    px = blank(4, 20)
    d = ImageDraw.Draw(px)
    d.rectangle((0, 0, 3, 3), fill=BLACK)
    paste(sheet, px.crop((0, 0, 3, 3)), (195, 59))
    record("pixel_black", (196, 60, 1, 1),
           "black pixel stretched to the screen: result dimmer, experience backdrop, bonus curtain",
           "rgb:000000")
    paste(sheet, blank(3, 4, WHITE), (195, 75))
    record("pixel_flash", (196, 76, 1, 1), "white pixel stretched 208 times: sniper muzzle flash",
           "rgb:FFFFFF", "pixel_flash2")
    record("pixel_flash2", (196, 77, 1, 1),
           "white pixel stretched to 240 x 48: flash confirming a level-up choice", "rgb:FFFFFF",
           "pixel_flash")
    bar = (120, 230, 70, 255)
    paste(sheet, blank(3, 3, bar), (199, 289))
    record("pixel_exp_bar", (200, 290, 1, 1),
           "experience bar colour, stretched to 12 high and up to 156 wide", "rgb:78E646")

    # --- Round end ---
    ranks = [("wood", None), ("bronze", ((60, 120, 220, 255), (40, 90, 180, 255))),
             ("silver", ((60, 120, 220, 255), (40, 90, 180, 255))),
             ("gold", (RED, darker(RED, 0.25))), ("platinum", (RED, darker(RED, 0.25))),
             ("rainbow", ((170, 80, 220, 255), (120, 50, 180, 255)))]
    for i, (metal, ribbon) in enumerate(ranks):
        b = art.medal(80, metal, art.scallop(0, 56), ribbon, stars=i)
        if i == 5:
            d = ImageDraw.Draw(b)
            d.polygon([(28, 12), (34, 4), (40, 10), (46, 4), (52, 12), (52, 18), (28, 18)],
                      fill=GOLD, outline=INK)
        put("rank_%d" % i, (264 + 80 * i, 0, 80, 80), b,
            "rank badge %d (%d+ points), result panel and rank page" % (i, 1000 * i))
    put("halo", (264, 80, 144, 144), art.halo(),
        "turning light rays behind a badge (12 rays: 30 degrees of turn loop seamlessly)")
    bar_img = rounded(288, 32, 14, (24, 40, 100, 235), GOLD, 3)
    put("rank_name_bar", (392, 448, 288, 32), bar_img, "bar under the rank name label")
    for n, label in ((1, "1"), (2, "10"), (3, "100")):
        b = art.medal(80, ["bronze", "silver", "gold"][n - 1], None,
                      ((255, 120, 60, 255), (230, 80, 40, 255)), label=label)
        d = ImageDraw.Draw(b)
        put("bonus_%d" % n, (664 + 80 * n, 0, 80, 80), b,
            "play-count bonus badge for %s rounds" % label)
    ph = blank(40, 56)
    d = ImageDraw.Draw(ph)
    d.ellipse((2, 10, 37, 45), fill=(90, 100, 130, 200))
    text(ph, (20, 28), "?", 24, fill=(200, 210, 230, 255))
    put("badge_placeholder", (984, 0, 40, 56), outline(ph, INK, 1), "badge not yet earned")

    # --- Support before a round ---
    panel = rounded(320, 192, 14, (18, 34, 86, 225), LIGHT_BLUE, 3)
    d = ImageDraw.Draw(panel)
    d.rounded_rectangle((10, 8, 309, 34), 8, fill=(40, 80, 160, 255))
    text(panel, (160, 21), "SUPPORT  応援", 16, fill=YELLOW, stroke=2, stroke_fill=INK)
    put("support_panel", (376, 488, 320, 192), panel,
        "support panel before a round (white labels on it)")
    for item in range(5):
        icon = art.item_icon(item, 16) if item else art.scallop(0, 16)
        put("support_icon_%d" % item, (16 * item + 4, 492, 16, 16), icon,
            "small icon of item %d in support lines and the play log" % item)
    mark = blank(36, 44)
    d = ImageDraw.Draw(mark)
    d.rounded_rectangle((4, 2, 31, 20), 6, fill=(255, 90, 60, 255))
    text(mark, (18, 11), "+", 18, fill=WHITE)
    d.polygon([(8, 24), (28, 24), (18, 40)], fill=YELLOW)
    put("support_marker", (252, 436, 36, 44), outline(mark, INK, 2),
        "marker pointing down at a HUD counter that the support raises")

    # --- Status window ---
    put("status_panel", (0, 688, 256, 336), status_panel(), "status window panel")
    # 16 pixels high: one bold line of 13, in white with a dark rim to read on orange.
    raise_btn = button(120, 16, ORANGE, "+1 UP!", 13, r=6, stroke_fill=INK)
    put("status_raise", (284, 332, 120, 16), raise_btn, "raise button of an allowance")
    put("status_raise_pressed", (284, 353, 120, 16),
        button(120, 16, ORANGE, "+1 UP!", 13, pressed=True, r=6, stroke_fill=INK),
        "raise button while touched")
    put("status_max", (284, 372, 120, 16), button(120, 16, GREY, "MAX", 13, r=6, stroke_fill=INK),
        "plate of an allowance at its cap")

    # --- Options and title buttons ---
    put("option_on", (144, 0, 48, 48), toggle(True), "option switch on (music or sound)")
    put("option_off", (200, 0, 48, 48), toggle(False), "option switch off")
    put("button_options", (96, 0, 40, 40), small_button("gear"), "title: options button")
    put("button_howto", (48, 0, 40, 40), small_button("?"), "title: how-to button")
    put("button_share", (0, 48, 40, 40), small_button("share"),
        "title: share button (generic speech bubble, dimmed offline)")
    put("arrow_left", (132, 52, 24, 32), art.arrow(24, 32, "left"), "title: page-turn arrow left")
    put("arrow_right", (156, 52, 24, 32), art.arrow(24, 32, "right"),
        "title: page-turn arrow right")
    pm = blank(8, 8)
    ImageDraw.Draw(pm).ellipse((0, 0, 7, 7), fill=WHITE)
    put("page_mark", (120, 64, 8, 8), outline(pm.crop((0, 0, 8, 8)), INK, 1).crop((0, 0, 8, 8)),
        "page mark (opacity 255 lit, 128 dim)")

    # --- Title page ---
    # The English logo's last rows (y 844-847) are also the Japanese start bubble's first rows:
    # both leave them clear there, so either picture shows the same (nothing).
    put("title_logo_en", (376, 760, 320, 88), logo(False), "title logo (English)", "visible",
        "title_start_ja")
    put("title_logo_ja", (376, 920, 320, 88), logo(True), "title logo (Japanese)")
    ripple = blank(72, 24)
    d = ImageDraw.Draw(ripple)
    d.ellipse((2, 4, 69, 21), outline=FOAM, width=2)
    d.ellipse((14, 8, 57, 17), outline=(200, 240, 255, 255), width=1)
    put("title_ripple", (280, 400, 72, 24), ripple, "ripples under the title otter")
    put("title_strip", (376, 1008, 320, 16), title_strip(False), "strip above the buttons (English)")
    put("title_strip_ja", (356, 412, 320, 16), title_strip(True),
        "strip above the buttons (Japanese)")
    put("title_start_en", (460, 684, 150, 76), start_bubble(False), "start bubble (English)")
    put("title_start_ja", (460, 844, 150, 76), start_bubble(True), "start bubble (Japanese)",
        "visible", "title_logo_en")
    put("title_background", (704, 544, 320, 480), title_background(),
        "title scene background (tinted half bright off the title page)", "opaque")

    # --- Title pages ---
    put("heading_status", (704, 504, 320, 32), heading(320, 32, "STATUS", "ステータス"),
        "status page heading")
    put("heading_log", (480, 336, 320, 32), heading(320, 32, "PLAY LOG", "プレイ履歴"),
        "log page heading")
    put("heading_badges", (704, 468, 320, 32),
        heading(320, 32, "BADGES", "バッジ", (200, 110, 40, 255)), "rank and achievement heading")
    put("heading_support", (704, 432, 320, 32),
        heading(320, 32, "SUPPORT", "応援アイテム", (60, 150, 80, 255)), "support page heading")
    put("heading_avatar", (480, 376, 320, 32),
        heading(320, 32, "AVATAR", "アバター", (150, 80, 180, 255)), "avatar page heading")
    row = blank(256, 48)
    d = ImageDraw.Draw(row)
    d.rounded_rectangle((0, 0, 255, 47), 10, fill=INK)
    d.rounded_rectangle((2, 2, 253, 45), 8, fill=CREAM)
    d.rounded_rectangle((2, 2, 253, 23), 8, fill=BLUE)
    d.rectangle((2, 16, 253, 23), fill=BLUE)
    d.rounded_rectangle((4, 4, 46, 44), 8, fill=(230, 220, 200, 255))
    # The medal's well: a dim coin with a "?" until the medal, drawn over it, is earned.
    d.ellipse((9, 8, 41, 40), fill=(205, 195, 175, 255), outline=(175, 165, 145, 255), width=2)
    text(row, (25, 24), "?", 18, fill=(245, 240, 228, 255))
    put("achievement_row", (0, 96, 256, 48), row,
        "achievement row: white name on the blue band, black value on the cream band")
    for metal, x in (("gold", 0), ("silver", 48), ("bronze", 96)):
        put("medal_" + metal, (x, 144, 48, 48), art.medal(48, metal, art.scallop(0, 56), None,
                                                          stars=1), "achievement medal: " + metal)
    return sheet


def status_panel():
    img = rounded(256, 336, 14, PAPER, BLUE, 4)
    d = ImageDraw.Draw(img)
    d.rounded_rectangle((8, 8, 80, 80), 8, fill=(200, 228, 250, 255), outline=BLUE, width=2)
    d.rounded_rectangle((86, 14, 248, 40), 6, fill=WHITE, outline=(180, 200, 230, 255), width=1)
    text(img, (204, 53), "Lv", 16, fill=BLUE, anchor="rm")
    text(img, (90, 58), "EXP", 10, fill=BLUE, anchor="lm")
    d.rounded_rectangle((88, 64, 248, 80), 4, fill=(40, 50, 80, 255))
    d.rectangle((90, 66, 246, 78), fill=(70, 80, 110, 255))
    icons = [art.scallop(0, 15)] + [art.item_icon(i, 24) for i in range(1, 5)]
    for i in range(5):
        y = 124 + 48 * i
        d.rounded_rectangle((6, y - 21, 249, y + 21), 8,
                            fill=(236, 244, 255, 255) if i % 2 == 0 else (250, 246, 232, 255))
        if i == 0:
            # The scallop count's two digits start at x 20 of the row: a smaller icon before them.
            img.alpha_composite(icons[i], (5, y - 8))
        else:
            img.alpha_composite(icons[i], (6, y - 12))
    return img


def toggle(on):
    face = GREEN if on else (150, 150, 160, 255)
    img = blank(48, 48)
    d = ImageDraw.Draw(img)
    d.ellipse((1, 3, 46, 46), fill=darker(face, 0.4))
    d.ellipse((1, 1, 46, 43), fill=face)
    d.pieslice((5, 4, 42, 36), 190, 300, fill=lighter(face, 0.3))
    img = outline(img, INK, 1)
    text(img, (24, 22), "ON" if on else "OFF", 15 if on else 13, fill=WHITE, stroke=2,
         stroke_fill=darker(face, 0.5))
    return img


def small_button(kind):
    img = blank(40, 40)
    d = ImageDraw.Draw(img)
    face = {"gear": (90, 110, 140, 255), "?": ORANGE, "share": (70, 160, 230, 255)}[kind]
    d.ellipse((1, 3, 38, 38), fill=darker(face, 0.4))
    d.ellipse((1, 1, 38, 35), fill=face)
    if kind == "gear":
        for k in range(8):
            import math
            a = k * math.pi / 4
            d.rectangle((19 + 11 * math.cos(a) - 3, 18 + 11 * math.sin(a) - 3,
                         19 + 11 * math.cos(a) + 3, 18 + 11 * math.sin(a) + 3), fill=WHITE)
        d.ellipse((9, 8, 29, 28), fill=WHITE)
        d.ellipse((15, 14, 23, 22), fill=face)
    elif kind == "?":
        text(img, (20, 18), "?", 26, fill=WHITE, stroke=2, stroke_fill=darker(face, 0.5))
    else:
        d.rounded_rectangle((8, 8, 31, 25), 6, fill=WHITE)
        d.polygon([(13, 24), (20, 24), (11, 31)], fill=WHITE)
        for x in (13, 19, 25):
            d.ellipse((x - 2, 15, x + 2, 19), fill=face)
    return outline(img, INK, 1)


def logo(ja):
    img = blank(320, 88)
    if ja:
        text(img, (160, 36), "ホタテトス", 50, fill=(255, 236, 120, 255), stroke=4, stroke_fill=INK,
             ja=True)
        text(img, (160, 75), "SCALLOP TOSS", 16, fill=WHITE, stroke=2, stroke_fill=BLUE)
    else:
        text(img, (160, 30), "SCALLOP", 44, fill=(255, 236, 120, 255), stroke=4, stroke_fill=INK)
        text(img, (160, 68), "TOSS!", 32, fill=(255, 150, 110, 255), stroke=4, stroke_fill=INK)
    sh = art.scallop(0, 32)
    img.alpha_composite(sh, (4, 50))
    img.alpha_composite(sh.transpose(Image.FLIP_LEFT_RIGHT), (284, 50))
    if not ja:
        a = np.asarray(img).copy()
        a[84:88, 84:234] = 0   # shared with the Japanese start bubble's top rows
        img = Image.fromarray(a, "RGBA")
    return img


def start_bubble(ja):
    img = blank(150, 76)
    d = ImageDraw.Draw(img)
    d.rounded_rectangle((2, 5, 147, 60), 18, fill=WHITE, outline=INK, width=3)
    d.polygon([(66, 58), (84, 58), (75, 73)], fill=WHITE)
    d.line([(66, 59), (75, 73), (84, 59)], fill=INK, width=3)
    d.rectangle((68, 56, 82, 59), fill=WHITE)
    if ja:
        text(img, (75, 33), "タップでスタート", 17, fill=(230, 80, 40, 255), ja=True)
    else:
        text(img, (75, 24), "TAP TO", 17, fill=(230, 80, 40, 255))
        text(img, (75, 43), "START!", 20, fill=(230, 80, 40, 255))
    return img


def title_strip(ja):
    img = blank(320, 16)
    d = ImageDraw.Draw(img)
    for x in range(0, 320, 16):
        d.arc((x, 2, x + 16, 18), 180, 360, fill=FOAM, width=2)
    # A dark band under the words, so that they read on any sky or sea behind.
    d.rounded_rectangle((70, 1, 250, 15), 7, fill=(20, 40, 90, 200))
    words = "スワイプでほかのページ" if ja else "swipe for more"
    text(img, (160, 8), words, 12, fill=WHITE, stroke=1, stroke_fill=INK, ja=ja, max_width=150)
    d = ImageDraw.Draw(img)
    d.polygon([(80, 8), (87, 3), (87, 13)], fill=WHITE)
    d.polygon([(240, 8), (233, 3), (233, 13)], fill=WHITE)
    return img

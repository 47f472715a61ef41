"""Mock-ups of a few screens built from the generated frames, to judge the art in place
(written to out/, not committed)."""

import os

from PIL import Image

from . import sheet_avatar, strings
from .paint import font, text


def _load(assets, name):
    return Image.open(os.path.join(assets, name)).convert("RGBA")


def _scale(y):
    u = y / 244.0
    s = u * u
    return s * s if s < 1 else s


class Screen:
    def __init__(self, assets):
        self.assets = assets
        self.img = Image.new("RGBA", (320, 480), (0, 0, 0, 255))
        self.cache = {}

    def sheet(self, name):
        if name not in self.cache:
            self.cache[name] = _load(self.assets, name)
        return self.cache[name]

    def put(self, file, rect, cx, cy, scale=1.0, tint=None, alpha=255, add=False, anchor=(0.5, 0.5)):
        x, y, w, h = rect if rect else (0, 0) + self.sheet(file).size
        src = self.sheet(file).crop((x, y, x + w, y + h))
        sx, sy = scale if isinstance(scale, tuple) else (scale, scale)
        sw, sh = max(1, int(round(w * sx))), max(1, int(round(h * sy)))
        src = src.resize((sw, sh), Image.NEAREST)
        if tint is not None or alpha != 255:
            px = src.load()
            for j in range(sh):
                for i in range(sw):
                    r, g, b, a = px[i, j]
                    if tint:
                        r, g, b = r * tint[0] // 255, g * tint[1] // 255, b * tint[2] // 255
                    px[i, j] = (r, g, b, a * alpha // 255)
        ox, oy = int(cx - sw * anchor[0]), int(cy - sh * (1 - anchor[1]))
        if add:
            base = self.img.crop((ox, oy, ox + sw, oy + sh))
            import numpy as np
            b = np.asarray(base).astype(int)
            s = np.asarray(src).astype(int)
            b[:, :, :3] = np.minimum(255, b[:, :, :3] + s[:, :, :3] * s[:, :, 3:4] // 255)
            self.img.paste(Image.fromarray(b.astype("uint8"), "RGBA"), (ox, oy))
        else:
            layer = Image.new("RGBA", self.img.size, (0, 0, 0, 0))
            layer.paste(src, (ox, oy))
            self.img.alpha_composite(layer)

    def digits(self, file, frame, x, y, value, slots, spacing, scale=1):
        fx, fy, fw, fh = frame
        s = str(value).rjust(slots, "0")
        for i, ch in enumerate(s):
            self.put(file, (fx + int(ch) * fw, fy, fw, fh), x + i * spacing, y, scale)

    def label(self, s, x, y, size=13, fill=(255, 255, 255, 255), anchor="mm"):
        text(self.img, (x, y), s, size, fill=fill, anchor=anchor, bold=False)


def play(assets):
    s = Screen(assets)
    s.put("sea_otter2.png", (704, 544, 320, 480), 160, 240)
    s.put("sea_otter2.png", (208, 704, 480, 320), 240 - 130, 320)
    s.put("sea_otter2.png", (208, 704, 480, 320), 720 - 130, 320)
    for y, x, frame in ((116, 200, 800), (132, 90, 800), (160, 250, 672), (212, 120, 800),
                        (244, 230, 544)):
        sc = _scale(y)
        s.put("sea_otter.png", (frame, 80, 128, 128), x, y, sc)
        if sc <= 0.075:
            s.put("sea_otter.png", (224, 436, 28, 28), x, y - 32)
    s.put("sea_otter.png", (416, 208, 128, 128), 60, 180, _scale(180))
    s.put("sea_otter.png", (801, 209, 190, 190), 120, 212, _scale(212), add=True)
    s.put("sea_otter.png", (0, 412, 52, 52), 120, 212, _scale(212))
    s.put("sea_otter.png", (0, 412, 56, 56), 160, 366, 2.25 * 0.5)
    s.put("sea_otter.png", (56, 412, 56, 56), 200, 250, _scale(250) * 0.5, add=True)
    for i in range(6):
        s.put("sea_otter.png", (216, 280, 16, 16), 160 - i * 4, 366 + i * 6)
    s.digits("sea_otter.png", (0, 328, 28, 32), 108, 20, 1234, 5, 26)
    for i, x in enumerate((28, 76, 244, 292)):
        s.put("sea_otter.png", (48 * i, 232 if i != 2 else 280, 48, 48), x, 448)
        s.digits("sea_otter.png", (0, 392, 20, 20), x + 12, 460, [3, 1, 0, 2][i], 1, 26)
    s.put("sea_otter.png", (224, 392, 48, 44), 28, 422)
    s.put("hud_text.png", (0, 0, 224, 16), 160, 48)
    s.put("sea_otter.png", (192, 232, 56, 48), 160, 453)
    s.digits("sea_otter.png", (0, 360, 28, 32), 147, 453, 12, 2, 25)
    for dgt, x in ((9, 126), (4, 138)):
        s.put("sea_otter.png", (16 * (dgt + 12), 312, 16, 16), x, 190)
    return s.img


def sniper(assets):
    s = Screen(assets)
    s.img = Image.open(os.path.join(assets, "..", "out", "preview-play.png")).convert("RGBA")
    s.put("sea_otter2.png", (368, 369, 320, 1), 160, -16, (1, 320))
    s.put("sea_otter2.png", (368, 368, 320, 320), 160 + 40, 144 + 10)
    s.put("sea_otter.png", (800, 80, 128, 128), 160 + 40, 192 + 10)
    s.put("sea_otter2.png", (704, 48, 320, 480), 160, 240)
    s.put("hud_text.png", (0, 134, 160, 16), 160, 296)
    s.put("hud_text.png", (0, 64, 168, 70), 160, 352)
    s.digits("sea_otter.png", (0, 328, 28, 32), 108, 20, 1234, 5, 26)
    for i, x in enumerate((28, 76, 244, 292)):
        s.put("sea_otter.png", (48 * i, 232, 48, 48), x, 448)
    return s.img


def result(assets):
    s = Screen(assets)
    s.img = Image.open(os.path.join(assets, "..", "out", "preview-play.png")).convert("RGBA")
    s.put("sea_otter.png", (196, 60, 1, 1), 160, 240, (320, 480), alpha=127)
    s.put("sea_otter.png", (0, 552, 168, 40), 160, 240)
    s.put("sea_otter.png", (264, 80, 144, 144), 160, 107)
    s.put("sea_otter.png", (264 + 240, 0, 80, 80), 160, 107)
    s.put("sea_otter.png", (392, 448, 288, 32), 160, 172)
    s.label("Otter Buddy", 160, 172, 16)
    s.put("sea_otter_dot.png", (0, 15, 76, 43), 160, 320, 2)
    for k, v in enumerate((3456, 2100, 42)):
        for j in range(5):
            dgt = (v // 10 ** j) % 10
            s.put("sea_otter_dot.png", (9 * dgt, 0, 9, 10), 225 - 18 * j, 288 + 32 * k, 2)
    s.put("sea_otter.png", (0, 192, 104, 40), 160, 400)
    return s.img


def status(assets):
    s = Screen(assets)
    s.put("sea_otter.png", (704, 544, 320, 480), 160, 240, tint=(128, 128, 128))
    s.put("sea_otter.png", (704, 504, 320, 32), 160, 32)
    s.put("sea_otter.png", (0, 688, 256, 336), 160, 232)
    s.put("avatar_000.png", sheet_avatar.avatar_rect(15), 76, 108, 4)
    s.label("Nick", 120, 88, 16, (0, 0, 0, 255), "lm")
    s.digits("sea_otter.png", (0, 468, 16, 20), 256, 117, 12, 2, 16)
    s.put("sea_otter.png", (200, 290, 1, 1), 122, 136, (100, 12), anchor=(0, 0.5))
    s.digits("sea_otter.png", (0, 392, 20, 20), 62, 188, 15, 2, 14)
    for i in range(4):
        s.digits("sea_otter.png", (0, 392, 20, 20), 76, 236 + 48 * i, i + 1, 1, 26)
    for i, t in enumerate(["Scallops per round", "Throws 5 in a row", "A beam of 21 scallops",
                           "Bursts into 8 pieces", "Aim at far-off otters"]):
        s.label(t, 184, 188 + 48 * i, 12, (0, 0, 0, 255))
    s.put("sea_otter.png", (200, 392, 20, 20), 96, 236)
    s.put("sea_otter.png", (284, 332, 120, 16), 212, 236)
    s.put("sea_otter.png", (284, 372, 120, 16), 212, 284)
    s.put("sea_otter2.png", (0, 0, 256, 112), 160, 113)
    for i in range(8):
        s.put("sea_otter.png", (120, 64, 8, 8), 160 - 64 + 8 + 16 * i, 480 - 62, alpha=255 if i == 0 else 128)
    s.put("sea_otter.png", (132, 52, 24, 32), 16, 240)
    s.put("sea_otter.png", (156, 52, 24, 32), 304, 240)
    return s.img


def title(assets, ja=False):
    s = Screen(assets)
    s.put("sea_otter.png", (704, 544, 320, 480), 160, 240)
    s.put("sea_otter.png", (376, 920 if ja else 760, 320, 88), 160, 340)
    s.put("sea_otter.png", (280, 400, 72, 24), 160, 286)
    s.put("sea_otter.png", (376, 1008, 320, 16), 160, 418)
    s.put("sea_otter.png", (800, 80, 128, 128), 160, 244, 0.65)
    s.put("sea_otter.png", (460, 844 if ja else 684, 150, 76), 160, 176)
    for i, fr in enumerate(((96, 0, 40, 40), (48, 0, 40, 40), (0, 48, 40, 40))):
        s.put("sea_otter.png", fr, 296 - 40 * i, 456)
    s.put("facebook_button.png", None, 176, 456)
    s.put("recommend_shadow.png", None, 29, 480 - 29)
    s.put("server/app_info/app_icon_105.png", None, 28, 480 - 28, 0.68)
    s.put("recommend_msg_new.png", None, 88, 480 - 28)
    s.put("sea_otter.png", (132, 52, 24, 32), 16, 240)
    s.put("sea_otter.png", (156, 52, 24, 32), 304, 240)
    return s.img


def support(assets):
    s = Screen(assets)
    s.img = Image.open(os.path.join(assets, "..", "out", "preview-play.png")).convert("RGBA")
    s.put("sea_otter.png", (376, 488, 320, 192), 160, 176)
    s.put("sea_otter.png", (4, 492, 16, 16), 16, 152)
    s.put("avatar_000.png", (1, 1, 16, 16), 36, 152)
    s.put("avatar_000.png", sheet_avatar.avatar_rect(3), 36, 152)
    s.label(strings.fill(strings.value("GameTextSupport0", "en"), ("Mia", 3)), 48, 152, 13,
            anchor="lm")
    for j in range(2):
        s.put("sea_otter.png", (16 * (j + 1) + 4, 492, 16, 16), 16, 208 + 24 * j)
        s.put("avatar_000.png", sheet_avatar.avatar_rect(40 + j), 36, 208 + 24 * j)
        s.label("Ken sent you: Machine Gun", 48, 208 + 24 * j, 13, anchor="lm")
    for x in (160, 28, 76):
        s.put("sea_otter.png", (252, 436, 36, 44), x, 420)
    s.put("sea_otter.png", (0, 192, 104, 40), 160, 400)
    return s.img


def avatar(assets):
    s = Screen(assets)
    s.put("sea_otter.png", (704, 544, 320, 480), 160, 240, tint=(128, 128, 128))
    s.put("sea_otter.png", (480, 376, 320, 32), 160, 32)
    ox, oy = 0, 240 - 184
    s.put("avatar_004.png", None, 160, oy + 160)
    s.put("avatar_010.png", None, ox + 147, oy + 47)
    s.put("avatar_007.png", None, ox + 160, oy + 104)
    for k, t in enumerate(["Friend Ranking", "Add Friend ID", "Avatar Settings"]):
        s.put("avatar_011.png", None, 160, oy + 152 + 64 * k)
        s.label(t, 160, oy + 152 + 64 * k, 18)
    s.put("avatar_013.png", None, 160, oy + 152)
    s.put("avatar_000.png", sheet_avatar.avatar_rect(0), ox + 48, oy + 46, 4)
    s.label("Nickname", 160 + 22 - 82, oy + 47, 20, (0, 0, 0, 255), "lm")
    s.label("Your friend ID: 12345678", 160, oy + 104, 16)
    return s.img


def picker(assets):
    s = Screen(assets)
    s.put("sea_otter.png", (704, 544, 320, 480), 160, 240, tint=(128, 128, 128))
    oy = 240 - 184
    s.put("avatar_005.png", None, 160, oy + 160)
    s.put("avatar_000.png", (91, 19, 90, 124), 216, oy + 142, 2)
    cx, cy = 216 - 90, oy + 142 - 124
    c = 40 % 35
    s.put("avatar_000.png", (1, 1, 16, 16), cx + (c % 5) * 36 + 16, cy + (c // 5) * 36 + 14, 2)
    s.put("avatar_006.png", None, 216, oy + 292)
    return s.img


def friends(assets):
    s = Screen(assets)
    s.put("sea_otter.png", (704, 544, 320, 480), 160, 240, tint=(128, 128, 128))
    oy = 240 - 184
    s.put("avatar_004.png", None, 160, oy + 160)
    s.put("avatar_014_en.png", None, 16, oy + 28, anchor=(0, 0.5))
    s.put("avatar_009.png", None, 296, oy + 24)
    for i in range(5):
        y = oy + 64 + 32 * i
        x = 42 if i == 1 else (32 if i % 2 else 22)
        s.put("avatar_000.png", (x, 8, 1, 1), 160, y, (288, 32))
        s.label(str(i + 1), 32, y, 18, (0, 0, 0, 255))
        s.put("avatar_000.png", sheet_avatar.avatar_rect(i * 9), 64, y, 2)
        s.label("Friend%d" % i, 84, y + 2, 16, (0, 0, 0, 255), "lm")
        s.label(str(900 - i * 100), 238, y + 2, 18, (0, 0, 0, 255), "lm")
    s.put("avatar_000.png", (1, 1, 1, 1), 160, 240, (320, 320), tint=(0, 0, 0), alpha=178)
    s.put("avatar_001.png", None, 160, oy + 104)
    s.put("avatar_003.png", None, 160, oy + 52)
    s.label("Remove Friend3?", 160, oy + 106, 16, (0, 0, 0, 255))
    return s.img


def ranking(assets):
    s = Screen(assets)
    s.put("sea_otter.png", (704, 544, 320, 480), 160, 240, tint=(128, 128, 128))
    s.put("sea_otter2.png", (0, 340, 320, 32), 160, 32)
    s.put("screen_ranking_back.png", None, 160, 230)
    for i, y in enumerate((80, 104, 128)):
        s.label(str(i + 1), 60, y, 13, (0, 0, 0, 255))
        s.put("avatar_000.png", (0, 0, 18, 18), 80, y)
        s.put("avatar_000.png", sheet_avatar.avatar_rect(i * 11), 80, y)
        s.label("Player %d" % i, 94, y, 13, (0, 0, 0, 255), "lm")
        s.label(str(5000 - i * 700), 222, y, 13, (0, 0, 0, 255), "lm")
    for i in range(10):
        y = 164 + 24 * i
        if i == 4:
            s.put("screen_ranking_myline.png", None, 160, y)
        s.label(str(120 + i), 68, y, 13, (0, 0, 0, 255))
        s.put("avatar_000.png", (0, 0, 18, 18), 96, y)
        s.put("avatar_000.png", sheet_avatar.avatar_rect(i * 7 + 3), 96, y)
        s.label("Someone %d" % i, 110, y, 13, (0, 0, 0, 255), "lm")
        s.label(str(900 - i * 13), 222, y, 13, (0, 0, 0, 255), "lm")
    return s.img


def nine(s, file, insets, cx, cy, w, h):
    src = s.sheet(file)
    l, t, r, b = insets
    sw, sh = src.size
    out = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    xs = [(0, l, 0, l), (l, sw - r, l, w - r), (sw - r, sw, w - r, w)]
    ys = [(0, t, 0, t), (t, sh - b, t, h - b), (sh - b, sh, h - b, h)]
    for sx0, sx1, dx0, dx1 in xs:
        for sy0, sy1, dy0, dy1 in ys:
            part = src.crop((sx0, sy0, sx1, sy1)).resize((dx1 - dx0, dy1 - dy0), Image.NEAREST)
            out.paste(part, (dx0, dy0))
    layer = Image.new("RGBA", s.img.size, (0, 0, 0, 0))
    layer.paste(out, (cx - w // 2, cy - h // 2))
    s.img.alpha_composite(layer)


def review(assets):
    s = Screen(assets)
    s.img = Image.open(os.path.join(assets, "..", "out", "preview-play.png")).convert("RGBA")
    s.put("message_box_view_item.png", (112, 12, 1, 1), 160, 240, (320, 480), alpha=127)
    cx, cy, w, h = 160, 212, 288, 112
    nine(s, "dialog.png", (16, 16, 16, 16), cx, cy, w, h)
    s.put("message_box_view_item.png", (104, 4, 16, 16), cx + w // 2 - 16, cy - h // 2 + 16)
    s.put("message_box_view_item.png", (4, 4, 96, 32), cx - 64, cy + h // 2 - 32)
    s.put("message_box_view_item.png", (4, 76, 96, 32), cx + 64, cy + h // 2 - 32)
    s.label("Enjoying Scallop Toss?", cx - 128, cy - h // 2 + 30, 16, (0, 0, 0, 255), "lm")
    s.label("Please rate it or share it!", cx - 128, cy - h // 2 + 48, 16, (0, 0, 0, 255), "lm")
    nine(s, "edit_box.png", (10, 10, 10, 10), 160, 400, 212, 32)
    return s.img


def bonus(assets):
    s = Screen(assets)
    s.put("sea_otter.png", (196, 60, 1, 1), 160, 240, (320, 480))
    s.put("sea_otter2.png", (0, 160, 320, 176), 160, 216, tint=(123, 224, 255))
    s.put("sea_otter2.png", (40, 116, 240, 32), 160, 102)
    s.put("sea_otter.png", (264, 80, 144, 144), 160, 216)
    s.put("sea_otter.png", (824, 0, 80, 80), 160, 216)
    s.label("10 rounds played!", 160, 326, 16)
    s.label("The otters know you now.", 160, 346, 16)
    s.put("sea_otter.png", (0, 193, 104, 38), 160, 400)
    return s.img


def log_page(assets):
    s = Screen(assets)
    s.put("sea_otter.png", (704, 544, 320, 480), 160, 240, tint=(128, 128, 128))
    s.put("sea_otter.png", (480, 336, 320, 32), 160, 32)
    for r in range(8):
        y = 72 + 24 * r
        s.put("sea_otter_dot.png", (8, 64, 456, 40), 160, y, 0.5)
        s.put("sea_otter.png", ((r % 5) * 16 + 4, 492, 16, 16), 56, y)
        s.put("avatar_000.png", sheet_avatar.avatar_rect(r * 13), 72, y)
        s.label("Nick%d" % r, 86, y, 13, anchor="lm")
        s.label(str(1200 + r * 37), 270, y, 13, anchor="rm")
    return s.img


def badges(assets):
    s = Screen(assets)
    s.put("sea_otter.png", (704, 544, 320, 480), 160, 240, tint=(128, 128, 128))
    s.put("sea_otter.png", (704, 468, 320, 32), 160, 32)
    for i in range(6):
        fr = (264 + 80 * i, 0, 80, 80) if i < 4 else (984, 0, 40, 56)
        s.put("sea_otter.png", fr, (i % 3 + 1) * 80, (i // 3) * 80 + 128)
    for i in range(3):
        fr = (744 + 80 * i, 0, 80, 80) if i < 2 else (984, 0, 40, 56)
        s.put("sea_otter.png", fr, (i + 1) * 80, 288)
    s.label("Otter Buddy", 160, 360, 16)
    return s.img


def achievements(assets):
    s = Screen(assets)
    s.put("sea_otter.png", (704, 544, 320, 480), 160, 240, tint=(128, 128, 128))
    s.put("sea_otter.png", (704, 468, 320, 32), 160, 32)
    for k, (name, value, medal) in enumerate((("High Score", "5230", 0), ("Scallops Caught", "842", 96))):
        s.put("sea_otter.png", (0, 96, 256, 48), 160, 96 + 58 * k)
        s.label(name, 84 + 198, 76 + 58 * k + 9, 16, anchor="rm")
        s.label(value, 84 + 198, 96 + 58 * k + 9, 16, (0, 0, 0, 255), "rm")
        s.put("sea_otter.png", (medal, 144, 48, 48), 56, 96 + 58 * k)
    return s.img


def support_page(assets):
    s = Screen(assets)
    s.put("sea_otter.png", (704, 544, 320, 480), 160, 240, tint=(128, 128, 128))
    s.put("sea_otter.png", (704, 432, 320, 32), 160, 32)
    s.put("sea_otter2.png", (432, 16, 256, 336), 160, 232)
    s.put("sea_otter2.png", (104, 464, 256, 112), 160, 120)
    s.put("sea_otter2.png", (8, 664 + 72 * 3, 64, 64), 120, 288)
    for i, t in enumerate(strings.value("SupportScreenText%d" % k, "en") for k in range(3)):
        s.label(t, 44, 338 + 20 * i, 12, (0, 0, 0, 255), "lm")
    return s.img


def apps(assets):
    s = Screen(assets)
    s.put("sea_otter.png", (704, 544, 320, 480), 160, 240, tint=(128, 128, 128))
    s.put("apps_frame.png", None, 160, 212)
    from . import pictures
    for i in range(12):
        x, y = 54 + 76 * (i % 3), 212 - 126 + 76 * (i // 3)
        if i < len(pictures.APPS):
            s.put("server/app_info/app_icon_%s.png" % pictures.APPS[i][0], None, x, y, anchor=(0, 1))
        else:
            s.put("apps_frame.png", (32, 40, 1, 1), x, y, 62, anchor=(0, 1))
    s.put("my_ad_0_en.png", None, 160, 480, anchor=(0.5, 0))
    return s.img


def build(assets, out):
    os.makedirs(out, exist_ok=True)
    made = []
    for name, fn in (("play", play), ("sniper", sniper), ("result", result), ("status", status),
                     ("title", title), ("title-ja", lambda a: title(a, True)), ("support", support),
                     ("avatar", avatar), ("picker", picker), ("friends", friends),
                     ("ranking", ranking), ("review", review), ("bonus", bonus),
                     ("log", log_page), ("badges", badges), ("achievements", achievements),
                     ("support-page", support_page), ("apps", apps)):
        img = fn(assets)
        path = os.path.join(out, "preview-%s.png" % name)
        img.save(path)
        made.append(path)
    # Side by side, to look at them together.
    row = Image.new("RGBA", (330 * 6, 490 * ((len(made) + 5) // 6)), (40, 40, 40, 255))
    for i, p in enumerate(made):
        row.alpha_composite(Image.open(p).convert("RGBA"), ((i % 6) * 330, (i // 6) * 490))
    row.save(os.path.join(out, "previews.png"))
    return made

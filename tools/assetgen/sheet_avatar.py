"""avatar_000.png: 105 avatar pictures in three blocks of 5 x 7, with the cell, the cursor and
the row colours around them (272 x 144)."""

import numpy as np
from PIL import Image, ImageDraw

from .paint import BLACK, INK, WHITE, YELLOW, blank, paste, text

FILE = "avatar_000.png"
W, H = 272, 144

ROW_EVEN = (255, 246, 224, 255)
ROW_ODD = (226, 238, 255, 255)
ROW_OWN = (255, 226, 122, 255)

BACKS = [(120, 200, 255, 255), (255, 186, 150, 255), (170, 230, 160, 255), (255, 226, 120, 255),
         (210, 180, 255, 255)]
SPECIES = ["otter", "seal", "penguin", "cat", "bear", "rabbit", "frog"]
HEADS = {"otter": (138, 90, 59, 255), "seal": (150, 160, 175, 255), "penguin": (40, 44, 60, 255),
         "cat": (240, 150, 60, 255), "bear": (110, 70, 44, 255), "rabbit": (245, 245, 250, 255),
         "frog": (90, 190, 80, 255)}


def avatar_rect(n):
    if n > 104:
        return (73, 1, 16, 16)
    block, cell = divmod(n, 35)
    return (block * 90 + (cell % 5) * 18 + 1, (cell // 5) * 18 + 18, 16, 16)


def face(n):
    species = SPECIES[n % 7]
    variant = n // 7          # 0..14
    back = BACKS[variant % 5]
    extra = variant // 5      # 0 none, 1 hat/bow, 2 scarf
    img = Image.new("RGBA", (16, 16), back)
    d = ImageDraw.Draw(img)
    head = HEADS[species]
    if species == "rabbit":
        d.rectangle((4, 0, 5, 6), fill=head)
        d.rectangle((10, 0, 11, 6), fill=head)
        d.point([(4, 2), (10, 2)], fill=(255, 170, 180, 255))
    if species in ("otter", "bear"):
        d.rectangle((2, 2, 4, 4), fill=head)
        d.rectangle((11, 2, 13, 4), fill=head)
    if species == "cat":
        d.polygon([(2, 1), (6, 4), (2, 6)], fill=head)
        d.polygon([(13, 1), (9, 4), (13, 6)], fill=head)
    d.ellipse((2, 3, 13, 15), fill=head)
    if species == "frog":
        d.ellipse((2, 2, 6, 6), fill=head)
        d.ellipse((9, 2, 13, 6), fill=head)
        d.point([(4, 4), (11, 4)], fill=INK)
        d.line([(5, 11), (10, 11)], fill=INK)
    else:
        muzzle = {"otter": (236, 212, 172, 255), "seal": (210, 215, 225, 255),
                  "penguin": (250, 250, 250, 255), "cat": (255, 230, 200, 255),
                  "bear": (200, 160, 110, 255), "rabbit": (255, 230, 235, 255)}[species]
        if species == "penguin":
            d.ellipse((4, 6, 11, 14), fill=muzzle)
        else:
            d.ellipse((4, 8, 11, 14), fill=muzzle)
        d.point([(5, 8), (10, 8), (5, 9), (10, 9)], fill=INK)
        if species == "penguin":
            d.polygon([(6, 10), (9, 10), (7.5, 12)], fill=(255, 160, 40, 255))
        else:
            d.rectangle((7, 10, 8, 10), fill=INK)
            d.point([(7, 12), (8, 12)], fill=(200, 80, 80, 255))
        if species in ("seal", "cat", "otter"):
            d.point([(3, 11), (12, 11)], fill=WHITE)
    if extra == 1:
        if n % 2:
            d.rectangle((4, 1, 11, 3), fill=(220, 50, 60, 255))
            d.rectangle((3, 3, 12, 3), fill=(150, 30, 40, 255))
        else:
            d.polygon([(9, 2), (13, 0), (13, 4)], fill=(255, 80, 150, 255))
            d.polygon([(9, 2), (5, 0), (5, 4)], fill=(255, 80, 150, 255))
    elif extra == 2:
        d.rectangle((3, 14, 12, 15), fill=(60, 110, 220, 255))
        d.point([(12, 13)], fill=(60, 110, 220, 255))
    return img


def build(cat):
    sheet = blank(W, H)
    cat.sheet(FILE, W, H, "105 avatars (GetAvatarRect), cell, cursor, row colours")
    # Grid behind each block, visible when a block is shown whole in the picker.
    d = ImageDraw.Draw(sheet)
    for b in range(3):
        d.rectangle((b * 90, 18, b * 90 + 89, 143), fill=(40, 60, 110, 255))
        for r in range(7):
            for c in range(5):
                x = b * 90 + c * 18
                y = r * 18 + 17
                d.rectangle((x, y, x + 17, y + 17), fill=(230, 240, 255, 255))
    for n in range(105):
        x, y, _w, _h = avatar_rect(n)
        paste(sheet, face(n), (x, y))
    for b in range(3):
        cat.frame(FILE, "avatar_block_%d" % b, (b * 90 + 1, 19, 90, 124),
                  "picker page %d: avatars %d-%d as one picture, drawn at scale 2" %
                  (b, 35 * b, 35 * b + 34), "visible", "*")
    for n in range(105):
        cat.frame(FILE, "avatar_%03d" % n, avatar_rect(n),
                  "avatar picture %d (%s)" % (n, SPECIES[n % 7]), "opaque",
                  "avatar_block_%d" % (n // 35))

    # Cell (ranking rows): 1-pixel light rim around the cursor ring.
    cell = blank(18, 18)
    cd = ImageDraw.Draw(cell)
    cd.rectangle((0, 0, 17, 17), outline=(240, 250, 255, 255))
    cd.rectangle((1, 1, 16, 16), outline=BLACK)
    cd.rectangle((2, 2, 15, 15), outline=YELLOW)
    cd.rectangle((3, 3, 14, 14), outline=(255, 170, 40, 255))
    paste(sheet, cell, (0, 0))
    cat.frame(FILE, "avatar_cell", (0, 0, 18, 18),
              "cell behind a ranking avatar: a light rim around the ring", "visible",
              "avatar_cursor,pixel_dim")
    cat.frame(FILE, "avatar_cursor", (1, 1, 16, 16),
              "ring: picker cursor at scale 2 and backing under support avatars (hollow)",
              "hollow", "avatar_cell,pixel_dim")
    cat.frame(FILE, "pixel_dim", (1, 1, 1, 1),
              "black corner of the ring, stretched 320 x 320 and tinted black: dimmer",
              "rgb:000000", "avatar_cell,avatar_cursor")
    unknown = Image.new("RGBA", (16, 16), (200, 205, 215, 255))
    text(unknown, (8, 8), "?", 14, fill=(90, 96, 110, 255))
    paste(sheet, unknown, (73, 1))
    cat.frame(FILE, "avatar_unknown", (73, 1, 16, 16), "avatar for numbers above 104", "opaque")
    for name, x, col, use in (("pixel_row_even", 22, ROW_EVEN, "friend ranking row, even"),
                              ("pixel_row_odd", 32, ROW_ODD, "friend ranking row, odd"),
                              ("pixel_row_own", 42, ROW_OWN, "friend ranking: the player's row")):
        d.rectangle((x - 3, 5, x + 3, 11), fill=col)
        cat.frame(FILE, name, (x, 8, 1, 1), use + ", stretched 288 x 32 behind black text",
                  "rgb:%02X%02X%02X" % col[:3])
    return sheet

"""Contact sheet: every frame and picture of the catalogue, enlarged, with its name."""

import os

from PIL import Image, ImageDraw

from .paint import font


def build(cat, assets, path):
    cells = []
    sheets = {}
    for kind, file, name, x, y, w, h, check, _shares, _use in cat.frames:
        if kind == "sheet" or w == 0 or h == 0:
            continue
        if file not in sheets:
            sheets[file] = Image.open(os.path.join(assets, file)).convert("RGBA")
        img = sheets[file].crop((x, y, x + w, y + h))
        if w == 1 and h == 1:
            img = img.resize((24, 24), Image.NEAREST)
        scale = 2 if max(w, h) <= 64 else 1
        if max(w, h) > 330:
            scale = 0.5
        img = img.resize((max(1, int(img.width * scale)), max(1, int(img.height * scale))),
                         Image.NEAREST)
        cells.append((file.replace(".png", "") + ":" + name, img, check))
    col_w, pad = 340, 6
    f = font(11, False)
    x = y = 0
    row_h = 0
    placed = []
    for label, img, check in cells:
        w = max(img.width, 110) + pad
        h = img.height + 16 + pad
        if x + w > 2048:
            x = 0
            y += row_h
            row_h = 0
        placed.append((x, y, label, img, check))
        x += w
        row_h = max(row_h, h)
    out = Image.new("RGBA", (2048, y + row_h), (96, 96, 110, 255))
    d = ImageDraw.Draw(out)
    for x, y, label, img, check in placed:
        for cy in range(0, img.height, 8):
            for cx in range(0, img.width, 8):
                c = (150, 150, 160, 255) if (cx // 8 + cy // 8) % 2 else (120, 120, 134, 255)
                d.rectangle((x + cx, y + 14 + cy, x + min(cx + 7, img.width - 1),
                             y + 14 + min(cy + 7, img.height - 1)), fill=c)
        if check == "additive":
            d.rectangle((x, y + 14, x + img.width - 1, y + 13 + img.height), fill=(0, 0, 0, 255))
        out.alpha_composite(img, (x, y + 14))
        d.text((x, y), label[:40], font=f, fill=(255, 255, 255, 255))
    os.makedirs(os.path.dirname(path), exist_ok=True)
    out.save(path)
    return path

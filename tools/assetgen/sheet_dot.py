"""sea_otter_dot.png: pixel digits, the best-three board, play-log rows (512 x 128)."""

from PIL import ImageDraw

from .paint import BLUE, GOLD, INK, WHITE, YELLOW, blank, paste, outline

FILE = "sea_otter_dot.png"
W, H = 512, 128

# 6 x 8 pixel digits ('#' ink), drawn with a one-pixel outline into 9 x 10 cells: a column of
# air between digits, and the ones digit clear of the board's right edge.
GLYPHS = {
    "0": [" #### ", "##  ##", "## ###", "######", "### ##", "##  ##", "##  ##", " #### "],
    "1": ["  ##  ", " ###  ", "####  ", "  ##  ", "  ##  ", "  ##  ", "  ##  ", "######"],
    "2": [" #### ", "##  ##", "    ##", "   ## ", "  ##  ", " ##   ", "##    ", "######"],
    "3": [" #### ", "##  ##", "    ##", "  ### ", "    ##", "    ##", "##  ##", " #### "],
    "4": ["   ## ", "  ### ", " #### ", "## ## ", "######", "   ## ", "   ## ", "   ## "],
    "5": ["######", "##    ", "##### ", "    ##", "    ##", "    ##", "##  ##", " #### "],
    "6": [" #### ", "##    ", "##    ", "##### ", "##  ##", "##  ##", "##  ##", " #### "],
    "7": ["######", "    ##", "   ## ", "  ##  ", "  ##  ", " ##   ", " ##   ", " ##   "],
    "8": [" #### ", "##  ##", "##  ##", " #### ", "##  ##", "##  ##", "##  ##", " #### "],
    "9": [" #### ", "##  ##", "##  ##", "##  ##", " #####", "    ##", "    ##", " #### "],
}


def glyph(ch, colour=WHITE):
    cell = blank(9, 10)
    for y, row in enumerate(GLYPHS[ch]):
        for x, c in enumerate(row):
            if c == "#":
                cell.putpixel((x + 1, y + 1), colour)
    return outline(cell, INK, 1, diagonal=False)


SMALL = {  # 3 x 5 letters for the board's row labels
    "1": ["##", " #", " #", " #", "###"], "2": ["## ", "  #", " # ", "#  ", "###"],
    "3": ["## ", "  #", " # ", "  #", "## "],
}


def board():
    img = blank(76, 43)
    d = ImageDraw.Draw(img)
    d.rounded_rectangle((0, 0, 75, 42), 4, fill=(20, 30, 80, 230), outline=GOLD)
    for k in range(3):
        cy = 5 + 16 * k
        d.rectangle((2, cy - 5, 73, cy + 5), fill=(40, 60, 130, 230) if k % 2 == 0 else
                    (30, 45, 110, 230))
        col = [GOLD, (210, 220, 235, 255), (220, 150, 90, 255)][k]
        d.ellipse((4, cy - 4, 12, cy + 4), fill=col, outline=INK)
        for y, row in enumerate(SMALL[str(k + 1)]):
            for x, c in enumerate(row):
                if c == "#":
                    img.putpixel((15 + x, cy - 2 + y), WHITE)
    return img


def log_row():
    img = blank(456, 40)
    d = ImageDraw.Draw(img)
    d.rounded_rectangle((0, 0, 455, 39), 16, fill=(10, 30, 80, 170))
    d.rounded_rectangle((2, 2, 453, 37), 14, outline=(140, 200, 255, 200), width=2)
    return img


def build(cat):
    sheet = blank(W, H)
    cat.sheet(FILE, W, H, "pixel digits, best-three board, play-log rows")
    strip = blank(90, 10)
    for dgt in range(10):
        paste(strip, glyph(str(dgt), YELLOW if False else WHITE), (9 * dgt, 0))
    paste(sheet, strip, (0, 0))
    cat.frame(FILE, "pixel_digits", (0, 0, 90, 10),
              "best-three digits 0-9, 9 x 10 each, drawn at scale 2")
    paste(sheet, board(), (0, 15))
    cat.frame(FILE, "best_three_board", (0, 15, 76, 43),
              "board behind the best three scores (scale 2): row labels 1-3 left, digits right")
    paste(sheet, log_row(), (8, 64))
    cat.frame(FILE, "log_row", (8, 64, 456, 40), "play-log row background, drawn at scale 0.5")
    return sheet

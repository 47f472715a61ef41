"""The asset catalogue: what each picture, frame, sound and text is for.

Three tab-separated files under assets/ (format in assets/README.md):
  frames.tsv  kind file name x y w h check shares use
  sounds.tsv  name file min_s max_s loop use
  texts.tsv   key placeholders use
"""

import os

from .files import replaced


class Catalogue:
    def __init__(self):
        self.frames = []  # (kind, file, name, x, y, w, h, check, shares, use)
        self.sounds = []  # (name, file, min_s, max_s, loop, use)
        self.texts = []   # (key, placeholders, use)

    def sheet(self, file, w, h, use):
        self.frames.append(("sheet", file, file, 0, 0, w, h, "-", "-", use))

    def picture(self, file, w, h, use, check="visible"):
        self.frames.append(("picture", file, file, 0, 0, w, h, check, "-", use))

    def frame(self, file, name, rect, use, check="visible", shares="-"):
        x, y, w, h = rect
        self.frames.append(("frame", file, name, x, y, w, h, check, shares, use))

    def sound(self, name, min_s, max_s, loop, use):
        self.sounds.append((name, name + ".ogg", min_s, max_s, 1 if loop else 0, use))

    def text(self, key, placeholders, use):
        self.texts.append((key, placeholders or "-", use))

    def frames_of(self, file):
        return [f for f in self.frames if f[0] == "frame" and f[1] == file]

    def write(self, folder):
        def dump(name, header, rows):
            with replaced(os.path.join(folder, name), "w", encoding="utf-8", newline="\n") as out:
                out.write("#" + "\t".join(header) + "\n")
                for row in rows:
                    cells = [str(c) for c in row]
                    for c in cells:
                        assert "\t" not in c and "\n" not in c, c
                    out.write("\t".join(cells) + "\n")

        dump("frames.tsv", ["kind", "file", "name", "x", "y", "w", "h", "check", "shares", "use"],
             self.frames)
        dump("sounds.tsv", ["name", "file", "min_s", "max_s", "loop", "use"], self.sounds)
        dump("texts.tsv", ["key", "placeholders", "use"], self.texts)

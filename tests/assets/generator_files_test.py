"""The asset generator never leaves a half-written file where the game or a test may read it.

A program that opened an asset before the generator rewrote it must still read that whole old file,
and a new reader must see the whole new file: each output takes its place in one rename.
Exit code 77 (skipped) when the generator's own tools are missing.
"""

import io
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

SOURCE = os.environ.get("ST_SOURCE_DIR") or os.path.dirname(
    os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
TOOLS = os.path.join(SOURCE, "tools")
sys.path.insert(0, TOOLS)

try:
    import numpy  # noqa: F401
    from PIL import Image
except ImportError as missing:  # the generator cannot run here either
    print("skipped:", missing)
    sys.exit(77)

from assetgen import paint  # noqa: E402


def png_bytes(img):
    buffer = io.BytesIO()
    paint.zero_transparent(img).save(buffer, "PNG", optimize=True)
    return buffer.getvalue()


class ReplacedFiles(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp()

    def tearDown(self):
        shutil.rmtree(self.folder)

    def test_a_reader_of_the_old_picture_keeps_it_whole(self):
        path = os.path.join(self.folder, "sheet.png")
        old = Image.new("RGBA", (64, 64), (255, 0, 0, 255))
        new = Image.new("RGBA", (64, 64), (0, 0, 255, 255))
        paint.save_png(old, path)
        with open(path, "rb") as reader:
            paint.save_png(new, path)
            self.assertEqual(reader.read(), png_bytes(old))
        with open(path, "rb") as f:
            self.assertEqual(f.read(), png_bytes(new))
        self.assertEqual(os.listdir(self.folder), ["sheet.png"])

    def test_a_failed_write_leaves_the_old_file_and_no_temporary(self):
        from assetgen import files

        path = os.path.join(self.folder, "en.txt")
        with open(path, "w") as f:
            f.write("key\told text\n")
        with self.assertRaises(RuntimeError):
            with files.replaced(path, "w") as out:
                out.write("key\tnew te")
                raise RuntimeError("generator failed half-way")
        with open(path) as f:
            self.assertEqual(f.read(), "key\told text\n")
        self.assertEqual(os.listdir(self.folder), ["en.txt"])

    def test_new_files_get_the_usual_permissions(self):
        from assetgen import files

        path = os.path.join(self.folder, "fresh.txt")
        with files.replaced(path, "w") as out:
            out.write("x")
        umask = os.umask(0)
        os.umask(umask)
        self.assertEqual(os.stat(path).st_mode & 0o777, 0o666 & ~umask)


@unittest.skipUnless(shutil.which("oggenc") and shutil.which("fc-match"),
                     "the generator needs oggenc and fc-match")
class RegeneratedAssets(unittest.TestCase):
    def test_every_output_is_replaced_not_rewritten(self):
        out = tempfile.mkdtemp()
        try:
            make = [sys.executable, os.path.join(TOOLS, "make-assets"), "--out", out]
            subprocess.run(make, check=True, stdout=subprocess.DEVNULL)
            held = {}
            for folder, _dirs, names in os.walk(out):
                for name in names:
                    path = os.path.join(folder, name)
                    held[path] = open(path, "rb")
            self.assertGreater(len(held), 20)
            try:
                subprocess.run(make, check=True, stdout=subprocess.DEVNULL)
                for path, reader in held.items():
                    with self.subTest(path=os.path.relpath(path, out)):
                        # The old file was unlinked whole, and the name now holds a different file.
                        self.assertEqual(os.fstat(reader.fileno()).st_nlink, 0)
                        self.assertNotEqual(os.fstat(reader.fileno()).st_ino, os.stat(path).st_ino)
            finally:
                for reader in held.values():
                    reader.close()
            leftovers = [n for _f, _d, names in os.walk(out) for n in names if n.endswith(".tmp")]
            self.assertEqual(leftovers, [])
        finally:
            shutil.rmtree(out)


if __name__ == "__main__":
    unittest.main()

#!/usr/bin/env python3
"""Writes the seed corpus of the save-data, shell, desktop, server, PNG and promotion fuzzers
(fuzz/<area>/corpus/<target>/). The net fuzzers have their own script in fuzz/net."""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)


def s(text):
    return (text.encode() if isinstance(text, str) else text) + b"\0"


def i(v):
    return struct.pack(">i", v)


def be(v):
    return struct.pack(">i", v)


def hdr(c, t):
    return struct.pack(">II", c, t)


def png_chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))


ADAM7 = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2),
         (0, 1, 1, 2)]


def png(w, h, depth, color, samples, interlace=False, extra=b""):
    """A small PNG: samples(x, y) gives a pixel's samples; rows use the filters in turn."""
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[color]
    passes = ADAM7 if interlace else [(0, 0, 1, 1)]
    raw = b""
    n = 0
    for x0, y0, dx, dy in passes:
        xs = list(range(x0, w, dx))
        for y in range(y0, h, dy):
            if not xs:
                continue
            bits = "".join(format(v, "0%db" % depth) for x in xs for v in samples(x, y))
            bits += "0" * (-len(bits) % 8)
            row = bytes(int(bits[k:k + 8], 2) for k in range(0, len(bits), 8))
            raw += bytes([n % 2]) + (row if n % 2 == 0 else
                                     bytes((row[k] - (row[k - max(1, channels * depth // 8)]
                                                      if k >= max(1, channels * depth // 8) else 0))
                                           & 0xff for k in range(len(row))))
            n += 1
    ihdr = struct.pack(">IIBBBBB", w, h, depth, color, 0, 0, 1 if interlace else 0)
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", ihdr) + extra +
            png_chunk(b"IDAT", zlib.compress(raw)) + png_chunk(b"IEND", b""))


ACC_A, ACC_B, FID_A, FID_G = b"\x01A", b"\x01B", b"\x01F", b"\x01G"

SEEDS = {
    ("savedata", "store_xml"): {
        "saved_record": open(os.path.join(ROOT, "tests/savedata/data/saved_record.xml"), "rb").read(),
        "escapes": b'<?xml version="1.0" encoding="utf-8"?>\n<userDefault>\n'
                   b'  <entry key="a&amp;b" value="&lt;&quot;&#10;&#13;&#09;x" />\n'
                   b'  <entry key="e" value="" />\n</userDefault>\n',
        "empty": b'<?xml version="1.0"?><userDefault />',
        "raw_whitespace": b'<userDefault><entry key="k" value="a\r\n\tb  c"/></userDefault>',
    },
    ("savedata", "stored_forms"): {
        "save_table": b"\x00\x00" + b"0123456789abcdefABCDEF" * 23 + b"0123456789",
        "net_table": b"\x01\x00" + b"F0" * 256,
        "text": b"\x02\x5a" + b"1B3f00AA",
        "text_bad_pair": b"\x02\x01" + b"1G",
        "bytes": b"\x03\x40\x04" + b"00112233",
        "round_trip": b"\x04\x77" + be(-1) + be(256) + "\u307b".encode(),
    },
    ("savedata", "record_lists"): {
        # key index, then ops: op, name index (+ list index), value
        "lists": bytes([17, 0, 15, 0]) + be(3) + bytes([1, 18, 0, 5]) + b"helpr" +
                 bytes([0, 15, 1]) + be(9) + bytes([0, 26, 0]) + be(1) + bytes([1, 29, 0, 2]) + b"me",
        "hand_edit": bytes([3, 0, 30, 0]) + be(5) + bytes([2, 30, 0, 4]) + b"ZZZZ" + bytes([0, 30, 1]) + be(6),
        "other_key": bytes([9, 0, 4]) + be(12) + bytes([4, 0, 10]) + bytes([0, 5]) + be(77),
        "erase": bytes([1, 1, 14, 0, 3]) + b"F00" + bytes([3, 14, 0]) + bytes([1, 14, 1, 3]) + b"F01",
    },
    ("shell", "format_text"): {
        "tweet": b"My score is %d! %s\0#123456\0https://example.com/app",
        "percent": b"100%% sure %q %\0a\0b",
        "missing": b"%s and %s and %d\0only",
        "extra": b"no placeholders\0x\0#1",
    },
    ("app", "string_table"): {
        "en": open(os.path.join(ROOT, "assets/strings/en.txt"), "rb").read()[:3000],
        "escapes": b"\xef\xbb\xbf# comment\r\nk1\ta\\nb\\tc\\\\d\\x\r\n\tno key\nnotab\nk1\tlater\n",
    },
    ("server", "server_requests"): {
        "make_account": hdr(1, 4) + i(1),
        "check": hdr(1, 6) + s(FID_A),
        "app_icon": hdr(1, 8) + i(0) + i(3) + i(1),
        "set_avatar": hdr(2, 1) + s(ACC_A) + s("Nick") + i(12),
        "req_info": hdr(2, 2) + s(FID_A) + s(FID_G) + s("NOPE2345") + b"\0",
        "set_item": hdr(2, 4) + s(ACC_B) + i(2),
        "send_score": hdr(3, 1) + s(ACC_A) + i(5000),
        "ranking": hdr(3, 2) + s(ACC_B),
        "ranking_unknown": hdr(3, 2) + s("0123456789abcdef0123456789abcdef"),
        "support": hdr(4, 1) + s(ACC_A) + s(FID_G) + b"\0",
        "answer_as_request": hdr(1, 5) + s(ACC_A) + s(FID_A),
    },
    ("server", "http_lookup"): {
        "file": b"a.plist",
        "nested": b"sub/b.png",
        "dotdot": b"../secret.txt",
        "links": b"outside_link",
        "inside_link": b"inside_link",
        "sibling": b"sibling_link/c.txt",
        "absolute": b"/etc/passwd",
        "deep": b"sub/../sub/./b.png",
    },
    ("graphics", "png_decode"): {
        "grey_1bit": png(9, 3, 1, 0, lambda x, y: [(x + y) % 2]),
        "palette_4bit_trns": png(5, 4, 4, 3, lambda x, y: [(x * 4 + y) % 16],
                                 extra=png_chunk(b"PLTE", bytes(range(48))) +
                                 png_chunk(b"tRNS", bytes([0, 128, 255]))),
        "rgb_16bit_key": png(3, 3, 16, 2, lambda x, y: [x * 20000, y * 20000, 7],
                             extra=png_chunk(b"tRNS", struct.pack(">HHH", 0, 0, 7))),
        "grey_alpha_8bit_text": png(4, 2, 8, 4, lambda x, y: [x * 60, y * 255],
                                    extra=png_chunk(b"tEXt", b"Comment\0seed")),
        "rgba_adam7": png(10, 9, 8, 6, lambda x, y: [x * 25, y * 28, 99, 200], interlace=True),
        "grey_16bit_adam7": png(3, 5, 16, 0, lambda x, y: [x * 1000 + y], interlace=True),
        "asset_edit_box": open(os.path.join(ROOT, "assets/edit_box.png"), "rb").read(),
    },
    ("shell", "utf16_texts"): {
        "ascii": b"\0plain text",
        "japanese_and_emoji": b"\0" + "ラッコ 🦦 ホタテ".encode(),
        "bad_utf8": b"\0a\xc0\xafb\xed\xa0\x80c\xf4\x90\x80\x80d\xe3\x81",
        "units_pairs": b"\1" + "A🦦".encode("utf-16-le"),
        "units_lone": b"\1" + b"\x3d\xd8A\x00\x00\xdc\x00\xd8",
    },
    ("app", "runner_options"): {
        "server_host": b"--server\0game.example:10003",
        "server_v6": b"--server\0[::1]:7",
        "server_bad": b"--server\0host:0\0--server\0[zz]\0--server\0a b",
        "set_pairs": b"--set\0GameServerHost=10.0.0.5\0AdInfoHost=h:81\0k=a=b",
        "set_bad": b"--set\0=v\0--set=noequals",
        "mixed": b"--offline\0--lang\0ja\0--set=A=1\0--server\0local\0--data-dir\0/x",
    },
    ("promo", "ad_settings"): {
        "sample": b"\0" + open(os.path.join(ROOT, "assets/server/ad_info/ad_settings.plist"), "rb").read(),
        "huge_rate": b"\0<plist><dict><key>root</key><array><dict><key>index</key><integer>0</integer>"
                     b"<key>func</key><string>f</string><key>rate</key><integer>2000000000</integer>"
                     b"</dict></array></dict></plist>",
        "popups": b"\0<plist><dict><key>popupAd</key><array><dict><key>type</key><integer>2</integer>"
                  b"<key>rate</key><integer>3</integer></dict><dict><key>type</key><integer>1</integer>"
                  b"</dict></array><key>resumePopupAdRate</key><integer>30</integer></dict></plist>",
        # built: arrays present, counts and leaves from the bytes
        "built_small": bytes([1, 1, 1, 3, 0x0F, 0]) + be(2) + bytes([0]) + be(1) + bytes([3, 2]) + b"nf" +
                       bytes([1]) + be(70000) + be(70000) + bytes([0x0F, 2, 0, 0]) + be(-5) +
                       bytes([3, 1]) + b"g" + bytes([0]) + be(4),
        "built_many": bytes([1, 1, 0, 200, 100]) + bytes([0x0A, 0]) + be(1) + bytes([0]) + be(1),
    },
    ("promo", "app_lists"): {
        "sample": b"\0" + open(os.path.join(ROOT, "assets/server/app_info/app_info_list.txt"), "rb").read(),
        "hostile_index": b"\0<plist><dict><key>root</key><array><dict><key>index</key><string>../x</string>"
                         b"<key>app_id_android</key><string>a</string><key>md5_normal</key><string>0</string>"
                         b"</dict><dict><key>index</key><string>ok-1</string><key>app_id_android</key>"
                         b"<string>b</string><key>md5_normal</key><string>1</string><key>group_type</key>"
                         b"<integer>99999999999</integer></dict></array></dict></plist>",
        "built_small": bytes([1, 1, 1, 2, 0x0F, 3, 1]) + b"7" + bytes([3, 2]) + b"id" + bytes([3, 1]) + b"M" +
                       bytes([0]) + be(3) + bytes([0x07, 3, 1]) + b"8",
        "built_long": bytes([1, 1, 0, 200, 100, 0x07]),
    },
}

for (area, target), files in SEEDS.items():
    d = os.path.join(HERE, area, "corpus", target)
    os.makedirs(d, exist_ok=True)
    for name, data in files.items():
        with open(os.path.join(d, name), "wb") as f:
            f.write(data)

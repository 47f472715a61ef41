#!/usr/bin/env python3
"""Writes the seed corpus of the net fuzzers: every message, a few broken ones, frame streams, and
answer sequences for the socket manager."""
import os
import re
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
src = open(os.path.join(HERE, "../../net/CEncryptDataUtil.cpp")).read()
table_text = src[src.index("kBuiltIn"):src.index("};")]
TABLE = [int(v, 16) for v in re.findall(r"0x([0-9A-F]{2})", table_text)]
assert len(TABLE) == 256


def s(text):
    return text.encode() + b"\0"


def i(v):
    return struct.pack(">i", v)


def hdr(c, t):
    return struct.pack(">II", c, t)


PACKETS = {
    "greeting": hdr(1, 1),
    "req_make_account": hdr(1, 4) + i(1),
    "res_make_account": hdr(1, 5) + s("0123456789abcdef0123456789abcdef") + s("ABCD2345"),
    "req_check": hdr(1, 6) + s("ABCD2345"),
    "res_check": hdr(1, 7) + s("Nick") + i(1),
    "app_icon": hdr(1, 8) + i(0) + i(3) + i(1),
    "set_avatar": hdr(2, 1) + s("acc") + s("Nick") + i(12),
    "req_info": hdr(2, 2) + s("ABCD2345") + s("WXYZ6789") + b"\0",
    "res_info": hdr(2, 3) + s("ABCD2345") + s("n") + i(1) + i(100) + b"\0",
    "set_item": hdr(2, 4) + s("acc") + i(2),
    "send_score": hdr(3, 1) + s("acc") + i(1000),
    "req_ranking": hdr(3, 2) + s("acc"),
    "res_ranking": hdr(3, 3) + s("A") + s("a") + i(1) + i(9) + i(1) + s("B") + s("b") + i(2) + i(8) + i(2) + b"\0",
    "req_support": hdr(4, 1) + s("acc") + b"\0\0",
    "res_support": hdr(4, 2) + s("f") + i(3) + s("S") + s("s") + i(1) + i(2) + i(3) + b"\0",
    "cut_string": hdr(3, 2) + b"acc",
    "cut_int": hdr(3, 1) + s("acc") + b"\0\0",
    "cut_list": hdr(3, 3) + s("A") + s("a") + i(1),
}


def frame(packet, key=7, filler=b"\x01\x02\x03"):
    h = bytearray(16)
    h[1:4] = filler
    h[4:8] = struct.pack("<i", len(packet))
    h[8:12] = struct.pack("<I", zlib.crc32(packet))
    h[0] = key
    h[12:16] = struct.pack("<I", zlib.crc32(bytes(h)))
    return bytes(h) + bytes(b ^ TABLE[key] for b in packet)


def bad_crc(f):
    b = bytearray(f)
    b[-1] ^= 0x40
    return bytes(b)


FRAMES = {
    "one": b"\x00" + frame(PACKETS["req_ranking"]),
    "two_split5": b"\x04" + frame(PACKETS["greeting"], 200) + frame(PACKETS["res_ranking"], 3),
    "bad_crc_then_good": b"\x0a" + bad_crc(frame(PACKETS["res_check"])) + frame(PACKETS["res_info"]),
    "huge_length": b"\x02" + bytes(4) + struct.pack("<i", 0x7FFFFFFF) + bytes(8),
    "zero_length": b"\x01" + bytes(16),
    "half_frame": b"\x03" + frame(PACKETS["res_support"])[:20],
}

def answers(*packets):
    """Packets as the answer fuzzer reads them: a 2-byte big-endian length before each."""
    return b"".join(struct.pack(">H", len(p)) + p for p in packets)


def ranking_rows(n, start=1, own_at=None):
    rows = b""
    for k in range(n):
        fid = "OWNID234" if k == own_at else "R%07d" % (start + k)
        rows += s(fid) + s("r%d" % k) + i(k % 105) + i(10000 - k) + i(start + k)
    return hdr(3, 3) + rows + b"\0"


def support_rows(n, friend_at=None):
    rows = b""
    for k in range(n):
        fid = "FRIEND23" if k == friend_at else "S%07d" % k
        rows += s(fid) + s("s%d" % k) + i(k) + i(100 * k) + i(1 + k % 4)
    return hdr(4, 2) + s("Otto") + i(5) + rows + b"\0"


def info_rows(n):
    return hdr(2, 3) + b"".join(s("I%07d" % k) + s("i") + i(k) + i(k * 7) for k in range(n)) + b"\0"


ANSWERS = {
    "ranking_small": answers(ranking_rows(2)),
    "ranking_over_the_cap": answers(ranking_rows(20, own_at=4)),
    "support_with_a_friend": answers(support_rows(5, friend_at=1)),
    "support_twice": answers(support_rows(3), support_rows(4)),
    "info_over_the_cap": answers(info_rows(12)),
    "account_then_ranking": answers(PACKETS["res_make_account"], ranking_rows(13, 40)),
    "every_answer": answers(PACKETS["greeting"], PACKETS["res_check"], PACKETS["res_info"],
                            PACKETS["res_ranking"], PACKETS["res_support"]),
    "cut_and_empty": answers(PACKETS["cut_list"], hdr(3, 3) + b"\0", hdr(4, 2)),
}

for name, files in (("packets", PACKETS), ("frames", FRAMES), ("answers", ANSWERS)):
    d = os.path.join(HERE, "corpus", name)
    os.makedirs(d, exist_ok=True)
    for key, data in files.items():
        with open(os.path.join(d, key), "wb") as f:
            f.write(data)

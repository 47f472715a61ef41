#!/usr/bin/env python3
"""A second game server, written from the wire layout alone, so that the client is tested
against code it does not share with its own server.

Frames: a 16-byte little-endian header (key index, three free bytes, payload length, CRC-32 of
the payload before scrambling, CRC-32 of the header) and the payload XORed with one byte of the
scramble table. Packets: big-endian command and type, then zero-ended strings and big-endian
32-bit integers; lists end with a zero byte where the next record's first string would begin.
One request per connection: greet, read one request, answer it (or not), close.

Usage: independent_server.py --table HEX512 [--port N] [--state FILE]
Prints "port N" on its first line once it listens. With --state, the accounts are written as JSON
to FILE after every change (written beside and renamed, so a reader never sees half a file).
Ends on SIGTERM, SIGINT or when its standard input closes.
"""

import argparse
import json
import os
import secrets
import socket
import struct
import sys
import threading
import zlib

MAX_PAYLOAD = 1 << 20


class Malformed(Exception):
    pass


class Reader:
    def __init__(self, data):
        self.data = data
        self.pos = 8

    def string(self):
        end = self.data.find(b"\0", self.pos)
        if end < 0:
            raise Malformed("string without its zero byte")
        text = self.data[self.pos:end].decode("utf-8", "replace")
        self.pos = end + 1
        return text

    def i32(self):
        if self.pos + 4 > len(self.data):
            raise Malformed("integer cut short")
        (value,) = struct.unpack_from(">i", self.data, self.pos)
        self.pos += 4
        return value

    def at_list_end(self):
        if self.pos >= len(self.data):
            raise Malformed("list without its end")
        if self.data[self.pos] == 0:
            self.pos += 1
            return True
        return False


def packet(command, kind, *fields):
    out = bytearray(struct.pack(">II", command, kind))
    for field in fields:
        if isinstance(field, int):
            out += struct.pack(">i", field)
        elif isinstance(field, bytes):
            out += field
        else:
            out += field.encode("utf-8") + b"\0"
    return bytes(out)


def frame(table, payload):
    key = secrets.randbelow(256)
    header = bytearray(struct.pack("<B3siII", key, secrets.token_bytes(3), len(payload),
                                   zlib.crc32(payload), 0))
    struct.pack_into("<I", header, 12, zlib.crc32(bytes(header)))
    mask = table[key]
    return bytes(header) + bytes(b ^ mask for b in payload)


def read_exact(conn, n):
    data = bytearray()
    while len(data) < n:
        chunk = conn.recv(n - len(data))
        if not chunk:
            return None
        data += chunk
    return bytes(data)


def read_packet(conn, table):
    """One frame's packet; None when the peer closed; Malformed for a frame we refuse."""
    while True:
        header = read_exact(conn, 16)
        if header is None:
            return None
        key, _, length, crc, _ = struct.unpack("<B3siII", header)
        if length < 1 or length > MAX_PAYLOAD:
            raise Malformed("payload length %d" % length)
        body = read_exact(conn, length)
        if body is None:
            return None
        mask = table[key]
        payload = bytes(b ^ mask for b in body)
        if zlib.crc32(payload) != crc:
            continue  # a damaged frame is dropped; the next one may be whole
        if len(payload) < 8:
            raise Malformed("packet shorter than its header")
        return payload


class Game:
    """Accounts, scores, friends' support: everything in memory."""

    def __init__(self, state_path):
        self.lock = threading.Lock()
        self.accounts = {}  # account ID -> record
        self.state_path = state_path
        self.clicks = []

    def by_friend(self, friend_id):
        # IDs are handed out in capitals; one typed in lower case is the same ID.
        friend_id = friend_id.upper()
        for account in self.accounts.values():
            if account["friendID"] == friend_id:
                return account
        return None

    def save(self):
        if not self.state_path:
            return
        temporary = self.state_path + ".tmp"
        with open(temporary, "w", encoding="utf-8") as out:
            json.dump({"accounts": list(self.accounts.values()), "clicks": self.clicks}, out,
                      ensure_ascii=False, indent=1)
        os.replace(temporary, self.state_path)

    def ranking(self):
        # Every player, those without a score last (with 0): a new player finds their own row.
        ordered = sorted(self.accounts.values(), key=lambda a: (-a["score"], a["friendID"]))
        rows, rank, last = [], 0, None
        for place, account in enumerate(ordered, 1):
            if account["score"] != last:
                rank, last = place, account["score"]
            rows.append((account, rank))
        return rows

    def handle(self, data):
        """The answer packet for one request, or None for a one-way request."""
        r = Reader(data)
        command, kind = struct.unpack_from(">II", data, 0)
        with self.lock:
            if (command, kind) == (1, 4):  # make account
                r.i32()
                account_id = secrets.token_hex(16)
                friend_id = secrets.token_hex(4).upper()
                self.accounts[account_id] = {"accountID": account_id, "friendID": friend_id,
                                             "nickName": "", "avatarType": 0, "score": 0,
                                             "scores": [], "supportItem": 0}
                self.save()
                return packet(1, 5, account_id, friend_id)
            if (command, kind) == (1, 6):  # check a friend ID
                found = self.by_friend(r.string())
                return packet(1, 7, found["nickName"] if found else "", 1 if found else 0)
            if (command, kind) == (1, 8):  # app icon click
                self.clicks.append([r.i32(), r.i32(), r.i32()])
                self.save()
                return None
            if (command, kind) == (2, 1):  # avatar info
                account = self.accounts.get(r.string())
                nick, avatar = r.string(), r.i32()
                if account:
                    account["nickName"], account["avatarType"] = nick, avatar
                    self.save()
                return None
            if (command, kind) == (2, 2):  # friends' avatars
                rows = []
                while not r.at_list_end():
                    found = self.by_friend(r.string())
                    if found:
                        rows += [found["friendID"], found["nickName"], found["avatarType"],
                                 found["score"]]
                return packet(2, 3, *rows, b"\0")
            if (command, kind) == (2, 4):  # support item
                account = self.accounts.get(r.string())
                item = r.i32()
                if account:
                    account["supportItem"] = item
                    self.save()
                return None
            if (command, kind) == (3, 1):  # score
                account = self.accounts.get(r.string())
                score = r.i32()
                if account and 0 <= score <= 999999:
                    account["scores"].append(score)
                    account["score"] = max(account["score"], score)
                    self.save()
                return None
            if (command, kind) == (3, 2):  # ranking: the top three, then ten around the asker
                me = self.accounts.get(r.string())
                ranked = self.ranking()
                mine = [i for i, (account, _) in enumerate(ranked) if account is me]
                top = min(3, len(ranked))
                # The ten around the asker lie below the top three: nobody is listed twice.
                start = max(top, min(mine[0] - 4, len(ranked) - 10)) if mine else top
                rows = []
                for account, rank in ranked[:top] + ranked[start:start + 10]:
                    rows += [account["friendID"], account["nickName"], account["avatarType"],
                             account["score"], rank]
                return packet(3, 3, *rows, b"\0")
            if (command, kind) == (4, 1):  # support at the round's start
                me = self.accounts.get(r.string())
                friend = self.by_friend(r.string())
                helpers = [a for a in self.accounts.values()
                           if a is not me and a["nickName"] and a["supportItem"] > 0][:3]
                rows = []
                for a in helpers:
                    rows += [a["friendID"], a["nickName"], a["avatarType"], a["score"],
                             a["supportItem"]]
                return packet(4, 2, friend["nickName"] if friend else "",
                              friend["avatarType"] if friend else 0, *rows, b"\0")
        return None  # a message no server handles: ignored


def serve_one(conn, table, game):
    try:
        conn.settimeout(15)
        conn.sendall(frame(table, packet(1, 1)))
        data = read_packet(conn, table)
        if data is None:
            return
        answer = game.handle(data)
        if answer is not None:
            conn.sendall(frame(table, answer))
    except (Malformed, OSError, struct.error):
        pass
    finally:
        try:
            conn.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        conn.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--table", required=True, help="scramble table, 512 hexadecimal digits")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--state", default="")
    args = parser.parse_args()
    table = bytes.fromhex(args.table)
    if len(table) != 256:
        parser.error("the table must be 256 bytes")
    game = Game(args.state)
    game.save()
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", args.port))
    listener.listen(16)
    print("port %d" % listener.getsockname()[1], flush=True)

    def accept_loop():
        while True:
            try:
                conn, _ = listener.accept()
            except OSError:
                return
            threading.Thread(target=serve_one, args=(conn, table, game), daemon=True).start()

    threading.Thread(target=accept_loop, daemon=True).start()
    try:
        sys.stdin.read()  # the test holds our standard input; its end is ours
    except KeyboardInterrupt:
        pass
    listener.close()


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""Writes the property-list fixtures with Python's plistlib, an independent writer, and for each
one a flat listing of every leaf ("path=text" lines) that the reader's tree must match."""
import datetime
import os
import plistlib

HERE = os.path.dirname(os.path.abspath(__file__))

AD_SETTINGS = {
    "root": [
        {"index": 2, "func": "performEventNend", "rate": 3, "enable": True},
        {"index": 0, "func": "performEventAdMob", "rate": 5},
        {"index": 1, "func": "performEventIMobile", "rate": 0, "enable": False},
        {"index": 0, "func": "duplicateIndex", "rate": 1},
    ],
    "titleAdType": 1,
    "enableGameFeat": False,
    "enableIMobileIconAd": True,
    "timeAdRefreshTime": 30,
    "enableRotateAdRandom": True,
    "resumePopupAdRate": -15,
    "popupAd": [{"type": 1, "rate": 2}, {"type": 3, "rate": 1}],
}

APP_LIST = {
    "root": [
        {"group_type": 1, "index": "7", "app_id_android": "com.example.crab",
         "md5_normal": "0123456789ABCDEF0123456789ABCDEF"},
        {"index": "12", "app_id_android": "com.example.\u30db\u30bf\u30c6",
         "md5_normal": "FEDCBA9876543210FEDCBA9876543210"},
    ],
}

MIXED = {
    "text": "<&> \"quoted\" 'single' ]]>",
    "japanese": "\u30db\u30bf\u30c6\u6295\u3052 \U0001F41A",
    "empty": "",
    "blank": "   ",
    "reals": [0.1, -2.5, 1e-300, 3.0],
    "big": 9007199254740993,
    "negative": -42,
    "when": datetime.datetime(2026, 12, 23, 1, 2, 3),
    "blob": bytes(range(0, 70)),
    "nested": [[{"deep": [True, False, {"x": "y"}]}], []],
    "emptyDict": {},
    "key with <&>": "odd key",
}


def leaf(value):
    if isinstance(value, bool):
        return "1" if value else "0"
    if isinstance(value, (int, float)):
        return repr(value)
    if isinstance(value, datetime.datetime):
        return value.strftime("%Y-%m-%dT%H:%M:%SZ")
    if isinstance(value, bytes):
        import base64
        return base64.b64encode(value).decode("ascii")
    return value


def flatten(value, path, out):
    if isinstance(value, dict):
        out.append(f"{path}{{}}{len(value)}")
        for key in value:
            flatten(value[key], f"{path}/{key}", out)
    elif isinstance(value, list):
        out.append(f"{path}[]{len(value)}")
        for i, item in enumerate(value):
            flatten(item, f"{path}/{i}", out)
    else:
        out.append(f"{path}={leaf(value)}")


def main():
    for name, value in (("ad_settings", AD_SETTINGS), ("app_list", APP_LIST), ("mixed", MIXED)):
        with open(os.path.join(HERE, name + ".plist"), "wb") as f:
            plistlib.dump(value, f, fmt=plistlib.FMT_XML, sort_keys=False)
        lines = []
        flatten(value, "", lines)
        with open(os.path.join(HERE, name + ".expected"), "w", encoding="utf-8") as f:
            f.write("\n".join(sorted(lines)) + "\n")


if __name__ == "__main__":
    main()

"""Files the reference server hands out: ad settings and the other-apps lists with icons."""

import hashlib
import os
import plistlib

from . import pictures
from .files import replaced
from .paint import save_png


def build(cat, out):
    ad = os.path.join(out, "server", "ad_info")
    app = os.path.join(out, "server", "app_info")
    os.makedirs(ad, exist_ok=True)
    os.makedirs(app, exist_ok=True)
    settings = {
        # A disabled network shifts the rotation positions of the entries after it.
        "root": [
            {"enable": True, "index": 0, "func": "performEventAdMob", "rate": 3},
            {"enable": True, "index": 1, "func": "performEventHouseAd", "rate": 1},
            {"enable": False, "index": 2, "func": "performEventNend", "rate": 2},
            {"enable": True, "index": 3, "func": "performEventAmoAd", "rate": 2},
        ],
        "titleAdType": 0,
        "enableGameFeat": False,
        "enableIMobileIconAd": False,
        "timeAdRefreshTime": 30,
        "enableRotateAdRandom": True,
        "resumePopupAdRate": 30,
        "popupAd": [{"type": 0, "rate": 2}, {"type": 1, "rate": 1}],
    }
    with replaced(os.path.join(ad, "ad_settings.plist")) as f:
        plistlib.dump(settings, f, sort_keys=False)
    entries = []
    for i, (index, name, package, _col) in enumerate(pictures.APPS):
        icon = pictures.app_icon(i)
        file = "app_icon_%s.png" % index
        path = os.path.join(app, file)
        save_png(icon, path)
        cat.picture("server/app_info/" + file, icon.width, icon.height,
                    "icon of the sample app %s %s" % (index, name))
        with open(path, "rb") as f:
            md5 = hashlib.md5(f.read()).hexdigest().upper()
        entries.append({"group_type": 0, "index": index, "app_id_android": package,
                        "md5_normal": md5})
    # The older list names the first apps, the current one the rest; the newest app comes last.
    # Fourteen apps: more than the apps page's twelve slots.
    for file, rows in (("app_info_list_old.txt", entries[:5]), ("app_info_list.txt", entries[5:])):
        with replaced(os.path.join(app, file)) as f:
            plistlib.dump({"root": rows}, f, sort_keys=False)

"""Localized text tables: assets/strings/en.txt and ja.txt.

One entry a line: key, a TAB, the text. In the text "\\n" stands for a newline, "\\t" for a tab
and "\\\\" for a backslash. Format texts carry exactly the %d / %s placeholders their screen fills.
"""

import os

from .files import replaced

# key: (placeholders the screen fills, in order, or "file" for a picture name; use; English; Japanese)
TEXTS = [
    ("langCode", None, "language: 0 Japanese, 1 any other", "1", "0"),
    ("AppNo", None, "this app's number at the game server", "3", "3"),
    ("AppID", None, "store identifier of this app (fictional)",
     "com.example.scalloptoss", "com.example.scalloptoss"),
    ("AppURLFormatGoogle", "%s", "store page link, filled with an app ID",
     "https://store.example.com/apps/details?id=%s", "https://store.example.com/apps/details?id=%s"),
    ("AppURLFormatAmazon", "%s", "second store's page link, filled with an app ID",
     "https://apps.example.net/product/%s", "https://apps.example.net/product/%s"),
    ("AdMediationFileName", None, "ad settings file under /tallgrass/ad_info/",
     "ad_settings.plist", "ad_settings.plist"),
    ("tweetFormat", "%d%s", "share text: high score, then the app link",
     "I scored %d points in Scallop Toss! Can you beat me? %s",
     "ホタテトスで%d点を取ったよ！きみは超えられるかな？ %s"),
    ("appURL", None, "the app's web page (share text)",
     "https://scalloptoss.example.com/", "https://scalloptoss.example.com/"),
    ("avatar_014", "file", "friend ranking title picture",
     "avatar_014_en.png", "avatar_014_ja.png"),
    ("screenHowto", "file", "how-to picture", "howto_en.png", "howto_ja.png"),
    ("adFileName1", "file", "in-house banner", "my_ad_0_en.png", "my_ad_0_ja.png"),
    ("adBackFileName", "file", "in-house banner background", "my_ad_back.png", "my_ad_back.png"),
    ("RecommendMsgFileName", "file", "recommendation message picture",
     "recommend_msg_en.png", "recommend_msg_ja.png"),
    # Support screen before a round (13 pt, one line of about 270 points).
    ("avatarText8", None, "status while asking the server; friend ranking wait",
     "Connecting...", "通信中…"),
    ("avatarMessage1", None, "offline notice (support line, message box, friend ranking)",
     "No internet connection.", "インターネットに接続されていません。"),
    # Shown while the account is still being made too, so it blames nobody.
    ("avatarMessage8", None, "no answer yet: support line, avatar home without a friend ID",
     "Not connected yet.", "まだ接続していません。"),
    ("GameTextSupport0", "%s%d", "friends line: a friend's name and the friend count (2 or more)",
     "%s & friends cheer: +%d scallops!", "%sさんたちの応援：ホタテ+%d！"),
    ("GameTextSupportOne", "%s", "friends line with one friend: the friend's name",
     "%s cheers you on: +1 scallop!", "%sさんの応援：ホタテ+1！"),
    ("GameTextSupport1", None, "friends line without friends",
     "Each friend you add gives +1 scallop!", "フレンド1人につきホタテ+1！"),
    ("GameTextSupport2", "%s%s", "support entry: nickname, item name",
     "%s sent you: %s", "%sさんから：%s"),
    ("GameTextSupport4", None, "name of a friend whose nickname is unknown", "A friend", "フレンド"),
    ("ItemName0", None, "item name (support entry)", "Scallop", "ホタテ"),
    ("ItemName1", None, "item name", "Machine Gun", "マシンガン"),
    ("ItemName2", None, "item name", "Laser", "レーザー"),
    ("ItemName3", None, "item name", "Bomb", "ボム"),
    ("ItemName4", None, "item name", "Sniper", "スナイパー"),
    # Status page (12 pt, box 176 x 16).
    ("ItemText0", None, "status page row: scallops", "Scallops per round", "1回に投げるホタテ"),
    ("ItemText1", None, "status page row: machine gun", "Throws 5 in a row", "5連続で投げる"),
    ("ItemText2", None, "status page row: laser", "A beam of 21 scallops", "21個のビーム"),
    ("ItemText3", None, "status page row: bomb", "Bursts into 8 pieces", "当たると8方向に炸裂"),
    ("ItemText4", None, "status page row: sniper", "Aim at far-off otters", "遠くのラッコを狙撃"),
    # Rank badges (16 pt, box 320 x 20).
    ("RankName0", None, "rank name, below 1000 points", "Rookie Tosser", "見習いトッサー"),
    ("RankName1", None, "rank name, 1000 points", "Beach Tosser", "浜辺のトッサー"),
    ("RankName2", None, "rank name, 2000 points", "Shell Slinger", "ホタテ投げ名人"),
    ("RankName3", None, "rank name, 3000 points", "Otter Buddy", "ラッコの親友"),
    ("RankName4", None, "rank name, 4000 points", "Scallop Ace", "ホタテのエース"),
    ("RankName5", None, "rank name, 5000 points", "Legend of the Bay", "湾の伝説"),
    # Play-count bonus (16 pt; one line: the bonus screen's box is 320 x 48, the badges page's name
    # line 320 x 18).
    ("playCountBonusName1", None, "bonus after the first round",
     "First round: welcome to the bay!", "はじめてのプレイ！ようこそ！"),
    ("playCountBonusName2", None, "bonus after ten rounds",
     "10 rounds: the otters know you!", "10回プレイ達成！仲良しに！"),
    ("playCountBonusName3", None, "bonus after a hundred rounds",
     "100 rounds: a true scallop master!", "100回プレイ！真のホタテマスター！"),
    ("ReviewRequestMessage", None, "review request (16 pt, box 240 x 48)",
     "Enjoying Scallop Toss?\\nPlease rate it or share it!",
     "楽しんでいただけたら\\n評価やシェアをお願いします！"),
    # Support page (12 pt, box 232 x 56, lines 20 points apart).
    ("SupportScreenText0", None, "support page line 1",
     "Pick the item your avatar lends.", "アバターが貸すアイテムを選んでね。"),
    ("SupportScreenText1", None, "support page line 2",
     "Other players get it before a round.", "ほかのプレイヤーのラウンドに届きます。"),
    ("SupportScreenText2", None, "support page line 3",
     "Your choice is sent after 2 seconds.", "選んで2秒後に送信されます。"),
    # Achievements (16 pt, box 198 x 18).
    ("AchievementHighScore", None, "achievement row: best score", "High Score", "ハイスコア"),
    ("AchievementScallop", None, "achievement row: scallops caught",
     "Scallops Caught", "キャッチしたホタテ"),
    # Avatar screens.
    ("avatarText1", None, "avatar home button (18 pt, box 288 x 24)",
     "Friend Ranking", "フレンドランキング"),
    ("avatarText2", None, "avatar home button and friend ID placeholder",
     "Add Friend ID", "フレンドID登録"),
    ("avatarText3", None, "avatar home button", "Avatar Settings", "アバター設定"),
    ("avatarText4", None, "setting screen button", "Change Picture", "画像を変える"),
    ("avatarText5", None, "setting screen button", "Change Nickname", "ニックネームを変える"),
    ("avatarText6", None, "setting screen note (16 pt, several lines)",
     "Your nickname and picture are shown to other players in the rankings.",
     "ニックネームと画像はランキングで他のプレイヤーにも表示されます。"),
    ("avatarText7", None, "friend ranking without friends (16 pt, box 320 x 150)",
     "Add friends by their friend ID\\nto compare scores with them.",
     "フレンドIDでフレンドを登録すると\\nスコアを比べられます。"),
    ("avatarMessage2", None, "avatar home message area (16 pt, box 280 x 72)",
     "Tap here to show your friend ID.", "ここをタップするとフレンドIDを表示します。"),
    ("avatarMessage3", "%s", "deletion question: the friend's nickname (16 pt, one line)",
     "Remove %s?", "%sさんを削除しますか？"),
    ("avatarMessage4", "%s", "friend added: the friend's nickname",
     "%s is now your friend!", "%sさんをフレンドに登録しました！"),
    ("avatarMessage5", None, "no player with that friend ID",
     "No player has this friend ID.", "このフレンドIDのプレイヤーはいません。"),
    ("avatarMessage6", None, "the check could not be made",
     "Could not connect.\\nPlease try again later.", "通信できませんでした。\\nあとでもう一度お試しください。"),
    ("avatarMessage7", "%s", "the player's friend ID",
     "Your friend ID: %s", "あなたのフレンドID：%s"),
    ("avatarMessage9", None, "friend list full",
     "You already have 7 friends,\\nthe most you can add.", "フレンドは7人まで\\n登録できます。"),
    ("initAvatarNickname", None, "nickname placeholder (20 pt, box 164 x 30)",
     "Nickname", "ニックネーム"),
    ("logNoGames", None, "play log before any round with support (16 pt, box 280 x 48)",
     "No games with support yet.\\nWho cheered you on shows here.",
     "まだ応援の記録はありません。\\n応援してくれた人がここに出ます。"),
    ("statusNoNickname", None, "status window's nickname before one exists (16 pt, box 192 x 18)",
     "No nickname yet", "ニックネームなし"),
    ("quitMessage", None, "the back key's quit question outside a round (16 pt, box 240 x 48)",
     "Quit Scallop Toss?", "ホタテトスを終了しますか？"),
    ("quitMessageRound", None, "the quit question during a round (16 pt, box 240 x 48)",
     "Quit Scallop Toss?\\nA round in progress is lost.",
     "ホタテトスを終了しますか？\\n途中のラウンドは失われます。"),
    ("saveFailedMessage", None, "a save could not be written (16 pt, box 240 x 48)",
     "The game could not be saved.\\nIt tries again at the next save.",
     "セーブできませんでした。\\n次のセーブでもう一度試します。"),
    ("folderNotWritableMessage", "%s", "a folder of the game cannot be written: the folder",
     "Cannot write to the folder\\n%s", "フォルダに書き込めません：\\n%s"),
]


def write(folder, catalogue):
    check_fit()
    os.makedirs(folder, exist_ok=True)
    for lang, col in (("en", 3), ("ja", 4)):
        with replaced(os.path.join(folder, lang + ".txt"), "w", encoding="utf-8",
                      newline="\n") as out:
            for row in TEXTS:
                value = row[col]
                assert "\t" not in value and "\n" not in value
                out.write(row[0] + "\t" + value + "\n")
    for key, ph, use, _en, _ja in TEXTS:
        catalogue.text(key, ph, use)


def value(key, lang):
    for row in TEXTS:
        if row[0] == key:
            return row[3 if lang == "en" else 4]
    raise KeyError(key)


# Where each label shows: font size, box width, lines that fit, sample values for its placeholders.
# (The engine draws "Arial" with Liberation Sans from assets/fonts/; Japanese glyphs come from
# IPAGothic.)
BOXES = {
    "avatarText8": (13, 272, 1, ()),
    "avatarMessage1": (13, 312, 1, ()),
    "avatarMessage8": (13, 272, 1, ()),
    "GameTextSupport0": (13, 272, 1, ("ABCDEFGH", 7)),
    "GameTextSupport1": (13, 272, 1, ()),
    "GameTextSupportOne": (13, 272, 1, ("ABCDEFGH",)),
    "GameTextSupport2": (13, 272, 1, ("ABCDEFGH", "Machine Gun")),
    "GameTextSupport4": (13, 200, 1, ()),
    "ItemText0": (12, 176, 1, ()), "ItemText1": (12, 176, 1, ()), "ItemText2": (12, 176, 1, ()),
    "ItemText3": (12, 176, 1, ()), "ItemText4": (12, 176, 1, ()),
    "RankName0": (16, 280, 1, ()), "RankName1": (16, 280, 1, ()), "RankName2": (16, 280, 1, ()),
    "RankName3": (16, 280, 1, ()), "RankName4": (16, 280, 1, ()), "RankName5": (16, 280, 1, ()),
    "playCountBonusName1": (16, 320, 1, ()), "playCountBonusName2": (16, 320, 1, ()),
    "playCountBonusName3": (16, 320, 1, ()),
    "ReviewRequestMessage": (16, 240, 2, ()),
    "SupportScreenText0": (12, 232, 1, ()), "SupportScreenText1": (12, 232, 1, ()),
    "SupportScreenText2": (12, 232, 1, ()),
    "AchievementHighScore": (16, 198, 1, ()), "AchievementScallop": (16, 198, 1, ()),
    "avatarText1": (18, 228, 1, ()), "avatarText2": (18, 228, 1, ()),
    "avatarText3": (18, 228, 1, ()), "avatarText4": (18, 228, 1, ()),
    "avatarText5": (18, 228, 1, ()),
    "avatarText6": (16, 256, 4, ()),
    "avatarText7": (16, 320, 4, ()),
    "avatarMessage2": (16, 280, 2, ()),
    "avatarMessage3": (16, 256, 1, ("ABCDEFGH",)),
    "avatarMessage4": (16, 256, 3, ("ABCDEFGH",)),
    "avatarMessage5": (16, 256, 3, ()),
    "avatarMessage6": (16, 256, 3, ()),
    "avatarMessage7": (16, 280, 2, ("AB12CD34EF",)),
    "avatarMessage9": (16, 256, 3, ()),
    "initAvatarNickname": (20, 164, 1, ()),
    "quitMessage": (16, 240, 2, ()),
    "quitMessageRound": (16, 240, 2, ()),
    "saveFailedMessage": (16, 240, 2, ()),
    "logNoGames": (16, 280, 2, ()),
    "statusNoNickname": (16, 192, 1, ()),
    "ItemName0": (13, 120, 1, ()), "ItemName1": (13, 120, 1, ()), "ItemName2": (13, 120, 1, ()),
    "ItemName3": (13, 120, 1, ()), "ItemName4": (13, 120, 1, ()),
}


def fill(fmt, args):
    out, i, k = "", 0, 0
    while i < len(fmt):
        if fmt[i] == "%" and i + 1 < len(fmt):
            c = fmt[i + 1]
            if c == "%":
                out += "%"
            elif c in "ds" and k < len(args):
                out += str(args[k])
                k += 1
            i += 2
            continue
        out += fmt[i]
        i += 1
    return out


def wrapped_lines(text, size, width):
    """Lines the text takes in a box of that width (words wrap; Japanese wraps anywhere)."""
    from .paint import font, has_japanese
    f = font(size, bold=False, ja=has_japanese(text))
    count = 0
    for para in text.split("\\n"):
        units = list(para) if has_japanese(para) else para.split(" ")
        sep = "" if has_japanese(para) else " "
        line = ""
        count += 1
        for u in units:
            trial = (line + sep + u) if line else u
            if f.getlength(trial) <= width:
                line = trial
            else:
                if not line:
                    return 99   # a single word wider than the box
                count += 1
                line = u
    return count


def check_fit():
    """Every label text fits its box in both languages; raises with the ones that do not."""
    bad = []
    for key, (size, width, lines, args) in BOXES.items():
        for lang in ("en", "ja"):
            text = fill(value(key, lang), args)
            n = wrapped_lines(text, size, width)
            if n > lines:
                bad.append("%s/%s needs %d lines of %d: %s" % (lang, key, n, lines, text))
    if bad:
        raise SystemExit("texts that do not fit their boxes:\n  " + "\n  ".join(bad))

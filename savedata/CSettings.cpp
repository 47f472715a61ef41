/*
 * Holds the player's settings, scores and lists, and moves them to and from the protected store
 * through CSettingBase. EachSavedValue names the saved members and their keys once; SaveData runs
 * it with a Writer and LoadData with a Reader, so both directions share the same keys and order.
 * Tables of ListField describe how the entries of a struct list split into single numbers and
 * texts. CSettingBase::Load calls InitData before LoadData, so a value that is missing or fails
 * its check keeps its default. The remaining methods update the top scores, the avatar cache and
 * the history, and keep those lists within their limits.
 */
#include "savedata/CSettings.h"

#include <algorithm>
#include <cstdlib>
#include <functional>

#include "shell/FormatText.h"
#include "shell/Native.h"

namespace {

// The name of a list entry's value: format with "%d" filled with the index.
std::string Indexed(const char* format, size_t index) {
    std::string name(format);
    // The format must contain "%d": without it find gives npos and replace throws. "scoreTop3_%d"
    // with index 2 becomes "scoreTop3_2".
    const size_t at = name.find("%d");
    return name.replace(at, 2, std::to_string(index));
}

// lrand48 scaled by 2^-31 to [0, 1) and multiplied by n. The float conversion can round the
// largest draws up to 2^31, which would give n itself: keep to n - 1.
int DrawBelow(int n) {
    // n must be at least 1, as 0 would give -1. A draw of 2^30 with n = 35 gives 0.5 * 35 = 17.5,
    // cut to 17.
    const int value = int(float(lrand48()) * (1.0f / 2147483648.0f) * float(n));
    return std::min(value, n - 1);
}

const char kRankingFriendID[] = "avatarInfo.rankingFriendID%d";

// One field of a saved list's entries: its key format ("%d" is the index) and the member that
// holds it, a number or a text.
template <class Entry>
struct ListField {
    const char* format;
    // In the tables below one of the two member pointers is set and the other is null; Writer and
    // Reader test number and otherwise follow text.
    int Entry::*number;
    std::string Entry::*text;
};

// The first row of a table has a special part: its key decides where the list ends, both when
// reading and when erasing old entries. The formats are the keys in existing saves, so a renamed
// one no longer finds its stored values.
const ListField<SupportInfo> kSupportFields[] = {
    {"supportInfo.avatarType%d", &SupportInfo::avatarType, nullptr},
    {"supportInfo.score%d", &SupportInfo::score, nullptr},
    {"supportInfo.item%d", &SupportInfo::item, nullptr},
    {"supportInfo.nickName%d", nullptr, &SupportInfo::nickName}};
const ListField<HistoryInfo> kHistoryFields[] = {
    {"historyInfo.avatarType%d", &HistoryInfo::avatarType, nullptr},
    {"historyInfo.supportItem%d", &HistoryInfo::supportItem, nullptr},
    {"historyInfo.score%d", &HistoryInfo::score, nullptr},
    {"historyInfo.nickName%d", nullptr, &HistoryInfo::nickName}};
const ListField<AvatarInfoCache> kCacheFields[] = {
    {"avatarInfoCache.type%d", &AvatarInfoCache::type, nullptr},
    {"avatarInfoCache.friendID%d", nullptr, &AvatarInfoCache::friendID},
    {"avatarInfoCache.nickName%d", nullptr, &AvatarInfoCache::nickName}};
const ListField<ScoreRankingInfo> kRankingFields[] = {
    {"scoreRankingInfo.avatarType%d", &ScoreRankingInfo::avatarType, nullptr},
    {"scoreRankingInfo.score%d", &ScoreRankingInfo::score, nullptr},
    {"scoreRankingInfo.rank%d", &ScoreRankingInfo::rank, nullptr},
    {"scoreRankingInfo.friendID%d", nullptr, &ScoreRankingInfo::friendID},
    {"scoreRankingInfo.nickName%d", nullptr, &ScoreRankingInfo::nickName}};

}  // namespace

CSettings::CSettings(const savedata::ScrambleTable& table) : table(table) {}

void CSettings::InitData() {
    settingSound = true;
    settingMusic = true;
    timeAppInfoDownload = 0;
    timeAppInfoDownload240120 = 0;
    playCount = 0;
    highScore = 0;
    std::fill(std::begin(scoreTop3), std::end(scoreTop3), 0);
    scallopCount = 0;
    std::fill(std::begin(getRank), std::end(getRank), 0);
    gameStatusInfo = GameStatusInfo{};
    // This flag and the two after it are not passed through EachSavedValue, so LoadData leaves
    // them at these values.
    enableAvatarPrompt = true;
    avatarInfoUnsent = false;
    supportItemSent = false;
    avatarInfo = AvatarInfo{};
    // A random avatar type from 0 to 34 and support item from 0 to 4. On a first launch Load saves
    // them at once, so they stay the same later; otherwise the stored values replace them if they
    // check.
    avatarInfo.type = DrawBelow(35);
    avatarInfo.supportItem = DrawBelow(5);
    supportInfo.clear();
    historyInfo.clear();
    avatarInfoCache.clear();
    scoreRankingInfo.clear();
}

// SaveData's side: each value stored, and each list's entries beyond its length erased.
class CSettings::Writer {
public:
    explicit Writer(CSettings& settings) : s(settings) {}

    // Stored as the integer 1 or 0, so a flag gets the same scrambling and check entry as a
    // number.
    void Bool(const bool& value, const char* name) { s.WriteDataInt(value ? 1 : 0, name); }
    void Int(const int& value, const std::string& name) { s.WriteDataInt(value, name); }
    void Text(const std::string& value, const char* name) { s.WriteDataString(value, name); }
    void Texts(const std::vector<std::string>& list, const char* format) {
        for (size_t i = 0; i < list.size(); ++i) {
            s.WriteDataString(list[i], Indexed(format, i));
        }
        // Comes after the writes and starts at the new length: a list that shrank from 5 to 3
        // texts loses entries 3 and 4, which a later load would otherwise append again.
        EraseTail(list.size(), {format});
    }
    template <class Entry, size_t N>
    void List(const std::vector<Entry>& list, const ListField<Entry> (&fields)[N]) {
        std::vector<const char*> formats;
        for (const ListField<Entry>& field : fields) {
            formats.push_back(field.format);
        }
        for (size_t i = 0; i < list.size(); ++i) {
            for (const ListField<Entry>& field : fields) {
                if (field.number != nullptr) {
                    s.WriteDataInt(list[i].*field.number, Indexed(field.format, i));
                } else {
                    s.WriteDataString(list[i].*field.text, Indexed(field.format, i));
                }
            }
        }
        // Only the first format is probed for leftovers, but the keys of all fields are erased
        // with it.
        EraseTail(list.size(), formats);
    }

private:
    // Removes the entries from index count on, as long as their first value is stored.
    void EraseTail(size_t count, const std::vector<const char*>& formats) {
        // Relies on stored entries having no gaps, since the first index without a value entry
        // ends the loop. HasData also counts values that fail their check: if entry 2 of 5 was
        // damaged, loading gave a list of 2, and the next save erases 2, 3 and 4.
        for (size_t i = count; s.HasData(Indexed(formats.front(), i)); ++i) {
            for (const char* format : formats) {
                s.EraseData(Indexed(format, i));
            }
        }
    }

    CSettings& s;
};

// LoadData's side: a value that fails to read keeps what it had. A list ends at the first entry
// whose first value fails; that entry's other values that fail stay 0 or empty.
class CSettings::Reader {
public:
    explicit Reader(CSettings& settings) : s(settings) {}

    void Bool(bool& value, const char* name) {
        // Read into a local first, so a failed read leaves the flag alone. Any stored number other
        // than 0 counts as true.
        int stored = 0;
        if (s.ReadDataInt(stored, name)) {
            value = stored != 0;
        }
    }
    void Int(int& value, const std::string& name) { s.ReadDataInt(value, name); }
    void Text(std::string& value, const char* name) { s.ReadDataString(value, name); }
    void Texts(std::vector<std::string>& list, const char* format) {
        list.clear();
        // The list's size is the index of the next entry to read, so the first text that fails
        // ends the list and later ones are not looked at.
        for (std::string text; s.ReadDataString(text, Indexed(format, list.size()));) {
            list.push_back(text);
        }
    }
    template <class Entry, size_t N>
    void List(std::vector<Entry>& list, const ListField<Entry> (&fields)[N]) {
        list.clear();
        // The entry is reset after each round; otherwise a field that fails to read would keep the
        // value of the entry before it. Row 0 is read in the condition, which is why the inner
        // loop starts at 1.
        for (Entry entry; Field(entry, fields[0], list.size()); entry = Entry{}) {
            for (size_t f = 1; f < N; ++f) {
                // The result is ignored on purpose: a failure here costs one field, not the whole
                // entry.
                Field(entry, fields[f], list.size());
            }
            list.push_back(entry);
        }
    }

private:
    template <class Entry>
    bool Field(Entry& entry, const ListField<Entry>& field, size_t i) {
        return field.number != nullptr
                   ? s.ReadDataInt(entry.*field.number, Indexed(field.format, i))
                   : s.ReadDataString(entry.*field.text, Indexed(field.format, i));
    }

    CSettings& s;
};

// Io is Writer or Reader, which offer the same method names; Reader takes the members by non-const
// reference and fills them in. A new saved member needs one line here and a default in InitData,
// because a save made before it existed has no value for it.
template <class Io>
void CSettings::EachSavedValue(Io& io) {
    io.Bool(settingMusic, "settingMusic");
    io.Bool(settingSound, "settingSound");
    io.Int(timeAppInfoDownload, "timeAppInfoDownload");
    io.Int(timeAppInfoDownload240120, "timeAppInfoDownload240120");
    io.Int(playCount, "playCount");
    io.Int(highScore, "highScore");
    for (size_t i = 0; i < 3; ++i) {
        // The keys are part of the save format, including the underscore that getRank's keys lack.
        io.Int(scoreTop3[i], Indexed("scoreTop3_%d", i));
    }
    io.Int(scallopCount, "scallopCount");
    for (size_t i = 0; i < 6; ++i) {
        io.Int(getRank[i], Indexed("getRank%d", i));
    }

    io.Int(avatarInfo.type, "avatarInfo.type");
    io.Int(avatarInfo.supportItem, "avatarInfo.supportItem");
    io.Text(avatarInfo.accountID, "avatarInfo.accountID");
    io.Text(avatarInfo.friendID, "avatarInfo.friendID");
    io.Text(avatarInfo.nickName, "avatarInfo.nickName");
    io.Texts(avatarInfo.rankingFriendIDs, kRankingFriendID);

    io.List(supportInfo, kSupportFields);

    io.Int(gameStatusInfo.level, "gameStatusInfo.level");
    io.Int(gameStatusInfo.exp, "gameStatusInfo.exp");
    io.Int(gameStatusInfo.scallopCount, "gameStatusInfo.scallopCount");
    io.Int(gameStatusInfo.itemMachineGun, "gameStatusInfo.itemMachineGun");
    io.Int(gameStatusInfo.itemLaser, "gameStatusInfo.itemLaser");
    io.Int(gameStatusInfo.itemBomb, "gameStatusInfo.itemBomb");
    io.Int(gameStatusInfo.itemSniper, "gameStatusInfo.itemSniper");

    io.List(historyInfo, kHistoryFields);
    io.List(avatarInfoCache, kCacheFields);
    io.List(scoreRankingInfo, kRankingFields);
}

void CSettings::SaveData() {
    // Trimmed before writing, so the store receives no more than the limit, and Writer then erases
    // the entries beyond it.
    TrimAvatarInfoCache();
    Writer writer(*this);
    EachSavedValue(writer);
}

void CSettings::LoadData() {
    Reader reader(*this);
    EachSavedValue(reader);
    // A store may hold a longer cache than the limit allows; its newest entries are kept.
    TrimAvatarInfoCache();
}

void CSettings::TrimAvatarInfoCache() {
    // The cache runs from oldest to newest, so the excess is cut from the front: with two entries
    // too many, the first two go.
    if (avatarInfoCache.size() > kAvatarCacheLimit) {
        avatarInfoCache.erase(avatarInfoCache.begin(),
                              avatarInfoCache.end() - std::ptrdiff_t(kAvatarCacheLimit));
    }
}

void CSettings::UpdateScoreTop3(int score) {
    // The new score competes with the three kept ones and the lowest of the four drops out: 50,
    // 30, 10 with a new 40 becomes 50, 40, 30. Equal scores each take a place.
    int four[4] = {scoreTop3[0], scoreTop3[1], scoreTop3[2], score};
    std::sort(std::begin(four), std::end(four), std::greater<int>());
    std::copy(four, four + 3, scoreTop3);
}

void CSettings::UpdateAvatarInfoCache(int type, const std::string& friendID,
                                      const std::string& nickName) {
    if (AvatarInfoCache* entry = GetAvatarInfoCache(friendID)) {
        entry->type = type;
        entry->nickName = nickName;
        // Seen again: the newest, last to go.
        const auto at = avatarInfoCache.begin() + (entry - avatarInfoCache.data());
        // Moves the entry to the end and shifts the later ones forward by one: updating B in A B C
        // D gives A C D B. The size stays the same, so no trim is needed.
        std::rotate(at, at + 1, avatarInfoCache.end());
        return;
    }
    avatarInfoCache.push_back(AvatarInfoCache{type, friendID, nickName});
    // The new entry is last, so a full cache gives up its oldest one instead.
    TrimAvatarInfoCache();
}

// The pointer leads into the vector itself: it is good only until the cache next changes, since
// adding, trimming or reordering can move entries or put another friend in that place.
AvatarInfoCache* CSettings::GetAvatarInfoCache(const char* friendID) {
    if (friendID == nullptr) {
        return nullptr;
    }
    for (AvatarInfoCache& entry : avatarInfoCache) {
        if (entry.friendID == friendID) {
            return &entry;
        }
    }
    return nullptr;
}

bool CSettings::IsRankingFriendID(const char* friendID) const {
    // An empty ID is refused before the search, so it does not match even if the list holds an
    // empty text.
    if (friendID == nullptr || *friendID == '\0') {
        return false;
    }
    const std::vector<std::string>& ids = avatarInfo.rankingFriendIDs;
    return std::find(ids.begin(), ids.end(), friendID) != ids.end();
}

void CSettings::GetTweetText(std::string& out) const {
    std::string format;
    std::string url;
    NativeLocalizedString("tweetFormat", format);
    NativeLocalizedString("appURL", url);
    // Nothing is kept between calls. The high score goes in first and the URL second, an order the
    // localized format has to suit.
    out = FormatText(format, {highScore, url});
}

void CSettings::AppendHistory(const HistoryInfo& entry) {
    historyInfo.push_back(entry);
    // The newest entry is last and the oldest are dropped. Loading does not trim this list, so a
    // longer stored history is cut here at the next append; counting back from the end removes the
    // whole excess at once.
    if (historyInfo.size() > kHistoryLimit) {
        historyInfo.erase(historyInfo.begin(), historyInfo.end() - std::ptrdiff_t(kHistoryLimit));
    }
}

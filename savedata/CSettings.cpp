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
    const size_t at = name.find("%d");
    return name.replace(at, 2, std::to_string(index));
}

// lrand48 scaled by 2^-31 to [0, 1) and multiplied by n. The float conversion can round the
// largest draws up to 2^31, which would give n itself: keep to n - 1.
int DrawBelow(int n) {
    const int value = int(float(lrand48()) * (1.0f / 2147483648.0f) * float(n));
    return std::min(value, n - 1);
}

const char kRankingFriendID[] = "avatarInfo.rankingFriendID%d";
}  // namespace

namespace savedata {

// One field of a saved list's entries: its key format ("%d" is the index) and the member that
// holds it, a number or a text.
template <class Entry>
struct ListField {
    const char* format;
    int Entry::*number;
    std::string Entry::*text;
};

}  // namespace savedata

namespace {

using savedata::ListField;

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

CSettings::CSettings(const savedata::ScrambleTable& table) : table_(table) {}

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
    enableAvatarPrompt = true;
    avatarInfoUnsent = false;
    avatarInfo = AvatarInfo{};
    avatarInfo.type = DrawBelow(35);
    avatarInfo.supportItem = DrawBelow(5);
    supportInfo.clear();
    historyInfo.clear();
    avatarInfoCache.clear();
    scoreRankingInfo.clear();
}

void CSettings::WriteBool(bool value, const std::string& name) {
    WriteDataInt(value ? 1 : 0, name);
}

void CSettings::ReadBool(bool& out, const std::string& name) {
    int value = 0;
    if (ReadDataInt(value, name)) {
        out = value != 0;
    }
}

void CSettings::EraseListTail(size_t count, const std::vector<const char*>& formats) {
    for (size_t i = count; HasData(Indexed(formats.front(), i)); ++i) {
        for (const char* format : formats) {
            EraseData(Indexed(format, i));
        }
    }
}

template <class Entry, size_t N>
void CSettings::SaveList(const std::vector<Entry>& list,
                         const savedata::ListField<Entry> (&fields)[N]) {
    for (size_t i = 0; i < list.size(); ++i) {
        for (const savedata::ListField<Entry>& field : fields) {
            if (field.number != nullptr) {
                WriteDataInt(list[i].*field.number, Indexed(field.format, i));
            } else {
                WriteDataString(list[i].*field.text, Indexed(field.format, i));
            }
        }
    }
    std::vector<const char*> formats;
    for (const savedata::ListField<Entry>& field : fields) {
        formats.push_back(field.format);
    }
    EraseListTail(list.size(), formats);
}

// The list ends at the first entry whose first value fails; the entry's other values that fail
// stay 0 or empty.
template <class Entry, size_t N>
void CSettings::LoadList(std::vector<Entry>& list, const savedata::ListField<Entry> (&fields)[N]) {
    list.clear();
    auto read = [this](Entry& entry, const savedata::ListField<Entry>& field, size_t i) {
        return field.number != nullptr
                   ? ReadDataInt(entry.*field.number, Indexed(field.format, i))
                   : ReadDataString(entry.*field.text, Indexed(field.format, i));
    };
    for (Entry entry; read(entry, fields[0], list.size()); entry = Entry{}) {
        for (size_t f = 1; f < N; ++f) {
            read(entry, fields[f], list.size());
        }
        list.push_back(entry);
    }
}

void CSettings::SaveData() {
    WriteBool(settingMusic, "settingMusic");
    WriteBool(settingSound, "settingSound");
    WriteDataInt(timeAppInfoDownload, "timeAppInfoDownload");
    WriteDataInt(timeAppInfoDownload240120, "timeAppInfoDownload240120");
    WriteDataInt(playCount, "playCount");
    WriteDataInt(highScore, "highScore");
    for (size_t i = 0; i < 3; ++i) {
        WriteDataInt(scoreTop3[i], Indexed("scoreTop3_%d", i));
    }
    WriteDataInt(scallopCount, "scallopCount");
    for (size_t i = 0; i < 6; ++i) {
        WriteDataInt(getRank[i], Indexed("getRank%d", i));
    }

    WriteDataInt(avatarInfo.type, "avatarInfo.type");
    WriteDataInt(avatarInfo.supportItem, "avatarInfo.supportItem");
    WriteDataString(avatarInfo.accountID, "avatarInfo.accountID");
    WriteDataString(avatarInfo.friendID, "avatarInfo.friendID");
    WriteDataString(avatarInfo.nickName, "avatarInfo.nickName");
    const std::vector<std::string>& friends = avatarInfo.rankingFriendIDs;
    for (size_t i = 0; i < friends.size(); ++i) {
        WriteDataString(friends[i], Indexed(kRankingFriendID, i));
    }
    EraseListTail(friends.size(), {kRankingFriendID});

    SaveList(supportInfo, kSupportFields);

    WriteDataInt(gameStatusInfo.level, "gameStatusInfo.level");
    WriteDataInt(gameStatusInfo.exp, "gameStatusInfo.exp");
    WriteDataInt(gameStatusInfo.scallopCount, "gameStatusInfo.scallopCount");
    WriteDataInt(gameStatusInfo.itemMachineGun, "gameStatusInfo.itemMachineGun");
    WriteDataInt(gameStatusInfo.itemLaser, "gameStatusInfo.itemLaser");
    WriteDataInt(gameStatusInfo.itemBomb, "gameStatusInfo.itemBomb");
    WriteDataInt(gameStatusInfo.itemSniper, "gameStatusInfo.itemSniper");

    SaveList(historyInfo, kHistoryFields);
    SaveList(avatarInfoCache, kCacheFields);
    SaveList(scoreRankingInfo, kRankingFields);
}

void CSettings::LoadData() {
    ReadBool(settingMusic, "settingMusic");
    ReadBool(settingSound, "settingSound");
    ReadDataInt(timeAppInfoDownload, "timeAppInfoDownload");
    ReadDataInt(timeAppInfoDownload240120, "timeAppInfoDownload240120");
    ReadDataInt(playCount, "playCount");
    ReadDataInt(highScore, "highScore");
    for (size_t i = 0; i < 3; ++i) {
        ReadDataInt(scoreTop3[i], Indexed("scoreTop3_%d", i));
    }
    ReadDataInt(scallopCount, "scallopCount");
    for (size_t i = 0; i < 6; ++i) {
        ReadDataInt(getRank[i], Indexed("getRank%d", i));
    }

    ReadDataInt(avatarInfo.type, "avatarInfo.type");
    ReadDataInt(avatarInfo.supportItem, "avatarInfo.supportItem");
    ReadDataString(avatarInfo.accountID, "avatarInfo.accountID");
    ReadDataString(avatarInfo.friendID, "avatarInfo.friendID");
    ReadDataString(avatarInfo.nickName, "avatarInfo.nickName");
    avatarInfo.rankingFriendIDs.clear();
    for (std::string id;
         ReadDataString(id, Indexed(kRankingFriendID, avatarInfo.rankingFriendIDs.size()));) {
        avatarInfo.rankingFriendIDs.push_back(id);
    }

    LoadList(supportInfo, kSupportFields);

    ReadDataInt(gameStatusInfo.level, "gameStatusInfo.level");
    ReadDataInt(gameStatusInfo.exp, "gameStatusInfo.exp");
    ReadDataInt(gameStatusInfo.scallopCount, "gameStatusInfo.scallopCount");
    ReadDataInt(gameStatusInfo.itemMachineGun, "gameStatusInfo.itemMachineGun");
    ReadDataInt(gameStatusInfo.itemLaser, "gameStatusInfo.itemLaser");
    ReadDataInt(gameStatusInfo.itemBomb, "gameStatusInfo.itemBomb");
    ReadDataInt(gameStatusInfo.itemSniper, "gameStatusInfo.itemSniper");

    LoadList(historyInfo, kHistoryFields);
    LoadList(avatarInfoCache, kCacheFields);
    LoadList(scoreRankingInfo, kRankingFields);
}

void CSettings::UpdateScoreTop3(int score) {
    int four[4] = {scoreTop3[0], scoreTop3[1], scoreTop3[2], score};
    std::sort(std::begin(four), std::end(four), std::greater<int>());
    std::copy(four, four + 3, scoreTop3);
}

void CSettings::UpdateAvatarInfoCache(int type, const std::string& friendID,
                                      const std::string& nickName) {
    if (AvatarInfoCache* entry = GetAvatarInfoCache(friendID)) {
        entry->type = type;
        entry->nickName = nickName;
        return;
    }
    avatarInfoCache.push_back(AvatarInfoCache{type, friendID, nickName});
}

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
    out = FormatText(format, {highScore, url});
}

void CSettings::AppendHistory(const HistoryInfo& entry) {
    historyInfo.push_back(entry);
    if (historyInfo.size() > kHistoryLimit) {
        historyInfo.erase(historyInfo.begin(), historyInfo.end() - std::ptrdiff_t(kHistoryLimit));
    }
}

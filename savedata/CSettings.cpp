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
const char kSupportAvatarType[] = "supportInfo.avatarType%d";
const char kSupportScore[] = "supportInfo.score%d";
const char kSupportItem[] = "supportInfo.item%d";
const char kSupportNickName[] = "supportInfo.nickName%d";
const char kHistoryAvatarType[] = "historyInfo.avatarType%d";
const char kHistorySupportItem[] = "historyInfo.supportItem%d";
const char kHistoryScore[] = "historyInfo.score%d";
const char kHistoryNickName[] = "historyInfo.nickName%d";
const char kCacheType[] = "avatarInfoCache.type%d";
const char kCacheFriendID[] = "avatarInfoCache.friendID%d";
const char kCacheNickName[] = "avatarInfoCache.nickName%d";
const char kRankingAvatarType[] = "scoreRankingInfo.avatarType%d";
const char kRankingScore[] = "scoreRankingInfo.score%d";
const char kRankingRank[] = "scoreRankingInfo.rank%d";
const char kRankingFriendIDOfEntry[] = "scoreRankingInfo.friendID%d";
const char kRankingNickName[] = "scoreRankingInfo.nickName%d";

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

void CSettings::EraseListTail(size_t count, const char* firstFormat,
                              std::initializer_list<const char*> formats) {
    for (size_t i = count; HasData(Indexed(firstFormat, i)); ++i) {
        EraseData(Indexed(firstFormat, i));
        for (const char* format : formats) {
            EraseData(Indexed(format, i));
        }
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
    EraseListTail(friends.size(), kRankingFriendID, {});

    for (size_t i = 0; i < supportInfo.size(); ++i) {
        const SupportInfo& s = supportInfo[i];
        WriteDataInt(s.avatarType, Indexed(kSupportAvatarType, i));
        WriteDataInt(s.score, Indexed(kSupportScore, i));
        WriteDataInt(s.item, Indexed(kSupportItem, i));
        WriteDataString(s.nickName, Indexed(kSupportNickName, i));
    }
    EraseListTail(supportInfo.size(), kSupportAvatarType,
                  {kSupportScore, kSupportItem, kSupportNickName});

    WriteDataInt(gameStatusInfo.level, "gameStatusInfo.level");
    WriteDataInt(gameStatusInfo.exp, "gameStatusInfo.exp");
    WriteDataInt(gameStatusInfo.scallopCount, "gameStatusInfo.scallopCount");
    WriteDataInt(gameStatusInfo.itemMachineGun, "gameStatusInfo.itemMachineGun");
    WriteDataInt(gameStatusInfo.itemLaser, "gameStatusInfo.itemLaser");
    WriteDataInt(gameStatusInfo.itemBomb, "gameStatusInfo.itemBomb");
    WriteDataInt(gameStatusInfo.itemSniper, "gameStatusInfo.itemSniper");

    for (size_t i = 0; i < historyInfo.size(); ++i) {
        const HistoryInfo& h = historyInfo[i];
        WriteDataInt(h.avatarType, Indexed(kHistoryAvatarType, i));
        WriteDataInt(h.supportItem, Indexed(kHistorySupportItem, i));
        WriteDataInt(h.score, Indexed(kHistoryScore, i));
        WriteDataString(h.nickName, Indexed(kHistoryNickName, i));
    }
    EraseListTail(historyInfo.size(), kHistoryAvatarType,
                  {kHistorySupportItem, kHistoryScore, kHistoryNickName});

    for (size_t i = 0; i < avatarInfoCache.size(); ++i) {
        const AvatarInfoCache& c = avatarInfoCache[i];
        WriteDataInt(c.type, Indexed(kCacheType, i));
        WriteDataString(c.friendID, Indexed(kCacheFriendID, i));
        WriteDataString(c.nickName, Indexed(kCacheNickName, i));
    }
    EraseListTail(avatarInfoCache.size(), kCacheType, {kCacheFriendID, kCacheNickName});

    for (size_t i = 0; i < scoreRankingInfo.size(); ++i) {
        const ScoreRankingInfo& r = scoreRankingInfo[i];
        WriteDataInt(r.avatarType, Indexed(kRankingAvatarType, i));
        WriteDataInt(r.score, Indexed(kRankingScore, i));
        WriteDataInt(r.rank, Indexed(kRankingRank, i));
        WriteDataString(r.friendID, Indexed(kRankingFriendIDOfEntry, i));
        WriteDataString(r.nickName, Indexed(kRankingNickName, i));
    }
    EraseListTail(scoreRankingInfo.size(), kRankingAvatarType,
                  {kRankingScore, kRankingRank, kRankingFriendIDOfEntry, kRankingNickName});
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

    // Each list ends at the first entry whose first value fails; the entry's other values that
    // fail stay 0 or empty.
    supportInfo.clear();
    for (SupportInfo s; ReadDataInt(s.avatarType, Indexed(kSupportAvatarType, supportInfo.size()));
         s = SupportInfo{}) {
        const size_t i = supportInfo.size();
        ReadDataInt(s.score, Indexed(kSupportScore, i));
        ReadDataInt(s.item, Indexed(kSupportItem, i));
        ReadDataString(s.nickName, Indexed(kSupportNickName, i));
        supportInfo.push_back(s);
    }

    ReadDataInt(gameStatusInfo.level, "gameStatusInfo.level");
    ReadDataInt(gameStatusInfo.exp, "gameStatusInfo.exp");
    ReadDataInt(gameStatusInfo.scallopCount, "gameStatusInfo.scallopCount");
    ReadDataInt(gameStatusInfo.itemMachineGun, "gameStatusInfo.itemMachineGun");
    ReadDataInt(gameStatusInfo.itemLaser, "gameStatusInfo.itemLaser");
    ReadDataInt(gameStatusInfo.itemBomb, "gameStatusInfo.itemBomb");
    ReadDataInt(gameStatusInfo.itemSniper, "gameStatusInfo.itemSniper");

    historyInfo.clear();
    for (HistoryInfo h; ReadDataInt(h.avatarType, Indexed(kHistoryAvatarType, historyInfo.size()));
         h = HistoryInfo{}) {
        const size_t i = historyInfo.size();
        ReadDataInt(h.supportItem, Indexed(kHistorySupportItem, i));
        ReadDataInt(h.score, Indexed(kHistoryScore, i));
        ReadDataString(h.nickName, Indexed(kHistoryNickName, i));
        historyInfo.push_back(h);
    }

    avatarInfoCache.clear();
    for (AvatarInfoCache c; ReadDataInt(c.type, Indexed(kCacheType, avatarInfoCache.size()));
         c = AvatarInfoCache{}) {
        const size_t i = avatarInfoCache.size();
        ReadDataString(c.friendID, Indexed(kCacheFriendID, i));
        ReadDataString(c.nickName, Indexed(kCacheNickName, i));
        avatarInfoCache.push_back(c);
    }

    scoreRankingInfo.clear();
    for (ScoreRankingInfo r;
         ReadDataInt(r.avatarType, Indexed(kRankingAvatarType, scoreRankingInfo.size()));
         r = ScoreRankingInfo{}) {
        const size_t i = scoreRankingInfo.size();
        ReadDataInt(r.score, Indexed(kRankingScore, i));
        ReadDataInt(r.rank, Indexed(kRankingRank, i));
        ReadDataString(r.friendID, Indexed(kRankingFriendIDOfEntry, i));
        ReadDataString(r.nickName, Indexed(kRankingNickName, i));
        scoreRankingInfo.push_back(r);
    }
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

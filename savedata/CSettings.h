#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "savedata/CSettingBase.h"
#include "savedata/SettingsInfo.h"
#include "savedata/StoredForm.h"

// The player record: everything the game remembers between runs, plus a few values that live only
// while the app runs. Screens change the members directly and call Save right after. Members are
// named as the values are saved ("playCount", "gameStatusInfo.level", "avatarInfo.friendID").
class CSettings : public CSettingBase {
public:
    // The play log keeps its newest entries only.
    static constexpr size_t kHistoryLimit = 14;
    // The avatar cache keeps the most recently seen avatars only: every ranking adds some, and
    // the save's cost follows the record's size.
    static constexpr size_t kAvatarCacheLimit = 256;

    // table: the "SaveScrambleTable" setting (savedata::SaveScrambleTableFromSetting).
    explicit CSettings(const savedata::ScrambleTable& table = savedata::BuiltInSaveScrambleTable());

    void SaveData() override;
    void LoadData() override;
    void InitData() override;
    const savedata::ScrambleTable& GetEncryptData() const override { return table; }

    // Keeps the three best scores, best first, with score among the candidates.
    void UpdateScoreTop3(int score);
    // The entry with this friend ID takes type and nickName and becomes the newest (the last);
    // otherwise a new entry is appended. Beyond kAvatarCacheLimit the oldest entries go.
    void UpdateAvatarInfoCache(int type, const std::string& friendID, const std::string& nickName);
    // The first entry with this friend ID; nullptr for none or a null friendID. The pointer is
    // valid until the cache changes.
    AvatarInfoCache* GetAvatarInfoCache(const char* friendID);
    AvatarInfoCache* GetAvatarInfoCache(const std::string& friendID) {
        return GetAvatarInfoCache(friendID.c_str());
    }
    // Whether friendID is one of the avatar's ranking friend IDs; false for null or empty.
    bool IsRankingFriendID(const char* friendID) const;
    bool IsRankingFriendID(const std::string& friendID) const {
        return IsRankingFriendID(friendID.c_str());
    }
    // The host's "tweetFormat" filled with "highScore" and the host's "appURL".
    void GetTweetText(std::string& out) const;
    // Appends a round to the play log, dropping the oldest beyond kHistoryLimit.
    void AppendHistory(const HistoryInfo& entry);

    // Saved.
    bool settingSound = true;
    bool settingMusic = true;
    int timeAppInfoDownload = 0;
    int timeAppInfoDownload240120 = 0;
    int playCount = 0;
    int highScore = 0;
    int scoreTop3[3] = {0, 0, 0};  // best first
    int scallopCount = 0;          // scallops caught over all rounds
    int getRank[6] = {0, 0, 0, 0, 0, 0};
    AvatarInfo avatarInfo;
    std::vector<SupportInfo> supportInfo;
    GameStatusInfo gameStatusInfo;
    std::vector<HistoryInfo> historyInfo;          // oldest first, at most kHistoryLimit
    std::vector<AvatarInfoCache> avatarInfoCache;  // oldest first, at most kAvatarCacheLimit
    std::vector<ScoreRankingInfo> scoreRankingInfo;

    // Not saved: start at these values on every run.
    int lastRankingTime = 0;  // Unix time of the last ranking request
    bool enableAvatarPrompt = true;
    bool avatarInfoUnsent = false;
    // The record's support item was sent to the server this run (it may hold another: a record
    // taken back from a copy, an item chosen offline).
    bool supportItemSent = false;
    int timeAdRefreshTime = 0;
    bool enableGameFeat = true;
    bool enableIMobileIconAd = true;

private:
    class Writer;
    class Reader;
    // Every saved value once, in file order, handed to a Writer (SaveData) or a Reader
    // (LoadData), so that what is saved and what is loaded cannot drift apart.
    template <class Io>
    void EachSavedValue(Io& io);
    // Drops the oldest cache entries beyond the bound (a record of an older build may hold more).
    void TrimAvatarInfoCache();

    savedata::ScrambleTable table;
};

#pragma once

#include <string>
#include <vector>

// Records of the player record (CSettings). Field names follow the store names: AvatarInfo's
// nickName is saved as "avatarInfo.nickName", a HistoryInfo's score as "historyInfo.score%d".

// The player's own avatar.
struct AvatarInfo {
    int type = 0;           // picture number, 0-104 (a fresh record draws 0-34)
    int supportItem = 0;    // item given when supporting another player, 0-4
    std::string accountID;  // issued by the game server; empty until then
    std::string friendID;   // issued by the game server
    std::string nickName;
    std::vector<std::string> rankingFriendIDs;  // "avatarInfo.rankingFriendID%d"
};

// A support received from the game server and not used yet.
struct SupportInfo {
    int avatarType = 0;
    int score = 0;
    int item = 0;
    std::string friendID;  // not saved: empty after a load
    std::string nickName;
};

// Level, experience, scallops at the start of a round and the held counts of items 1-4.
struct GameStatusInfo {
    int level = 0;
    int exp = 0;
    int scallopCount = 15;
    int itemMachineGun = 1;
    int itemLaser = 1;
    int itemBomb = 1;
    int itemSniper = 1;
};

// One round of the play log.
struct HistoryInfo {
    int avatarType = 0;
    int supportItem = 0;
    int score = 0;
    std::string nickName;
};

// Another player's avatar seen so far, by friend ID.
struct AvatarInfoCache {
    int type = 0;
    std::string friendID;
    std::string nickName;
};

// One entry of the last score ranking received.
struct ScoreRankingInfo {
    int avatarType = 0;
    int score = 0;
    int rank = 0;
    std::string friendID;
    std::string nickName;
};

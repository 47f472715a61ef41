#pragma once

#include <cstdint>
#include <string>

// Records of the received lists (owned copies of the strings).
struct AvatarResInfo {
    std::string friendID;
    std::string nickName;
    int32_t avatarType = 0;
    int32_t score = 0;
};

struct ScoreResRankingInfo {
    std::string friendID;
    std::string nickName;
    int32_t avatarType = 0;
    int32_t score = 0;
    int32_t rank = 0;
};

struct GameResSupport {
    std::string friendID;
    std::string nickName;
    int32_t avatarType = 0;
    int32_t score = 0;
    int32_t item = 0;
};

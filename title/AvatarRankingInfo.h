/*
 * Carries one avatar type, score, friend ID and nickname as a single reference-counted object.
 */
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/Ref.h"

// One row of the friend ranking.
class AvatarRankingInfo : public engine::Ref {
public:
    static AvatarRankingInfo* create(int32_t avatarType, int32_t score, const std::string& friendID,
                                     const std::string& nickName) {
        auto* info = new AvatarRankingInfo;
        info->avatarType = avatarType;
        info->score = score;
        info->friendID = friendID;
        info->nickName = nickName;
        // The autorelease pool takes over the creating reference, so code that keeps the row must
        // retain it.
        info->autorelease();
        return info;
    }

    int32_t avatarType = 0;
    int32_t score = 0;
    std::string friendID;
    std::string nickName;
};

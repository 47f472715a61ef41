/*
 * Shows nine badges in three rows of three and names the one tapped. Init fills a fixed table,
 * ranks first and play-count badges after, leaving null where a badge is not earned. ToucheBegan
 * walks the same table, so an index decides a badge's place, its picture and the text key of its
 * name.
 */
#include "title/TitleNodeRank.h"

#include <string>

#include "engine/graphics/Label.h"
#include "engine/graphics/Sprite.h"
#include "savedata/CSettings.h"
#include "shell/AppBase.h"
#include "title/TitleShared.h"

namespace {

constexpr engine::Rect kPlaceholderFrame(984, 0, 40, 56);

}  // namespace

TitleNodeRank* TitleNodeRank::create() {
    return Finish(new TitleNodeRank);
}

// Thresholds follow the number of digits: 0 or less earns none, 1 to 9 one, 10 to 99 two, and 100
// or more all three.
int TitleNodeRank::PlayCountBadgesEarned(int playCount) {
    if (playCount <= 0) {
        return 0;
    }
    if (playCount <= 9) {
        return 1;
    }
    if (playCount <= 99) {
        return 2;
    }
    return 3;
}

engine::Sprite* TitleNodeRank::GetBadge(int index) const {
    return index >= 0 && index < kBadgeCount ? badges[index] : nullptr;
}

void TitleNodeRank::Init() {
    TitleNodeBase::Init();
    const CSettings* settings = title::SharedSettings();

    // Two rows of three rank badges.
    for (int i = 0; i < kRankBadges; ++i) {
        // Columns are at 80, 160 and 240, rows at 128 and 208; badge 4 lands at (160, 208).
        const engine::Vec2 at(static_cast<float>((i % 3 + 1) * 80),
                              static_cast<float>((i / 3) * 80 + 128));
        const bool earned = settings != nullptr && settings->getRank[i] >= 1;
        if (earned) {
            // Frames are 80 wide from x 264, so rank 5 starts at 664. The play-count frames carry
            // on the same strip from 744.
            badges[i] = AddFrame(engine::Rect(static_cast<float>(264 + 80 * i), 0, 80, 80), at);
        } else {
            // The placeholder is not stored, so its entry stays null and a tap on it finds no
            // badge.
            AddFrame(kPlaceholderFrame, at);
        }
    }

    // Missing settings count as no plays, which gives three placeholders.
    const int earnedCount = PlayCountBadgesEarned(settings != nullptr ? settings->playCount : 0);
    for (int i = 0; i < kPlayCountBadges; ++i) {
        const engine::Vec2 at(static_cast<float>((i + 1) * 80), 288);
        if (i < earnedCount) {
            badges[kRankBadges + i] =
                AddFrame(engine::Rect(static_cast<float>(744 + 80 * i), 0, 80, 80), at);
        } else {
            AddFrame(kPlaceholderFrame, at);
        }
    }

    nameLabel =
        engine::Label::create("", "Arial", 16, engine::Size(320, 18), engine::TextAlignment::Center,
                              engine::VerticalTextAlignment::Center);
    if (nameLabel != nullptr) {
        nameLabel->setColor(engine::Color3B::White);
        nameLabel->setPosition(title::ToLayer(engine::Vec2(160, 360)));
        addChild(nameLabel);
    }
}

bool TitleNodeRank::ToucheBegan(const engine::TouchSet& touches) {
    AppBase* app = title::SharedApp();
    if (app == nullptr || nameLabel == nullptr) {
        return false;
    }
    const engine::Vec2 g = title::LayerPoint(touches);
    // Stays empty when no badge is hit, so a tap elsewhere clears the name shown before.
    std::string name;
    for (int i = 0; i < kBadgeCount; ++i) {
        if (badges[i] == nullptr || !app->IsHit(badges[i], g)) {
            continue;
        }
        // Rank keys count from 0 but play-count keys from 1: entry 2 reads RankName2 and entry 6
        // reads playCountBonusName1.
        const std::string key = i < kRankBadges
                                    ? "RankName" + std::to_string(i)
                                    : "playCountBonusName" + std::to_string(i - kRankBadges + 1);
        name = title::LocalizedText(key);
        break;
    }
    nameLabel->setString(name);
    // The scroller may still drag.
    return false;
}

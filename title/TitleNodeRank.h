#pragma once

#include "title/TitleNodeBase.h"

namespace engine {
class Label;
class Sprite;
}  // namespace engine

// The rank page: the six rank badges and the three play-count badges earned so far (placeholders
// for the others), with the tapped badge's name below them.
class TitleNodeRank : public TitleNodeBase {
public:
    static constexpr int kRankBadges = 6;
    static constexpr int kPlayCountBadges = 3;
    static constexpr int kBadgeCount = kRankBadges + kPlayCountBadges;

    static TitleNodeRank* create();

    void Init() override;
    // Shows the name of the tapped badge (or clears it); never consumed.
    bool ToucheBegan(const engine::TouchSet& touches) override;

    // How many play-count badges a play count has earned (0-3).
    static int PlayCountBadgesEarned(int playCount);
    // Entry i: ranks 0-5, then play-count badges 1-3; null for a badge not yet earned.
    engine::Sprite* GetBadge(int index) const;
    engine::Label* GetNameLabel() const { return nameLabel; }

protected:
    TitleNodeRank() = default;

private:
    engine::Sprite* badges[kBadgeCount] = {};
    engine::Label* nameLabel = nullptr;
};

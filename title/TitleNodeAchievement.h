#pragma once

#include "engine/core/Types.h"
#include "title/TitleNodeBase.h"

namespace engine {
class Label;
class Sprite;
}  // namespace engine

// The achievement page: the best score and the number of scallops caught, each with a bronze,
// silver or gold medal once it passes a threshold, and the leaderboard button where the platform
// has one.
class TitleNodeAchievement : public TitleNodeBase {
public:
    enum Medal : int {
        MedalNone = -1,
        MedalGold = 0,
        MedalSilver = 1,
        MedalBronze = 2,
    };
    static constexpr int kRowCount = 2;

    static TitleNodeAchievement* create();

    void Init() override;
    // Writes the record's values and the medals they have earned.
    void UpdateAchievement();

    bool ToucheBegan(const engine::TouchSet& touches) override;
    bool ToucheMoved(const engine::TouchSet& touches) override;
    bool ToucheEnded(const engine::TouchSet& touches) override;

    // Row 0: best score, row 1: scallops caught.
    static Medal MedalFor(int row, int value);
    engine::Label* GetValueLabel(int row) const;
    engine::Sprite* GetMedal(int row) const;
    engine::Sprite* GetGameCenterButton() const { return gameCenterButton; }

protected:
    TitleNodeAchievement() = default;

private:
    engine::Label* valueLabels[kRowCount] = {};
    engine::Sprite* medals[kRowCount] = {};
    engine::Sprite* gameCenterButton = nullptr;
    engine::Vec2 touchDown;
    bool buttonPressed = false;
};

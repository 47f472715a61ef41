/*
 * Shows two saved values with the medals they earn, and opens the leaderboard from a button. Init
 * builds empty labels and hidden medals, then UpdateAchievement fills them from the shared
 * settings and can be called again to refresh them. The touch handlers share buttonPressed: a
 * touch on the bright button sets it, a sideways drag clears it, and lifting the finger acts on
 * it.
 */
#include "title/TitleNodeAchievement.h"

#include <cstdlib>
#include <string>

#include "engine/core/Director.h"
#include "engine/graphics/Label.h"
#include "engine/graphics/Sprite.h"
#include "savedata/CSettings.h"
#include "shell/AppBase.h"
#include "title/TitleShared.h"

namespace {

struct AchievementRow {
    const char* nameKey;
    // Lowest values of gold, silver and bronze.
    int thresholds[3];
};

// The row order must match RecordValue: row 0 reads highScore and row 1 scallopCount.
constexpr AchievementRow kRows[TitleNodeAchievement::kRowCount] = {
    {"AchievementHighScore", {5000, 3000, 1000}},
    {"AchievementScallop", {8000, 3000, 300}},
};

// Left edges of the medal pictures in the texture, indexed by the Medal value like the thresholds.
constexpr float kMedalFrameX[3] = {0, 48, 96};  // gold, silver, bronze
constexpr float kRowTop = 96.0f;
constexpr float kRowStep = 58.0f;
constexpr float kPressSlop = 8.0f;
constexpr uint8_t kDimmed = 76;

int RecordValue(const CSettings& settings, int row) {
    return row == 0 ? settings.highScore : settings.scallopCount;
}

// May return null, so callers test the result before using it. The anchor puts the given point at
// the label's top left corner, while the text is aligned right within the 198-wide box.
engine::Label* AddRowLabel(engine::Node* page, const engine::Vec2& screenPoint) {
    engine::Label* label =
        engine::Label::create("", "Arial", 16, engine::Size(198, 18), engine::TextAlignment::Right,
                              engine::VerticalTextAlignment::Center);
    if (label != nullptr) {
        label->setAnchorPoint(engine::Vec2(0.0f, 1.0f));
        label->setPosition(title::ToLayer(screenPoint));
        page->addChild(label);
    }
    return label;
}

}  // namespace

TitleNodeAchievement* TitleNodeAchievement::create() {
    return Finish(new TitleNodeAchievement);
}

TitleNodeAchievement::Medal TitleNodeAchievement::MedalFor(int row, int value) {
    if (row < 0 || row >= kRowCount) {
        return MedalNone;
    }
    // Tests the highest threshold first, so the best medal wins, and an equal value counts. In row
    // 0, 3500 fails 5000 but reaches 3000 and gives silver; 999 reaches none.
    for (int medal = MedalGold; medal <= MedalBronze; ++medal) {
        if (value >= kRows[row].thresholds[medal]) {
            return static_cast<Medal>(medal);
        }
    }
    return MedalNone;
}

engine::Label* TitleNodeAchievement::GetValueLabel(int row) const {
    return row >= 0 && row < kRowCount ? valueLabels[row] : nullptr;
}

engine::Sprite* TitleNodeAchievement::GetMedal(int row) const {
    return row >= 0 && row < kRowCount ? medals[row] : nullptr;
}

void TitleNodeAchievement::Init() {
    TitleNodeBase::Init();
    const float half = engine::Director::getInstance()->getWinSize().width / 2;
    for (int k = 0; k < kRowCount; ++k) {
        // The rows lie at y 96 and 154, each name 20 above its value.
        const float y = kRowTop + kRowStep * static_cast<float>(k);
        AddFrame(engine::Rect(0, 96, 256, 48), engine::Vec2(half, y));
        if (engine::Label* name = AddRowLabel(this, engine::Vec2(half - 76, y - 20))) {
            name->setString(title::LocalizedText(kRows[k].nameKey));
        }
        valueLabels[k] = AddRowLabel(this, engine::Vec2(half - 76, y));
        if (valueLabels[k] != nullptr) {
            valueLabels[k]->setColor(engine::Color3B::Black);
        }
        medals[k] = AddFrame(engine::Rect(0, 144, 48, 48), engine::Vec2(half - 104, y));
        if (medals[k] != nullptr) {
            medals[k]->setVisible(false);
        }
    }

    AppBase* app = title::SharedApp();
    if (app != nullptr && app->IsGameCenterAvailable()) {
        gameCenterButton = engine::Sprite::create("game_center_button.png");
        if (gameCenterButton != nullptr) {
            gameCenterButton->setPosition(title::ToLayer(engine::Vec2(160, 212)));
            // The opacity also serves as the enabled state: ToucheBegan accepts the button only at
            // 255, so a dimmed one ignores presses. The connection is read once, here.
            gameCenterButton->setOpacity(app->IsInternetConnection() ? 255 : kDimmed);
            addChild(gameCenterButton, 2);
        }
    }
    // Comes last because it writes into the labels and medals made above.
    UpdateAchievement();
}

void TitleNodeAchievement::UpdateAchievement() {
    const CSettings* settings = title::SharedSettings();
    if (settings == nullptr) {
        return;
    }
    for (int k = 0; k < kRowCount; ++k) {
        const int value = RecordValue(*settings, k);
        if (valueLabels[k] != nullptr) {
            valueLabels[k]->setString(std::to_string(value));
        }
        const Medal medal = MedalFor(k, value);
        // MedalNone is -1 and must not index kMedalFrameX. Without a medal the sprite is left as
        // it was, which is hidden after Init.
        if (medal != MedalNone && medals[k] != nullptr) {
            medals[k]->setVisible(true);
            medals[k]->setTextureRect(engine::Rect(kMedalFrameX[medal], 144, 48, 48));
        }
    }
}

bool TitleNodeAchievement::ToucheBegan(const engine::TouchSet& touches) {
    touchDown = title::ScreenPoint(touches);
    AppBase* app = title::SharedApp();
    if (gameCenterButton != nullptr && app != nullptr &&
        app->IsHit(gameCenterButton, title::LayerPoint(touches)) &&
        gameCenterButton->getOpacity() == 255) {
        buttonPressed = true;
    }
    return false;
}

bool TitleNodeAchievement::ToucheMoved(const engine::TouchSet& touches) {
    // Only sideways distance counts. From x 100, a move to 107 keeps the press, while 108 drops
    // it, and moving back does not restore it.
    if (std::abs(title::ScreenPoint(touches).x - touchDown.x) >= kPressSlop) {
        buttonPressed = false;
        return false;
    }
    // Small moves are the page's, so a press survives a trembling finger.
    return true;
}

bool TitleNodeAchievement::ToucheEnded(const engine::TouchSet& touches) {
    if (!buttonPressed) {
        return false;
    }
    // Cleared first, so one press opens the leaderboard once.
    buttonPressed = false;
    if (AppBase* app = title::SharedApp()) {
        app->PlayEffectAsync("se00", false);
        app->ShowLeaderboard();
    }
    return true;
}

/*
 * Runs the status window on a headless director and checks how added experience turns into levels,
 * raised allowances and a saved record. A test fills the fixture's record, opens the window over
 * it, adds experience and advances frames until the window reaches a given state. Touches go
 * straight to the window's own touch methods. Results are read from the record, from the digit
 * sprites and from a reloaded copy of the record. Open has to come before the frame and touch
 * helpers, because they use the window pointer that it sets.
 */
#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/Scene.h"
#include "engine/core/Touch.h"
#include "engine/graphics/Label.h"
#include "game/StatusWindow.h"
#include "shell/ValueSprite.h"
#include "tests/game/roundend/RoundEndFixture.h"

namespace {

using roundend_test::RoundEndTest;

// The number a display shows, read from its visible digit sprites.
int Shown(const ValueSprite* display) {
    // Slot 0 is the most significant digit and hidden slots are skipped, so visible digits 2 and 5
    // give 0 * 10 + 2 = 2, then 2 * 10 + 5 = 25. With no visible slot the result is 0.
    int value = 0;
    for (int slot = 0; slot < display->GetSlotCount(); ++slot) {
        if (display->GetSprite(slot)->isVisible()) {
            value = value * 10 + display->GetDigit(slot);
        }
    }
    return value;
}

class RoundEndStatusWindow : public RoundEndTest {
protected:
    // A window in a running scene, over the record as the test left it.
    StatusWindow* Open(bool showItemTexts = false) {
        // The first call in a test may have to start a scene; later calls find it running and
        // reuse it.
        engine::Scene* scene = director_.director().getRunningScene();
        if (scene == nullptr) {
            scene = engine::Scene::create();
            director_.run(scene);
        }
        // A test may open several windows in turn, so the previous one is detached before the
        // pointer to it is overwritten.
        if (window_ != nullptr) {
            window_->removeFromParent();
        }
        window_ = StatusWindow::create(showItemTexts);
        EXPECT_NE(window_, nullptr);
        scene->addChild(window_);
        return window_;
    }

    // One frame as the owner drives it: the engine's actions, then the window's tick.
    void Frame() {
        director_.step();
        window_->tick(testing_support::HeadlessDirector::kFrame);
    }

    // Frames until the window reaches `state`; false after 20 s of game time without it.
    bool RunUntil(int state) {
        // 1200 frames over 20 s means 60 frames per second. The state is tested before the frame
        // runs, so a state already reached costs no time, and the check after the loop covers the
        // last frame.
        for (int i = 0; i < 1200; ++i) {
            if (window_->GetState() == state) {
                return true;
            }
            Frame();
        }
        return window_->GetState() == state;
    }

    // A finger on a row's raise area (screen points), down and up.
    bool PressRow(int row) {
        // Row 0 lies at y = 126 and the rows are 48 points apart, so row 2 is pressed at 126 + 96
        // = 222.
        const float y = 126.0f + 48.0f * row;
        return Press(160.0f, y, 160.0f, y);
    }
    bool Press(float x0, float y0, float x1, float y1) {
        // The same touch object and id serve for down and up, as with one real finger. The release
        // is sent even when the press was refused, which lets a test check that a release alone
        // has no effect.
        engine::Touch* touch = engine::Touch::create();
        touch->setTouchInfo(1, x0, y0);
        const bool began = window_->TouchBegan(touch);
        touch->setTouchInfo(1, x1, y1);
        const bool ended = window_->TouchEnded(touch);
        return began && ended;
    }

    // The bar is sized by its horizontal scale; the tests expect 156 when it is full.
    float BarWidth() const { return window_->GetExpBar()->getScaleX(); }

    // Null until Open, and replaced by each further Open, so don't keep an older copy of it.
    StatusWindow* window_ = nullptr;
};

TEST_F(RoundEndStatusWindow, ANicknameOrAGreyNoteWhileThereIsNone) {
    // Both the placeholder string and the empty nickname have to be in place before Open, which is
    // when the label gets its first text.
    host_.strings["statusNoNickname"] = "No nickname yet";
    record().avatarInfo.nickName = "";
    engine::Label* label = Open()->GetNickNameLabel();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getString(), "No nickname yet");
    EXPECT_NE(label->getColor(), engine::Color3B::Black);
    // Changing the record is followed by UpdateAvatarInfo, and the label fetched earlier must be
    // the one that changes, in text and in colour.
    record().avatarInfo.nickName = "Kelp";
    window_->UpdateAvatarInfo();
    EXPECT_EQ(label->getString(), "Kelp");
    EXPECT_EQ(label->getColor(), engine::Color3B::Black);
}

TEST_F(RoundEndStatusWindow, NextExpFollowsTheTable) {
    // Level 23 is the last with a next level, at 400; from 24 on the answer is -1, also for
    // numbers far beyond the table.
    const struct {
        int level;
        int need;
    } rows[] = {{0, 10},   {1, 30},   {2, 40},   {3, 50},   {4, 60},   {5, 70},   {6, 80},
                {7, 90},   {8, 100},  {9, 100},  {10, 150}, {11, 150}, {12, 200}, {13, 200},
                {14, 250}, {15, 250}, {16, 300}, {17, 300}, {18, 350}, {19, 350}, {20, 400},
                {23, 400}, {24, -1},  {25, -1},  {1000, -1}};
    for (const auto& row : rows) {
        EXPECT_EQ(StatusWindow::GetNextExp(row.level), row.need) << "level " << row.level;
    }
}

TEST_F(RoundEndStatusWindow, ExperienceFillsLevelsUpOffersTheChoiceAndCarriesTheRest) {
    // The values are level, experience, then the allowances in row order: scallops, machine gun,
    // laser, bomb, sniper. Level 0 needs 10, so the 35 added below split into 10 for this level
    // and 25 for the next.
    record().gameStatusInfo = {0, 0, 15, 1, 1, 1, 1};
    Open();
    window_->AddExp(35);

    ASSERT_TRUE(RunUntil(StatusWindow::StateLevelUp));
    // The record holds the full 10 while the choice is pending; the other 25 are not in it yet.
    EXPECT_EQ(record().gameStatusInfo.exp, 10);
    EXPECT_FLOAT_EQ(BarWidth(), 156.0f);
    ASSERT_TRUE(RunUntil(StatusWindow::StateUpgrade));
    EXPECT_TRUE(window_->IsLevelUpShown());
    EXPECT_EQ(HostEffects(), std::vector<std::string>{"se16"});
    for (int row = 0; row < StatusWindow::kRowCount; ++row) {
        EXPECT_TRUE(window_->HasUpgradeButton(row)) << row;
    }
    EXPECT_EQ(record().gameStatusInfo.level, 0);  // rises with the choice

    EXPECT_TRUE(PressRow(2));  // the laser
    // The press takes effect at once: level and laser change in the record before another frame
    // runs.
    EXPECT_EQ(window_->GetState(), StatusWindow::StateInitPush);
    EXPECT_EQ(record().gameStatusInfo.level, 1);
    EXPECT_EQ(record().gameStatusInfo.itemLaser, 2);

    ASSERT_TRUE(RunUntil(StatusWindow::StateWaitQuitTap));
    EXPECT_EQ(record().gameStatusInfo.exp, 25);
    // Level 1 needs 30, so the 25 carried over fill 156 * 25 / 30 = 130.
    EXPECT_NEAR(BarWidth(), 156.0f * 25 / 30, 0.01f);
    // The display counts from 1, so stored level 1 reads as 2.
    EXPECT_EQ(Shown(window_->GetLevelDisplay()), 2);
    EXPECT_EQ(Shown(window_->GetAllowanceDisplay(2)), 2);
    EXPECT_EQ(HostEffects(), (std::vector<std::string>{"se16", "se09"}));

    const auto saved = Reloaded();
    EXPECT_EQ(saved->gameStatusInfo.level, 1);
    EXPECT_EQ(saved->gameStatusInfo.exp, 25);
    EXPECT_EQ(saved->gameStatusInfo.itemLaser, 2);

    EXPECT_FALSE(window_->IsWaitQuit());
    engine::Touch* tap = engine::Touch::create();
    tap->setTouchInfo(1, 10, 10);
    // The press is refused but the release is accepted and ends the wait, so whoever forwards
    // touches must pass on the release even after a refused press. The point (10, 10) is off the
    // rows, so no button is involved.
    EXPECT_FALSE(window_->TouchBegan(tap));
    EXPECT_TRUE(window_->TouchEnded(tap));
    EXPECT_TRUE(window_->IsWaitQuit());
}

TEST_F(RoundEndStatusWindow, ExperienceBelowTheNextLevelOnlyMovesTheBar) {
    record().gameStatusInfo = {3, 20, 15, 1, 1, 1, 1};  // 20 of 50
    Open();
    EXPECT_NEAR(BarWidth(), 156.0f * 20 / 50, 0.01f);
    window_->AddExp(10);
    Frame();
    Frame();
    // With the two frames above this makes 30 frames, or half a second. The bar must be strictly
    // between 62.4 and 93.6, which leaves the exact curve of the movement open.
    for (int i = 0; i < 28; ++i) {  // about half of the one-second segment
        Frame();
    }
    EXPECT_GT(BarWidth(), 156.0f * 20 / 50);
    EXPECT_LT(BarWidth(), 156.0f * 30 / 50);
    ASSERT_TRUE(RunUntil(StatusWindow::StateWaitQuitTap));
    EXPECT_NEAR(BarWidth(), 156.0f * 30 / 50, 0.01f);
    EXPECT_EQ(Reloaded()->gameStatusInfo.exp, 30);
    EXPECT_FALSE(window_->IsLevelUpShown());
}

// Levels at or beyond the last one (an edited record too): shown, nothing queued, no choice.
TEST_F(RoundEndStatusWindow, AtOrBeyondTheLastLevelNothingIsQueued) {
    for (int level : {24, 30, 98}) {
        record().gameStatusInfo = {level, 0, 25, 9, 6, 7, 0};
        Open();
        EXPECT_EQ(Shown(window_->GetLevelDisplay()), level + 1);
        // The stored 25 and 9 are shown as they are, although the caps are 20 and 6.
        EXPECT_EQ(Shown(window_->GetAllowanceDisplay(0)), 25);
        EXPECT_EQ(Shown(window_->GetAllowanceDisplay(1)), 9);
        EXPECT_FLOAT_EQ(BarWidth(), 156.0f);
        window_->AddExp(500);
        // The 500 points are dropped on entry, so a single frame is enough to reach the waiting
        // state.
        EXPECT_EQ(window_->GetPendingExp(), 0);
        Frame();
        EXPECT_EQ(window_->GetState(), StatusWindow::StateWaitQuitTap) << level;
        EXPECT_EQ(record().gameStatusInfo.level, level);
        EXPECT_EQ(record().gameStatusInfo.exp, 0);
        EXPECT_TRUE(HostEffects().empty());
    }
}

TEST_F(RoundEndStatusWindow, RowsAtOrAboveTheirCapCannotBeChosen) {
    // Scallops at the cap, the laser at it, the bomb above it (an edited record).
    record().gameStatusInfo = {0, 0, 20, 1, 6, 9, 1};
    Open();
    // Exactly what level 0 needs, so the choice opens with nothing left to carry.
    window_->AddExp(10);
    ASSERT_TRUE(RunUntil(StatusWindow::StateUpgrade));
    const bool expected[] = {false, true, false, false, true};
    for (int row = 0; row < StatusWindow::kRowCount; ++row) {
        EXPECT_EQ(window_->HasUpgradeButton(row), expected[row]) << row;
    }
    for (int row : {0, 2, 3}) {
        EXPECT_FALSE(PressRow(row));
        EXPECT_EQ(window_->GetState(), StatusWindow::StateUpgrade);
    }
    // A touch that began on no button and ends on one changes nothing either.
    EXPECT_FALSE(Press(10, 470, 160, 126 + 48));
    // Row 1 does have a button at y = 126 + 48 = 174, so the refusal comes from where the touch
    // began.
    EXPECT_EQ(window_->GetState(), StatusWindow::StateUpgrade);
    EXPECT_EQ(record().gameStatusInfo.level, 0);
    EXPECT_EQ(record().gameStatusInfo.scallopCount, 20);
    // A refused press does not pull a value above the cap back down to it.
    EXPECT_EQ(record().gameStatusInfo.itemBomb, 9);

    EXPECT_TRUE(PressRow(4));
    EXPECT_EQ(record().gameStatusInfo.itemSniper, 2);
    EXPECT_EQ(record().gameStatusInfo.level, 1);
}

TEST_F(RoundEndStatusWindow, EveryAllowanceAtItsCapStillLevelsUp) {
    record().gameStatusInfo = {5, 0, 20, 6, 6, 6, 6};
    Open();
    window_->AddExp(75);  // 70 to the next level, 5 left over
    // No row is pressed here. With every row at its cap no choice is possible, so the window must
    // raise the level and move on by itself or this wait would time out.
    ASSERT_TRUE(RunUntil(StatusWindow::StateWaitQuitTap));
    EXPECT_EQ(record().gameStatusInfo.level, 6);
    EXPECT_EQ(record().gameStatusInfo.exp, 5);
    EXPECT_EQ(record().gameStatusInfo.scallopCount, 20);
    EXPECT_EQ(Reloaded()->gameStatusInfo.level, 6);
}

TEST_F(RoundEndStatusWindow, ReachingTheLastLevelSetsEveryCapAndIsSaved) {
    record().gameStatusInfo = {23, 390, 16, 2, 3, 1, 5};
    Open();
    window_->AddExp(110);  // 10 to the last level, 100 that no level can take
    ASSERT_TRUE(RunUntil(StatusWindow::StateUpgrade));
    // Only the machine gun is chosen, which alone would make it 3; the checks below expect every
    // allowance at its cap because level 24 is reached.
    EXPECT_TRUE(PressRow(1));
    ASSERT_TRUE(RunUntil(StatusWindow::StateWaitQuitTap));
    const GameStatusInfo& status = record().gameStatusInfo;
    EXPECT_EQ(status.level, 24);
    // The 100 points left over are discarded, not stored, at the last level.
    EXPECT_EQ(status.exp, 0);
    EXPECT_EQ(status.scallopCount, 20);
    EXPECT_EQ(status.itemMachineGun, 6);
    EXPECT_EQ(status.itemLaser, 6);
    EXPECT_EQ(status.itemBomb, 6);
    EXPECT_EQ(status.itemSniper, 6);
    EXPECT_EQ(Shown(window_->GetLevelDisplay()), 25);
    EXPECT_FLOAT_EQ(BarWidth(), 156.0f);

    const auto saved = Reloaded();
    EXPECT_EQ(saved->gameStatusInfo.level, 24);
    EXPECT_EQ(saved->gameStatusInfo.scallopCount, 20);
    EXPECT_EQ(saved->gameStatusInfo.itemBomb, 6);
}

TEST_F(RoundEndStatusWindow, TitleModeShowsTheItemTextsAndFollowsAvatarChanges) {
    record().avatarInfo.type = 3;
    record().avatarInfo.nickName = "Otter";
    Open(true);
    std::vector<std::string> texts;
    for (engine::Node* child : window_->getChildren()) {
        // The item texts are picked out by their z order of 2. The count of five below also fails
        // if another label shares that z order.
        if (auto* label = dynamic_cast<engine::Label*>(child); label && child->getZOrder() == 2) {
            texts.push_back(label->getString());
        }
    }
    ASSERT_EQ(texts.size(), 5u);
    EXPECT_EQ(texts[0], host_.strings.at("ItemText0"));
    EXPECT_EQ(texts[4], host_.strings.at("ItemText4"));
    EXPECT_EQ(window_->GetNickNameLabel()->getString(), "Otter");

    record().avatarInfo.type = 40;
    record().avatarInfo.nickName = "Kelp";
    window_->UpdateAvatarInfo();
    // The expected cell comes from the app's own lookup for type 40, so the test holds no sheet
    // coordinates.
    engine::Rect expected;
    app_->GetAvatarRect(40, expected);
    const engine::Rect shown = window_->GetAvatarSprite()->getTextureRect();
    EXPECT_EQ(shown.origin.x, expected.origin.x);
    EXPECT_EQ(shown.origin.y, expected.origin.y);
    EXPECT_EQ(window_->GetNickNameLabel()->getString(), "Kelp");
    // Only displayed: it never leaves the idle state by itself.
    Frame();
    EXPECT_EQ(window_->GetState(), StatusWindow::StateIdle);
}

}  // namespace

// The whole loop with the play scene in the build: launch, title, start, a round played by
// touches, result, experience, bonus, back to the title, and the record saved.

#include <functional>
#include <memory>

#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/services/UserDefault.h"
#include "game/GameMainLayer.h"
#include "savedata/CSettings.h"
#include "shell/LaunchLayer.h"
#include "tests/title/TitleFixture.h"
#include "title/TitleLayer.h"
#include "title/TitleNodeLog.h"
#include "title/TitleNodePageCollection.h"
#include "title/TitleNodeStatus.h"

namespace {

// The running scene's only layer, when it is of type T and the fade into it is over.
template <class T>
T* Running() {
    engine::Director* director = engine::Director::getInstance();
    engine::Scene* scene = director->getRunningScene();
    if (scene == nullptr || director->isInTransition() || scene->getChildren().empty()) {
        return nullptr;
    }
    return dynamic_cast<T*>(scene->getChildren().front());
}

}  // namespace

class TitleLoop : public TitleTest {};

TEST_F(TitleLoop, LaunchTitleRoundResultExperienceAndBackWithTheRecordSaved) {
    host_.online = false;  // no supporter to ask for, no banner
    // One support waiting from an earlier answer of the server: the round uses it and logs it.
    SupportInfo support;
    support.avatarType = 12;
    support.score = 2500;
    support.item = 2;
    support.nickName = "Marina";
    Record().supportInfo.push_back(support);
    director_.run(LaunchLayer::scene());
    ASSERT_TRUE(director_.stepUntil([] { return Running<TitleLayer>() != nullptr; }, 5.0f));
    layer_ = Running<TitleLayer>();
    Settle();

    Tap(160, 260);  // the start area
    ASSERT_TRUE(director_.stepUntil([] { return Running<GameMainLayer>() != nullptr; }, 2.0f));
    GameMainLayer* game = Running<GameMainLayer>();

    // The support screen's OK, the ready banner, then every scallop pulled straight back and let
    // go, until the round is over.
    const int allowance = Record().gameStatusInfo.scallopCount;
    int throws = 0;
    ASSERT_TRUE(director_.stepUntil(
        [&] {
            const int state = game->GetState();
            if (state == GameMainLayer::StateSupportShown && game->GetOkButton() != nullptr &&
                game->GetOkButton()->getOpacity() == 255) {
                director_.tap(1, 160, 400);
            } else if (state == GameMainLayer::StatePlay && game->GetCurrentScallop() != nullptr) {
                director_.touchBegin(7, 160, 366);
                director_.step();
                director_.touchMove(7, 160, 396);
                director_.step();
                director_.touchMove(7, 160, 426);
                director_.step();
                director_.touchEnd(7, 160, 426);
                ++throws;
            }
            return state >= GameMainLayer::StateInitFinish;
        },
        120.0f));
    EXPECT_EQ(throws, allowance);
    const int score = game->GetScore();

    // Result, experience and the first round's bonus: OK where it waits, a tap to close the
    // status window; then the fade back to the title.
    ASSERT_TRUE(director_.stepUntil(
        [&] {
            if (Running<TitleLayer>() != nullptr) {
                return true;
            }
            GameMainLayer* now = Running<GameMainLayer>();
            if (now == nullptr) {
                return false;
            }
            const int state = now->GetState();
            if ((state == GameMainLayer::StateFinishShown ||
                 state == GameMainLayer::StateGetCountBonus) &&
                now->GetOkButton() != nullptr && now->GetOkButton()->getOpacity() == 255) {
                director_.tap(1, 160, 400);
            } else if (state == GameMainLayer::StateExp && now->GetQuitHint() != nullptr) {
                director_.tap(1, 160, 240);
            }
            return false;
        },
        60.0f));
    layer_ = Running<TitleLayer>();
    ASSERT_NE(layer_, nullptr);

    // The new title scene reads the record as the round left it.
    EXPECT_EQ(Record().playCount, 1);
    EXPECT_EQ(Record().highScore, score);
    ASSERT_EQ(Record().historyInfo.size(), 1u);
    auto* log = dynamic_cast<TitleNodeLog*>(Collection()->GetSubPage(2));
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(log->GetRowCount(), 1);
    auto* status = dynamic_cast<TitleNodeStatus*>(Collection()->GetSubPage(0));
    ASSERT_NE(status, nullptr);
    EXPECT_NE(status->GetStatusWindow(), nullptr);
    // And it takes touches: the next round can be reached by swiping through the pages.
    Settle();
    Swipe(220, 120);
    Settle();
    EXPECT_EQ(CurrentLeaf(), 0);

    // Saved: the next launch loads the same.
    engine::UserDefault::destroyInstance();
    CSettings reloaded;
    reloaded.Load();
    EXPECT_EQ(reloaded.playCount, 1);
    EXPECT_EQ(reloaded.highScore, score);
    EXPECT_EQ(reloaded.historyInfo.size(), 1u);
    EXPECT_EQ(reloaded.gameStatusInfo.exp, Record().gameStatusInfo.exp);
    EXPECT_EQ(reloaded.gameStatusInfo.level, Record().gameStatusInfo.level);
}

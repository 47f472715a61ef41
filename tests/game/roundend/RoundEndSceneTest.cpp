/*
 * Walks the end of a round from the result panel through the status window and the bonus screen to
 * the title, checking states, record, effects and host calls on the way. EndRound must come first
 * because it sets layer_, which the other helpers use; LeaveResult, CloseStatusWindow and
 * LeaveBonus then follow in that order, each starting where the one before stopped. Values set
 * before EndRound choose the path: the play count decides on a bonus, and the host's online flag
 * decides whether the tenth round asks for a review. Time passes by stepping frames, not by
 * waiting.
 */
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/graphics/Label.h"
#include "engine/graphics/SpriteBatchNode.h"
#include "game/GameMainLayer.h"
#include "game/StatusWindow.h"
#include "shell/MessageBoxView.h"
#include "tests/game/roundend/RoundEndFixture.h"

namespace {

using roundend_test::RoundEndTest;

// The OK buttons of the result and of the bonus screen are both tapped at this point.
constexpr float kOkX = 160, kOkY = 400;

class RoundEndScene : public RoundEndTest {
protected:
    // A play scene whose round ends at once with this result.
    GameMainLayer* EndRound(int score, int hitCount = 0) {
        // Drops the scene of an earlier round, so that a test can call this once for each case in
        // a loop.
        engine::Director::reset();
        engine::Scene* scene = GameMainLayer::scene();
        EXPECT_NE(scene, nullptr);
        layer_ = dynamic_cast<GameMainLayer*>(scene->getChildren().front());
        director_.run(scene);
        // Starts the round end directly, without play; the single frame after it is enough to
        // reach StateFinishShown.
        layer_->StartRoundEnd(score, hitCount);
        director_.step();
        EXPECT_EQ(layer_->GetState(), GameMainLayer::StateFinishShown);
        return layer_;
    }

    // From the result to the status window, once its OK button is opaque.
    void LeaveResult() {
        // The button ignores taps until it is opaque, which is not yet so at 2.4 s but is at 2.7
        // s.
        director_.stepFor(2.7f);
        director_.tap(1, kOkX, kOkY);
        // The tap itself moves the layer just to StateInitExp. The next frame brings StateExp, and
        // the status window exists from then on.
        ASSERT_EQ(layer_->GetState(), GameMainLayer::StateInitExp);
        director_.step();
        ASSERT_EQ(layer_->GetState(), GameMainLayer::StateExp);
        ASSERT_NE(layer_->GetStatusWindow(), nullptr);
    }

    // Through the status window (with no level-up) to whatever follows it.
    void CloseStatusWindow() {
        // The quit hint marks the moment when a tap may close the window. If it does not come
        // within 5 s, the ASSERT leaves this helper but not the test that called it.
        ASSERT_TRUE(StepUntil([&] { return layer_->GetQuitHint() != nullptr; }, 5.0f));
        director_.tap(1, 160, 240);
        director_.step();
    }

    // From the bonus screen's opaque OK button on.
    void LeaveBonus() {
        ASSERT_EQ(layer_->GetState(), GameMainLayer::StateInitGetCountBonus);
        director_.step();
        ASSERT_EQ(layer_->GetState(), GameMainLayer::StateGetCountBonus);
        director_.stepFor(2.6f);
        director_.tap(1, kOkX, kOkY);
    }

    // Tests the condition before each frame and once more after the last, so a change made by the
    // final frame still counts. With zero seconds it checks once and steps no frame.
    template <class Pred>
    bool StepUntil(Pred pred, float seconds) {
        for (float t = 0; t < seconds; t += testing_support::HeadlessDirector::kFrame) {
            if (pred()) {
                return true;
            }
            director_.step();
        }
        return pred();
    }

    // Accepts either state, so a caller need not know how far the departure has got in the frame
    // it looks at.
    bool LeftForTheTitle() const {
        return layer_->GetState() == GameMainLayer::StateNone ||
               layer_->GetState() == GameMainLayer::StateFadeToTitle;
    }

    // The batch node of the layer with this z-order.
    engine::SpriteBatchNode* Batch(int zOrder) const {
        // Other node types at the same z-order are passed over; the result is null when no batch
        // node matches, so callers assert on it.
        for (engine::Node* child : layer_->getChildren()) {
            if (child->getZOrder() == zOrder) {
                if (auto* batch = dynamic_cast<engine::SpriteBatchNode*>(child)) {
                    return batch;
                }
            }
        }
        return nullptr;
    }

    // Counts calls since the last host_.clear(), which is why tests that loop clear the host in
    // each pass.
    size_t HostCalls(const std::string& op) const { return host_.callsOf(op).size(); }

    // Not owned: the layer is a child of its scene. Each EndRound replaces it, so a pointer kept
    // from an earlier round must not be used again.
    GameMainLayer* layer_ = nullptr;
};

TEST_F(RoundEndScene, RankFollowsTheScoreInStepsOf1000) {
    const struct {
        int score;
        int rank;
    } cases[] = {{0, 0},    {999, 0},  {1000, 1}, {1999, 1},  {2000, 2},
                 {3500, 3}, {4999, 4}, {5000, 5}, {123456, 5}};
    // The rank is the score divided by 1000, rounded down and capped at 5: 1999 gives 1, and
    // 123456 gives 5 rather than 123.
    for (const auto& c : cases) {
        EXPECT_EQ(GameMainLayer::RankOfScore(c.score), c.rank) << c.score;
    }
    for (const auto& c : {cases[1], cases[2], cases[7]}) {
        // Clearing the counters lets the loop below demand exactly one count, in the slot of this
        // round's rank.
        std::fill(std::begin(record().getRank), std::end(record().getRank), 0);
        EndRound(c.score);
        for (int rank = 0; rank < 6; ++rank) {
            EXPECT_EQ(record().getRank[rank], rank == c.rank ? 1 : 0) << c.score;
        }
        EXPECT_EQ(layer_->GetMessageLabel()->getString(),
                  host_.strings.at("RankName" + std::to_string(c.rank)));
    }
}

TEST_F(RoundEndScene, ClosingTheRoundUpdatesAndSavesTheRecord) {
    const struct {
        int score;
        bool best;
    } cases[] = {{4200, true}, {2500, false}};
    for (const auto& c : cases) {
        record().highScore = 3000;
        record().scoreTop3[0] = 3000;
        record().scoreTop3[1] = 2000;
        record().scoreTop3[2] = 100;
        record().playCount = 4;
        record().scallopCount = 50;
        std::fill(std::begin(record().getRank), std::end(record().getRank), 0);
        record().lastRankingTime = 12345;
        record().Save();
        host_.clear();
        audio_->clearCalls();

        EndRound(c.score, 7);
        const auto saved = Reloaded();
        // Checks the live record and the reloaded one alike, so an update that was made but not
        // saved fails too. Into 3000, 2000, 100 a score of 4200 gives 4200, 3000, 2000, while 2500
        // gives 3000, 2500, 2000; the 100 drops out both times. The 7 hits raise 50 to 57.
        for (const CSettings* r : {&record(), saved.get()}) {
            EXPECT_EQ(r->highScore, c.best ? 4200 : 3000);
            EXPECT_EQ(r->playCount, 5);
            EXPECT_EQ(r->scallopCount, 57);
            EXPECT_EQ(r->getRank[GameMainLayer::RankOfScore(c.score)], 1);
            EXPECT_EQ(r->scoreTop3[0], c.best ? 4200 : 3000);
            EXPECT_EQ(r->scoreTop3[1], c.best ? 3000 : 2500);
            EXPECT_EQ(r->scoreTop3[2], 2000);
        }
        // A new best score sets this time back to 0; a lower score leaves it as it was.
        EXPECT_EQ(record().lastRankingTime, c.best ? 0 : 12345);
        EXPECT_EQ(audio_->count("stopMusic"), 1u);
        EXPECT_EQ(HostEffects(), std::vector<std::string>{"se15"});
    }
}

TEST_F(RoundEndScene, TheSeaStopsAndTheResultAppearsInItsOrder) {
    EndRound(1500);
    engine::SpriteBatchNode* background = Batch(0);
    ASSERT_NE(background, nullptr);
    // The sea counts as stopped when no child of the background batch has an action left running.
    for (engine::Node* child : background->getChildren()) {
        EXPECT_EQ(child->getNumberOfRunningActions(), 0u);
    }
    director_.stepFor(1.1f);  // the rank group at 1 s
    EXPECT_EQ(HostEffects(), (std::vector<std::string>{"se15", "se14"}));
    director_.stepFor(0.2f);  // the best three at 1.25 s
    EXPECT_EQ(HostEffects(), (std::vector<std::string>{"se15", "se14", "se14"}));
    EXPECT_EQ(HostCalls("showAdBanner"), 0u);
    // About 2.7 s have now passed in all, the same time after which LeaveResult taps the OK
    // button.
    director_.stepFor(1.4f);
    EXPECT_EQ(HostCalls("showAdBanner"), 1u);  // with the OK button
}

TEST_F(RoundEndScene, BestThreeShowFiveDigitsCappedAt99999) {
    record().scoreTop3[0] = 123456;
    record().scoreTop3[1] = 42;
    record().scoreTop3[2] = 0;
    EndRound(0);
    engine::SpriteBatchNode* digits = Batch(512);
    ASSERT_NE(digits, nullptr);
    // Sorted maps restore the reading order whatever the order of the children: the negated y puts
    // the top row first, and x runs from left to right.
    std::map<float, std::map<float, int>> rows;  // layer y -> x -> digit
    for (engine::Node* child : digits->getChildren()) {
        auto* sprite = dynamic_cast<engine::Sprite*>(child);
        if (sprite != nullptr && child->getZOrder() == 1000) {
            // Digit frames lie 9 apart in the texture, so an origin x of 36 reads as 4.
            rows[-child->getPositionY()][child->getPositionX()] =
                static_cast<int>(sprite->getTextureRect().origin.x / 9);
        }
    }
    std::vector<std::string> shown;
    for (const auto& [y, row] : rows) {
        std::string text;
        for (const auto& [x, digit] : row) {
            text += static_cast<char>('0' + digit);
        }
        shown.push_back(text);
    }
    // 123456 is capped, 42 is padded with zeros to five digits, and the round's own score of 0
    // changes none of the three.
    EXPECT_EQ(shown, (std::vector<std::string>{"99999", "00042", "00000"}));
}

TEST_F(RoundEndScene, TheResultOkWorksOnlyOnceOpaque) {
    EndRound(1200);
    director_.stepFor(2.4f);
    director_.tap(1, kOkX, kOkY);
    EXPECT_EQ(layer_->GetState(), GameMainLayer::StateFinishShown);
    director_.stepFor(0.3f);
    ASSERT_EQ(layer_->GetOkButton()->getOpacity(), 255);
    director_.touchBegin(1, kOkX, kOkY);
    // A press on the button is not enough; the release has to land on it as well.
    director_.touchEnd(1, 10, 10);  // released off the button
    EXPECT_EQ(layer_->GetState(), GameMainLayer::StateFinishShown);
    host_.clear();
    director_.tap(1, kOkX, kOkY);
    EXPECT_EQ(layer_->GetState(), GameMainLayer::StateInitExp);
    EXPECT_EQ(HostEffects(), std::vector<std::string>{"se00"});
}

TEST_F(RoundEndScene, TheScoreBecomesExperienceOnePointPer100) {
    const struct {
        int score;
        int exp;
    } cases[] = {{99, 0}, {850, 8}};
    // Division drops the remainder: 99 gives 0 points and 850 gives 8. Both stay under the 40
    // needed, so no level-up choice holds up the quit hint.
    for (const auto& c : cases) {
        record().gameStatusInfo = {2, 0, 15, 1, 1, 1, 1};  // 40 to the next level
        EndRound(c.score);
        LeaveResult();
        director_.stepFor(0.4f);  // the window waits half a second before it starts
        EXPECT_EQ(layer_->GetStatusWindow()->GetState(), StatusWindow::StateInitAddExp);
        ASSERT_TRUE(StepUntil([&] { return layer_->GetQuitHint() != nullptr; }, 3.0f));
        EXPECT_EQ(record().gameStatusInfo.exp, c.exp) << c.score;
        EXPECT_EQ(layer_->GetStatusWindow()->getPositionY(), 50);
    }
}

TEST_F(RoundEndScene, TheIconAdShowsDuringTheExperienceScreenOnly) {
    host_.strings["langCode"] = "0";  // icon ads run on a Japanese host
    record().playCount = 3;
    EndRound(0);
    EXPECT_EQ(HostCalls("MakeIconAdView"), 0u);
    LeaveResult();
    const auto made = host_.callsOf("MakeIconAdView");
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].args, (std::vector<std::string>{"160", "390", "3", "57", "0", "false"}));
    // The id kept by the layer ties the calls together: the view that is shown must be the one
    // destroyed once the status window closes.
    const std::string id = std::to_string(layer_->GetIconAdId());
    ASSERT_NE(layer_->GetIconAdId(), 0);
    EXPECT_EQ(host_.callsOf("ShowHideIconAdView").back().args[0], id);
    EXPECT_EQ(HostCalls("DestroyIconAdView"), 0u);
    CloseStatusWindow();
    const auto destroyed = host_.callsOf("DestroyIconAdView");
    ASSERT_EQ(destroyed.size(), 1u);
    EXPECT_EQ(destroyed[0].args[0], id);
}

TEST_F(RoundEndScene, TheBonusScreenFollowsRounds1And10And100Only) {
    const struct {
        int playCountBefore;
        bool bonus;
    } cases[] = {{0, true}, {1, false}, {9, true}, {10, false}, {99, true}, {100, false}};
    // Ending the round adds one to the play count before the bonus is chosen, so 0, 9 and 99 stand
    // for rounds 1, 10 and 100.
    for (const auto& c : cases) {
        record().playCount = c.playCountBefore;
        host_.online = false;  // no review request in the way
        host_.clear();
        EndRound(0);
        LeaveResult();
        CloseStatusWindow();
        if (c.bonus) {
            EXPECT_EQ(layer_->GetState(), GameMainLayer::StateInitGetCountBonus)
                << c.playCountBefore;
            director_.step();
            // Bonus texts are numbered 1, 2 and 3 for rounds 1, 10 and 100.
            const int n = c.playCountBefore == 0 ? 1 : c.playCountBefore == 9 ? 2 : 3;
            EXPECT_EQ(layer_->GetMessageLabel()->getString(),
                      host_.strings.at("playCountBonusName" + std::to_string(n)));
            EXPECT_FALSE(director_.director().isInTransition());
        } else {
            // With no bonus the closing tap leads straight into the transition to the title, and
            // the banner is hidden once on the way.
            EXPECT_EQ(layer_->GetState(), GameMainLayer::StateNone) << c.playCountBefore;
            EXPECT_TRUE(director_.director().isInTransition());
            EXPECT_EQ(HostCalls("hideAdBanner"), 1u);
        }
    }
}

TEST_F(RoundEndScene, Round10OnlineAsksForAReviewBeforeTheTitle) {
    record().playCount = 9;
    EndRound(0);
    LeaveResult();
    CloseStatusWindow();
    LeaveBonus();
    MessageBoxView* box = layer_->GetMessageBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetType(), MessageBoxView::TypeCloseLeftRight);
    EXPECT_EQ(box->GetMessage(), host_.strings.at("ReviewRequestMessage"));
    // The open box holds the layer in the bonus state; the move to the title comes in the frame
    // after the box is answered.
    EXPECT_EQ(layer_->GetState(), GameMainLayer::StateGetCountBonus);
    EXPECT_FALSE(director_.director().isInTransition());

    director_.tap(1, 224, 236);  // the review button
    EXPECT_EQ(layer_->GetMessageBox(), nullptr);
    EXPECT_EQ(HostCalls("OpenURL"), 1u);
    director_.step();
    EXPECT_EQ(layer_->GetState(), GameMainLayer::StateFadeToTitle);
    EXPECT_TRUE(director_.director().isInTransition());
}

TEST_F(RoundEndScene, ShareOnlinePassesTheTweetText) {
    record().playCount = 9;
    // A round score of 0 cannot beat 777, so the text built below from the record still matches
    // the one that was shared.
    record().highScore = 777;
    EndRound(0);
    LeaveResult();
    CloseStatusWindow();
    LeaveBonus();
    ASSERT_NE(layer_->GetMessageBox(), nullptr);
    director_.tap(1, 96, 236);  // the share button
    const auto shares = host_.callsOf("SendShareText");
    ASSERT_EQ(shares.size(), 1u);
    std::string tweet;
    record().GetTweetText(tweet);
    EXPECT_EQ(shares[0].args.front(), tweet);
    director_.step();
    EXPECT_TRUE(LeftForTheTitle());
}

TEST_F(RoundEndScene, ReviewOrShareAfterTheConnectionDroppedSaysSo) {
    for (float buttonX : {224.0f, 96.0f}) {
        record().playCount = 9;
        // The previous pass ended offline, and without a connection the review box would not
        // appear at all.
        host_.online = true;
        EndRound(0);
        LeaveResult();
        CloseStatusWindow();
        LeaveBonus();
        ASSERT_NE(layer_->GetMessageBox(), nullptr);
        // The connection goes after the box has opened, so the tap itself must notice it: a
        // message with a close button replaces the box, and neither a link nor a share reaches the
        // host.
        host_.online = false;
        host_.clear();
        director_.tap(1, buttonX, 236);
        MessageBoxView* box = layer_->GetMessageBox();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->GetType(), MessageBoxView::TypeClose);
        EXPECT_EQ(box->GetMessage(), host_.strings.at("avatarMessage1"));
        EXPECT_EQ(HostCalls("OpenURL") + HostCalls("SendShareText"), 0u);
        // This extra frame shows that the layer waits for the message to be closed before it
        // leaves.
        director_.step();
        EXPECT_EQ(layer_->GetState(), GameMainLayer::StateGetCountBonus);

        director_.tap(1, 288, 198);  // its close button
        EXPECT_EQ(layer_->GetMessageBox(), nullptr);
        director_.step();
        EXPECT_TRUE(LeftForTheTitle()) << buttonX;
    }
}

TEST_F(RoundEndScene, Round10OfflineGoesStraightToTheTitle) {
    record().playCount = 9;
    host_.online = false;
    EndRound(0);
    LeaveResult();
    CloseStatusWindow();
    LeaveBonus();
    // Offline, the tap on OK opens no box, and the next frame already leaves for the title.
    EXPECT_EQ(layer_->GetMessageBox(), nullptr);
    director_.step();
    EXPECT_TRUE(LeftForTheTitle());
}

}  // namespace

// The title page's buttons and ad states, and the status, rank, log and achievement pages built
// from chosen records.

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/Director.h"
#include "engine/graphics/Label.h"
#include "engine/graphics/Sprite.h"
#include "engine/graphics/SpriteBatchNode.h"
#include "savedata/CSettings.h"
#include "tests/title/TitleFixture.h"
#include "title/TitleLayer.h"
#include "title/TitleNodeAchievement.h"
#include "title/TitleNodeLog.h"
#include "title/TitleNodeRank.h"
#include "title/TitleNodeTitle.h"
#include "title/TitleScrollLayer.h"

namespace {

// The bottom-row buttons (screen points): options, how-to, tweet, Facebook.
const engine::Vec2 kOptions(296, 24);
// The centres run leftwards from x 296 in steps of 40 points: 256, 216, 176.
const engine::Vec2 kHowto(256, 24);
const engine::Vec2 kTweet(216, 24);
const engine::Vec2 kFacebook(176, 24);
const engine::Vec2 kStart(160, 260);

// Labels that are children of the node, in child order.
std::vector<engine::Label*> Labels(engine::Node* node) {
    std::vector<engine::Label*> labels;
    for (engine::Node* child : node->getChildren()) {
        // The cast gives null for a child that is not a label, so an index into the result counts
        // labels only. Deeper descendants are not searched, and the node tree keeps ownership of
        // the returned pointers.
        if (auto* label = dynamic_cast<engine::Label*>(child)) {
            labels.push_back(label);
        }
    }
    return labels;
}

}  // namespace

using TitleFrontPage = TitleTest;

TEST_F(TitleFrontPage, BottomRowFromTheRightEdge) {
    StartTitle();
    TitleNodeTitle* page = TitlePage();
    ASSERT_NE(page->GetOptionsButton(), nullptr);
    ASSERT_NE(page->GetTweetButton(), nullptr);
    ASSERT_NE(page->GetFacebookButton(), nullptr);
    // The constants are screen points while nodes report layer positions, so each expected value
    // goes through ToLayer first.
    EXPECT_EQ(page->GetOptionsButton()->getPosition(), ToLayer(kOptions));
    EXPECT_EQ(page->GetHowtoButton()->getPosition(), ToLayer(kHowto));
    EXPECT_EQ(page->GetTweetButton()->getPosition(), ToLayer(kTweet));
    EXPECT_EQ(page->GetFacebookButton()->getPosition(), ToLayer(kFacebook));
    // Fully opaque is the online look; offline the same button has opacity 76.
    EXPECT_EQ(page->GetTweetButton()->getOpacity(), 255);
    EXPECT_FALSE(page->IsShowPageMark());
}

TEST_F(TitleFrontPage, StartTapHidesTheBannerAndPlaysTheEffect) {
    StartTitle();
    Settle();
    // Drops what the host recorded during start-up, so the exact counts below cover the tap alone.
    host_.clear();
    Tap(kStart.x, kStart.y);
    EXPECT_EQ(EffectsPlayed(), (std::vector<std::string>{"se00.ogg"}));
    EXPECT_EQ(HostCalls("hideAdBanner").size(), 1u);
}

TEST_F(TitleFrontPage, StartPressEndingOutsideTheAreaDoesNothing) {
    StartTitle();
    Settle();
    host_.clear();
    director_.touchBegin(0, kStart.x, kStart.y);
    director_.touchMove(0, kStart.x, 420);  // vertical: the scroller does not take it
    director_.touchEnd(0, kStart.x, 420);
    EXPECT_TRUE(EffectsPlayed().empty());
    EXPECT_TRUE(HostCalls("hideAdBanner").empty());
    // A press that stayed pending could fire on a later release, so the page must also have
    // forgotten the button.
    EXPECT_EQ(TitlePage()->GetPressedButton(), TitleNodeTitle::ButtonNone);
}

TEST_F(TitleFrontPage, SmallButtonSurvivesVerticalTravelButNotEightPointsSideways) {
    StartTitle();
    Settle();
    director_.touchBegin(0, kOptions.x, kOptions.y);
    // The finger goes from y 24 to y 64 with x unchanged. The scroller does not take vertical
    // travel, so the button still fires on release.
    director_.touchMove(0, kOptions.x, kOptions.y + 40);
    director_.touchEnd(0, kOptions.x, kOptions.y + 40);
    EXPECT_EQ(EffectsPlayed(), (std::vector<std::string>{"se00.ogg"}));
    EXPECT_EQ(TitlePage()->GetState(), TitleNodeTitle::StateHideAd);
    director_.stepFrames(2);

    // The first press recorded one effect, and without this clear the empty check below would fail
    // on it.
    host_.clear();
    director_.touchBegin(0, kOptions.x, kOptions.y);
    // From x 296 to 288 is 8 points, the sideways distance at which the scroller recognizes a
    // drag; 7 points would still leave the touch to the button.
    director_.touchMove(0, kOptions.x - 8, kOptions.y);
    director_.touchEnd(0, kOptions.x - 8, kOptions.y);
    EXPECT_TRUE(EffectsPlayed().empty());
}

TEST_F(TitleFrontPage, OpeningAnotherScreenHidesTheAdsUntilThePlayerComesBack) {
    StartTitle();
    Settle();
    // Kept for comparison later: the running scene tells whether the tap pushed a how-to screen or
    // left the title in front.
    engine::Scene* titleScene = director_.director().getRunningScene();
    host_.clear();
    Tap(kHowto.x, kHowto.y);
    EXPECT_EQ(TitlePage()->GetState(), TitleNodeTitle::StateHideAd);
    director_.step();  // the title's last frame before the how-to screen covers it
    EXPECT_EQ(HostCalls("hideAdBanner").size(), 1u);
    // StateShowAd is entered while the title is about to be covered. It waits there, and the
    // banner returns with the first title frame that runs afterwards.
    EXPECT_EQ(TitlePage()->GetState(), TitleNodeTitle::StateShowAd);
    if (director_.director().getRunningScene() != titleScene) {
        // Pushed: the title's frames stand still until the screen pops itself.
        director_.stepFor(1.0f);
        // A whole second has passed, yet the page has not asked for the banner, because its own
        // frames do not run while another scene covers it.
        EXPECT_TRUE(HostCalls("showAdBanner").empty());
        // The pop is carried out by the next step, so the title needs one more step after that
        // before it can show the banner and become idle.
        director_.director().popScene();
        director_.step();  // the pop
    }
    director_.step();
    EXPECT_EQ(director_.director().getRunningScene(), titleScene);
    EXPECT_EQ(HostCalls("showAdBanner").size(), 1u);
    EXPECT_EQ(TitlePage()->GetState(), TitleNodeTitle::StateIdle);
}

TEST_F(TitleFrontPage, TweetSharesTheScoreText) {
    // The score goes into the record before the title starts, and the expected share text must
    // contain this number.
    Record().highScore = 4321;
    StartTitle();
    Settle();
    host_.clear();
    Tap(kTweet.x, kTweet.y);
    const auto shares = HostCalls("SendShareText");
    // Stops the test here if nothing was shared, since the next check indexes the first call.
    ASSERT_EQ(shares.size(), 1u);
    EXPECT_EQ(shares[0].args[0],
              "I scored 4321 points in Scallop Toss! Can you beat me? "
              "https://scalloptoss.example.com/");
    EXPECT_EQ(TitlePage()->GetState(), TitleNodeTitle::StateHideAd);

    host_.clear();
    // There is no Settle between the two taps: the page must accept the second share button while
    // the first has only just left it in StateHideAd.
    Tap(kFacebook.x, kFacebook.y);
    EXPECT_EQ(HostCalls("ShowPostFacebookView").size(), 1u);
    EXPECT_EQ(EffectsPlayed(), (std::vector<std::string>{"se00.ogg"}));
}

TEST_F(TitleFrontPage, OfflineDimsTheShareButtonsAndTheyDoNotReact) {
    // Set before StartTitle, so the page is already offline when it is built and while it settles.
    host_.online = false;
    StartTitle();
    Settle();
    // 76 is about 30 percent of the full 255. The button stays in place and is only dimmed, so the
    // taps below do land on it.
    EXPECT_EQ(TitlePage()->GetTweetButton()->getOpacity(), 76);
    EXPECT_EQ(TitlePage()->GetFacebookButton()->getOpacity(), 76);
    host_.clear();
    Tap(kTweet.x, kTweet.y);
    Tap(kFacebook.x, kFacebook.y);
    EXPECT_TRUE(HostCalls("SendShareText").empty());
    EXPECT_TRUE(HostCalls("ShowPostFacebookView").empty());
    EXPECT_TRUE(EffectsPlayed().empty());
}

TEST_F(TitleFrontPage, NoBannerDuringTheNicknameCheck) {
    StartTitle();
    // Settle is left out on purpose, because it would run past this state. The check lasts half a
    // second: still active after 0.25 s, over after 0.5 s.
    EXPECT_EQ(TitlePage()->GetState(), TitleNodeTitle::StateCheckAvatar);
    EXPECT_FALSE(TitlePage()->IsEnableShowAd());
    director_.stepFor(0.25f);
    EXPECT_FALSE(TitlePage()->IsEnableShowAd());
    director_.stepFor(0.25f);
    EXPECT_EQ(TitlePage()->GetState(), TitleNodeTitle::StateIdle);
    EXPECT_TRUE(TitlePage()->IsEnableShowAd());
    // The fixture's record asks for no nickname prompt.
    EXPECT_EQ(TitlePage()->GetSubScreen(), nullptr);
}

TEST_F(TitleFrontPage, TurningThePageDropsAPress) {
    StartTitle();
    Settle();
    host_.clear();
    director_.touchBegin(0, kOptions.x - 100, 300);  // in the start area
    for (int x = 1; x <= 60; ++x) {
        // One-point moves from x 196 to 136. The scroller recognizes the drag at the eighth, x
        // 188, and the remaining 52 points with no frame stepped count as a quick flick, so the
        // page turns to leaf 0 and the start press must not fire.
        director_.touchMove(0, kOptions.x - 100 - static_cast<float>(x), 300);
    }
    director_.touchEnd(0, kOptions.x - 160, 300);
    Settle();
    EXPECT_EQ(CurrentLeaf(), 0);
    EXPECT_TRUE(EffectsPlayed().empty());
}

// --- rank page ------------------------------------------------------------------------------

struct PlayCountCase {
    int playCount;
    // Badges are earned in order, so a count describes them all: with 2, badges 0 and 1 exist and
    // badge 2 does not.
    int earned;
};

class TitleRankPlayCount : public TitleTest, public ::testing::WithParamInterface<PlayCountCase> {};

TEST_P(TitleRankPlayCount, EarnsPlayCountBadges) {
    const PlayCountCase& c = GetParam();
    // The static rule is checked by itself first; the record set next lets the page be checked
    // against the same count.
    EXPECT_EQ(TitleNodeRank::PlayCountBadgesEarned(c.playCount), c.earned);
    Record().playCount = c.playCount;
    TitleNodeRank* page = TitleNodeRank::create();
    for (int i = 0; i < TitleNodeRank::kPlayCountBadges; ++i) {
        // Both kinds of badge share one index range, with the play-count badges following the rank
        // badges.
        engine::Sprite* badge = page->GetBadge(TitleNodeRank::kRankBadges + i);
        // An unearned badge is a null pointer, not a hidden sprite, hence the guard before its
        // frame and position are read.
        EXPECT_EQ(badge != nullptr, i < c.earned) << "badge " << i;
        if (badge != nullptr) {
            // For i = 1 the frame starts at x 824 and the badge sits at screen point (160, 288).
            EXPECT_EQ(badge->getTextureRect(), engine::Rect(744 + 80 * i, 0, 80, 80));
            EXPECT_EQ(badge->getPosition(), ToLayer(engine::Vec2((i + 1) * 80, 288)));
        }
    }
}

// The counts lie on both sides of the thresholds 1, 10 and 100. A negative count earns nothing,
// and 5000 shows that the number stops at three.
INSTANTIATE_TEST_SUITE_P(Counts, TitleRankPlayCount,
                         ::testing::Values(PlayCountCase{-1, 0}, PlayCountCase{0, 0},
                                           PlayCountCase{1, 1}, PlayCountCase{9, 1},
                                           PlayCountCase{10, 2}, PlayCountCase{99, 2},
                                           PlayCountCase{100, 3}, PlayCountCase{5000, 3}));

using TitleRank = TitleTest;

TEST_F(TitleRank, NewPlayerSeesPlaceholdersAndTapsShowNothing) {
    MakeApp();
    TitleNodeRank* page = TitleNodeRank::create();
    for (int i = 0; i < TitleNodeRank::kBadgeCount; ++i) {
        EXPECT_EQ(page->GetBadge(i), nullptr) << i;
    }
    // Nine placeholders, one per badge.
    int placeholders = 0;
    for (engine::Node* child : page->GetBatchNode()->getChildren()) {
        // The unchecked cast relies on the batch node holding nothing but sprites.
        auto* sprite = static_cast<engine::Sprite*>(child);
        // Placeholders are recognized by their texture frame, so any other sprite in the batch is
        // not counted.
        placeholders += sprite->getTextureRect() == engine::Rect(984, 0, 40, 56) ? 1 : 0;
    }
    EXPECT_EQ(placeholders, 9);
    CodeTouch touch(80, 128);
    // This point is the place of badge 0, which would show a name if it were earned. ToucheBegan
    // returns false for earned badges too, so only the label tells whether a tap hit.
    EXPECT_FALSE(page->ToucheBegan(touch.Set()));
    EXPECT_EQ(page->GetNameLabel()->getString(), "");
}

TEST_F(TitleRank, TappingAnEarnedBadgeShowsItsNameAndElsewhereClearsIt) {
    // The index is the rank counted from 0, and a non-zero entry earns its badge. Index 1 is left
    // alone to serve as the unearned case.
    Record().getRank[0] = 1;
    Record().getRank[5] = 3;
    // Twelve plays pass 1 and 10 but not 100, so the second play-count badge, tapped below at
    // (160, 288), is earned.
    Record().playCount = 12;
    TitleNodeRank* page = TitleNodeRank::create();
    ASSERT_NE(page->GetBadge(5), nullptr);
    EXPECT_EQ(page->GetBadge(5)->getTextureRect(), engine::Rect(664, 0, 80, 80));
    EXPECT_EQ(page->GetBadge(5)->getPosition(), ToLayer(engine::Vec2(240, 208)));
    EXPECT_EQ(page->GetBadge(1), nullptr);

    // Inside this test the name Tap means this struct and hides the fixture's Tap helper; touches
    // go straight to the page instead.
    struct Tap {
        engine::Vec2 at;
        std::string name;
    };
    // The order matters: each empty name follows a tap that showed one, so it proves that the
    // label was cleared and not merely never set.
    const Tap taps[] = {
        {{80, 128}, "Rookie Tosser"},
        {{240, 208}, "Legend of the Bay"},
        {{160, 128}, ""},  // rank 1 not earned
        {{160, 288}, host_.strings["playCountBonusName2"]},
        {{160, 420}, ""},
    };
    for (const Tap& tap : taps) {
        CodeTouch touch(tap.at.x, tap.at.y);
        EXPECT_FALSE(page->ToucheBegan(touch.Set()));
        EXPECT_EQ(page->GetNameLabel()->getString(), tap.name) << tap.at.x << "," << tap.at.y;
    }
}

// --- achievement page -----------------------------------------------------------------------

struct MedalCase {
    int highScore;
    int scallops;
    TitleNodeAchievement::Medal scoreMedal;
    TitleNodeAchievement::Medal scallopMedal;
};

class TitleAchievementMedals : public TitleTest, public ::testing::WithParamInterface<MedalCase> {};

TEST_P(TitleAchievementMedals, ShowTheMedalOfTheThresholdPassed) {
    const MedalCase& c = GetParam();
    Record().highScore = c.highScore;
    Record().scallopCount = c.scallops;
    TitleNodeAchievement* page = TitleNodeAchievement::create();
    // Row 0 is the high score and row 1 the scallop count, in both arrays.
    const int values[2] = {c.highScore, c.scallops};
    const TitleNodeAchievement::Medal medals[2] = {c.scoreMedal, c.scallopMedal};
    for (int row = 0; row < 2; ++row) {
        EXPECT_EQ(page->GetValueLabel(row)->getString(), std::to_string(values[row]));
        engine::Sprite* medal = page->GetMedal(row);
        // Unlike a rank badge, the medal sprite exists even when nothing is earned and is only
        // made invisible, so it can be used without a null check.
        EXPECT_EQ(medal->isVisible(), medals[row] != TitleNodeAchievement::MedalNone) << row;
        if (medals[row] != TitleNodeAchievement::MedalNone) {
            // The enum value doubles as the column in the texture, so a medal with value 2 is
            // expected at x 96. Reordering the enum would pick the wrong pictures.
            EXPECT_EQ(medal->getTextureRect(), engine::Rect(48 * medals[row], 144, 48, 48)) << row;
        }
    }
}

// Scores change medal at 1000, 3000 and 5000, scallops at 300, 3000 and 8000, and reaching the
// number is enough. The last two cases give the rows different medals, which shows that each row
// is judged by its own value.
INSTANTIATE_TEST_SUITE_P(
    Thresholds, TitleAchievementMedals,
    ::testing::Values(
        MedalCase{999, 299, TitleNodeAchievement::MedalNone, TitleNodeAchievement::MedalNone},
        MedalCase{1000, 300, TitleNodeAchievement::MedalBronze, TitleNodeAchievement::MedalBronze},
        MedalCase{2999, 2999, TitleNodeAchievement::MedalBronze, TitleNodeAchievement::MedalBronze},
        MedalCase{3000, 3000, TitleNodeAchievement::MedalSilver, TitleNodeAchievement::MedalSilver},
        MedalCase{5000, 7999, TitleNodeAchievement::MedalGold, TitleNodeAchievement::MedalSilver},
        MedalCase{4999, 8000, TitleNodeAchievement::MedalSilver, TitleNodeAchievement::MedalGold}));

using TitleAchievement = TitleTest;

TEST_F(TitleAchievement, WithoutGameCenterThereIsNoButtonAndTouchesChangeNothing) {
    MakeApp();
    TitleNodeAchievement* page = TitleNodeAchievement::create();
    EXPECT_EQ(page->GetGameCenterButton(), nullptr);
    CodeTouch touch(160, 212);
    EXPECT_FALSE(page->ToucheBegan(touch.Set()));
    EXPECT_FALSE(page->ToucheEnded(touch.Set()));
    EXPECT_TRUE(HostCalls("ShowLeaderboard").empty());
    const auto labels = Labels(page);
    // The headings are at the even indexes, 0 and 2, so the count is asserted before indexing.
    ASSERT_EQ(labels.size(), 4u);
    EXPECT_EQ(labels[0]->getString(), "High Score");
    EXPECT_EQ(labels[2]->getString(), "Scallops Caught");
}

// --- log page -------------------------------------------------------------------------------

using TitleLog = TitleTest;

TEST_F(TitleLog, EmptyHistoryShowsTheHeadingAndANoRoundsLine) {
    MakeApp();
    TitleNodeLog* page = TitleNodeLog::create();
    EXPECT_EQ(page->GetRowCount(), 0);
    // With no games the batch holds a single sprite and no row pictures.
    EXPECT_EQ(page->GetBatchNode()->getChildrenCount(), 1u);
    const auto labels = Labels(page);
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0], page->GetNoGamesLabel());
    // A substring search, so the label may hold more text than this sentence.
    EXPECT_NE(labels[0]->getString().find("No games with support yet."), std::string::npos);
}

TEST_F(TitleLog, NewestGameIsTheTopRowAndAtMostFourteenRows) {
    // Sixteen games are two more than the page can show. The last one pushed is the newest, so row
    // r shows entry 15 - r and entries 0 and 1 drop out.
    for (int i = 0; i < 16; ++i) {
        HistoryInfo entry;
        entry.avatarType = i;
        // Wraps the support item to 0 through 4 while the other fields keep rising with i.
        entry.supportItem = i % 5;
        entry.score = 100 * i;
        entry.nickName = "player" + std::to_string(i);
        Record().historyInfo.push_back(entry);
    }
    TitleNodeLog* page = TitleNodeLog::create();
    ASSERT_EQ(page->GetRowCount(), TitleNodeLog::kMaxRows);
    // The label exists only for an empty history, so it is null here.
    EXPECT_EQ(page->GetNoGamesLabel(), nullptr);
    const auto labels = Labels(page);
    // Each row adds its nickname and then its score, so row r owns labels 2r and 2r + 1. The last
    // row, 13, shows entry 2: score 200 at y 72 + 24 * 13 = 384.
    ASSERT_EQ(labels.size(), 2u * TitleNodeLog::kMaxRows);
    // Row r: nickname at (86, 72 + 24 r), score at (222, 72 + 24 r).
    EXPECT_EQ(labels[0]->getString(), "player15");
    EXPECT_EQ(labels[1]->getString(), "1500");
    EXPECT_EQ(labels[0]->getPosition(), ToLayer(engine::Vec2(86, 72)));
    EXPECT_EQ(labels[1]->getPosition(), ToLayer(engine::Vec2(222, 72)));
    EXPECT_EQ(labels.back()->getString(), "200");  // the fourteenth newest, at y 384
    EXPECT_EQ(labels.back()->getPosition(), ToLayer(engine::Vec2(222, 384)));
}

TEST_F(TitleFrontPage, ClosingASubScreenBringsBackSwipingAndTheBanner) {
    StartTitle();
    Settle();
    Scroller()->SetEnableScroll(false);  // as a page does when it opens a full-screen sub-screen
    Settle();
    // Confirms that the arrows really were hidden, so that the full opacity checked later is the
    // work of CloseScreen.
    ASSERT_EQ(Scroller()->GetLeftArrow()->getOpacity(), 0);
    TitlePage()->CloseScreen(0);
    // The flags change at once, while the arrows' opacity is checked only after settling.
    EXPECT_TRUE(Scroller()->IsArrowsEnabled());
    EXPECT_TRUE(TitlePage()->IsEnableShowAd());
    Settle();
    EXPECT_EQ(Scroller()->GetLeftArrow()->getOpacity(), 255);
    EXPECT_EQ(Scroller()->GetRightArrow()->getOpacity(), 255);
    // A tap on the right arrow proves that the arrows turn pages again and are not just visible.
    Tap(304, 240);
    Settle();
    EXPECT_EQ(CurrentLeaf(), 0);
}

TEST_F(TitleFrontPage, LanguageChoosesTheLogoAndTheStartBubble) {
    // Both frames of language "0" lie 160 below those of "1" in the texture: 760 becomes 920 and
    // 684 becomes 844.
    const struct {
        const char* langCode;
        engine::Rect logo;
        engine::Rect bubble;
    } cases[] = {
        {"1", engine::Rect(376, 760, 320, 88), engine::Rect(460, 684, 150, 76)},
        {"0", engine::Rect(376, 920, 320, 88), engine::Rect(460, 844, 150, 76)},
    };
    for (const auto& c : cases) {
        // Must be set before StartTitle, since the page built there has to show the frames of this
        // language.
        host_.strings["langCode"] = c.langCode;
        StartTitle();
        // Frames are collected by value and searched, so the test does not depend on the order of
        // the sprites in the batch.
        std::vector<engine::Rect> frames;
        for (engine::Node* child : TitlePage()->GetBatchNode()->getChildren()) {
            frames.push_back(static_cast<engine::Sprite*>(child)->getTextureRect());
        }
        EXPECT_NE(std::find(frames.begin(), frames.end(), c.logo), frames.end()) << c.langCode;
        EXPECT_NE(std::find(frames.begin(), frames.end(), c.bubble), frames.end()) << c.langCode;
        // Each case starts a new title, so the director is reset in between; no node pointer from
        // one round may be used in the next.
        engine::Director::reset();
    }
}

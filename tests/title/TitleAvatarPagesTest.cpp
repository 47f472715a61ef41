// The ranking, support and avatar pages without a server: layout rules, the picker, the home
// screen's states, the friend ranking's order and the closing of sub-screens.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/graphics/Label.h"
#include "engine/graphics/Sprite.h"
#include "engine/platform/EditBox.h"
#include "savedata/CSettings.h"
#include "shell/HostTextInput.h"
#include "tests/title/TitleFixture.h"
#include "title/TitleLayer.h"
#include "title/TitleNodeAvatar.h"
#include "title/TitleNodeAvatarChangeAvatar.h"
#include "title/TitleNodeAvatarFriendID.h"
#include "title/TitleNodeAvatarIdle.h"
#include "title/TitleNodeAvatarRanking.h"
#include "title/TitleNodeAvatarSetting.h"
#include "title/TitleNodePageCollection.h"
#include "title/TitleNodeRanking.h"
#include "title/TitleNodeSupport.h"
#include "title/TitleNodeTitle.h"
#include "title/TitleScrollLayer.h"

namespace {

constexpr float kOriginY = 56.0f;

struct Closed : TitleNodeAvatarDelegate {
    void CloseScreen(int value) override { values.push_back(value); }
    std::vector<int> values;
};

ScoreRankingInfo Entry(int score, int rank, const std::string& id, const std::string& nick) {
    ScoreRankingInfo e;
    e.score = score;
    e.rank = rank;
    e.friendID = id;
    e.nickName = nick;
    e.avatarType = 1;
    return e;
}

class TitleOnlinePages : public TitleTest {
protected:
    TitleNodeRanking* RankingPage() const {
        return dynamic_cast<TitleNodeRanking*>(Collection()->GetSubPage(3));
    }
    TitleNodeAvatarIdle* Idle() const {
        return dynamic_cast<TitleNodeAvatar*>(Collection()->GetSubPage(5))->GetIdleScreen();
    }
    // The row labels' texts at a screen x (rank, nickname or score column), top to bottom.
    std::vector<std::string> LabelsAt(float x, float anchorX) const {
        std::vector<std::string> out;
        for (engine::Node* node : RankingPage()->GetRowNodes()) {
            auto* label = dynamic_cast<engine::Label*>(node);
            if (label != nullptr && label->getAnchorPoint().x == anchorX &&
                label->getPositionX() == x) {
                out.push_back(label->getString());
            }
        }
        return out;
    }
    static void Press(TitleNodeBase* screen, float x, float y) {
        CodeTouch touch(x, y);
        screen->ToucheBegan(touch.Set());
        screen->ToucheEnded(touch.Set());
    }
};

TEST_F(TitleOnlinePages, RankingRanksTiesAndShiftsLongRanks) {
    auto& list = Record().scoreRankingInfo;
    list = {Entry(500, 1, "A", "Ann"), Entry(500, 1, "B", "Bob"), Entry(300, 3, "C", "Cy")};
    for (int i = 0; i < 17; ++i) {
        // From rank 1234 down, two and two sharing a score.
        list.push_back(
            Entry(200 - i / 2, 1234 + i, "L" + std::to_string(i), "n" + std::to_string(i)));
    }
    Record().avatarInfo.friendID = "L2";
    Record().avatarInfo.nickName = "Me";
    Record().avatarInfo.type = 40;
    StartTitle();
    // Top block: "1" on the first row, none on its tie, "2" on the third.
    EXPECT_EQ(LabelsAt(60, 0.5f), (std::vector<std::string>{"1", "2"}));
    // Lower block: ten rows, numbered from the server's rank, shifted 8 x (4 - 2) points.
    EXPECT_EQ(LabelsAt(60 + 8, 0.5f),
              (std::vector<std::string>{"1234", "1235", "1236", "1237", "1238"}));
    const std::vector<std::string> names = LabelsAt(94 + 16, 0.0f);
    ASSERT_EQ(names.size(), 10u);  // 13 rows of 20
    EXPECT_EQ(names[2], "Me");     // the player's row shows the local nickname
    EXPECT_EQ(LabelsAt(94, 0.0f), (std::vector<std::string>{"Ann", "Bob", "Cy"}));
    EXPECT_EQ(LabelsAt(222, 0.0f).size(), 13u);  // the score column does not shift
    ASSERT_NE(RankingPage()->GetOwnLine(), nullptr);
    EXPECT_EQ(RankingPage()->GetOwnLine()->getPosition(), ToLayer(engine::Vec2(160, 164 + 48)));
}

// A small server's answer is drawn as it is; only an answer without rows keeps the rows drawn.
TEST_F(TitleOnlinePages, RankingDrawsFewerThanThreeRowsAndKeepsThemForAnEmptyAnswer) {
    Record().scoreRankingInfo = {Entry(900, 1, "A", "Ann"), Entry(800, 2, "B", "Bob")};
    StartTitle();
    EXPECT_EQ(LabelsAt(60, 0.5f), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(LabelsAt(94, 0.0f), (std::vector<std::string>{"Ann", "Bob"}));
    // No account yet: the fetch is postponed in steps of 2 s, never sent.
    director_.stepFor(5.0f);
    EXPECT_EQ(RankingPage()->GetState(), TitleNodeRanking::StateWaitGetRanking);
    EXPECT_EQ(Record().lastRankingTime, 0);
    // An avatar change meanwhile rebuilds without dropping the fetch still due.
    Record().scoreRankingInfo.push_back(Entry(700, 3, "C", "Cy"));
    Scroller()->UpdateAvatarInfo();
    director_.step(kFrame);
    EXPECT_EQ(LabelsAt(94, 0.0f), (std::vector<std::string>{"Ann", "Bob", "Cy"}));
    EXPECT_EQ(RankingPage()->GetState(), TitleNodeRanking::StateWaitGetRanking);
    Record().scoreRankingInfo.clear();
    Scroller()->UpdateAvatarInfo();
    director_.step(kFrame);
    EXPECT_EQ(LabelsAt(94, 0.0f), (std::vector<std::string>{"Ann", "Bob", "Cy"}));
}

TEST_F(TitleOnlinePages, SupportPageShowsTheSavedItem) {
    Record().avatarInfo.supportItem = 4;
    StartTitle();
    auto* page = dynamic_cast<TitleNodeSupport*>(Collection()->GetSubPage(1));
    ASSERT_NE(page, nullptr);
    for (int i = 0; i < TitleNodeSupport::kItems; ++i) {
        EXPECT_EQ(page->GetItemSprite(i)->isVisible(), i == 4) << i;
    }
}

TEST_F(TitleOnlinePages, PickerOpensOnTheChosenSheetAndFollowsTheFinger) {
    Record().avatarInfo.type = 40;
    StartTitle();
    Closed closed;
    auto* picker = TitleNodeAvatarChangeAvatar::create(&closed);
    TitlePage()->addChild(picker);
    EXPECT_EQ(picker->GetSheetPage(), 1);
    ASSERT_TRUE(picker->GetCursor()->isVisible());
    const engine::Vec2 c = picker->SheetCorner();
    EXPECT_EQ(picker->GetCursor()->getPosition(), engine::Vec2(c.x + 16, c.y - 36 - 14));
    // The next sheet hides the cursor until one of its cells is touched.
    Press(picker, 290, kOriginY + 295);
    EXPECT_EQ(picker->GetSheetPage(), 2);
    EXPECT_FALSE(picker->GetCursor()->isVisible());
    const engine::Vec2 cell = engine::Director::getInstance()->convertToUI(
        engine::Vec2(c.x + 2 * 36 + 10, c.y - 3 * 36 - 10));  // column 2, row 3
    CodeTouch touch(cell.x, cell.y);
    picker->ToucheBegan(touch.Set());
    EXPECT_EQ(picker->GetSelected(), 70 + 17);
    EXPECT_TRUE(picker->GetCursor()->isVisible());
    picker->ToucheEnded(touch.Set());
    // The previous sheet wraps from 0 to 2; OK reports the choice.
    Press(picker, 140, kOriginY + 295);
    Press(picker, 140, kOriginY + 295);
    Press(picker, 140, kOriginY + 295);
    EXPECT_EQ(picker->GetSheetPage(), 2);
    Press(picker, 216, kOriginY + 300);
    EXPECT_EQ(closed.values, std::vector<int>{87});
}

// Through a host's own text input (the phone's keyboard), each box asks for its own kind of input:
// a nickname is typed freely; a friend ID keeps its capitals.
TEST_F(TitleOnlinePages, EditBoxesAskTheHostForTheirOwnInput) {
    Record().avatarInfo.friendID = "ME";
    StartTitle();
    Settle();
    InstallHostTextInput();
    Closed closed;
    auto* setting = TitleNodeAvatarSetting::create(&closed);
    TitlePage()->addChild(setting);
    Settle();
    Press(setting, 180, kOriginY + 42);  // the nickname plate
    ASSERT_NE(setting->GetEditBox(), nullptr);
    auto* friendID = TitleNodeAvatarFriendID::create(&closed);
    TitlePage()->addChild(friendID);
    UninstallHostTextInput();
    const auto calls = host_.callsOf("ShowTextInput");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].args, (std::vector<std::string>{"", "8", "6", "2", "Nickname", "1"}));
    EXPECT_EQ(calls[1].args[2], "4");  // URL mode
    EXPECT_EQ(calls[1].args[4], "Add Friend ID");
    EXPECT_EQ(calls[1].args[5], "1");
}

TEST_F(TitleOnlinePages, SettingSendsOnlyWhatChanged) {
    StartTitle();
    Closed closed;
    auto* setting = TitleNodeAvatarSetting::create(&closed);
    TitlePage()->addChild(setting);
    Settle();
    // Without a nickname OK does not react.
    Press(setting, 296, kOriginY + 24);
    EXPECT_TRUE(closed.values.empty());
    Record().avatarInfo.nickName = "Kelp";
    Record().avatarInfo.type = 12;
    setting->CloseScreen(12);  // the picker's answer: the same picture
    EXPECT_FALSE(setting->IsChanged());
    Press(setting, 180, kOriginY + 42);  // the nickname plate: the editor
    ASSERT_NE(setting->GetEditBox(), nullptr);
    setting->GetEditBox()->pressReturn();  // the same nickname
    director_.step(kFrame);
    EXPECT_EQ(setting->GetEditBox(), nullptr);
    EXPECT_FALSE(setting->IsChanged());
    setting->CloseScreen(13);
    EXPECT_TRUE(setting->IsChanged());
    EXPECT_EQ(Record().avatarInfo.type, 13);
    Press(setting, 296, kOriginY + 24);
    EXPECT_EQ(closed.values, std::vector<int>{0});
}

TEST_F(TitleOnlinePages, HomeScreenTogglesItsMessageAndDropsADraggedPress) {
    Record().avatarInfo.accountID = "0123456789abcdef0123456789abcdef";
    Record().avatarInfo.friendID = "KELP2024";
    StartTitle();
    director_.stepFor(0.6f);
    TitleNodeAvatarIdle* idle = Idle();
    EXPECT_EQ(idle->GetState(), TitleNodeAvatarIdle::StateIdle);
    EXPECT_EQ(idle->GetMessageLabel()->getString(), "Your friend ID: KELP2024");
    Press(idle, 160, kOriginY + 110);
    EXPECT_EQ(idle->GetMessageLabel()->getString(), "Tap here to show your friend ID.");
    Press(idle, 160, kOriginY + 110);
    EXPECT_EQ(idle->GetMessageLabel()->getString(), "Your friend ID: KELP2024");
    // A press on a button that the finger then drags is cancelled.
    CodeTouch touch(160, kOriginY + 280);
    idle->ToucheBegan(touch.Set());
    touch.MoveTo(200, kOriginY + 280);
    idle->ToucheMoved(touch.Set());
    idle->ToucheEnded(touch.Set());
    EXPECT_EQ(idle->GetSubScreen(), nullptr);
}

TEST_F(TitleOnlinePages, HomeScreenPanelAndButtonsDoNotOverlap) {
    StartTitle();
    director_.stepFor(1.0f);
    TitleNodeAvatarIdle* idle = Idle();
    ASSERT_NE(idle->GetMessagePanel(), nullptr);
    const engine::Rect panel = idle->GetMessagePanel()->getBoundingBox();
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(panel.intersectsRect(idle->GetButton(i)->getBoundingBox())) << "button " << i;
    }
}

TEST_F(TitleOnlinePages, HomeScreenWithoutConnectionGivesUpOnTheAccountAfterThreeSeconds) {
    host_.online = false;
    StartTitle();
    director_.stepFor(1.0f);
    TitleNodeAvatarIdle* idle = Idle();
    EXPECT_EQ(idle->GetState(), TitleNodeAvatarIdle::StateWaitAccount);
    director_.stepFor(3.0f);
    EXPECT_EQ(idle->GetState(), TitleNodeAvatarIdle::StateIdle);
    EXPECT_EQ(idle->GetMessageLabel()->getString(), "Not connected yet.");
}

TEST_F(TitleOnlinePages, FriendRankingOrdersByScoreLaterTiesFirstAndDeletesTheTappedFriend) {
    Record().avatarInfo.friendID = "ME";
    Record().avatarInfo.rankingFriendIDs = {"C", "A", "B"};
    StartTitle();
    Closed closed;
    engine::RefPtr<TitleNodeAvatarRanking> ranking(TitleNodeAvatarRanking::create(&closed));
    TitlePage()->addChild(ranking.get());
    const std::vector<AvatarResInfo> records = {
        {"A", "Ann", 1, 100}, {"ME", "Me", 2, 200}, {"B", "Bob", 3, 300}, {"C", "Cy", 4, 100}};
    ranking->OnRecvAvatarResInfo(&records);
    director_.stepFor(0.2f);
    std::vector<std::string> order;
    for (const AvatarRankingInfo* row : ranking->GetRows()) {
        order.push_back(row->nickName);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"Bob", "Me", "Cy", "Ann"}));
    EXPECT_EQ(ranking->GetRowSprite(1)->getTextureRect().origin.x, 42.0f);  // the player
    EXPECT_EQ(ranking->GetRowSprite(3)->getTextureRect().origin.x, 32.0f);  // odd row
    ASSERT_NE(Record().GetAvatarInfoCache("B"), nullptr);

    // Ann's row (the fourth) removes Ann's ID, wherever it stands in the list.
    Press(ranking.get(), 160, kOriginY + 64 + 96);
    ASSERT_NE(ranking->GetSubScreen(), nullptr);
    Press(ranking.get(), 160, kOriginY + 216);  // done
    EXPECT_EQ(Record().avatarInfo.rankingFriendIDs, (std::vector<std::string>{"C", "B"}));
    EXPECT_EQ(ranking->GetRows().size(), 3u);
    EXPECT_EQ(ranking->GetRowSprite(3), nullptr);
    // Cancel keeps the friend.
    Press(ranking.get(), 160, kOriginY + 64 + 64);
    ASSERT_NE(ranking->GetSubScreen(), nullptr);
    Press(ranking.get(), 160, kOriginY + 280);
    EXPECT_EQ(ranking->GetSubScreen(), nullptr);
    EXPECT_EQ(Record().avatarInfo.rankingFriendIDs.size(), 2u);
    EXPECT_TRUE(closed.values.empty());
}

TEST_F(TitleOnlinePages, FriendRankingSaysWhyItHasNoRows) {
    const struct {
        bool online;
        std::vector<std::string> friends;
        const char* status;
    } cases[] = {
        {false, {"A"}, "No internet connection."},
        {true, {}, "Add friends by their friend ID\\nto compare scores with them."},
    };
    Record().avatarInfo.friendID = "ME";
    StartTitle();
    for (const auto& c : cases) {
        host_.online = c.online;
        Record().avatarInfo.rankingFriendIDs = c.friends;
        Closed closed;
        engine::RefPtr<TitleNodeAvatarRanking> ranking(TitleNodeAvatarRanking::create(&closed));
        EXPECT_EQ(ranking->GetStatusLabel()->getString(), c.status);
    }
}

// The first-run prompt closes itself from its own OK: the title page removes it while its handler
// runs, which must leave the handler a live screen.
TEST_F(TitleOnlinePages, PromptClosedByItsOwnOkIsGoneAndTheTitleTakesTouchesAgain) {
    Record().enableAvatarPrompt = true;
    StartTitle();
    director_.step(kFrame);
    // A drag recognised (and snapped back) before the prompt opens must not keep the prompt's
    // touches from it.
    Swipe(200, 188);
    director_.stepFor(0.6f);
    auto* prompt = dynamic_cast<TitleNodeAvatarSetting*>(TitlePage()->GetSubScreen());
    ASSERT_NE(prompt, nullptr);
    EXPECT_TRUE(layer_->IsNicknamePromptShown());
    // No nickname yet: OK is drawn inactive and does nothing.
    const engine::Color3B white = engine::Color3B::White;
    EXPECT_FALSE(prompt->IsOkActive());
    EXPECT_NE(prompt->GetOkButton()->getColor(), white);
    Tap(296, kOriginY + 24);
    EXPECT_EQ(TitlePage()->GetSubScreen(), prompt);
    Tap(180, kOriginY + 42);  // the nickname plate
    engine::EditBox* box = prompt->GetEditBox();
    ASSERT_NE(box, nullptr);
    // The box being typed into leaves OK in view, and shows its hint and limit.
    EXPECT_FALSE(box->getBoundingBox().intersectsRect(prompt->GetOkButton()->getBoundingBox()));
    EXPECT_EQ(box->getDisplayedText(), "Nickname");
    box->insertText("Kelp");
    EXPECT_EQ(box->getCountText(), "4/8");
    box->pressReturn();
    director_.step(kFrame);
    EXPECT_EQ(Record().avatarInfo.nickName, "Kelp");
    EXPECT_TRUE(prompt->IsOkActive());
    EXPECT_EQ(prompt->GetOkButton()->getColor(), white);
    Tap(296, kOriginY + 24);
    EXPECT_EQ(TitlePage()->GetSubScreen(), nullptr);
    EXPECT_FALSE(layer_->IsNicknamePromptShown());
    EXPECT_TRUE(Scroller()->IsArrowsEnabled());
    Settle();
    Swipe(220, 120);
    Settle();
    EXPECT_EQ(CurrentLeaf(), 0);
}

}  // namespace

// The online title pages against a reference game server on loopback: account creation through the
// first-run nickname prompt, the ranking page, the support item and the friend screens.

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>

#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/graphics/Label.h"
#include "engine/graphics/SdlRenderer.h"
#include "engine/graphics/Sprite.h"
#include "engine/platform/EditBox.h"
#include "engine/services/UserDefault.h"
#include "net/CEncryptDataUtil.h"
#include "net/CSockClient.h"
#include "net/CSockClientImpl.h"
#include "net/SocketManager.h"
#include "savedata/CSettings.h"
#include "server/AccountStore.h"
#include "shell/GameApp.h"
#include "tests/e2e/IndependentServer.h"
#include "tests/server/ServerTestUtil.h"
#include "tests/support/ScriptedPeer.h"
#include "tests/title/TitleFixture.h"
#include "title/TitleNodeAvatar.h"
#include "title/TitleNodeAvatarFriendID.h"
#include "title/TitleNodeAvatarIdle.h"
#include "title/TitleNodeAvatarMessage.h"
#include "title/TitleNodeAvatarRanking.h"
#include "title/TitleNodeAvatarSetting.h"
#include "title/TitleNodePageCollection.h"
#include "title/TitleNodeRanking.h"
#include "title/TitleNodeSupport.h"
#include "title/TitleNodeTitle.h"
#include "title/TitleScrollLayer.h"

namespace {

// Screen points of the avatar screens (their window's top-left corner is (0, 56)).
constexpr float kOriginY = 56.0f;
const engine::Vec2 kRankingButton(160, kOriginY + 152);
const engine::Vec2 kFriendButton(160, kOriginY + 216);
const engine::Vec2 kOkButton(296, kOriginY + 24);
const engine::Vec2 kNicknamePlate(180, kOriginY + 42);
const engine::Vec2 kSettingButton(160, kOriginY + 280);
const engine::Vec2 kChangeButton(160, kOriginY + 120);
const engine::Vec2 kDoneButton(160, kOriginY + 216);
const engine::Vec2 kCancelButton(160, kOriginY + 280);
const engine::Vec2 kMessage(160, 240);
engine::Vec2 FriendRow(int i) {
    return engine::Vec2(160, kOriginY + 64 + 32 * static_cast<float>(i));
}

class TitleOnline : public TitleTest {
protected:
    void SetUp() override { ASSERT_TRUE(server_.Started()); }

    // A real application (its socket manager included) speaking to the test's server (or to the
    // one on port, when given).
    void Launch(int port = 0) {
        host_.settings["GameServerHost"] = "127.0.0.1";
        host_.settings["GameServerPort"] = std::to_string(port > 0 ? port : server_.Port());
        auto* app = new GameApp();
        app->SetRandomSeed(1);
        app_.reset(app);
        ASSERT_TRUE(app->launch());
        // The tests open their own title scene (StartTitle). The launch screen goes: its own
        // hand-over, due after a few seconds of game time, would otherwise replace that scene
        // whenever waiting for the network took that many frames.
        director_.run(engine::Scene::create());
        director_.step(kFrame);
    }
    GameApp* App() const { return static_cast<GameApp*>(app_.get()); }
    SocketManager* Manager() const { return App()->GetSocketManager(); }

    // The account, made the way the avatar home screen makes it.
    void MakeAccount() {
        Manager()->MakeNewAccount();
        ASSERT_TRUE(Until([&] { return !Record().avatarInfo.friendID.empty(); }));
        ASSERT_TRUE(Until([&] { return Manager()->IsStateIdle(); }));
    }

    // Frames of 1/60 s until pred holds, for at most a few seconds of wall time (the server runs
    // on its own threads).
    bool Until(const std::function<bool()>& pred, double wallSeconds = 10.0) {
        const auto end =
            std::chrono::steady_clock::now() + std::chrono::duration<double>(wallSeconds);
        while (std::chrono::steady_clock::now() < end) {
            director_.step(kFrame);
            if (pred()) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return pred();
    }

    // What the server holds for a friend ID (asked on a connection of the test's own).
    std::optional<AvatarResInfo> ServerAvatar(const std::string& friendID) {
        CPacketAvatarReqInfo req;
        req.AddFriendID(friendID.c_str());
        req.Create();
        const auto res = Ask<CPacketAvatarResInfo>(server_.Port(), req);
        if (!res || res->GetAvatarResInfo().empty()) {
            return std::nullopt;
        }
        return res->GetAvatarResInfo().front();
    }
    bool ServerNickIs(const std::string& friendID, const std::string& nick) {
        return Until([&] {
            const auto a = ServerAvatar(friendID);
            return a && a->nickName == nick;
        });
    }
    Player Other(const char* nick, int type, int score) {
        Player p = ::MakeAccount(server_.Port());
        SetAvatar(server_.Port(), p, nick, type);
        if (score > 0) {
            SendScore(server_.Port(), p, score);
        }
        return p;
    }

    TitleNodeSupport* SupportPage() const {
        return dynamic_cast<TitleNodeSupport*>(Collection()->GetSubPage(1));
    }
    TitleNodeRanking* RankingPage() const {
        return dynamic_cast<TitleNodeRanking*>(Collection()->GetSubPage(3));
    }
    TitleNodeAvatarIdle* Idle() const {
        auto* page = dynamic_cast<TitleNodeAvatar*>(Collection()->GetSubPage(5));
        return page != nullptr ? page->GetIdleScreen() : nullptr;
    }

    // A tap straight on a screen's touch operations (the screen is on its page).
    static void Press(TitleNodeBase* screen, const engine::Vec2& at) {
        CodeTouch touch(at.x, at.y);
        screen->ToucheBegan(touch.Set());
        screen->ToucheEnded(touch.Set());
    }
    static void Type(const std::string& text) {
        engine::EditBox* box = engine::EditBox::editing();
        ASSERT_NE(box, nullptr);
        box->insertText(text);
        box->pressReturn();
    }

    // Opens the friend-ID screen on the home screen, types the ID and returns the message the
    // screen ends with ("" when it closed without one); the message is closed again.
    std::string AddFriend(const std::string& id) {
        TitleNodeAvatarIdle* idle = Idle();
        Press(idle, kFriendButton);
        auto* screen = dynamic_cast<TitleNodeAvatarFriendID*>(idle->GetSubScreen());
        EXPECT_NE(screen, nullptr);
        if (screen == nullptr) {
            return "?";
        }
        if (screen->GetEditBox() != nullptr) {
            // As a player would, type once nothing is being connected (closing a screen has the
            // ranking page check the player's avatar on the server).
            EXPECT_TRUE(Until([&] { return Manager()->IsStateIdle(); }));
            Type(id);
        }
        EXPECT_TRUE(Until(
            [&] { return screen->GetMessage() != nullptr || idle->GetSubScreen() == nullptr; }));
        std::string text;
        if (screen->GetMessage() != nullptr) {
            text = screen->GetMessage()->GetText();
            Press(idle, kMessage);
        }
        EXPECT_EQ(idle->GetSubScreen(), nullptr);
        director_.stepFor(0.3f);
        return text;
    }

    ReferenceServer server_;
};

TEST_F(TitleOnline, FirstLaunchPromptsForTheNicknameAndSendsTheAvatarOnceSet) {
    Launch();
    StartTitle();
    director_.step(kFrame);
    // A drag recognised (and snapped back) before the prompt opens must not keep the prompt's
    // touches from it.
    Swipe(200, 188);
    director_.stepFor(0.6f);
    auto* prompt = dynamic_cast<TitleNodeAvatarSetting*>(TitlePage()->GetSubScreen());
    ASSERT_NE(prompt, nullptr);
    EXPECT_FALSE(Record().enableAvatarPrompt);
    EXPECT_FALSE(Scroller()->IsArrowsEnabled());
    // The avatar page's home screen makes the account meanwhile.
    ASSERT_TRUE(Until([&] { return !Record().avatarInfo.friendID.empty(); }));
    const std::string id = Record().avatarInfo.friendID;

    // OK does nothing while there is no nickname.
    Tap(kOkButton.x, kOkButton.y);
    EXPECT_EQ(TitlePage()->GetSubScreen(), prompt);
    Tap(kNicknamePlate.x, kNicknamePlate.y);
    ASSERT_NE(prompt->GetEditBox(), nullptr);
    Type("Kelpie1234");  // cut to 8 characters
    director_.step(kFrame);
    EXPECT_EQ(prompt->GetEditBox(), nullptr);
    EXPECT_EQ(Record().avatarInfo.nickName, "Kelpie12");
    Tap(kOkButton.x, kOkButton.y);
    EXPECT_EQ(TitlePage()->GetSubScreen(), nullptr);
    EXPECT_TRUE(Scroller()->IsArrowsEnabled());
    EXPECT_TRUE(ServerNickIs(id, "Kelpie12"));

    // Saved with the account.
    engine::UserDefault::destroyInstance();
    CSettings reloaded;
    reloaded.Load();
    EXPECT_EQ(reloaded.avatarInfo.nickName, "Kelpie12");
    EXPECT_EQ(reloaded.avatarInfo.friendID, id);
}

TEST_F(TitleOnline, RankingFetchesOnceInHalfAnHourAndHighlightsThePlayer) {
    const char* names[] = {"Marina", "Otto", "Shelly", "Coral", "Finn"};
    for (int i = 0; i < 5; ++i) {
        Other(names[i], 3 * i + 1, 1000 * (i + 1));
    }
    Launch();
    Record().avatarInfo.nickName = "Kelp";
    Record().avatarInfo.type = 40;
    MakeAccount();
    Manager()->SendAvatarInfo();
    App()->SendScore(2500);  // as the round's end sends it
    ASSERT_TRUE(Until([&] {
        const auto a = ServerAvatar(Record().avatarInfo.friendID);
        return a && a->score == 2500;
    }));

    StartTitle();
    TitleNodeRanking* page = RankingPage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetState(), TitleNodeRanking::StateWaitGetRanking);
    ASSERT_TRUE(Until([&] { return page->GetOwnLine() != nullptr; }));
    // 5000 4000 3000 on top, then the player's neighbourhood: the player is fourth.
    const auto& list = Record().scoreRankingInfo;
    size_t own = 3;
    while (own < list.size() && list[own].friendID != Record().avatarInfo.friendID) {
        ++own;
    }
    ASSERT_LT(own, list.size());
    EXPECT_EQ(list[own].nickName, "Kelp");
    EXPECT_EQ(list[own].score, 2500);
    EXPECT_EQ(list[own].rank, 4);
    EXPECT_EQ(page->GetOwnLine()->getPosition(),
              ToLayer(engine::Vec2(160, 164 + 24 * static_cast<float>(own - 3))));
    const int fetchedAt = Record().lastRankingTime;
    EXPECT_GT(fetchedAt, 0);

    // A second title scene within half an hour shows the stored ranking and asks for none.
    StartTitle();
    page = RankingPage();
    EXPECT_EQ(page->GetState(), TitleNodeRanking::StateIdle);
    EXPECT_NE(page->GetOwnLine(), nullptr);
    director_.stepFor(3.0f);
    EXPECT_EQ(page->GetState(), TitleNodeRanking::StateIdle);
    EXPECT_EQ(Record().lastRankingTime, fetchedAt);

    // An avatar change rebuilds the rows although no fetch was due, and the server's older
    // nickname is sent again.
    Record().avatarInfo.nickName = "Kelpy";
    Scroller()->UpdateAvatarInfo();
    director_.step(kFrame);
    bool shown = false;
    for (engine::Node* node : page->GetRowNodes()) {
        auto* label = dynamic_cast<engine::Label*>(node);
        shown = shown || (label != nullptr && label->getString() == "Kelpy");
    }
    EXPECT_TRUE(shown);
    EXPECT_TRUE(ServerNickIs(Record().avatarInfo.friendID, "Kelpy"));
}

TEST_F(TitleOnline, SupportItemChoiceReachesAnotherPlayersRoundStart) {
    Launch();
    Record().avatarInfo.nickName = "Kelp";  // players without a nickname support nobody
    MakeAccount();
    Manager()->SendAvatarInfo();
    StartTitle();
    TitleNodeSupport* page = SupportPage();
    ASSERT_NE(page, nullptr);
    const auto itemAt = [&](int i) {
        return engine::Director::getInstance()->convertToUI(page->GetItemSprite(i)->getPosition());
    };
    // Pressing one item and letting go on another changes nothing.
    {
        CodeTouch touch(itemAt(1).x, itemAt(1).y);
        page->ToucheBegan(touch.Set());
        touch.MoveTo(itemAt(2).x, itemAt(2).y);
        page->ToucheEnded(touch.Set());
    }
    EXPECT_EQ(page->GetWaitTimer(), 0.0f);
    // Three choices within two seconds: only the last is sent, two seconds after it.
    for (int item : {1, 3, 2}) {
        Press(page, itemAt(item));
        director_.stepFor(0.5f);
    }
    EXPECT_EQ(Record().avatarInfo.supportItem, 2);
    EXPECT_TRUE(page->GetItemSprite(2)->isVisible());
    EXPECT_FALSE(page->GetItemSprite(3)->isVisible());
    director_.stepFor(1.4f);
    EXPECT_GT(page->GetWaitTimer(), 0.0f);  // not sent yet
    director_.stepFor(0.2f);
    EXPECT_EQ(page->GetWaitTimer(), 0.0f);

    // Another player's round start asks for support and gets this player's item.
    const Player other = ::MakeAccount(server_.Port());
    const std::string me = Record().avatarInfo.friendID;
    ASSERT_TRUE(Until([&] {
        CPacketGameReqSupport req;
        req.Create(other.accountID.c_str(), nullptr);
        const auto res = Ask<CPacketGameResSupport>(server_.Port(), req);
        if (!res) {
            return false;
        }
        for (const GameResSupport& s : res->GetGameResSupport()) {
            if (s.friendID == me && s.item == 2) {
                return true;
            }
        }
        return false;
    }));
    engine::UserDefault::destroyInstance();
    CSettings reloaded;
    reloaded.Load();
    EXPECT_EQ(reloaded.avatarInfo.supportItem, 2);
}

// A record taken back with an account (a copy, a new install) may lend another item than the
// server holds: the title sends the record's once a run.
TEST_F(TitleOnline, RecordsSupportItemIsSentOnceARunForAnExistingAccount) {
    const Player me = Other("Kelp", 4, 0);  // the server lends the scallop
    Launch();
    Record().avatarInfo.accountID = me.accountID;
    Record().avatarInfo.friendID = me.friendID;
    Record().avatarInfo.nickName = "Kelp";
    Record().avatarInfo.supportItem = 2;
    StartTitle();
    AccountStore store;
    ASSERT_TRUE(store.Open(server_.DatabasePath(), 1, nullptr));
    ASSERT_TRUE(Until([&] {
        const auto profile = store.FindByFriendID(me.friendID);
        return profile && profile->supportItem == 2;
    }));
    EXPECT_TRUE(Record().supportItemSent);
    ASSERT_TRUE(Until([&] { return Manager()->IsStateIdle(); }));
    StartTitle();  // a second title scene in the same run sends nothing
    director_.stepFor(0.5f);
    EXPECT_TRUE(Manager()->IsStateIdle());
}

TEST_F(TitleOnline, FriendsAreCheckedRankedByScoreAndDeleted) {
    const Player otto = Other("Otto", 5, 300);
    const Player shelly = Other("Shelly", 9, 100);
    Launch();
    Record().avatarInfo.nickName = "Kelp";
    MakeAccount();
    Manager()->SendAvatarInfo();
    App()->SendScore(200);
    ASSERT_TRUE(Until([&] {
        const auto a = ServerAvatar(Record().avatarInfo.friendID);
        return a && a->score == 200 && a->nickName == "Kelp";
    }));
    StartTitle();
    director_.stepFor(0.6f);
    TitleNodeAvatarIdle* idle = Idle();
    ASSERT_NE(idle, nullptr);

    EXPECT_EQ(AddFriend("ZZZZZZZZ"), "No player has this friend ID.");
    EXPECT_EQ(AddFriend(otto.friendID), "Otto is now your friend!");
    EXPECT_EQ(AddFriend(Record().avatarInfo.friendID), "");  // one's own ID: closed, no request
    // Typed in lower case: shown upper-cased as typed, and found.
    std::string lower = shelly.friendID;
    for (char& c : lower) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    ASSERT_NE(lower, shelly.friendID);
    Press(idle, kFriendButton);
    ASSERT_NE(engine::EditBox::editing(), nullptr);
    engine::EditBox::editing()->insertText(lower.substr(0, 3));
    engine::EditBox::editing()->insertText(lower.substr(3));
    EXPECT_EQ(engine::EditBox::editing()->getText(), shelly.friendID);
    engine::EditBox::editing()->setText(lower);  // as a host's keyboard may hand it over
    Type("");
    ASSERT_TRUE(Until([&] { return Idle()->GetSubScreen() != nullptr; }));
    auto* screen = dynamic_cast<TitleNodeAvatarFriendID*>(idle->GetSubScreen());
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(Until([&] { return screen->GetMessage() != nullptr; }));
    EXPECT_EQ(screen->GetMessage()->GetText(), "Shelly is now your friend!");
    Press(idle, kMessage);
    director_.stepFor(0.3f);
    const std::vector<std::string> both = {otto.friendID, shelly.friendID};
    EXPECT_EQ(Record().avatarInfo.rankingFriendIDs, both);

    // The friend ranking: by score, the player's row highlighted, numbered from 1.
    Press(idle, kRankingButton);
    auto* ranking = dynamic_cast<TitleNodeAvatarRanking*>(idle->GetSubScreen());
    ASSERT_NE(ranking, nullptr);
    ASSERT_TRUE(Until([&] { return ranking->GetRowSprite(2) != nullptr; }));
    ASSERT_EQ(ranking->GetRows().size(), 3u);
    EXPECT_EQ(ranking->GetRows()[0]->nickName, "Otto");
    EXPECT_EQ(ranking->GetRows()[1]->nickName, "Kelp");
    EXPECT_EQ(ranking->GetRows()[2]->nickName, "Shelly");
    EXPECT_EQ(ranking->GetRowSprite(0)->getTextureRect().origin.x, 22.0f);
    EXPECT_EQ(ranking->GetRowSprite(1)->getTextureRect().origin.x, 42.0f);
    EXPECT_EQ(ranking->GetRowSprite(2)->getTextureRect().origin.x, 22.0f);
    EXPECT_FALSE(ranking->GetStatusLabel()->isVisible());

    // The player's own row offers no deletion; Shelly's row does.
    Press(idle, FriendRow(1));
    EXPECT_EQ(ranking->GetSubScreen(), nullptr);
    Press(idle, FriendRow(2));
    ASSERT_NE(ranking->GetSubScreen(), nullptr);
    Press(idle, kDoneButton);
    EXPECT_EQ(ranking->GetSubScreen(), nullptr);
    EXPECT_EQ(ranking->GetRows().size(), 2u);
    EXPECT_EQ(ranking->GetRowSprite(2), nullptr);
    EXPECT_EQ(Record().avatarInfo.rankingFriendIDs, std::vector<std::string>{otto.friendID});
    engine::RefPtr<TitleNodeAvatarRanking> held(ranking);
    Press(idle, kOkButton);
    EXPECT_EQ(idle->GetSubScreen(), nullptr);
    director_.stepFor(0.3f);
    EXPECT_EQ(held->getParent(), nullptr);

    // Seven friends fill the list: the screen says so instead of asking.
    Record().avatarInfo.rankingFriendIDs.assign(7, otto.friendID);
    EXPECT_EQ(AddFriend("ignored"), "You already have 7 friends,\\nthe most you can add.");
}

// With the server down the friend ranking says it could not connect; the ranking page's nickname
// check that failed meanwhile does not take the next friend ranking's answer.
TEST_F(TitleOnline, FriendRankingAfterAFailedRequest) {
    const Player otto = Other("Otto", 5, 300);
    Launch();
    Record().avatarInfo.nickName = "Kelp";
    Record().avatarInfo.rankingFriendIDs = {otto.friendID};
    MakeAccount();
    StartTitle();
    director_.stepFor(0.6f);
    TitleNodeAvatarIdle* idle = Idle();
    ASSERT_NE(idle, nullptr);
    ASSERT_TRUE(Until([&] { return Manager()->IsStateIdle(); }));

    CSockClient::SetIdlePassLimit(100);
    ScriptedPeer down;
    down.CloseListener();
    host_.settings["GameServerPort"] = std::to_string(down.Port());
    Manager()->AvatarReqInfo({Record().avatarInfo.friendID}, RankingPage());  // nickname check
    ASSERT_TRUE(Until([&] { return Manager()->IsStateIdle(); }));
    Press(idle, kRankingButton);
    engine::RefPtr<TitleNodeAvatarRanking> ranking(
        dynamic_cast<TitleNodeAvatarRanking*>(idle->GetSubScreen()));
    ASSERT_NE(ranking.get(), nullptr);
    EXPECT_EQ(ranking->GetStatusLabel()->getString(), "Connecting...");
    EXPECT_TRUE(Until([&] {
        return ranking->GetStatusLabel()->getString() ==
               "Could not connect.\\nPlease try again later.";
    }));
    EXPECT_TRUE(ranking->GetRows().empty());
    Press(idle, kOkButton);
    director_.stepFor(0.3f);
    EXPECT_EQ(idle->GetSubScreen(), nullptr);
    CSockClient::SetIdlePassLimit(CSockClientImpl::kDefaultIdlePassLimit);

    // Back online: the next friend ranking shows its rows.
    host_.settings["GameServerPort"] = std::to_string(server_.Port());
    ASSERT_TRUE(Until([&] { return Manager()->IsStateIdle(); }));
    Press(idle, kRankingButton);
    ranking = dynamic_cast<TitleNodeAvatarRanking*>(idle->GetSubScreen());
    ASSERT_NE(ranking.get(), nullptr);
    ASSERT_TRUE(Until([&] { return ranking->GetRowSprite(1) != nullptr; }));
    EXPECT_EQ(ranking->GetRows()[0]->nickName, "Otto");
    EXPECT_FALSE(ranking->GetStatusLabel()->isVisible());
}

// A check that cannot be sent would never be answered: the screen says why, and closing the
// message closes the screen.
TEST_F(TitleOnline, FriendCheckThatCannotBeSentSaysWhy) {
    Launch();
    Record().avatarInfo.accountID = "0123456789abcdef0123456789abcdef";
    Record().avatarInfo.friendID = "MYOWNID1";
    Record().supportItemSent = true;  // nothing else in hand when the ranking request goes
    StartTitle();
    director_.stepFor(0.6f);
    TitleNodeAvatarIdle* idle = Idle();
    ASSERT_NE(idle, nullptr);
    struct Case {
        bool online;
        bool busy;
        const char* expected;
    };
    for (const Case& c : {Case{false, false, "No internet connection."},
                          Case{true, true, "Could not connect.\\nPlease try again later."}}) {
        host_.online = c.online;
        Press(idle, kFriendButton);
        engine::RefPtr<TitleNodeAvatarFriendID> screen(
            dynamic_cast<TitleNodeAvatarFriendID*>(idle->GetSubScreen()));
        ASSERT_NE(screen.get(), nullptr);
        if (c.busy) {
            Manager()->ReqRanking(nullptr);  // a connection being opened
            ASSERT_FALSE(Manager()->IsStateIdle());
        }
        Type("FRIEND01");
        director_.step(kFrame);
        EXPECT_FALSE(screen->IsChecking());
        ASSERT_NE(screen->GetMessage(), nullptr);
        EXPECT_EQ(screen->GetMessage()->GetText(), c.expected);
        Press(idle, kMessage);
        EXPECT_EQ(idle->GetSubScreen(), nullptr);
        director_.stepFor(0.3f);
        EXPECT_EQ(screen->getParent(), nullptr);
        EXPECT_TRUE(Until([&] { return Manager()->IsStateIdle(); }));
    }
}

// The ranking page on servers of 1 to 14 players, against the reference server and the
// independent one: each player drawn once, at its rank, the player among them.
class TitleRankingPage : public TitleOnline,
                         public ::testing::WithParamInterface<std::tuple<bool, int>> {
protected:
    void TearDown() override {
        CEncryptDataUtil::SetProcessTable(CEncryptDataUtil::BuiltInTable());
    }

    struct Row {
        std::string rank;
        std::string nick;
        std::string score;
    };
    // The drawn rows from top to bottom: the labels grouped by height, each row's labels from
    // left to right (rank, nickname, score; the rank is left out under a tie).
    std::vector<Row> DrawnRows(TitleNodeRanking* page) const {
        const bool downward = ToLayer(engine::Vec2(0, 0)).y > ToLayer(engine::Vec2(0, 10)).y;
        std::map<float, std::map<float, std::string>> byHeight;
        for (engine::Node* node : page->GetRowNodes()) {
            if (auto* label = dynamic_cast<engine::Label*>(node)) {
                const engine::Vec2 at = label->getPosition();
                byHeight[downward ? -at.y : at.y][at.x] = label->getString();
            }
        }
        std::vector<Row> rows;
        for (const auto& [height, labels] : byHeight) {
            std::vector<std::string> texts;
            for (const auto& [x, text] : labels) {
                texts.push_back(text);
            }
            Row row;
            if (texts.size() == 3) {
                row = {texts[0], texts[1], texts[2]};
            } else if (texts.size() == 2) {
                row = {"", texts[0], texts[1]};
            }
            rows.push_back(row);
        }
        return rows;
    }
};

TEST_P(TitleRankingPage, EachPlayerOnceAtItsRank) {
    const bool independent = std::get<0>(GetParam());
    const int players = std::get<1>(GetParam());
    std::unique_ptr<IndependentServer> python;
    int port = server_.Port();
    if (independent) {
        python = std::make_unique<IndependentServer>();
        ASSERT_TRUE(python->Started()) << "python3 tests/e2e/independent_server.py did not start";
        port = python->Port();
        host_.settings["NetScrambleTable"] = python->TableHex();
        ASSERT_TRUE(CEncryptDataUtil::SetProcessTableHex(python->TableHex()));
    }
    // The others score 2000, 1900, ...; the player 1650, so fifth where there are four above.
    std::map<std::string, int> scoreOf;
    for (int i = 0; i < players - 1; ++i) {
        const Player p = ::MakeAccount(port);
        const std::string nick = "P" + std::to_string(i);
        SetAvatar(port, p, nick.c_str(), i + 1);
        SendScore(port, p, 2000 - 100 * i);
        scoreOf[nick] = 2000 - 100 * i;
    }
    Launch(port);
    Record().avatarInfo.nickName = "Kelp";
    MakeAccount();
    Manager()->SendAvatarInfo();
    App()->SendScore(1650);
    scoreOf["Kelp"] = 1650;
    ASSERT_TRUE(Until([&] { return Manager()->IsStateIdle(); }));

    StartTitle();
    TitleNodeRanking* page = RankingPage();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(Until([&] { return page->GetOwnLine() != nullptr; }));
    const std::vector<Row> rows = DrawnRows(page);
    std::set<std::string> seen;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.nick);
        EXPECT_TRUE(seen.insert(row.nick).second) << "drawn twice";
        ASSERT_EQ(scoreOf.count(row.nick), 1u);
        EXPECT_EQ(row.score, std::to_string(scoreOf[row.nick]));
        int above = 0;
        for (const auto& [nick, score] : scoreOf) {
            above += score > scoreOf[row.nick] ? 1 : 0;
        }
        EXPECT_EQ(row.rank, std::to_string(above + 1));
    }
    EXPECT_EQ(seen.count("Kelp"), 1u);
    // Three on top and ten around the player: all of a small server's players.
    EXPECT_EQ(rows.size(), static_cast<size_t>(std::min(players, 13)));
}

INSTANTIATE_TEST_SUITE_P(Servers, TitleRankingPage,
                         ::testing::Combine(::testing::Bool(),
                                            ::testing::Values(1, 2, 3, 4, 13, 14)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param) ? "Independent"
                                                                        : "Reference") +
                                    std::to_string(std::get<1>(info.param));
                         });

// Every online screen drawn with real data from the server, in English and Japanese, saved as
// PNG for looking at (<build>/tests/title/screens/online_*.png).
class TitleOnlineScreens : public TitleOnline, public ::testing::WithParamInterface<const char*> {
protected:
    void Save(const std::string& name) {
        director_.step(kFrame);
        const std::string path =
            std::string(ST_TITLE_SCREENSHOT_DIR) + "/online_" + name + "_" + GetParam() + ".png";
        ASSERT_TRUE(renderer_->saveFrame(path));
        EXPECT_GT(std::filesystem::file_size(path), 1000u);
    }
    void TearDown() override {
        engine::EditBox::setOverlayInstalled(false);
        if (renderer_ != nullptr) {
            renderer_->setOverlay(nullptr);
        }
    }
};

TEST_P(TitleOnlineScreens, EveryOnlineScreen) {
    const bool ja = std::string(GetParam()) == "ja";
    host_.strings.clear();
    testing_support::LoadStrings(host_, GetParam(), true);
    UseOffscreenRenderer();
    ASSERT_NE(renderer_, nullptr);
    std::filesystem::create_directories(ST_TITLE_SCREENSHOT_DIR);
    // The box being typed into is drawn over the scene, as the desktop runner draws it.
    renderer_->setOverlay([](engine::Renderer& r) { engine::EditBox::drawEditingOverlay(r); });
    engine::EditBox::setOverlayInstalled(true);

    const char* en[] = {"Marina", "Otto", "Shelly", "Coral", "Finn", "Pearl"};
    const char* jp[] = {"まりな", "おっと", "しぇりー", "こーらる", "ふぃん", "ぱーる"};
    std::vector<Player> others;
    for (int i = 0; i < 6; ++i) {
        others.push_back(Other(ja ? jp[i] : en[i], 11 * i + 3, 700 * (i + 1)));
    }
    Launch();
    Record().avatarInfo.type = 40;
    Record().avatarInfo.supportItem = 3;
    Record().avatarInfo.rankingFriendIDs = {others[1].friendID, others[4].friendID};
    MakeAccount();
    App()->SendScore(2500);
    ASSERT_TRUE(Until([&] {
        const auto a = ServerAvatar(Record().avatarInfo.friendID);
        return a && a->score == 2500;
    }));
    // The first-run prompt, answered.
    StartTitle();
    director_.stepFor(0.6f);
    auto* prompt = dynamic_cast<TitleNodeAvatarSetting*>(TitlePage()->GetSubScreen());
    ASSERT_NE(prompt, nullptr);
    director_.stepFor(0.4f);  // faded in
    Save("first_run_prompt");
    Tap(kNicknamePlate.x, kNicknamePlate.y);
    ASSERT_NE(prompt->GetEditBox(), nullptr);
    Save("first_run_empty_box");
    engine::EditBox::editing()->insertText(ja ? "らっこらっこらっこ" : "Kelpforest");
    Save("first_run_full_box");
    engine::EditBox* typing = engine::EditBox::editing();
    while (!typing->getText().empty()) {
        typing->deleteBackward();
    }
    typing->insertText(ja ? "らっこ" : "Kelp");
    Save("first_run_nickname");
    engine::EditBox::editing()->pressReturn();
    director_.step(kFrame);
    Tap(kOkButton.x, kOkButton.y);
    ASSERT_EQ(TitlePage()->GetSubScreen(), nullptr);
    ASSERT_TRUE(ServerNickIs(Record().avatarInfo.friendID, ja ? "らっこ" : "Kelp"));
    Settle();
    const auto next = [&] {
        Tap(304, 240);  // the right arrow
        Settle();
    };
    next();
    next();
    ASSERT_EQ(CurrentLeaf(), 1);
    Save("support");
    next();
    next();
    ASSERT_EQ(CurrentLeaf(), 3);
    ASSERT_TRUE(Until([&] { return RankingPage()->GetOwnLine() != nullptr; }));
    Save("ranking");
    next();
    next();
    next();
    ASSERT_EQ(CurrentLeaf(), 6);
    TitleNodeAvatarIdle* idle = Idle();
    Save("avatar_home");

    Press(idle, kRankingButton);
    auto* ranking = dynamic_cast<TitleNodeAvatarRanking*>(idle->GetSubScreen());
    ASSERT_NE(ranking, nullptr);
    ASSERT_TRUE(Until([&] { return ranking->GetRowSprite(2) != nullptr; }));
    director_.stepFor(0.5f);
    Save("friend_ranking");
    Press(idle, FriendRow(0));
    ASSERT_NE(ranking->GetSubScreen(), nullptr);
    Save("delete_ranking");
    Press(idle, kCancelButton);
    Press(idle, kOkButton);
    director_.stepFor(0.5f);

    Press(idle, kFriendButton);
    auto* friendID = dynamic_cast<TitleNodeAvatarFriendID*>(idle->GetSubScreen());
    ASSERT_NE(friendID, nullptr);
    ASSERT_TRUE(Until([&] { return Manager()->IsStateIdle(); }));
    engine::EditBox::editing()->insertText("QQ7");
    Save("friend_id");
    engine::EditBox::editing()->pressReturn();
    ASSERT_TRUE(Until([&] { return friendID->GetMessage() != nullptr; }));
    Save("friend_message");
    Press(idle, kMessage);
    director_.stepFor(0.5f);

    Press(idle, kSettingButton);
    auto* setting = dynamic_cast<TitleNodeAvatarSetting*>(idle->GetSubScreen());
    ASSERT_NE(setting, nullptr);
    director_.stepFor(0.5f);
    Save("avatar_setting");
    Press(idle, kNicknamePlate);
    ASSERT_NE(setting->GetEditBox(), nullptr);
    Save("nickname_edit");
    engine::EditBox::editing()->pressReturn();
    director_.step(kFrame);
    Press(idle, kChangeButton);
    ASSERT_NE(setting->GetSubScreen(), nullptr);
    director_.stepFor(0.5f);
    Save("avatar_picker");
}

INSTANTIATE_TEST_SUITE_P(Languages, TitleOnlineScreens, ::testing::Values("en", "ja"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace

// The support screen before the round, against a reference game server on loopback (or none).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "engine/core/Director.h"
#include "engine/graphics/Label.h"
#include "engine/services/UserDefault.h"
#include "net/CPacketAvatarSetAvatarInfo.h"
#include "net/CPacketSystemReqMakeAccount.h"
#include "net/CPacketSystemResMakeAccount.h"
#include "savedata/CSettings.h"
#include "shell/FormatText.h"
#include "tests/game/GameFixture.h"
#include "tests/support/ReferenceServer.h"

namespace {

struct Account {
    std::string accountID;
    std::string friendID;
};

std::vector<unsigned char> BytesOf(const CPacketBase& p) {
    return std::vector<unsigned char>(p.GetData(), p.GetData() + p.GetDataSize());
}

// A player on the server with a nickname (so that it can also be drawn as a supporter).
Account MakeAccount(int port, const char* nickName, int avatarType) {
    CPacketSystemReqMakeAccount req;
    req.Create(1);
    const auto answer = ProtocolConnection::Exchange(port, BytesOf(req));
    Account account;
    CPacketSystemResMakeAccount res;
    if (answer && res.SetPacket(answer->data(), answer->size()) && res.GetAccountID() &&
        res.GetFriendID()) {
        account = {res.GetAccountID(), res.GetFriendID()};
    }
    CPacketAvatarSetAvatarInfo info;
    info.Create(account.accountID.c_str(), nickName, avatarType);
    ProtocolConnection::Exchange(port, BytesOf(info), false);
    return account;
}

// A loopback port with nothing listening on it.
int ClosedPort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    close(fd);
    return ntohs(addr.sin_port);
}

SupportInfo Support(int avatarType, int item, const char* nickName, int score) {
    SupportInfo s;
    s.avatarType = avatarType;
    s.item = item;
    s.nickName = nickName;
    s.score = score;
    return s;
}

}  // namespace

class GameSupport : public GameSceneTest {
protected:
    std::string Text(const std::string& key) { return host_.strings.at(key); }
    // Whether a visible label under node shows exactly text.
    static bool ShowsText(const engine::Node* node, const std::string& text) {
        auto* label = dynamic_cast<const engine::Label*>(node);
        if (label != nullptr && label->isVisible() && label->getString() == text) {
            return true;
        }
        for (const engine::Node* child : node->getChildren()) {
            if (ShowsText(child, text)) {
                return true;
            }
        }
        return false;
    }
    // Steps through the count-up until the OK button waits, counting the units as they come.
    std::vector<float> CountUpTimes() {
        std::vector<float> times;
        float t = 0;
        size_t sounds = 0;
        StepUntil(
            [&] {
                t += kFrame;
                const auto effects = EffectsPlayed();
                const size_t n =
                    static_cast<size_t>(std::count(effects.begin(), effects.end(), "se17.ogg"));
                if (n > sounds) {
                    times.push_back(t);
                    sounds = n;
                }
                return layer()->GetState() == GameMainLayer::StateSupportShown;
            },
            20.0f);
        return times;
    }
};

// Each registered friend adds one scallop; the asked-for friend's name comes from the server.
TEST_F(GameSupport, FriendsCountUpOneScallopEach) {
    ReferenceServer server;
    ASSERT_TRUE(server.Started());
    const int port = server.Port();
    const Account a = MakeAccount(port, "Anna", 3);
    const Account b = MakeAccount(port, "Ben", 4);
    const Account c = MakeAccount(port, "Cleo", 5);
    Launch(port);
    Record().avatarInfo.rankingFriendIDs = {a.friendID, b.friendID, c.friendID};
    Record().supportInfo.clear();
    const int allowance = Record().gameStatusInfo.scallopCount;
    OpenScene();

    ASSERT_TRUE(StepUntil(
        [&] { return layer()->GetState() == GameMainLayer::StateWaitSupportInfo; }, 1.0f));
    EXPECT_EQ(layer()->GetMessageLabel()->getString(), Text("avatarText8"));
    // The server answers within the 2 s: frames of no game time let the answer in.
    ASSERT_TRUE(WaitForNetwork(
        [&] { return layer()->GetState() >= GameMainLayer::StateWaitEndSupportInfo; }));
    // Answered in time: a supporter with a name from the server.
    const std::string name = layer()->GetSupportNickName();
    EXPECT_TRUE(name == "Anna" || name == "Ben" || name == "Cleo") << name;
    EXPECT_GE(layer()->GetSupportAvatarType(), 3);

    host_.clear();
    const std::vector<float> times = CountUpTimes();
    // Supporters who are registered friends are not stored as supports: only the 3 scallops.
    EXPECT_TRUE(layer()->GetSupportEntries().empty());
    ASSERT_EQ(times.size(), 3u);
    EXPECT_NEAR(times[1] - times[0], 0.15f, 0.02f);
    EXPECT_NEAR(times[2] - times[1], 0.15f, 0.02f);
    EXPECT_EQ(layer()->GetScallopsLeft(), allowance + 3);
    EXPECT_EQ(layer()->GetCountUps().size(), 1u);
    // The friends' line names the supporter and the three scallops they bring.
    EXPECT_TRUE(ShowsText(layer(), FormatText(Text("GameTextSupport0"), {name, 3})));

    // OK, then the ready banner and play with the larger allowance.
    ASSERT_TRUE(StepUntil([&] { return layer()->GetOkButton()->getOpacity() == 255; }, 3.0f));
    director_.tap(1, 160, 400);
    ASSERT_TRUE(StepUntil([&] { return layer()->GetState() == GameMainLayer::StatePlay; }, 3.0f));
    EXPECT_EQ(layer()->GetScallopsLeft(), allowance + 3);
}

// Stored supports: three a round, each an item (its count raised at once and counted up once
// more) and a play-log entry; the record is saved when the list is shown.
TEST_F(GameSupport, StoredSupportsUsedThreeAtATimeAndLogged) {
    ReferenceServer server;
    ASSERT_TRUE(server.Started());
    Launch(server.Port());
    CSettings& record = Record();
    record.avatarInfo.rankingFriendIDs = {"F1"};
    record.UpdateAvatarInfoCache(7, "F1", "Dora");  // cached: no request needed
    record.supportInfo = {Support(1, 1, "Eli", 10), Support(2, 2, "Fay", 20),
                          Support(3, 0, "Gus", 30), Support(4, 3, "Hal", 40),
                          Support(5, 4, "Ivy", 50)};
    record.historyInfo.clear();
    for (int i = 0; i < 13; ++i) {
        HistoryInfo h;
        h.score = i;
        record.historyInfo.push_back(h);
    }
    const int allowance = record.gameStatusInfo.scallopCount;
    OpenScene();
    ASSERT_TRUE(StepUntil(
        [&] { return layer()->GetState() >= GameMainLayer::StateInitCountupSupport; }, 3.0f));
    EXPECT_EQ(layer()->GetSupportNickName(), "Dora");
    EXPECT_EQ(layer()->GetSupportAvatarType(), 7);
    // One friend is said in the singular.
    EXPECT_TRUE(ShowsText(layer(), "Dora cheers you on: +1 scallop!"));
    // Three taken; the machine gun and the laser are already one higher.
    ASSERT_EQ(layer()->GetSupportEntries().size(), 3u);
    EXPECT_EQ(layer()->GetItemCount(1), 2);
    EXPECT_EQ(layer()->GetItemCount(2), 2);
    EXPECT_EQ(layer()->GetItemCount(3), 1);
    ASSERT_EQ(record.supportInfo.size(), 2u);
    EXPECT_EQ(record.supportInfo[0].nickName, "Hal");
    // Logged, oldest dropped beyond 14.
    ASSERT_EQ(record.historyInfo.size(), CSettings::kHistoryLimit);
    EXPECT_EQ(record.historyInfo.back().nickName, "Gus");
    EXPECT_EQ(record.historyInfo.back().score, 30);
    EXPECT_EQ(record.historyInfo[12].supportItem, 2);

    // Saved: a fresh record read from the file holds the same.
    engine::UserDefault::destroyInstance();
    CSettings fresh;
    fresh.Load();
    EXPECT_EQ(fresh.supportInfo.size(), 2u);
    ASSERT_EQ(fresh.historyInfo.size(), CSettings::kHistoryLimit);
    EXPECT_EQ(fresh.historyInfo.back().nickName, "Gus");

    host_.clear();
    const std::vector<float> times = CountUpTimes();
    // One friend scallop, then one unit per entry: machine gun, laser, scallop.
    EXPECT_EQ(times.size(), 4u);
    EXPECT_EQ(layer()->GetScallopsLeft(), allowance + 2);
    EXPECT_EQ(layer()->GetItemCount(1), 3);
    EXPECT_EQ(layer()->GetItemCount(2), 3);
}

TEST_F(GameSupport, NoAnswerWithinTwoSecondsShowsTheServerMessage) {
    Launch(ClosedPort());
    Record().avatarInfo.rankingFriendIDs = {"F9"};  // not cached: the request is sent
    Record().supportInfo.clear();
    OpenScene();
    ASSERT_TRUE(StepUntil(
        [&] { return layer()->GetState() == GameMainLayer::StateWaitSupportInfo; }, 1.0f));
    // The refused connection ends without an answer.
    WaitForNetwork([] { return false; }, 0.3);
    StepFor(1.9f);
    EXPECT_EQ(layer()->GetState(), GameMainLayer::StateWaitSupportInfo);
    EXPECT_EQ(layer()->GetMessageLabel()->getString(), Text("avatarText8"));
    ASSERT_TRUE(StepUntil(
        [&] { return layer()->GetState() == GameMainLayer::StateWaitEndSupportInfo; }, 0.15f));
    EXPECT_EQ(layer()->GetMessageLabel()->getString(), Text("avatarMessage8"));
    // The message stays readable for 1.5 s, then the screen goes on with what the record holds:
    // the friend under the stand-in name.
    StepFor(1.4f);
    ASSERT_NE(layer()->GetMessageLabel(), nullptr);
    EXPECT_EQ(layer()->GetMessageLabel()->getString(), Text("avatarMessage8"));
    ASSERT_TRUE(StepUntil(
        [&] { return layer()->GetState() == GameMainLayer::StateInitCountupSupport; }, 0.15f));
    EXPECT_EQ(layer()->GetSupportAvatarType(), -1);
}

TEST_F(GameSupport, OfflineShowsNoConnectionAndSendsNothing) {
    ReferenceServer server;
    ASSERT_TRUE(server.Started());
    host_.online = false;
    Launch(server.Port());
    Record().avatarInfo.rankingFriendIDs.clear();
    Record().supportInfo.clear();
    OpenScene();
    ASSERT_TRUE(StepUntil(
        [&] { return layer()->GetState() == GameMainLayer::StateWaitEndSupportInfo; }, 1.0f));
    EXPECT_EQ(layer()->GetMessageLabel()->getString(), Text("avatarMessage1"));
    EXPECT_EQ(layer()->GetMessageLabel()->getPositionX(), 8.0f);
    StepFor(1.4f);  // still readable
    ASSERT_NE(layer()->GetMessageLabel(), nullptr);
    EXPECT_EQ(layer()->GetMessageLabel()->getString(), Text("avatarMessage1"));
    // No friends, no supports: the friends line asks for friends; the OK button is fully shown
    // 1.85 s after the list.
    ASSERT_TRUE(StepUntil(
        [&] { return layer()->GetState() == GameMainLayer::StateInitCountupSupport; }, 1.0f));
    EXPECT_TRUE(layer()->GetCountUps().empty());
    ASSERT_TRUE(
        StepUntil([&] { return layer()->GetState() == GameMainLayer::StateSupportShown; }, 1.0f));
    director_.tap(1, 160, 400);  // still fading in: not pressable
    EXPECT_EQ(layer()->GetState(), GameMainLayer::StateSupportShown);
    float shown = 0.15f;
    ASSERT_TRUE(StepUntil(
        [&] {
            shown += kFrame;
            return layer()->GetOkButton() != nullptr && layer()->GetOkButton()->getOpacity() == 255;
        },
        3.0f));
    EXPECT_NEAR(shown, 1.85f, 0.05f);
    // A press that ends off the button does nothing but show the button up again.
    director_.touchBegin(1, 160, 400);
    EXPECT_EQ(layer()->GetOkButton()->getTextureRect(), engine::Rect(104, 192, 104, 40));
    director_.touchEnd(1, 20, 20);
    EXPECT_EQ(layer()->GetState(), GameMainLayer::StateSupportShown);
    EXPECT_EQ(layer()->GetOkButton()->getTextureRect(), engine::Rect(0, 192, 104, 40));
    director_.tap(1, 160, 400);
    EXPECT_EQ(layer()->GetState(), GameMainLayer::StateInitCloseSupport);
}

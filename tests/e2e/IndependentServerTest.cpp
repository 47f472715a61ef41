// The client's socket manager against the Python game server (independent_server.py), written
// from the frame and packet layout alone: account, avatar, score, ranking, friends, support.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Director.h"
#include "engine/services/UserDefault.h"
#include "net/CEncryptDataUtil.h"
#include "net/SocketManager.h"
#include "savedata/CSettings.h"
#include "tests/e2e/IndependentServer.h"
#include "tests/support/RecordingHost.h"
#include "tests/support/SocketAnswersRecorder.h"
#include "tests/support/TempFolder.h"

namespace {

// Runs real client socket managers against a server process, with the engine stepped by hand. The
// fixture starts the server, then hands its port and scramble table to the client through the
// host's settings before a test can create a manager. Requests are only queued by the test:
// nothing is answered until StepUntil turns the engine, so every request is followed by a wait for
// its visible effect. That effect is seen in three places: the CSettings record given to the
// manager, the server's state file, and the recorder of answers.
class E2eIndependentServer : public ::testing::Test {
protected:
    E2eIndependentServer() {
        // Drops what an earlier test left in these singletons, so that this test starts with a
        // fresh director.
        engine::UserDefault::destroyInstance();
        engine::Director::reset();
        engine::Director::getInstance()->startAnimation();
        host.settings["GameServerHost"] = "127.0.0.1";
        host.settings["GameServerPort"] = std::to_string(server.Port());
        host.settings["NetScrambleTable"] = server.TableHex();
    }
    ~E2eIndependentServer() override {
        // Runs while the server and the host still exist, since members are destroyed only after
        // this body, and before the director is reset.
        for (SocketManager* manager : managers) {
            manager->release();
        }
        engine::Director::reset();
        engine::UserDefault::destroyInstance();
        // Puts the built-in table back, so that tests run later in this process do not keep this
        // server's random one.
        CEncryptDataUtil::SetProcessTable(CEncryptDataUtil::BuiltInTable());
    }
    // Steps the engine until the condition holds, giving the network its time (10 s at most).
    bool StepUntil(const std::function<bool()>& done) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > limit) {
                return false;
            }
            engine::Director::getInstance()->step(1.0f / 60);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    SocketManager* Manager(CSettings& record) {
        // The list keeps the manager for the release in the destructor; managers.back() is the one
        // made last.
        managers.push_back(SocketManager::create(&record));
        return managers.back();
    }
    // An account with a nickname and a best score, all through the manager.
    void MakePlayer(SocketManager* manager, CSettings& record, const char* nick, int score) {
        record.avatarInfo.nickName = nick;
        record.avatarInfo.type = 12;
        manager->MakeNewAccount();
        ASSERT_TRUE(StepUntil([&] { return !record.avatarInfo.accountID.empty(); }));
        ASSERT_TRUE(StepUntil([&] { return manager->IsStateIdle(); }));
        manager->SendAvatarInfo();
        manager->SendScore(score);
        // An idle manager alone does not show that the server stored the score, so the state file
        // must contain its digits too. Players of one test need different scores, or the second
        // wait could be met by the first player's entry.
        ASSERT_TRUE(StepUntil([&] {
            return manager->IsStateIdle() &&
                   server.State().find(std::to_string(score)) != std::string::npos;
        }));
    }

    // Declared first, so the server is already started when the constructor body asks for its port
    // and table.
    IndependentServer server;
    testing_support::TempWritableFolders folders;
    RecordingHost host;
    // Holds a pointer to host, so it must stay declared after it: it is then destroyed first.
    ScopedHost installed{&host};
    std::vector<SocketManager*> managers;
};

TEST_F(E2eIndependentServer, AClientsWholeConversation) {
    ASSERT_TRUE(server.Started()) << "python3 tests/e2e/independent_server.py did not start";
    CSettings friendRecord;
    MakePlayer(Manager(friendRecord), friendRecord, "Otto", 2400);
    managers.back()->SetSupportItem(3);
    // Waits until the item is on the server, because the support request at the end of the test
    // depends on it. The text must match the JSON exactly, including the space after the colon.
    ASSERT_TRUE(StepUntil([&] {
        return managers.back()->IsStateIdle() &&
               server.State().find("\"supportItem\": 3") != std::string::npos;
    }));

    CSettings record;
    SocketManager* manager = Manager(record);
    MakePlayer(manager, record, "ホタテ", 3100);
    EXPECT_EQ(record.avatarInfo.accountID.size(), 32u);
    EXPECT_EQ(record.avatarInfo.friendID.size(), 8u);
    EXPECT_NE(server.State().find("ホタテ"), std::string::npos) << "UTF-8 nickname kept";

    SocketAnswersRecorder answers;
    manager->ReqCheckFriendID(friendRecord.avatarInfo.friendID.c_str(), &answers);
    ASSERT_TRUE(StepUntil([&] { return answers.calls.size() == 1; }));
    EXPECT_EQ(answers.checkResult, 1);
    EXPECT_EQ(answers.checkNick, "Otto");
    // Eight characters, as long as a real friend ID, so the expected 0 is the answer for an
    // unknown ID and not for one of a wrong length.
    manager->ReqCheckFriendID("NOSUCHID", &answers);
    ASSERT_TRUE(StepUntil([&] { return answers.calls.size() == 2; }));
    EXPECT_EQ(answers.checkResult, 0);

    // Three requests go out without a wait between them. The two earlier checks plus these make
    // five recorded calls, and the list compared below also fixes their order.
    manager->ReqRanking(&answers);
    manager->AvatarReqInfo({friendRecord.avatarInfo.friendID}, &answers);
    manager->ReqSupport(&answers, friendRecord.avatarInfo.friendID.c_str());
    ASSERT_TRUE(StepUntil([&] { return answers.calls.size() == 5; }));
    EXPECT_EQ(answers.calls,
              (std::vector<std::string>{"check", "check", "ranking", "info", "support"}));

    // Ranking: the top three (here the two players, each once): the player first with 3100,
    // the friend second.
    ASSERT_EQ(record.scoreRankingInfo.size(), 2u);
    EXPECT_EQ(record.scoreRankingInfo[0].friendID, record.avatarInfo.friendID);
    EXPECT_EQ(record.scoreRankingInfo[0].score, 3100);
    EXPECT_EQ(record.scoreRankingInfo[0].rank, 1);
    EXPECT_EQ(record.scoreRankingInfo[1].nickName, "Otto");
    EXPECT_EQ(record.scoreRankingInfo[1].rank, 2);
    ASSERT_EQ(answers.infos.size(), 1u);
    EXPECT_EQ(answers.infos[0].nickName, "Otto");
    EXPECT_EQ(answers.infos[0].score, 2400);
    EXPECT_EQ(answers.supportNick, "Otto");
    // Checked before the element is read; an ASSERT stops the test here if no support arrived.
    ASSERT_FALSE(record.supportInfo.empty()) << "the friend lends its item";
    EXPECT_EQ(record.supportInfo[0].friendID, friendRecord.avatarInfo.friendID);
}

}  // namespace

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Director.h"
#include "engine/core/Scheduler.h"
#include "engine/services/UserDefault.h"
#include "net/CPacketAvatarResInfo.h"
#include "net/CPacketAvatarSetSupportItem.h"
#include "net/CPacketGameResSupport.h"
#include "net/CPacketScoreResRanking.h"
#include "net/CSockClient.h"
#include "net/CSockClientImpl.h"
#include "net/SocketManager.h"
#include "savedata/CSettings.h"
#include "server/AccountStore.h"
#include "tests/support/RecordingHost.h"
#include "tests/support/ReferenceServer.h"
#include "tests/support/ScriptedPeer.h"
#include "tests/support/SocketAnswersRecorder.h"
#include "tests/support/TempFolder.h"

namespace {

using Bytes = std::vector<unsigned char>;

using Recorder = SocketAnswersRecorder;

// The order of the members matters: the server's port, the temporary folders and the installed
// host must exist before the constructor body loads the record. The manager points to the record,
// so the destructor body releases it while the record is still alive.
class NetSocketManager : public ::testing::Test {
protected:
    // The singletons are dropped first, so that neither saved values nor scheduled objects from an
    // earlier test are seen. Load comes after that, when the temporary folders are in place.
    NetSocketManager() {
        engine::UserDefault::destroyInstance();
        engine::Director::reset();
        engine::Director::getInstance()->startAnimation();
        host.settings["GameServerHost"] = "127.0.0.1";
        host.settings["GameServerPort"] = std::to_string(server.Port());
        record.Load();
        CSockClient::SetIdlePassLimit(CSockClientImpl::kDefaultIdlePassLimit);
    }
    // The manager is released before the director is reset, because the scheduler may hold it as
    // well and lets go only with the reset.
    ~NetSocketManager() override {
        if (manager) {
            manager->release();
        }
        engine::Director::reset();
        engine::UserDefault::destroyInstance();
        CSockClient::SetIdlePassLimit(CSockClientImpl::kDefaultIdlePassLimit);
    }

    // Steps the engine frame by frame until the condition holds (or 10 s of waiting for the
    // network have passed).
    bool StepUntil(const std::function<bool()>& done) {
        // The limit is wall-clock time, not engine time. Each turn moves the engine on by 1/60 s
        // but sleeps for only about 1 ms, so engine timers run faster than the network. A
        // condition that already holds returns true without a single frame.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > limit) {
                return false;
            }
            engine::Director::getInstance()->step(1.0f / 60);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));  // the network's time
        }
        return true;
    }
    // Steps without sleeping, for places where the test wants to see that nothing more happens or
    // to let posted work be handled.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            engine::Director::getInstance()->step(1.0f / 60);
        }
    }
    // Created on first use, so a test can still change the host settings and the record before the
    // manager exists.
    SocketManager* Manager() {
        if (!manager) {
            manager = SocketManager::create(&record);
        }
        return manager;
    }
    // An account made through the manager.
    void MakeAccount() {
        Manager()->MakeNewAccount();
        ASSERT_TRUE(StepUntil([&] { return !record.avatarInfo.accountID.empty(); }));
        // The ID is stored while more work may follow, such as avatar info that was waiting for an
        // account. The second wait lets that be written too.
        ASSERT_TRUE(StepUntil([&] { return Manager()->IsStateIdle(); }));
    }

    ReferenceServer server;
    testing_support::TempWritableFolders folders;
    RecordingHost host;
    ScopedHost installed{&host};
    CSettings record;
    SocketManager* manager = nullptr;
};

TEST_F(NetSocketManager, AccountThenTheAvatarInfoThatWaitedForIt) {
    record.avatarInfo.nickName = "Otter";
    record.avatarInfo.type = 17;
    Manager()->SendAvatarInfo();  // no account yet: only remembered
    EXPECT_TRUE(record.avatarInfoUnsent);
    EXPECT_TRUE(Manager()->IsStateIdle());
    MakeAccount();
    EXPECT_EQ(record.avatarInfo.accountID.size(), 32u);
    EXPECT_EQ(record.avatarInfo.friendID.size(), 8u);
    EXPECT_FALSE(record.avatarInfoUnsent);

    // The avatar info went on its own connection right after: the server knows the nickname.
    Recorder r;
    // A written request leaves the manager idle before its answer is there, so the check may be
    // asked more than once until the first callback comes.
    ASSERT_TRUE(StepUntil([&] {
        if (Manager()->IsStateIdle() && r.calls.empty()) {
            Manager()->ReqCheckFriendID(record.avatarInfo.friendID.c_str(), &r);
        }
        return !r.calls.empty();
    }));
    EXPECT_EQ(r.checkResult, 1);
    EXPECT_EQ(r.checkNick, "Otter");

    // The account is saved in the record.
    engine::UserDefault::destroyInstance();
    // The settings singleton was destroyed just before, so this record is filled from what was
    // saved and not from values still in memory.
    CSettings reloaded;
    reloaded.Load();
    EXPECT_EQ(reloaded.avatarInfo.accountID, record.avatarInfo.accountID);

    // With an account, MakeNewAccount does nothing.
    const std::string account = record.avatarInfo.accountID;
    ASSERT_TRUE(StepUntil([&] { return Manager()->IsStateIdle(); }));
    Manager()->MakeNewAccount();
    // No frame has run since the call, so a request taken in hand would still show as a state
    // other than idle.
    EXPECT_TRUE(Manager()->IsStateIdle());
    EXPECT_EQ(record.avatarInfo.accountID, account);
}

// What the player's page shows is what the server lends from the start: the record's item goes
// right after the account request, and a later choice made before the account is kept.
TEST_F(NetSocketManager, SupportItemReachesTheServerOnceTheAccountExists) {
    record.avatarInfo.supportItem = 4;
    Manager()->SetSupportItem(4);  // no account yet: nothing to send it for
    EXPECT_TRUE(Manager()->IsStateIdle());
    MakeAccount();
    ASSERT_TRUE(StepUntil([&] { return Manager()->IsStateIdle(); }));
    EXPECT_TRUE(record.supportItemSent);
    // The client is idle once the request is written; the server stores it a moment later.
    AccountStore store;
    ASSERT_TRUE(store.Open(server.DatabasePath(), 1, nullptr));
    std::optional<int> stored;
    ASSERT_TRUE(StepUntil([&] {
        const auto profile = store.FindByFriendID(record.avatarInfo.friendID);
        stored = profile ? std::optional<int>(profile->supportItem) : std::nullopt;
        return stored == 4;
    }));
    EXPECT_EQ(stored, 4);
}

TEST_F(NetSocketManager, QueuedRequestsRunInOrderAndFillTheRecord) {
    {
        // The rows go straight into the server's own database. The block ends the store's life
        // before the first request is made.
        AccountStore store;
        ASSERT_TRUE(store.Open(server.DatabasePath(), 1, nullptr));
        ASSERT_TRUE(store.Import({{"acc-a", "AAAAAAAA", "Ann", 3, 1, 5000},
                                  {"acc-b", "BBBBBBBB", "Bob", 4, 2, 4000},
                                  {"acc-c", "CCCCCCCC", "Cid", 5, 3, 3000}}));
    }
    MakeAccount();
    record.avatarInfo.nickName = "Local";
    record.avatarInfo.rankingFriendIDs = {"BBBBBBBB"};
    // A score of 4500 falls between Ann's 5000 and Bob's 4000, which is why the player is expected
    // at rank 2. It is queued ahead of the ranking request, so the ranking already counts it.
    Manager()->SendScore(4500);
    Recorder r;
    Manager()->ReqRanking(&r);
    Manager()->AvatarReqInfo({"CCCCCCCC", "AAAAAAAA"}, &r);
    for (int i = 0; i < 3; ++i) {
        Manager()->ReqSupport(&r, "AAAAAAAA");
    }
    // Five callbacks are one ranking, one info and three supports. Sending the score gives the
    // delegate none.
    ASSERT_TRUE(StepUntil([&] { return r.calls.size() == 5; }));
    EXPECT_EQ(r.calls,
              (std::vector<std::string>{"ranking", "info", "support", "support", "support"}));

    // Ranking: Ann, the player (the score was sent first), Bob; the own row has the local name.
    ASSERT_GE(record.scoreRankingInfo.size(), 3u);
    EXPECT_EQ(record.scoreRankingInfo[0].friendID, "AAAAAAAA");
    EXPECT_EQ(record.scoreRankingInfo[1].friendID, record.avatarInfo.friendID);
    EXPECT_EQ(record.scoreRankingInfo[1].nickName, "Local");
    EXPECT_EQ(record.scoreRankingInfo[1].rank, 2);
    EXPECT_EQ(record.scoreRankingInfo[2].nickName, "Bob");

    ASSERT_EQ(r.infos.size(), 2u);
    EXPECT_EQ(r.infos[0].nickName, "Cid");
    EXPECT_EQ(r.supportNick, "Ann");
    EXPECT_EQ(r.supportType, 3);
    // Supporters on the ranking-friend list are never stored; the list grows with each answer.
    EXPECT_FALSE(record.supportInfo.empty());
    for (const SupportInfo& s : record.supportInfo) {
        EXPECT_NE(s.friendID, "BBBBBBBB");
        EXPECT_NE(s.friendID, record.avatarInfo.friendID);
    }
    // Each answer adds Ann and Cid, and leaves out Bob, who is a ranking friend, and the player.
    // Three answers give 3 x 2 = 6 entries, so repeated supporters are kept.
    EXPECT_EQ(record.supportInfo.size(), 6u);  // Ann and Cid, three times
}

TEST_F(NetSocketManager, CancelledDelegatesHearNothing) {
    Recorder first, second;
    Manager()->ReqRanking(&first);
    Manager()->ReqRanking(&second);
    Manager()->Cancel(&second);  // queued, not yet started: never sent
    Manager()->Cancel(&first);   // already in hand: its answer is stored, no callback
    // The row is a marker. The list would otherwise be empty from the start and the wait below
    // would end before any answer arrived.
    record.scoreRankingInfo.push_back({});
    // The (empty) ranking answer still replaces the stored one.
    ASSERT_TRUE(StepUntil([&] { return record.scoreRankingInfo.empty(); }));
    Frames(30);
    EXPECT_TRUE(first.calls.empty());
    EXPECT_TRUE(second.calls.empty());
}

// A cancel ends only what was in hand: a request made after it, in the same frame or from the
// callback of the answer being handled, is sent and answered.
TEST_F(NetSocketManager, RequestRightAfterCancelAllIsSent) {
    // Cancels and asks again from inside the callback, while the manager is still handling the
    // answer that caused it.
    struct CancelsAndAsksAgain : Recorder {
        SocketManager* manager = nullptr;
        Recorder* next = nullptr;
        void OnRecvScoreResRanking() override {
            Recorder::OnRecvScoreResRanking();
            manager->CancelAll();
            manager->ReqRanking(next);
        }
    };
    enum class Cancel { NothingInHand, RequestInHand, RequestWritten, FromTheAnswersCallback };
    for (const Cancel when : {Cancel::NothingInHand, Cancel::RequestInHand, Cancel::RequestWritten,
                              Cancel::FromTheAnswersCallback}) {
        SCOPED_TRACE(int(when));
        Recorder old, fresh;
        CancelsAndAsksAgain asking;
        asking.manager = Manager();
        asking.next = &fresh;
        switch (when) {
            case Cancel::NothingInHand:
                break;
            case Cancel::RequestInHand:
                Manager()->ReqRanking(&old);
                Manager()->ReqRanking(&old);  // queued behind it
                break;
            case Cancel::RequestWritten:
                Manager()->ReqRanking(&old);
                // Idle here means that the request has been written and its answer is still to
                // come, unlike the case above where nothing has been sent yet.
                ASSERT_TRUE(StepUntil([&] { return Manager()->IsStateIdle(); }));
                break;
            case Cancel::FromTheAnswersCallback:
                Manager()->ReqRanking(&asking);
                break;
        }
        // In the callback case the delegate does both steps itself once its answer arrives.
        if (when != Cancel::FromTheAnswersCallback) {
            Manager()->CancelAll();
            Manager()->ReqRanking(&fresh);
        }
        ASSERT_TRUE(StepUntil([&] { return fresh.calls.size() == 1; }));
        ASSERT_TRUE(StepUntil([&] { return Manager()->IsStateIdle(); }));
        // A few more frames give an answer to a cancelled request the chance to show up wrongly
        // before the counts are checked.
        Frames(10);
        EXPECT_TRUE(old.calls.empty());
        EXPECT_EQ(fresh.calls, (std::vector<std::string>{"ranking"}));
        EXPECT_EQ(asking.calls.size(), when == Cancel::FromTheAnswersCallback ? 1u : 0u);
    }
}

TEST_F(NetSocketManager, FailedFriendCheckGetsOneMinusOneAndTheNextRequestRuns) {
    CSockClient::SetIdlePassLimit(100);
    ScriptedPeer closed;
    closed.CloseListener();
    // The port is read for each connection. Changing the setting is enough to send this request to
    // a closed port and, further down, the next one to the real server.
    host.settings["GameServerPort"] = std::to_string(closed.Port());
    Recorder r;
    Manager()->ReqCheckFriendID("ABCDEFGH", &r);
    ASSERT_TRUE(StepUntil([&] { return !r.calls.empty(); }));
    // Extra frames would reveal a second callback, for example one from the failed connect and
    // another from the disconnect report.
    Frames(30);
    EXPECT_EQ(r.calls, (std::vector<std::string>{"check"}));
    EXPECT_EQ(r.checkResult, -1);
    EXPECT_TRUE(r.checkNickNull);

    host.settings["GameServerPort"] = std::to_string(server.Port());
    Recorder next;
    ASSERT_TRUE(StepUntil([&] { return Manager()->IsStateIdle(); }));
    Manager()->ReqRanking(&next);
    ASSERT_TRUE(StepUntil([&] { return !next.calls.empty(); }));
}

// A request whose connection failed leaves no registration behind: the next request's answer
// goes to the screen that asked for it, whichever delegate sorts first.
TEST_F(NetSocketManager, FailedRequestsRegistrationEndsWithItsConnection) {
    MakeAccount();
    CSockClient::SetIdlePassLimit(100);
    ScriptedPeer closed;
    closed.CloseListener();
    Recorder screens[2];  // the first one sorts first by address
    for (Recorder* failed : {&screens[0], &screens[1]}) {
        SCOPED_TRACE(failed - screens);
        Recorder* asking = failed == &screens[0] ? &screens[1] : &screens[0];
        failed->calls.clear();
        asking->calls.clear();
        host.settings["GameServerPort"] = std::to_string(closed.Port());
        Manager()->AvatarReqInfo({record.avatarInfo.friendID}, failed);
        ASSERT_TRUE(StepUntil([&] { return !failed->calls.empty(); }));
        EXPECT_EQ(failed->calls, (std::vector<std::string>{"info failed"}));
        ASSERT_TRUE(StepUntil([&] { return Manager()->IsStateIdle(); }));

        host.settings["GameServerPort"] = std::to_string(server.Port());
        Manager()->AvatarReqInfo({record.avatarInfo.friendID}, asking);
        ASSERT_TRUE(StepUntil([&] { return !asking->calls.empty(); }));
        EXPECT_EQ(asking->calls, (std::vector<std::string>{"info"}));
        ASSERT_EQ(asking->infos.size(), 1u);
        EXPECT_EQ(failed->calls.size(), 1u);
    }
}

TEST_F(NetSocketManager, RequestsThatNeedAConnectionOrAnAccount) {
    // No account: the icon click is not sent.
    Manager()->SendAppIconClick(0, 3);
    EXPECT_TRUE(Manager()->IsStateIdle());
    // Offline: the friend check, the account request and the support item do nothing at all.
    host.online = false;
    Recorder r;
    Manager()->ReqCheckFriendID("ABCDEFGH", &r);
    Manager()->MakeNewAccount();
    Manager()->SetSupportItem(2);
    EXPECT_TRUE(Manager()->IsStateIdle());
    // A request that had been queued instead of dropped would start during these frames and could
    // reach the delegate.
    Frames(30);
    EXPECT_TRUE(r.calls.empty());
}

// A report from a connection that was already closed must not end the next request.
TEST_F(NetSocketManager, StaleDisconnectDoesNotEndTheNextRequest) {
    ScriptedPeer peer;
    host.settings["GameServerPort"] = std::to_string(peer.Port());
    Recorder a, b;
    Manager()->ReqRanking(&a);
    // The second request waits in the queue until the first is answered, and then opens its own
    // connection.
    Manager()->ReqRanking(&b);
    CPacketScoreResRanking empty;
    empty.Create();
    const Bytes answer(empty.GetData(), empty.GetData() + empty.GetDataSize());

    ASSERT_TRUE(peer.Accept());
    ASSERT_TRUE(peer.SendPacket({0, 0, 0, 1, 0, 0, 0, 1}));
    ASSERT_TRUE(StepUntil([&] { return Manager()->IsStateIdle(); }));  // request written
    // The generation names this connection. It is used again below to post a late report on its
    // behalf.
    const uint64_t first = Manager()->GetConnectionGeneration();
    ASSERT_TRUE(peer.ReadPacket().has_value());
    ASSERT_TRUE(peer.SendPacket(answer));
    ASSERT_TRUE(StepUntil([&] { return a.calls.size() == 1; }));
    ASSERT_TRUE(peer.Accept());  // the second request's connection
    ASSERT_TRUE(StepUntil([&] { return Manager()->GetConnectionGeneration() != first; }));
    // The second connection is open but has not been greeted, so its request is still in hand.
    // Without the generation check this report would end it, and b would never be called.
    Manager()->PostDisconnect(first);
    Frames(3);
    ASSERT_TRUE(peer.SendPacket({0, 0, 0, 1, 0, 0, 0, 1}));
    ASSERT_TRUE(StepUntil([&] { return Manager()->IsStateIdle(); }));  // written
    ASSERT_TRUE(peer.ReadPacket().has_value());
    ASSERT_TRUE(peer.SendPacket(answer));
    ASSERT_TRUE(StepUntil([&] { return b.calls.size() == 1; }));
}

TEST_F(NetSocketManager, SupportItemWaitsBehindARequestAwaitingItsAnswer) {
    ScriptedPeer peer;
    host.settings["GameServerPort"] = std::to_string(peer.Port());
    // The account ID is set by hand, because the scripted peer does not create accounts.
    record.avatarInfo.accountID = "0123456789abcdef0123456789abcdef";
    Recorder r;
    Manager()->ReqRanking(&r);
    ASSERT_TRUE(peer.Accept());
    ASSERT_TRUE(peer.SendPacket({0, 0, 0, 1, 0, 0, 0, 1}));
    ASSERT_TRUE(StepUntil([&] { return Manager()->IsStateIdle(); }));
    ASSERT_TRUE(peer.ReadPacket().has_value());  // the ranking request, waiting for its answer
    // The manager counts as idle although the ranking answer is outstanding. Starting the item at
    // once would give up that connection and lose the answer.
    Manager()->SetSupportItem(3);
    Frames(5);
    CPacketScoreResRanking empty;
    empty.Create();
    ASSERT_TRUE(peer.SendPacket(Bytes(empty.GetData(), empty.GetData() + empty.GetDataSize())));
    ASSERT_TRUE(StepUntil([&] { return r.calls.size() == 1; }));  // the answer still arrives
    EXPECT_EQ(r.calls[0], "ranking");
    peer.CloseConnection();
    ASSERT_TRUE(peer.Accept());  // then the item on a connection of its own
    ASSERT_TRUE(peer.SendPacket({0, 0, 0, 1, 0, 0, 0, 1}));
    ASSERT_TRUE(StepUntil([&] { return Manager()->IsStateIdle(); }));
    const auto sent = peer.ReadPacket();
    ASSERT_TRUE(sent.has_value());
    CPacketAvatarSetSupportItem item;
    // Parsing the bytes with the packet's own class shows that the item arrived complete, and not
    // merely that something was sent.
    ASSERT_TRUE(item.SetPacket(sent->data(), sent->size()));
    EXPECT_EQ(item.GetCommand(), 2u);
    EXPECT_EQ(item.GetSupportItem(), 3);
}

// A hostile server answering with 20,000 records adds no more than the pages show, and the save
// stays small.
TEST_F(NetSocketManager, HostileAnswersAddOnlyWhatThePagesShow) {
    constexpr int kFlood = 20000;
    ScriptedPeer peer;
    host.settings["GameServerPort"] = std::to_string(peer.Port());
    record.avatarInfo.accountID = "0123456789abcdef0123456789abcdef";
    record.avatarInfo.friendID = "MYOWNID1";
    CPacketScoreResRanking ranking;
    CPacketGameResSupport support;
    CPacketAvatarResInfo info;
    for (int i = 0; i < kFlood; ++i) {
        const std::string id = "F" + std::to_string(1000000 + i);
        ranking.AddInfo(id.c_str(), "n", 1, kFlood - i, i + 1);
        support.AddInfo(id.c_str(), "n", 1, 100, 1 + i % 4);
        info.AddInfo(id.c_str(), "n", 1, 100);
    }
    ranking.Create();
    support.Create("Otto", 3);
    info.Create();
    Recorder r;
    Manager()->ReqRanking(&r);
    Manager()->ReqSupport(&r, nullptr);
    Manager()->AvatarReqInfo({"F1000000"}, &r);
    for (const CPacketBase* answer :
         std::initializer_list<const CPacketBase*>{&ranking, &support, &info}) {
        ASSERT_TRUE(peer.Accept());
        ASSERT_TRUE(peer.SendPacket({0, 0, 0, 1, 0, 0, 0, 1}));
        ASSERT_TRUE(StepUntil([&] { return Manager()->IsStateIdle(); }));  // request written
        ASSERT_TRUE(peer.ReadPacket().has_value());
        ASSERT_TRUE(
            peer.SendPacket(Bytes(answer->GetData(), answer->GetData() + answer->GetDataSize())));
        const size_t before = r.calls.size();
        ASSERT_TRUE(StepUntil([&] { return r.calls.size() == before + 1; }));
        peer.CloseConnection();
    }
    EXPECT_EQ(r.calls, (std::vector<std::string>{"ranking", "support", "info"}));
    ASSERT_EQ(record.scoreRankingInfo.size(), SocketManagerBase::kRankingRecordsMax);
    EXPECT_EQ(record.scoreRankingInfo.back().rank, 13);  // the first ones, in server order
    EXPECT_EQ(record.supportInfo.size(), SocketManagerBase::kSupportRecordsMax);
    EXPECT_EQ(r.infos.size(), SocketManagerBase::kAvatarInfoRecordsMax);
    record.Save();
    const auto saved =
        std::filesystem::file_size(engine::UserDefault::getInstance()->getXMLFilePath());
    EXPECT_LT(saved, 64u * 1024u) << "17 MB when every record was kept";
}

TEST_F(NetSocketManager, ReleasedManagerFinishesItsWorkThenUnschedulesItself) {
    engine::Scheduler* scheduler = engine::Director::getInstance()->getScheduler();
    Recorder r;
    SocketManager* m = SocketManager::create(&record);
    // Kept to ask the scheduler about this manager after the test has given up its own reference;
    // the object may be gone by the last question.
    const SocketManager* seen = m;
    m->ReqRanking(&r);
    m->release();  // the creator lets go; the scheduler still holds it
    EXPECT_TRUE(
        scheduler->isScheduled(static_cast<engine::SEL_SCHEDULE>(&SocketManagerBase::tick), seen));
    ASSERT_TRUE(StepUntil([&] { return r.calls.size() == 1; }));
    // Without the unscheduling, the scheduler's hold would keep a manager alive that nobody else
    // uses.
    ASSERT_TRUE(StepUntil([&] {
        return !scheduler->isScheduled(static_cast<engine::SEL_SCHEDULE>(&SocketManagerBase::tick),
                                       seen);
    }));
    // A manager its creator still holds keeps ticking.
    Frames(5);
    EXPECT_TRUE(scheduler->isScheduled(static_cast<engine::SEL_SCHEDULE>(&SocketManagerBase::tick),
                                       Manager()));
}

}  // namespace

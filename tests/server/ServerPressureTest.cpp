#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/server/ServerTestUtil.h"
#include "tests/support/FrameSocket.h"

namespace {

using Clock = std::chrono::steady_clock;

// A peer that sends one byte at a time, each well inside the idle timeout, is closed at the
// request deadline instead of holding its connection for as long as it keeps trickling.
TEST(ServerPressure, TricklingPeerIsClosedAtTheRequestDeadline) {
    ReferenceServer::Options o;
    o.idleTimeoutSeconds = 0.4;
    o.requestTimeoutSeconds = 0.8;
    ReferenceServer server(o);
    ASSERT_TRUE(server.Started());
    ProtocolConnection c(server.Port());
    ASSERT_TRUE(c.ReadPacket().has_value());
    CPacketScoreReqRanking req;
    req.Create("0123456789abcdef0123456789abcdef");
    const unsigned char filler[3] = {1, 2, 3};
    const Bytes frame = framesocket::Frame(BytesOf(req), 5, filler);  // 57 bytes: 8 s of trickle
    const auto start = Clock::now();
    bool closed = false;
    for (size_t i = 0; i < frame.size() && !closed; ++i) {
        c.SendBytes(Bytes{frame[i]});
        closed = c.WaitClosed(150);  // fails at once if any answer arrived first
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    EXPECT_TRUE(closed);
    EXPECT_GE(seconds, 0.7);
    EXPECT_LT(seconds, 3.0);
    // The server goes on serving.
    EXPECT_EQ(MakeAccount(server.Port()).accountID.size(), 32u);
}

// Out of descriptors, the accept loop waits on a timer instead of spinning on EMFILE, serves the
// connections it already has, and accepts the waiting one once descriptors are free again.
TEST(ServerPressure, AcceptBacksOffWhenOutOfDescriptors) {
    ReferenceServer::Options o;
    o.threads = 2;
    ReferenceServer server(o);
    ASSERT_TRUE(server.Started());
    const Player p = MakeAccount(server.Port());
    ASSERT_FALSE(p.friendID.empty());
    // Asked once before descriptors run out: UBSan's type checks, on both sides, cache what they
    // learn here and would need a pipe to learn it later.
    CPacketSystemReqCheckFriendID check;
    check.Create(p.friendID.c_str());
    ASSERT_TRUE(Ask<CPacketSystemResCheckFriendID>(server.Port(), check).has_value());
    ProtocolConnection open(server.Port());
    ASSERT_TRUE(open.ReadPacket().has_value());

    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit low = saved;
    low.rlim_cur = std::min<rlim_t>(saved.rlim_cur, 512);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    // Take every free descriptor but one, which the waiting client's socket takes.
    std::vector<int> fillers;
    for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) {
        fillers.push_back(fd);
    }
    ASSERT_FALSE(fillers.empty());
    ::close(fillers.back());
    fillers.pop_back();
    const uint64_t failuresBefore = server.Server().AcceptFailures();
    ProtocolConnection waiting(server.Port());
    ASSERT_TRUE(waiting.Connected());

    // While the waiting connection cannot be accepted, the open one is still served.
    ASSERT_TRUE(open.SendPacket(BytesOf(check)));
    const auto answer = open.ReadPacket();
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    const uint64_t failures = server.Server().AcceptFailures() - failuresBefore;

    for (int fd : fillers) {
        ::close(fd);
    }
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
    ASSERT_TRUE(answer.has_value());
    CPacketSystemResCheckFriendID res;
    ASSERT_TRUE(res.SetPacket(answer->data(), answer->size()));
    EXPECT_EQ(res.GetResult(), 1);
    // A retry every few tens of milliseconds, not a busy loop (which makes thousands).
    EXPECT_GE(failures, 1u);
    EXPECT_LE(failures, 40u);
    EXPECT_TRUE(waiting.ReadPacket(3000).has_value());  // greeted once descriptors are back
}

// A port another server holds is an error at start-up, for the HTTP port as for the game port.
TEST(ServerPressure, BusyPortsAreStartupErrors) {
    ReferenceServer::Options o;
    o.http = true;
    ReferenceServer first(o);
    ASSERT_TRUE(first.Started());
    ASSERT_GT(first.HttpPort(), 0);
    struct Case {
        const char* name;
        int port;
        int httpPort;
    };
    const Case cases[] = {
        {"HTTP port", 0, first.HttpPort()},
        {"game port", first.Port(), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameServerOptions second;
        second.port = c.port;
        second.httpPort = c.httpPort;
        second.databasePath = (first.Folder() / "second.sqlite3").string();
        GameServer server(second);
        std::string error;
        EXPECT_FALSE(server.Start(&error));
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace

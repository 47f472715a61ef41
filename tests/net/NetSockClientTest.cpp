/*
 * Runs a real client socket against a scripted peer on loopback and checks what the recorder hears
 * from it: whole packets, in order, and the end of the connection. Most tests begin with
 * ConnectAndGreet, so the greeting is packet 0 and later counts include it. An end that comes from
 * the peer, from silence or from a failed connect must give exactly one disconnect report, while
 * the client's own Disconnect gives none. Reports arrive from a receive thread, so the tests wait
 * for them and then pause briefly to catch a surplus one.
 */
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "net/CPacketScoreReqRanking.h"
#include "net/CSockClient.h"
#include "net/CSockClientImpl.h"
#include "tests/support/ScriptedPeer.h"
#include "tests/support/SockClientRecorder.h"

namespace {

using Bytes = std::vector<unsigned char>;
using namespace std::chrono_literals;

const Bytes kGreeting = {0, 0, 0, 1, 0, 0, 0, 1};

// The first buffer is taken by value, so the caller's frame stays as it was and calls can be
// nested to join three frames into one write.
Bytes Append(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The bytes are copied out because the packet object owns its buffer and ends with this function.
Bytes RankingRequest() {
    CPacketScoreReqRanking p;
    p.Create("0123456789abcdef0123456789abcdef");
    return Bytes(p.GetData(), p.GetData() + p.GetDataSize());
}

// The client is given a pointer to rec, so TearDown must release it before the members are
// destroyed.
class NetSockClient : public ::testing::Test {
protected:
    // The idle limit is static and shared by all clients in the process. It is set back both
    // before and after a test, so a lowered limit cannot leak into the next one.
    void SetUp() override { CSockClient::SetIdlePassLimit(CSockClientImpl::kDefaultIdlePassLimit); }
    void TearDown() override {
        if (client) {
            client->release();
        }
        CSockClient::SetIdlePassLimit(CSockClientImpl::kDefaultIdlePassLimit);
    }
    // A client connected to the peer, greeted, with the greeting already checked.
    void ConnectAndGreet() {
        client = CSockClient::create(&rec);
        client->Connect("127.0.0.1", peer.Port());
        ASSERT_TRUE(peer.Accept());
        ASSERT_TRUE(peer.SendPacket(kGreeting));
        ASSERT_TRUE(rec.WaitPackets(1));
        ASSERT_EQ(rec.Packets()[0], kGreeting);
    }

    ScriptedPeer peer;
    SockClientRecorder rec;
    CSockClient* client = nullptr;
};

TEST_F(NetSockClient, GreetingRequestAndAnswer) {
    ConnectAndGreet();
    const Bytes request = RankingRequest();
    client->Send(request.data(), static_cast<int>(request.size()));
    const auto got = peer.ReadPacket();
    ASSERT_TRUE(got.has_value());
    // ReadPacket gives back the payload without its frame, so it can be compared directly with
    // what was passed to Send.
    EXPECT_EQ(*got, request);

    const Bytes answer = {0, 0, 0, 3, 0, 0, 0, 3, 0};
    ASSERT_TRUE(peer.SendPacket(answer));
    ASSERT_TRUE(rec.WaitPackets(2));
    EXPECT_EQ(rec.Packets()[1], answer);
    peer.CloseConnection();
    ASSERT_TRUE(rec.WaitDisconnect());
    std::this_thread::sleep_for(50ms);  // room for a wrong second report
    EXPECT_EQ(rec.Disconnects(), 1);
}

TEST_F(NetSockClient, FramesCutAnyWayAreDeliveredOnceInOrder) {
    ConnectAndGreet();
    // Zero bytes inside and at the end of the packet show that the frame's length decides where it
    // stops, not a terminator.
    const Bytes a = {0, 0, 0, 2, 0, 0, 0, 3, 'A', 0, 'a', 0, 0, 0, 0, 1, 0, 0, 0, 2, 0};
    const Bytes b(3000, 0x42);  // more than one 1024-byte read
    // Two frames in one write.
    ASSERT_TRUE(peer.SendBytes(Append(ScriptedPeer::Frame(a, 9), ScriptedPeer::Frame(b, 250))));
    // Three packets are the greeting and the two frames. The second frame must be found in bytes
    // that were read together with the first.
    ASSERT_TRUE(rec.WaitPackets(3));
    // One frame whose header is cut after 5 bytes, the rest in small pieces.
    const Bytes f = ScriptedPeer::Frame(a, 77);
    ASSERT_TRUE(peer.SendBytes(Bytes(f.begin(), f.begin() + 5)));
    // The pause lets the client read the five bytes by themselves. Without it TCP could join them
    // to the next piece and the cut header would not be tested.
    std::this_thread::sleep_for(20ms);
    for (size_t off = 5; off < f.size(); off += 6) {
        ASSERT_TRUE(
            peer.SendBytes(Bytes(f.begin() + off, f.begin() + std::min(off + 6, f.size()))));
        std::this_thread::sleep_for(3ms);
    }
    ASSERT_TRUE(rec.WaitPackets(4));
    const auto packets = rec.Packets();
    ASSERT_EQ(packets.size(), 4u);
    EXPECT_EQ(packets[1], a);
    EXPECT_EQ(packets[2], b);
    EXPECT_EQ(packets[3], a);
}

TEST_F(NetSockClient, PayloadCrcDropsOneFrameHeaderCrcIsIgnored) {
    ConnectAndGreet();
    Bytes broken = ScriptedPeer::Frame({0, 0, 0, 1, 0, 0, 0, 7, 'x', 0, 0, 0, 0, 1}, 3);
    // One flipped bit in the payload makes its checksum wrong. The client must still step over the
    // whole frame by its length, or the two frames behind it in the same write would be lost.
    broken[20] ^= 0x10;
    Bytes oddHeader = ScriptedPeer::Frame({0, 0, 0, 3, 0, 0, 0, 3, 0}, 4);
    // This byte lies in the header, so the payload and its checksum still match and the packet has
    // to be delivered.
    oddHeader[12] ^= 0xFF;
    const Bytes good = {0, 0, 0, 4, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0};
    ASSERT_TRUE(peer.SendBytes(Append(Append(broken, oddHeader), ScriptedPeer::Frame(good, 5))));
    ASSERT_TRUE(rec.WaitPackets(3));
    const auto packets = rec.Packets();
    ASSERT_EQ(packets.size(), 3u);
    EXPECT_EQ(packets[1], (Bytes{0, 0, 0, 3, 0, 0, 0, 3, 0}));
    EXPECT_EQ(packets[2], good);
    EXPECT_EQ(rec.Disconnects(), 0);
}

TEST_F(NetSockClient, SamePacketTwiceDiffersOnTheWire) {
    ConnectAndGreet();
    const Bytes request = RankingRequest();
    const Bytes copy = request;
    client->Send(request.data(), static_cast<int>(request.size()));
    client->Send(request.data(), static_cast<int>(request.size()));
    EXPECT_EQ(request, copy);  // the caller's buffer is untouched
    Bytes raw1, raw2;
    const auto p1 = peer.ReadPacket(5000, &raw1);
    const auto p2 = peer.ReadPacket(5000, &raw2);
    ASSERT_TRUE(p1 && p2);
    EXPECT_EQ(*p1, request);
    EXPECT_EQ(*p2, request);
    EXPECT_NE(raw1, raw2);  // new key index and filler (equal by chance once in 2^32)
}

TEST_F(NetSockClient, NothingArrivesAfterDisconnect) {
    ConnectAndGreet();
    client->Disconnect();
    // The result is not checked, because the client may already have closed its side and the send
    // may fail.
    peer.SendPacket(kGreeting);
    EXPECT_TRUE(peer.WaitClosedByClient());
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(rec.Packets().size(), 1u);
    EXPECT_EQ(rec.Disconnects(), 0);
    client->release();  // joins the receive thread
    client = nullptr;
    // With the receive thread joined nothing can report any more, so this second zero is final.
    EXPECT_EQ(rec.Disconnects(), 0);
}

TEST_F(NetSockClient, SilenceEndsAtTheIdleLimitAndDataResetsIt) {
    CSockClient::SetIdlePassLimit(500);
    ConnectAndGreet();
    // A frame every 20 ms keeps a 500-pass (at least 500 ms) limit from running out.
    for (int i = 0; i < 25; ++i) {
        ASSERT_TRUE(peer.SendPacket(kGreeting));
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_EQ(rec.Disconnects(), 0);
    // The greeting and 25 frames make 26 packets. After them the peer stays silent but open, so
    // the disconnect that follows can only come from the idle limit.
    EXPECT_TRUE(rec.WaitPackets(26));
    ASSERT_TRUE(rec.WaitDisconnect());
    EXPECT_TRUE(peer.WaitClosedByClient());
    EXPECT_EQ(rec.Disconnects(), 1);
}

TEST_F(NetSockClient, UnreachableOrUnresolvableEndsWithOneDisconnect) {
    CSockClient::SetIdlePassLimit(100);
    peer.CloseListener();  // nothing listens on this port any more: refused
    const int closedPort = peer.Port();
    // A name with a label over 63 characters never resolves, and the resolver refuses it without
    // asking any name server: the test stays on this machine.
    const std::string unresolvable = std::string(70, 'x') + ".invalid";
    for (const std::string& host : {std::string("127.0.0.1"), unresolvable, std::string()}) {
        SCOPED_TRACE(host);
        // Each host gets its own recorder, so the count starts at zero. The three hosts cover a
        // refused connection, a name that cannot be resolved and an empty name.
        SockClientRecorder r;
        CSockClient* c = CSockClient::create(&r);
        c->Connect(host.c_str(), closedPort);
        EXPECT_TRUE(r.WaitDisconnect(10s));
        std::this_thread::sleep_for(20ms);
        EXPECT_EQ(r.Disconnects(), 1);
        c->release();
    }
}

// Broken peers: each ends the connection with exactly one report, and a new client to the same
// peer then works as usual.
TEST_F(NetSockClient, BrokenPeersEndTheConnectionOnce) {
    CSockClient::SetIdlePassLimit(150);
    // A 9-byte payload behind its header is longer than 20 bytes, so the cut leaves a complete
    // header and only part of the payload.
    const Bytes halfFrame = [] {
        Bytes f = ScriptedPeer::Frame({0, 0, 0, 3, 0, 0, 0, 3, 0}, 1);
        f.resize(20);
        return f;
    }();
    // With closeAfter false the peer keeps the connection open and says nothing more, so the
    // client has to end it by itself.
    struct Case {
        const char* name;
        Bytes bytes;
        bool closeAfter;
    };
    const std::vector<Case> cases = {
        {"garbage",
         Bytes{'G', 'E', 'T', ' ', '/', ' ', 'H', 'T', 'T', 'P', '/', '1', '.', '0', '\r', '\n',
               '\r', '\n'},
         false},
        {"length 2^31-1", Bytes{0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0, 0, 0, 0, 0}, false},
        {"length 0", Bytes(16, 0), false},
        {"negative length", Bytes{0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0},
         false},
        {"half a frame, then silence", halfFrame, false},
        {"half a frame, then close", halfFrame, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SockClientRecorder r;
        CSockClient* bad = CSockClient::create(&r);
        bad->Connect("127.0.0.1", peer.Port());
        ASSERT_TRUE(peer.Accept());
        ASSERT_TRUE(peer.SendBytes(c.bytes));
        if (c.closeAfter) {
            peer.CloseConnection();
        }
        EXPECT_TRUE(r.WaitDisconnect());
        std::this_thread::sleep_for(20ms);
        EXPECT_EQ(r.Disconnects(), 1);
        EXPECT_TRUE(r.Packets().empty());
        bad->release();

        SockClientRecorder ok;
        CSockClient* next = CSockClient::create(&ok);
        next->Connect("127.0.0.1", peer.Port());
        ASSERT_TRUE(peer.Accept());
        ASSERT_TRUE(peer.SendPacket(kGreeting));
        EXPECT_TRUE(ok.WaitPackets(1));
        const Bytes request = RankingRequest();
        next->Send(request.data(), static_cast<int>(request.size()));
        // ReadPacket returns an optional. An empty one never equals the request, so a missing
        // packet fails here without a check of its own.
        EXPECT_EQ(peer.ReadPacket(), request);
        next->release();
    }
}

TEST_F(NetSockClient, WritingToAResetPeerDoesNotKillTheProcess) {
    ConnectAndGreet();
    peer.CloseConnection(/*reset=*/true);
    const Bytes big(200000, 0x33);
    // Without MSG_NOSIGNAL the writes after the reset raise SIGPIPE and end the test program.
    for (int i = 0; i < 20 && rec.Disconnects() == 0; ++i) {
        client->Send(big.data(), static_cast<int>(big.size()));
        std::this_thread::sleep_for(5ms);
    }
    ASSERT_TRUE(rec.WaitDisconnect());
    EXPECT_EQ(rec.Disconnects(), 1);
}

TEST_F(NetSockClient, WorksWhenItsSocketIsDescriptorZero) {
    const int savedStdin = dup(0);
    ASSERT_GE(savedStdin, 0);
    close(0);
    client = CSockClient::create(&rec);  // its socket takes the lowest free descriptor: 0
    // A closed descriptor would give -1, so this also proves that the socket really is descriptor
    // 0.
    EXPECT_EQ(fcntl(0, F_GETFD), FD_CLOEXEC);
    client->Connect("127.0.0.1", peer.Port());
    // Results are kept in variables until standard input is restored. An ASSERT that returned
    // earlier would leave descriptor 0 changed for the tests that follow.
    const bool accepted = peer.Accept();
    if (accepted) {
        peer.SendPacket(kGreeting);
    }
    const bool greeted = rec.WaitPackets(1);
    const Bytes request = RankingRequest();
    client->Send(request.data(), static_cast<int>(request.size()));
    const auto got = peer.ReadPacket();
    // The release comes before dup2, which would otherwise close the client's socket under it by
    // putting standard input back on descriptor 0.
    client->release();
    client = nullptr;
    dup2(savedStdin, 0);
    close(savedStdin);
    ASSERT_TRUE(accepted);
    EXPECT_TRUE(greeted);
    EXPECT_EQ(got, request);
}

}  // namespace

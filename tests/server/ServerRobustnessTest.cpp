/*
 * Checks how the server copes with what lies outside ordinary requests: broken or silent peers,
 * the game's real socket client and HTTP paths that try to leave the served folders. The broken
 * peers are all opened first, then a normal request is made, and then each peer must turn out
 * closed without an answer. The HTTP test builds a folder tree on disk, starts a server on part of
 * it and removes the tree after the server is gone.
 */
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include <httplib.h>

#include "net/CSockClient.h"
#include "tests/server/ServerTestUtil.h"
#include "tests/support/FrameSocket.h"
#include "tests/support/SockClientRecorder.h"

namespace {

namespace fs = std::filesystem;

// The number and filler are fixed, so the cases built from this differ only in the packet and in
// any damage done afterwards.
Bytes FrameOf(const Bytes& packet) {
    const unsigned char filler[3] = {1, 2, 3};
    return framesocket::Frame(packet, 77, filler);
}

// Each broken peer is closed without an answer while the server goes on serving others.
TEST(ServerRobustness, BadConnectionsAreClosedOthersServed) {
    ReferenceServer::Options o;
    o.idleTimeoutSeconds = 0.3;
    o.threads = 2;
    ReferenceServer server(o);
    ASSERT_TRUE(server.Started());

    CPacketScoreReqRanking ranking;
    ranking.Create("x");
    const Bytes request = BytesOf(ranking);
    Bytes badCrc = FrameOf(request);
    // A CRC catches any single flipped bit, while the frame keeps its full size.
    badCrc.back() ^= 0x01;
    Bytes half = FrameOf(request);
    // Three bytes short: the server waits for the rest until the 0.3 s idle timeout closes the
    // connection.
    half.resize(half.size() - 3);
    CPacketScoreResRanking answerType;
    answerType.Create();
    // Goes out inside an intact frame, so it is the packet that must be refused, not the frame.
    const Bytes cutString = {0, 0, 0, 3, 0, 0, 0, 2, 'a', 'b'};

    struct Case {
        const char* name;
        Bytes bytes;
    };
    const Case cases[] = {
        {"garbage", Bytes{'G', 'E', 'T', ' ', '/', ' ', 'H', 'T', 'T', 'P', '/', '1', '.', '0',
                          '\r', '\n', '\r', '\n'}},
        {"length 2^31-1", Bytes{0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"length 0", Bytes(16, 0)},
        {"bad payload CRC", badCrc},
        {"half a frame, then silence", half},
        {"nothing at all", Bytes{}},
        {"malformed packet", FrameOf(cutString)},
        {"an answer instead of a request", FrameOf(BytesOf(answerType))},
        {"unknown message", FrameOf(Bytes{0, 0, 0, 9, 0, 0, 0, 9})},
    };
    // Several broken connections at once, more than the worker threads: none holds up the others.
    std::vector<std::unique_ptr<ProtocolConnection>> open;
    // Nine connections face two worker threads. Reading the greeting first matters: otherwise the
    // ReadPacket below would return it and look like an answer.
    for (const Case& c : cases) {
        open.push_back(std::make_unique<ProtocolConnection>(server.Port()));
        ASSERT_TRUE(open.back()->ReadPacket().has_value()) << c.name;  // greeting
        ASSERT_TRUE(open.back()->SendBytes(c.bytes)) << c.name;
    }
    const Player p = MakeAccount(server.Port());
    EXPECT_EQ(p.accountID.size(), 32u);
    for (size_t i = 0; i < open.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_FALSE(open[i]->ReadPacket(3000).has_value());  // closed, no answer
        // ReadPacket also comes back empty when it times out, so this tells a closed connection
        // from a silent one.
        EXPECT_TRUE(open[i]->WaitClosed(100));
    }
    // A peer that closes mid-frame does no harm either.
    {
        ProtocolConnection c(server.Port());
        ASSERT_TRUE(c.ReadPacket().has_value());
        // Leaving the scope closes the connection with the frame unfinished.
        c.SendBytes(half);
    }
    EXPECT_EQ(MakeAccount(server.Port()).accountID.size(), 32u);
}

// The game's socket client against the reference server: greeting, request, answer, close.
TEST(ServerWithSocketClient, AccountRequestEndToEnd) {
    ReferenceServer server;
    ASSERT_TRUE(server.Started());
    SockClientRecorder rec;
    CSockClient* client = CSockClient::create(&rec);
    client->Connect("127.0.0.1", server.Port());
    // Packet 0 is the server's greeting, awaited before anything is sent; the answer is therefore
    // packet 1.
    ASSERT_TRUE(rec.WaitPackets(1));
    EXPECT_EQ(rec.Packets()[0], (Bytes{0, 0, 0, 1, 0, 0, 0, 1}));
    CPacketSystemReqMakeAccount req;
    req.Create(1);
    client->Send(req.GetData(), req.GetDataSize());
    ASSERT_TRUE(rec.WaitPackets(2));
    ASSERT_TRUE(rec.WaitDisconnect());
    ASSERT_EQ(rec.Disconnects(), 1);
    const Bytes answer = rec.Packets()[1];
    CPacketSystemResMakeAccount res;
    ASSERT_TRUE(res.SetPacket(answer.data(), answer.size()));
    EXPECT_EQ(std::string(res.GetAccountID()).size(), 32u);
    EXPECT_EQ(std::string(res.GetFriendID()).size(), 8u);
    // Released while rec still exists, since the client was given a pointer to it.
    client->release();
}

TEST(ServerHttp, ServesOnlyFilesInsideItsFolders) {
    // The process ID keeps parallel runs apart, and remove_all clears what an earlier run with the
    // same ID may have left.
    const fs::path root = fs::temp_directory_path() / ("st-http-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "files" / "ad_info");
    fs::create_directories(root / "files" / "app_info");
    // Each temporary stream closes at the end of its statement, so the contents are on disk before
    // the server starts.
    std::ofstream(root / "files" / "ad_info" / "ads.plist") << "<plist/>";
    std::ofstream(root / "files" / "app_info" / "app_info_list.txt") << "list";
    std::ofstream(root / "secret.txt") << "secret";
    std::ofstream(root / "files" / "top.txt") << "not under a served folder";
    // The link itself is in a served folder but its target is not, so the request must get 404.
    fs::create_symlink(root / "secret.txt", root / "files" / "ad_info" / "link.txt");

    ReferenceServer::Options o;
    o.http = true;
    o.filesDir = (root / "files").string();
    {
        ReferenceServer server(o);
        ASSERT_TRUE(server.Started());
        ASSERT_GT(server.HttpPort(), 0);
        httplib::Client http("127.0.0.1", server.HttpPort());
        struct Case {
            const char* path;
            int status;
            const char* body;
        };
        // Status 0 marks paths that may be refused with any error. %2e is a dot and %2f a slash,
        // so the encoded paths mean ../../secret.txt, which from files/ad_info leads to
        // root/secret.txt.
        const Case cases[] = {
            {"/tallgrass/ad_info/ads.plist", 200, "<plist/>"},
            {"/tallgrass/app_info/app_info_list.txt", 200, "list"},
            {"/tallgrass/ad_info/missing.txt", 404, nullptr},
            {"/tallgrass/ad_info/link.txt", 404, nullptr},
            {"/tallgrass/ad_info/../top.txt", 0, nullptr},
            {"/tallgrass/ad_info/%2e%2e/%2e%2e/secret.txt", 0, nullptr},
            {"/tallgrass/ad_info/..%2f..%2fsecret.txt", 0, nullptr},
            {"/tallgrass/top.txt", 404, nullptr},
            {"/secret.txt", 404, nullptr},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.path);
            const auto res = http.Get(c.path);
            ASSERT_TRUE(res);
            if (c.status == 200) {
                EXPECT_EQ(res->status, 200);
                EXPECT_EQ(res->body, c.body);
            } else if (c.status == 0) {
                EXPECT_GE(res->status, 400);  // refused one way or another, never served
                // This also rules out an error page that repeats the path, as two of these paths
                // contain the word.
                EXPECT_EQ(res->body.find("secret"), std::string::npos);
                EXPECT_EQ(res->body.find("not under"), std::string::npos);
            } else {
                EXPECT_EQ(res->status, c.status);
            }
        }
    }
    fs::remove_all(root);
}

}  // namespace

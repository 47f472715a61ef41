// What one peer may make the server hold: HTTP heads and bodies, slow HTTP peers, the game
// port's request size, connections per address. Every peer is a loopback socket of the test's.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>

#include "net/FrameCodec.h"
#include "tests/server/ServerTestUtil.h"
#include "tests/support/FrameSocket.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// A connected socket from the given loopback source address (0 on failure).
class Peer {
public:
    explicit Peer(int port, const char* source = "127.0.0.1") {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in from{};
        from.sin_family = AF_INET;
        ::inet_pton(AF_INET, source, &from.sin_addr);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<uint16_t>(port));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd_ >= 0 && (::bind(fd_, reinterpret_cast<sockaddr*>(&from), sizeof(from)) != 0 ||
                         ::connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof(to)) != 0)) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~Peer() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;
    int fd() const { return fd_; }
    bool Send(const std::string& text) {
        return framesocket::SendAll(fd_, framesocket::Bytes(text.begin(), text.end()));
    }
    // Everything until the server closes (or the time runs out: then closed is false).
    std::string ReadToClose(int timeoutMs, bool* closed = nullptr) {
        std::string all;
        const auto limit = Clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            const int left = static_cast<int>(
                std::chrono::duration_cast<std::chrono::milliseconds>(limit - Clock::now())
                    .count());
            if (left <= 0 || !framesocket::WaitReadable(fd_, left)) {
                if (closed) {
                    *closed = false;
                }
                return all;
            }
            char buffer[4096];
            const ssize_t n = ::recv(fd_, buffer, sizeof(buffer), 0);
            if (n <= 0) {
                if (closed) {
                    *closed = true;
                }
                return all;
            }
            all.append(buffer, static_cast<size_t>(n));
        }
    }

private:
    int fd_ = -1;
};

class ServerHttpLimits : public ::testing::Test {
protected:
    ServerHttpLimits() {
        root = fs::temp_directory_path() / ("st-http-limits-" + std::to_string(::getpid()));
        fs::create_directories(root / "ad_info");
        std::ofstream(root / "ad_info" / "ads.plist") << "<plist/>";
    }
    ~ServerHttpLimits() override { fs::remove_all(root); }
    ReferenceServer::Options Options() {
        ReferenceServer::Options o;
        o.http = true;
        o.filesDir = root.string();
        return o;
    }
    fs::path root;
};

// Heads too large, too many header lines and announced bodies are refused from the head alone:
// the server answers before any body is sent, so it never buffers one.
TEST_F(ServerHttpLimits, HeadsAndBodiesAreBounded) {
    ReferenceServer server(Options());
    ASSERT_TRUE(server.Started());
    const std::string get = "GET /tallgrass/ad_info/ads.plist HTTP/1.1\r\nHost: t\r\n";
    std::string manyHeaders = get;
    for (int i = 0; i < 10000; ++i) {
        manyHeaders += "X-" + std::to_string(i) + ": v\r\n";
    }
    struct Case {
        const char* name;
        std::string request;
        const char* status;
    };
    const Case cases[] = {
        {"plain", get + "\r\n", "HTTP/1.1 200"},
        {"empty body", get + "Content-Length: 0\r\n\r\n", "HTTP/1.1 200"},
        {"250 MB body announced", get + "Content-Length: 250000000\r\n\r\n", "HTTP/1.1 413"},
        {"body, name in capitals", get + "CONTENT-LENGTH:12\r\n\r\n", "HTTP/1.1 413"},
        {"chunked body", get + "Transfer-Encoding: chunked\r\n\r\n", "HTTP/1.1 413"},
        {"10,000 headers", manyHeaders + "\r\n", "HTTP/1.1 431"},
        {"one 9 KiB header", get + "X-Big: " + std::string(9 * 1024, 'a') + "\r\n\r\n",
         "HTTP/1.1 431"},
        {"65 header lines",
         [&] {
             std::string r = get;
             for (int i = 0; i < 64; ++i) {
                 r += "X: v\r\n";
             }
             return r + "\r\n";
         }(),
         "HTTP/1.1 431"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Peer peer(server.HttpPort());
        ASSERT_GE(peer.fd(), 0);
        peer.Send(c.request);  // may stop part way once the server has answered and closed
        bool closed = false;
        const std::string answer = peer.ReadToClose(3000, &closed);
        EXPECT_TRUE(closed);
        EXPECT_EQ(answer.rfind(c.status, 0), 0u) << answer.substr(0, 80);
    }
}

// 100 peers trickling their heads hold no thread: others are served meanwhile, and each trickler
// is closed at the request deadline, however often it sends a byte.
TEST_F(ServerHttpLimits, TricklersDoNotStopServingAndEndAtTheDeadline) {
    ReferenceServer::Options o = Options();
    o.idleTimeoutSeconds = 0.5;
    o.requestTimeoutSeconds = 1.5;
    ReferenceServer server(o);
    ASSERT_TRUE(server.Started());
    std::vector<std::unique_ptr<Peer>> tricklers;
    for (int i = 0; i < 100; ++i) {
        tricklers.push_back(std::make_unique<Peer>(server.HttpPort()));
        ASSERT_TRUE(tricklers.back()->Send("GET /tallgrass/ad_info/ads.plist HTTP/1.1\r\n"));
    }
    const auto start = Clock::now();
    httplib::Client http("127.0.0.1", server.HttpPort());
    http.set_read_timeout(1, 0);
    for (int i = 0; i < 20; ++i) {
        const auto res = http.Get("/tallgrass/ad_info/ads.plist");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200);
        EXPECT_EQ(res->body, "<plist/>");
    }
    EXPECT_LT(std::chrono::duration<double>(Clock::now() - start).count(), 1.0);
    // A byte every 200 ms keeps each inside the idle limit; the deadline still ends them.
    int closed = 0;
    while (closed < 100 && Clock::now() - start < std::chrono::seconds(4)) {
        closed = 0;
        for (auto& t : tricklers) {
            if (t->fd() < 0 || !t->Send("X")) {
                ++closed;
                continue;
            }
            bool ended = false;
            const std::string got = t->ReadToClose(0, &ended);
            EXPECT_TRUE(got.empty()) << "a trickler was answered";
            closed += ended ? 1 : 0;
        }
        framesocket::WaitReadable(tricklers.back()->fd(), 200);
    }
    EXPECT_EQ(closed, 100);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    EXPECT_GE(seconds, 1.3);
    EXPECT_LT(seconds, 3.5);
}

// The game port's request limit: a header announcing more than it is closed at once, without
// waiting for (or buffering) the payload; up to the limit a frame is read.
TEST(ServerRequestLimit, FramesAboveTheLimitAreRefusedFromTheHeader) {
    ReferenceServer::Options o;
    o.maxRequestBytes = 1024;
    ReferenceServer server(o);
    ASSERT_TRUE(server.Started());
    struct Case {
        int payload;
        bool closedAtOnce;
    };
    for (const Case c : {Case{1024, false}, Case{1025, true}, Case{1 << 20, true}}) {
        SCOPED_TRACE(c.payload);
        ProtocolConnection conn(server.Port());
        ASSERT_TRUE(conn.ReadPacket().has_value());
        const unsigned char filler[3] = {0, 0, 0};
        const Bytes frame = framesocket::Frame(Bytes(static_cast<size_t>(c.payload), 7), 1, filler);
        ASSERT_TRUE(conn.SendBytes(Bytes(frame.begin(), frame.begin() + netframe::kHeaderSize)));
        EXPECT_EQ(conn.WaitClosed(300), c.closedAtOnce);
    }
    // A request within the limit is answered as ever.
    EXPECT_EQ(MakeAccount(server.Port()).accountID.size(), 32u);
}

// One address holds at most its share of connections; others are greeted meanwhile, and a
// closed connection gives its place back.
TEST(ServerPeerLimit, ConnectionsPerAddressAreBounded) {
    ReferenceServer::Options o;
    o.maxConnectionsPerAddress = 4;
    o.http = true;
    ReferenceServer server(o);
    ASSERT_TRUE(server.Started());
    auto greeted = [](Peer& p) { return framesocket::ReadFrame(p.fd(), 2000).has_value(); };
    std::vector<std::unique_ptr<Peer>> held;
    for (int i = 0; i < 4; ++i) {
        held.push_back(std::make_unique<Peer>(server.Port()));
        ASSERT_TRUE(greeted(*held.back()));
    }
    // Both listeners count against one share: the game port's fifth and an HTTP request alike.
    Peer refused(server.Port());
    Peer refusedHttp(server.HttpPort());
    refusedHttp.Send("GET /tallgrass/ad_info/x HTTP/1.1\r\n\r\n");
    for (Peer* p : {&refused, &refusedHttp}) {
        bool closed = false;
        EXPECT_TRUE(p->ReadToClose(2000, &closed).empty());
        EXPECT_TRUE(closed) << "closed without a greeting or an answer";
    }
    EXPECT_EQ(server.Server().RefusedPeers(), 2u);
    Peer other(server.Port(), "127.0.0.2");
    ASSERT_GE(other.fd(), 0);
    EXPECT_TRUE(greeted(other)) << "another address is served";

    held.erase(held.begin());  // the place comes back once the server has seen the close
    bool again = false;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!again && std::chrono::steady_clock::now() < giveUp) {
        Peer next(server.Port());
        again = greeted(next);
        if (!again) {
            // The server's loop sees the close in its own time: a busy machine may take a while.
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    EXPECT_TRUE(again);
}

}  // namespace

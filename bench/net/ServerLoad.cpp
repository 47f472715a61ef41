// Load program for the reference server (not a test): N clients for T seconds, each with its own
// account, sending a mix of every request on a connection per request, plus garbage peers
// (random bytes, half frames, impossible lengths, bad checksums, slow trickling peers). Reports
// requests, errors and latency percentiles per request kind, then checks the database against
// what the clients did: every profile, best score, click count and rank. Exit status 1 when a
// check fails.
//
//   server_load [--clients 64] [--seconds 10] [--garbage 8] [--servers 1] [--threads 4]
//               [--accounts 10000] [--db FILE | --db postgresql://...]
//
// With a PostgreSQL URL a fresh database is made on that server for the run (and dropped after);
// --servers 2 runs two servers on it, each client alternating between them.
#include <arpa/inet.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <CLI/CLI.hpp>

#include "bench/net/PostgresScratch.h"
#include "net/CEncryptDataUtil.h"
#include "net/CPacketAvatarReqInfo.h"
#include "net/CPacketAvatarResInfo.h"
#include "net/CPacketAvatarSetAvatarInfo.h"
#include "net/CPacketAvatarSetSupportItem.h"
#include "net/CPacketGameReqSupport.h"
#include "net/CPacketGameResSupport.h"
#include "net/CPacketScoreReqRanking.h"
#include "net/CPacketScoreResRanking.h"
#include "net/CPacketScoreSendScore.h"
#include "net/CPacketSystemReqCheckFriendID.h"
#include "net/CPacketSystemReqMakeAccount.h"
#include "net/CPacketSystemResCheckFriendID.h"
#include "net/CPacketSystemResMakeAccount.h"
#include "net/CPacketSystemSendAppIconClick.h"
#include "net/Crc32.h"
#include "net/FrameCodec.h"
#include "server/AccountStore.h"
#include "server/GameServer.h"

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;
using Clock = std::chrono::steady_clock;

namespace {

// Shared by the frames and reassemblers of all threads. It is const and nothing here changes it,
// so it needs no lock.
const Crc32 kCrc;

// Draws four values from rng per frame, three filler bytes and then the byte argument of Encode.
// Callers pass the generator that also picks their requests, so adding or removing a draw here
// changes the whole sequence that follows from a fixed seed.
Bytes Frame(const Bytes& packet, std::mt19937& rng) {
    const CEncryptDataUtil scrambler;
    const unsigned char filler[3] = {static_cast<unsigned char>(rng()),
                                     static_cast<unsigned char>(rng()),
                                     static_cast<unsigned char>(rng())};
    return netframe::Encode(packet.data(), static_cast<int>(packet.size()),
                            static_cast<unsigned char>(rng()), filler, kCrc, scrambler);
}

// Copies the packet's bytes out, so the result may outlive the packet. The callers run Create
// first, because GetData and GetDataSize are read as they stand.
Bytes BytesOf(const CPacketBase& p) {
    return Bytes(p.GetData(), p.GetData() + p.GetDataSize());
}

// Returns a blocking, connected loopback socket that the caller must close, or -1 with nothing
// left open.
int Connect(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int one = 1;
    // Without this option Nagle's algorithm could hold back small writes while earlier ones are
    // unacknowledged, which would distort the latencies and the byte-by-byte pace of the slow
    // garbage peers.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// A blocking send may still take only part of the buffer, so it loops over the rest. MSG_NOSIGNAL
// turns a peer's close into a false result; without it SIGPIPE would end the whole program. The
// garbage peers ignore the result, since a close in the middle of their sending is expected.
bool SendAll(int fd, const Bytes& b) {
    size_t sent = 0;
    while (sent < b.size()) {
        const ssize_t n = send(fd, b.data() + sent, b.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            return false;
        }
        sent += static_cast<size_t>(n);
    }
    return true;
}

// Reads until one whole frame arrived (its payload), the peer closed or the time ran out.
std::optional<Bytes> ReadFrame(int fd, netframe::Reassembler& r, int timeoutMs) {
    std::optional<Bytes> got;
    bool bad = false;
    // The deadline is fixed once for the whole frame. A peer that delivers a few bytes at a time
    // therefore cannot extend it; each turn of the loop waits only for what is left.
    const auto until = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!got && !bad) {
        const int left = static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count());
        pollfd p{fd, POLLIN, 0};
        // poll takes a negative timeout as a wait without end, so an expired deadline has to be
        // tested before the call.
        if (left <= 0 || poll(&p, 1, left) <= 0) {
            return std::nullopt;
        }
        unsigned char buf[4096];
        const ssize_t n = recv(fd, buf, sizeof(buf), 0);
        if (n <= 0) {
            return std::nullopt;
        }
        const auto result =
            r.Feed(buf, static_cast<size_t>(n), [&](bool ok, unsigned char* d, int len) {
                // Keeps only the first frame of a read. A second one in the same bytes would be
                // dropped, which suits the exchanges here: the answer comes only after the request
                // has been sent, and that happens after the greeting was read.
                if (!got) {
                    bad = !ok;
                    got = Bytes(d, d + len);
                }
            });
        // A framing error counts even when a good frame came before it in the same read. The
        // caller then gets an empty optional instead of that frame.
        bad = bad || result != netframe::Reassembler::Result::Ok;
    }
    return bad ? std::nullopt : got;
}

// True when the peer closes within the time; anything arriving first is counted in `bytes`.
bool WaitClosed(int fd, int timeoutMs, size_t* bytes = nullptr) {
    const auto until = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // Data has to be read off while waiting, because the end of the stream only shows once
    // everything before it has been consumed.
    for (;;) {
        const int left = static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count());
        pollfd p{fd, POLLIN, 0};
        if (left <= 0 || poll(&p, 1, left) <= 0) {
            return false;
        }
        unsigned char buf[4096];
        const ssize_t n = recv(fd, buf, sizeof(buf), 0);
        // An error such as a connection reset counts as closed, just like an orderly end. Only
        // running out of time, or a failing poll, gives false.
        if (n <= 0) {
            return true;
        }
        if (bytes) {
            *bytes += static_cast<size_t>(n);
        }
    }
}

// Greeting, request, answer (when one is expected), close. Empty optional: the exchange failed.
std::optional<Bytes> Exchange(int port, const Bytes& frame, bool expectAnswer) {
    const CEncryptDataUtil scrambler;
    // One reassembler serves the whole connection, because the pieces of a frame may be spread
    // over several reads.
    netframe::Reassembler r(kCrc, scrambler);
    const int fd = Connect(port);
    if (fd < 0) {
        return std::nullopt;
    }
    std::optional<Bytes> out;
    if (ReadFrame(fd, r, 5000) && SendAll(fd, frame)) {
        // An empty Bytes is still a filled optional. Callers that expect no answer can thus tell
        // success from failure by testing the optional, not its contents.
        out = expectAnswer ? ReadFrame(fd, r, 5000) : Bytes();
        // The server's close is part of the exchange. For a request without an answer it is the
        // only sign of completion the client gets, so a missing close turns even a received answer
        // into a failure.
        if (out && !WaitClosed(fd, 5000)) {
            out.reset();
        }
    }
    close(fd);
    return out;
}

// The values index kKindNames, kWeights and the arrays in Tally, so a new kind needs an entry at
// the same position in both tables. KCount must stay last because it is their size.
enum Kind {
    KMakeAccount,
    KCheckFriend,
    KSetAvatar,
    KSetItem,
    KSendScore,
    KClick,
    KAvatarInfo,
    KRanking,
    KSupport,
    KCount
};
const char* const kKindNames[KCount] = {"ReqMakeAccount", "ReqCheckFriendID", "SetAvatarInfo",
                                        "SetSupportItem", "SendScore",        "SendAppIconClick",
                                        "AvatarReqInfo",  "ReqRanking",       "ReqSupport"};
// Relative frequency of each request in the mix.
const int kWeights[KCount] = {2, 10, 8, 7, 25, 5, 10, 25, 8};

// Expected state of one client's account. During the run only that client's thread changes it, and
// main reads it after the join. The initial values matter too: a player that never sent an avatar,
// item or score is checked at the end for an empty nick, zeros and no best score.
struct Player {
    std::string accountID, friendID;
    std::string nick;  // what the database must hold at the end
    int avatarType = 0;
    int item = 0;
    std::optional<int> best;
};

// One per client thread, so no locking is needed. Latencies are recorded for failed requests as
// well, which makes the length of each vector the number of requests tried. The key of clicks is
// screen, app and the third argument of the click packet.
struct Tally {
    std::vector<double> latencyUs[KCount];
    int64_t errors[KCount] = {};
    std::map<std::tuple<int, int, int>, int64_t> clicks;
    std::vector<std::pair<std::string, std::string>> madeAccounts;
};

// Registers an account through the server itself rather than through the store, so even the set-up
// uses the protocol. The random generator only feeds the varying bytes of the frame. An empty
// result means that the exchange failed or that the answer could not be used.
std::optional<Player> NewPlayer(int port) {
    CPacketSystemReqMakeAccount req;
    req.Create(1);
    std::mt19937 rng(std::random_device{}());
    const auto answer = Exchange(port, Frame(BytesOf(req), rng), true);
    CPacketSystemResMakeAccount res;
    if (!answer || !res.SetPacket(answer->data(), answer->size()) || !res.GetAccountID()) {
        return std::nullopt;
    }
    Player p;
    p.accountID = res.GetAccountID();
    p.friendID = res.GetFriendID();
    return p;
}

// One request of the given kind for player p; updates what the database should hold.
bool OneRequest(Kind kind, int port, Player& p, const std::vector<std::string>& friendIDs,
                std::mt19937& rng, Tally& tally) {
    // Picks from the accounts of the clients, which exist before any worker starts. The list is
    // not empty because main raises the client count to at least 1; otherwise the modulo would
    // divide by zero.
    auto pick = [&] { return friendIDs[rng() % friendIDs.size()]; };
    switch (kind) {
        case KMakeAccount: {
            CPacketSystemReqMakeAccount req;
            req.Create(1);
            const auto a = Exchange(port, Frame(BytesOf(req), rng), true);
            CPacketSystemResMakeAccount res;
            if (!a || !res.SetPacket(a->data(), a->size()) || !res.GetAccountID()) {
                return false;
            }
            // The new account is not played with. Its two IDs are only kept so that the final
            // check can look both of them up.
            tally.madeAccounts.emplace_back(res.GetAccountID(), res.GetFriendID());
            return true;
        }
        case KCheckFriend: {
            CPacketSystemReqCheckFriendID req;
            req.Create(pick().c_str());
            const auto a = Exchange(port, Frame(BytesOf(req), rng), true);
            CPacketSystemResCheckFriendID res;
            // Each ID picked belongs to an existing account, so any result other than 1 is an
            // error.
            return a && res.SetPacket(a->data(), a->size()) && res.GetResult() == 1;
        }
        case KSetAvatar: {
            const std::string nick = "n" + std::to_string(rng() % 100000);
            const int type = static_cast<int>(rng() % 105);
            CPacketAvatarSetAvatarInfo req;
            req.Create(p.accountID.c_str(), nick.c_str(), type);
            if (!Exchange(port, Frame(BytesOf(req), rng), false)) {
                return false;
            }
            // The expectation changes only after a completed exchange. If a failed request did
            // reach the database, the final check may report that player as wrong too, but the run
            // has already failed through its error count.
            p.nick = nick;
            p.avatarType = type;
            return true;
        }
        case KSetItem: {
            const int item = static_cast<int>(rng() % 5);
            CPacketAvatarSetSupportItem req;
            req.Create(p.accountID.c_str(), item);
            if (!Exchange(port, Frame(BytesOf(req), rng), false)) {
                return false;
            }
            p.item = item;
            return true;
        }
        case KSendScore: {
            const int score = static_cast<int>(rng() % 1000000);
            CPacketScoreSendScore req;
            req.Create(p.accountID.c_str(), score);
            if (!Exchange(port, Frame(BytesOf(req), rng), false)) {
                return false;
            }
            // value_or(score) lets the first score through as it is, so a first score of 0 becomes
            // a best of 0 and not "no score". Later on, a best of 500 and a new score of 300 leave
            // 500.
            p.best = std::max(p.best.value_or(score), score);
            return true;
        }
        case KClick: {
            const int screen = static_cast<int>(rng() % 3), app = static_cast<int>(rng() % 20);
            CPacketSystemSendAppIconClick req;
            req.Create(screen, app, 1);
            if (!Exchange(port, Frame(BytesOf(req), rng), false)) {
                return false;
            }
            // The literal 1 must match the last argument of Create above. The final check reads it
            // back as the os part of the key.
            ++tally.clicks[{screen, app, 1}];
            return true;
        }
        case KAvatarInfo: {
            CPacketAvatarReqInfo req;
            // Asks for 1 to 8 IDs, and the same one may be picked twice. The answer must hold as
            // many entries as IDs were sent, repeated ones included.
            const size_t n = 1 + rng() % 8;
            for (size_t i = 0; i < n; ++i) {
                req.AddFriendID(pick().c_str());
            }
            req.Create();
            const auto a = Exchange(port, Frame(BytesOf(req), rng), true);
            CPacketAvatarResInfo res;
            return a && res.SetPacket(a->data(), a->size()) && res.GetAvatarResInfo().size() == n;
        }
        case KRanking: {
            CPacketScoreReqRanking req;
            req.Create(p.accountID.c_str());
            const auto a = Exchange(port, Frame(BytesOf(req), rng), true);
            CPacketScoreResRanking res;
            if (!a || !res.SetPacket(a->data(), a->size())) {
                return false;
            }
            // A scored player is in its own window.
            const auto& rows = res.GetScoreResRankingInfo();
            // A player without a score passes once the packet parses. For the others, the client's
            // requests run one after another, so a score whose exchange has completed must already
            // show here, even when it was sent through the other server.
            return !p.best || std::any_of(rows.begin(), rows.end(),
                                          [&](const auto& r) { return r.friendID == p.friendID; });
        }
        case KSupport: {
            CPacketGameReqSupport req;
            req.Create(p.accountID.c_str(), pick().c_str());
            const auto a = Exchange(port, Frame(BytesOf(req), rng), true);
            CPacketGameResSupport res;
            return a && res.SetPacket(a->data(), a->size());
        }
        case KCount:
            break;
    }
    return false;
}

struct GarbageTally {
    int64_t connections = 0;
    int64_t answered = 0;   // the server sent more than its greeting: must stay 0
    int64_t notClosed = 0;  // the server did not close within its deadline: must stay 0
};

// One broken peer of a random kind.
void OneGarbagePeer(int port, std::mt19937& rng, const std::atomic<bool>& stop,
                    double requestTimeout, GarbageTally& t) {
    const int fd = Connect(port);
    if (fd < 0) {
        return;
    }
    ++t.connections;
    const CEncryptDataUtil scrambler;
    netframe::Reassembler r(kCrc, scrambler);
    // The greeting is read off first so that its bytes are not counted in extra below, where
    // anything the server sends is taken as an answer. The result is not needed.
    ReadFrame(fd, r, 5000);  // the greeting
    CPacketScoreReqRanking ranking;
    ranking.Create("0123456789abcdef0123456789abcdef");
    Bytes frame = Frame(BytesOf(ranking), rng);
    switch (rng() % 5) {
        case 0: {  // random bytes
            // Between 1 and 300 bytes, so the junk may be shorter than a 16-byte header or run
            // well past it.
            Bytes junk(1 + rng() % 300);
            for (auto& b : junk) {
                b = static_cast<unsigned char>(rng());
            }
            SendAll(fd, junk);
            break;
        }
        case 1:  // half a frame, then silence until the idle timeout
            frame.resize(frame.size() / 2);
            SendAll(fd, frame);
            break;
        case 2: {  // an impossible length
            Bytes header(16, 0);
            // Read as a little-endian number, bytes 4 to 7 are 0x7FFFFFFF, the largest signed
            // 32-bit value. Only the header is sent; no payload follows it.
            header[4] = header[5] = header[6] = 0xFF;
            header[7] = 0x7F;
            SendAll(fd, header);
            break;
        }
        case 3:  // a damaged checksum
            // XOR with a nonzero value always changes the byte, so the frame keeps its length but
            // its content no longer fits.
            frame.back() ^= 0x5A;
            SendAll(fd, frame);
            break;
        default: {  // a slow peer: too slow to finish its request by the deadline
            // The pause is chosen so that the whole frame takes about twice the deadline whatever
            // its size. With a deadline of 2 s, 20 bytes give 200 ms each, 4 s in all. For 80
            // bytes the formula gives 50 ms, which the minimum raises to 100 ms, so they take 8 s.
            const int everyMs = std::max(
                100, static_cast<int>(2000 * requestTimeout / static_cast<double>(frame.size())));
            for (size_t i = 0; i < frame.size() && !stop; ++i) {
                if (!SendAll(fd, Bytes{frame[i]})) {
                    break;
                }
                pollfd p{fd, POLLIN, 0};
                // This poll is both the pause between two bytes and the watch for the server's
                // reaction. A close or an answer ends the sending at once, and WaitClosed below
                // tells the two apart by the bytes it counts.
                if (poll(&p, 1, everyMs) > 0) {
                    break;  // closed (or, wrongly, answered): see below
                }
            }
            break;
        }
    }
    size_t extra = 0;
    // Two seconds of slack on top of the deadline, so 2 s become 4000 ms. The wait starts after
    // the peer's last byte. Each peer finishes it even after stop is set, so the joins in main can
    // take that much longer.
    const int waitMs = static_cast<int>(requestTimeout * 1000) + 2000;
    if (!WaitClosed(fd, waitMs, &extra)) {
        ++t.notClosed;
    }
    if (extra > 0) {
        ++t.answered;
    }
    close(fd);
}

// Sorts the caller's vector in place and takes the element at p times the size, without
// interpolation. Ten values give index 5 for p 0.5 and index 9 for p 0.99. The clamp keeps p 1
// inside the vector, and an empty vector gives 0.
double Percentile(std::vector<double>& v, double p) {
    if (v.empty()) {
        return 0;
    }
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

// A loopback connection from the given source address (127.x.y.z), or -1.
int ConnectFrom(int port, uint32_t source) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    sockaddr_in from{};
    from.sin_family = AF_INET;
    from.sin_addr.s_addr = htonl(source);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port of from is left at 0, so the kernel picks a free one and only the source address is
    // fixed. On Linux the whole 127 block is loopback, so these addresses need no set-up.
    if (bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof(from)) != 0 ||
        connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof(to)) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Peers that hold connections open: tricklers send one byte of a request a second (the request
// deadline must end them), idle sockets send nothing (the idle timeout must end them). Each one
// the server closes is opened again at once, so the server always has them all. Sources are
// spread over 100 peers per loopback address, inside the per-address limit.
struct Holders {
    struct Held {
        // A value of -1 marks a peer to be opened in the next pass of Run. All peers start that
        // way.
        int fd = -1;
        bool trickles = false;
        uint32_t source = 0;
        size_t sent = 0;
    };
    std::vector<Held> held;
    Bytes trickle;  // what a trickler sends, byte by byte (a whole request takes minutes)
    int64_t closedByServer = 0, answered = 0, connectFailures = 0;

    void Run(int port, int tricklers, int idle, std::atomic<bool>& stop) {
        std::mt19937 rng(99);
        CPacketScoreReqRanking req;
        req.Create("00000000000000000000000000000000");
        trickle = Frame(BytesOf(req), rng);
        while (trickle.size() < 400) {
            trickle.insert(trickle.end(), trickle.begin(), trickle.begin() + 16);
        }
        for (int i = 0; i < tricklers + idle; ++i) {
            Held h;
            h.trickles = i < tricklers;
            // Both kinds are numbered from 0 in groups of 100, and each group has its own source
            // address. Trickler 250 is in group 2, whose address ends in 3. The second byte is 1
            // for tricklers and 2 for idle peers, so the two kinds never share an address.
            const int group = h.trickles ? i / 100 : (i - tricklers) / 100;
            h.source =
                (127u << 24) | ((h.trickles ? 1u : 2u) << 16) | (static_cast<uint32_t>(group) + 1);
            held.push_back(h);
        }
        // One thread serves all held peers, one step each per pass. The sleep at the end of a pass
        // sets the rate of about one byte a second for each trickler, so nothing in the loop body
        // should wait on a single peer.
        while (!stop) {
            for (Held& h : held) {
                if (h.fd < 0) {
                    h.fd = ConnectFrom(port, h.source);
                    h.sent = 0;
                    // A failed connect leaves the descriptor at -1, so the same peer is tried
                    // again in the next pass.
                    connectFailures += h.fd < 0 ? 1 : 0;
                    continue;
                }
                // Drain the greeting; anything more is an answer, a close is the server's.
                unsigned char buf[256];
                ssize_t n;
                bool closed = false;
                // The sockets are blocking, so without MSG_DONTWAIT the first quiet peer would
                // stall all the others. The empty body throws the bytes away; only the final value
                // of n matters.
                while ((n = recv(h.fd, buf, sizeof(buf), MSG_DONTWAIT)) > 0) {
                }
                // EAGAIN only means that nothing has arrived yet on an open connection. Zero is an
                // orderly close, and any other error, such as a reset, counts as one.
                closed = n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
                if (!closed && h.trickles) {
                    closed = send(h.fd, &trickle[h.sent % trickle.size()], 1, MSG_NOSIGNAL) != 1;
                    ++h.sent;
                }
                if (closed) {
                    ++closedByServer;
                    close(h.fd);
                    h.fd = -1;
                }
            }
            std::this_thread::sleep_for(std::chrono::seconds(1));
        }
        // Connections still open at the end are closed from this side and do not count as closed
        // by the server.
        for (Held& h : held) {
            if (h.fd >= 0) {
                close(h.fd);
            }
        }
    }
};

// An HTTP peer that announces a 250 MB body and pushes it as fast as the server takes it: it must
// get 413 (or a close) at once, without the server buffering the body.
struct OversizedHttp {
    int64_t requests = 0, refused = 0, otherAnswers = 0;
    void Run(int port, uint32_t source, std::atomic<bool>& stop) {
        const std::string head =
            "GET /tallgrass/ad_info/ads.plist HTTP/1.1\r\nHost: soak\r\n"
            "Content-Length: 250000000\r\n\r\n";
        // 4000 chunks of 65536 bytes make 262144000 bytes, more than the 250000000 announced. The
        // loop below can therefore offer the full body to a server that keeps taking it.
        const std::string chunk(64 * 1024, 'x');
        while (!stop) {
            const int fd = ConnectFrom(port, source);
            if (fd < 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                continue;
            }
            ++requests;
            bool ok = send(fd, head.data(), head.size(), MSG_NOSIGNAL) > 0;
            for (int i = 0; ok && i < 4000 && !stop; ++i) {
                pollfd p{fd, POLLIN, 0};
                // A timeout of 0 only looks and does not wait, so the pushing goes on at full
                // speed until something can be read.
                if (poll(&p, 1, 0) > 0) {
                    break;  // answered (or closed): stop pushing
                }
                ok = send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL) > 0;
            }
            char answer[64] = {};
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 5000) > 0 && recv(fd, answer, sizeof(answer) - 1, 0) > 0) {
                if (std::string(answer).rfind("HTTP/1.1 413", 0) == 0) {
                    ++refused;
                } else {
                    ++otherAnswers;
                }
            } else {
                ++refused;  // closed without an answer: refused all the same
            }
            close(fd);
        }
    }
};

// A well-behaved HTTP client: GETs of a served file, each answered 200 with the file.
struct NormalHttp {
    int64_t errors = 0;
    std::vector<double> latencyUs;
    void Run(int port, const std::string& body, std::atomic<bool>& stop) {
        // Connection: close lets the end of the stream mark the end of the response. The loop can
        // then read until recv returns 0 without interpreting any header.
        const std::string request =
            "GET /tallgrass/ad_info/ads.plist HTTP/1.1\r\nHost: soak\r\nConnection: close\r\n\r\n";
        while (!stop) {
            const auto t0 = Clock::now();
            const int fd = Connect(port);
            std::string got;
            if (fd >= 0 && send(fd, request.data(), request.size(), MSG_NOSIGNAL) > 0) {
                char buf[4096];
                for (;;) {
                    pollfd p{fd, POLLIN, 0};
                    if (poll(&p, 1, 10000) <= 0) {
                        break;
                    }
                    const ssize_t n = recv(fd, buf, sizeof(buf), 0);
                    if (n <= 0) {
                        break;
                    }
                    got.append(buf, static_cast<size_t>(n));
                }
            }
            if (fd >= 0) {
                close(fd);
            }
            // The size test must come before compare, because the subtraction would wrap around
            // for a response shorter than the body. A failed connect leaves got empty and so
            // counts as an error.
            const bool ok = got.rfind("HTTP/1.1 200", 0) == 0 && got.size() >= body.size() &&
                            got.compare(got.size() - body.size(), body.size(), body) == 0;
            errors += ok ? 0 : 1;
            latencyUs.push_back(
                std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
        }
    }
};

// Resident memory of a process in KiB: now (VmRSS) and its peak (VmHWM).
std::pair<long, long> MemoryOf(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    long rss = 0, peak = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("VmRSS:", 0) == 0) {
            // Both labels are 6 characters long. atol skips the blanks after them and stops at the
            // unit. If the process is gone the file does not open and both values stay 0.
            rss = std::atol(line.c_str() + 6);
        } else if (line.rfind("VmHWM:", 0) == 0) {
            peak = std::atol(line.c_str() + 6);
        }
    }
    return {rss, peak};
}

// A free loopback port (bound and let go; the program binds it next).
int FreePort() {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof(a);
    // Port 0 in the zeroed address asks the kernel for a free port, and getsockname then tells
    // which one it chose.
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    close(fd);
    return ntohs(a.sin_port);
}

}  // namespace

// Works in phases: prepare the database and import scores, start the servers here or the program
// as a child, make one account per client, run all workers until the time is up, join them, print
// the figures, compare the database, and tear down. The order matters because each phase relies on
// data the earlier one has finished writing. A failed set-up gives status 2, a failed check 1.
int main(int argc, char** argv) {
    int clients = 64, garbage = 8, servers = 1, threads = 4, accounts = 10000;
    double seconds = 10, requestTimeout = 2;
    std::string db;
    CLI::App app{"Load on the reference server, then a check of its database"};
    app.add_option("--clients", clients, "Concurrent well-behaved clients")->capture_default_str();
    app.add_option("--seconds", seconds, "Length of the run")->capture_default_str();
    app.add_option("--garbage", garbage, "Concurrent garbage peers")->capture_default_str();
    app.add_option("--servers", servers, "Servers on the database")->capture_default_str();
    app.add_option("--threads", threads, "Worker threads per server")->capture_default_str();
    app.add_option("--accounts", accounts, "Scored accounts imported before the run")
        ->capture_default_str();
    app.add_option("--request-timeout", requestTimeout, "The servers' request deadline, seconds")
        ->capture_default_str();
    app.add_option("--db", db, "SQLite file (default: a temporary one) or a postgresql:// URL");
    std::string program, config;
    int tricklers = 0, idle = 0, oversized = 0, httpClients = 4;
    rlim_t nofile = 65536;
    app.add_option("--program", program,
                   "Run this scallop-server program (one server, its HTTP port too) instead of "
                   "servers in this process");
    app.add_option("--config", config, "The program's configuration file (e.g. the packaged one)");
    app.add_option("--nofile", nofile, "Descriptor limit of the program (the unit's LimitNOFILE)")
        ->capture_default_str();
    app.add_option("--tricklers", tricklers, "Peers sending one request byte a second")
        ->capture_default_str();
    app.add_option("--idle", idle, "Peers that connect and send nothing")->capture_default_str();
    app.add_option("--oversized-http", oversized,
                   "HTTP peers announcing and pushing a 250 MB body (with --program)")
        ->capture_default_str();
    app.add_option("--http-clients", httpClients, "Normal HTTP clients (with --program)")
        ->capture_default_str();
    // The macro returns from main itself, for --help as well as for a bad option, so nothing that
    // needs undoing may come before it.
    CLI11_PARSE(app, argc, argv);
    // Our own side holds every hostile peer's socket too.
    rlimit own{};
    getrlimit(RLIMIT_NOFILE, &own);
    // Raises the soft limit to the hard one, which needs no privilege. The child started below
    // sets its own limit, so --nofile does not depend on this value.
    own.rlim_cur = own.rlim_max;
    setrlimit(RLIMIT_NOFILE, &own);
    // Both counts are used as divisors further down, the clients through the friend ID list and
    // the servers through the port list.
    clients = std::max(1, clients);
    servers = std::max(1, servers);

    fs::path folder;
    std::unique_ptr<PostgresScratch> scratch;
    // From here on db names the database of this run. A file named with --db is used as it is and
    // kept afterwards. The rank check knows only the scores imported and played in this run, so
    // such a file must not already hold scored accounts.
    if (AccountStore::IsPostgresUrl(db)) {
        scratch = std::make_unique<PostgresScratch>(db);
        if (!scratch->Ok()) {
            return 2;
        }
        db = scratch->Url();
    } else if (db.empty()) {
        std::string pattern = (fs::temp_directory_path() / "st-load-XXXXXX").string();
        // mkdtemp replaces the X characters in place, which is why the pattern is a modifiable
        // string and not a literal.
        folder = mkdtemp(pattern.data());
        db = (folder / "load.sqlite3").string();
    }
    const char* backend = scratch ? "PostgreSQL" : "SQLite";

    // Imported players: their scores count in every rank.
    std::vector<int> importedScores;
    {
        AccountStore store;
        std::string error;
        if (!store.Open(db, 1, &error)) {
            std::fprintf(stderr, "server_load: database: %s\n", error.c_str());
            return 2;
        }
        // The fixed seed gives the same imported scores in every run with the same account count.
        // They cover 0 to 999999, the range the clients send, so imported and played scores mix in
        // the ranking.
        std::mt19937 rng(11);
        std::vector<AccountStore::ImportRow> rows;
        for (int i = 0; i < accounts; ++i) {
            char fid[16];
            std::snprintf(fid, sizeof(fid), "L%07d", i);
            importedScores.push_back(static_cast<int>(rng() % 1000000));
            rows.push_back(
                {"load-import-" + std::to_string(i), fid, "i", 0, 0, importedScores.back()});
        }
        if (accounts > 0 && !store.Import(rows)) {
            std::fprintf(stderr, "server_load: import failed\n");
            return 2;
        }
    }

    std::vector<std::unique_ptr<GameServer>> running;
    std::vector<int> ports;
    pid_t child = -1;
    int httpPort = -1;
    const std::string httpBody = "<plist><dict><key>soak</key></dict></plist>";
    if (!program.empty()) {
        // The packaged program with its configuration; the command line moves it to loopback,
        // free ports and this run's database and files.
        if (folder.empty()) {
            std::string pattern = (fs::temp_directory_path() / "st-load-XXXXXX").string();
            folder = mkdtemp(pattern.data());
        }
        fs::create_directories(folder / "files" / "ad_info");
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before the program starts and can serve it. NormalHttp compares what it receives with
        // the same string.
        std::ofstream(folder / "files" / "ad_info" / "ads.plist") << httpBody;
        const int port = FreePort();
        httpPort = FreePort();
        std::vector<std::string> args = {program};
        if (!config.empty()) {
            args.insert(args.end(), {"--config", config});
        }
        // Neither --threads nor --request-timeout is passed on to the program. In this mode the
        // latter only sets the pace and the patience of the garbage peers.
        args.insert(args.end(),
                    {"--listen", "127.0.0.1", "--port", std::to_string(port), "--http-port",
                     std::to_string(httpPort), "--db", db, "--files", (folder / "files").string()});
        // The pointers refer to the strings in args, so args must not change from here until
        // execv. The array is built before the fork, which leaves the child with little to do.
        std::vector<char*> argvChild;
        for (std::string& a : args) {
            argvChild.push_back(a.data());
        }
        argvChild.push_back(nullptr);
        child = fork();
        if (child == 0) {
            // Set in the child only. The limit survives execv, while this process keeps its own,
            // higher or not.
            rlimit limit{nofile, nofile};
            setrlimit(RLIMIT_NOFILE, &limit);
            execv(program.c_str(), argvChild.data());
            // Reached only when execv fails. _exit ends the child without running destructors or
            // exit handlers, so it cannot carry out the parent's cleanup, such as dropping the
            // scratch database.
            _exit(127);
        }
        bool up = false;
        for (int i = 0; i < 200 && !up; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            const int fd = Connect(port);
            if (fd >= 0) {
                netframe::Reassembler r(kCrc, CEncryptDataUtil());
                // Being able to connect is not enough; the server counts as up once a whole
                // greeting has arrived. There are up to 200 tries 50 ms apart, so a program that
                // never listens is given up after about 10 s.
                up = ReadFrame(fd, r, 1000).has_value();
                close(fd);
            }
        }
        if (!up) {
            std::fprintf(stderr, "server_load: %s did not start\n", program.c_str());
            kill(child, SIGKILL);
            return 2;
        }
        ports.push_back(port);
        servers = 1;
    }
    for (int i = 0; i < servers && program.empty(); ++i) {
        GameServerOptions o;
        o.port = 0;
        o.httpPort = -1;
        o.databasePath = db;
        o.threads = threads;
        // Shorter than the wait of a garbage peer, which is the request deadline plus 2 s, so
        // peers that fall silent should be closed well before they are counted as not closed.
        o.idleTimeoutSeconds = 1;
        o.requestTimeoutSeconds = requestTimeout;
        running.push_back(std::make_unique<GameServer>(o));
        std::string error;
        if (!running.back()->Start(&error)) {
            std::fprintf(stderr, "server_load: server: %s\n", error.c_str());
            return 2;
        }
        ports.push_back(running.back()->Port());
    }

    std::vector<Player> players;
    for (int c = 0; c < clients; ++c) {
        // Accounts are spread over the servers in turn: with two servers, client 5 registers at
        // the second one.
        auto p = NewPlayer(ports[static_cast<size_t>(c) % ports.size()]);
        if (!p) {
            std::fprintf(stderr, "server_load: no account for client %d\n", c);
            return 2;
        }
        players.push_back(*p);
    }
    // Finished before the first worker starts and not changed afterwards, so the threads can read
    // it without a lock. The same goes for the size of players, whose elements the workers hold by
    // reference.
    std::vector<std::string> friendIDs;
    for (const Player& p : players) {
        friendIDs.push_back(p.friendID);
    }

    std::atomic<bool> stop{false};
    // Sized before the threads start, so no element moves while a worker holds a reference to it.
    // Each thread writes only its own slot.
    std::vector<Tally> tallies(static_cast<size_t>(clients));
    std::vector<GarbageTally> garbageTallies(static_cast<size_t>(std::max(0, garbage)));
    std::vector<std::thread> workers;
    const auto start = Clock::now();
    int totalWeight = 0;
    for (int w : kWeights) {
        totalWeight += w;
    }
    for (int c = 0; c < clients; ++c) {
        workers.emplace_back([&, c] {
            std::mt19937 rng(static_cast<unsigned>(1000 + c));
            Tally& tally = tallies[static_cast<size_t>(c)];
            Player& me = players[static_cast<size_t>(c)];
            // Starting at c spreads the clients over the servers, and counting up moves each one
            // to the next server after every request. With two servers, what a client stores
            // through one is soon asked for through the other.
            for (int turn = c; !stop; ++turn) {
                int w = static_cast<int>(rng() % static_cast<unsigned>(totalWeight));
                int kind = 0;
                // Walks through the weights until the drawn number falls inside one. The weights
                // add up to 100: a draw of 15 loses 2, then 10, and the remaining 3 is below 8, so
                // the kind is 2, KSetAvatar. The loop stays inside the table because the draw is
                // below the total.
                while (w >= kWeights[kind]) {
                    w -= kWeights[kind++];
                }
                const auto t0 = Clock::now();
                const bool ok = OneRequest(static_cast<Kind>(kind),
                                           ports[static_cast<size_t>(turn) % ports.size()], me,
                                           friendIDs, rng, tally);
                tally.latencyUs[kind].push_back(
                    std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
                tally.errors[kind] += ok ? 0 : 1;
            }
        });
    }
    for (int g = 0; g < garbage; ++g) {
        workers.emplace_back([&, g] {
            std::mt19937 rng(static_cast<unsigned>(5000 + g));
            for (int turn = g; !stop; ++turn) {
                OneGarbagePeer(ports[static_cast<size_t>(turn) % ports.size()], rng, stop,
                               requestTimeout, garbageTallies[static_cast<size_t>(g)]);
            }
        });
    }
    Holders holders;
    // httpPort is positive only when a program was started. Otherwise both vectors are empty, no
    // HTTP worker runs and their reports are skipped.
    std::vector<OversizedHttp> oversizedPeers(static_cast<size_t>(httpPort > 0 ? oversized : 0));
    std::vector<NormalHttp> httpPeers(static_cast<size_t>(httpPort > 0 ? httpClients : 0));
    if (tricklers + idle > 0) {
        workers.emplace_back([&] { holders.Run(ports[0], tricklers, idle, stop); });
    }
    for (size_t i = 0; i < oversizedPeers.size(); ++i) {
        // The second byte 3 gives these peers a source address apart from those of the holders (1
        // and 2) and of the normal clients, so a limit per address would not mix them.
        workers.emplace_back(
            [&, i] { oversizedPeers[i].Run(httpPort, (127u << 24) | (3u << 16) | 1u, stop); });
    }
    for (size_t i = 0; i < httpPeers.size(); ++i) {
        workers.emplace_back([&, i] { httpPeers[i].Run(httpPort, httpBody, stop); });
    }
    long rssStart = 0, rssMax = 0;
    for (double waited = 0; waited < seconds; waited += 1) {
        // The last step is cut to what is left: 2.5 s are waited as 1, 1 and 0.5. The child's
        // memory is sampled after each step.
        std::this_thread::sleep_for(std::chrono::duration<double>(std::min(1.0, seconds - waited)));
        if (child > 0) {
            const long rss = MemoryOf(child).first;
            rssStart = rssStart ? rssStart : rss;
            rssMax = std::max(rssMax, rss);
        }
    }
    // The clients' time: the hostile peers may take a deadline longer to end.
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    stop = true;
    // Workers look at stop only between steps, so requests under way still finish and are counted.
    // After the joins this thread alone uses the tallies, the players and the peers, and can read
    // them without locks.
    for (std::thread& t : workers) {
        t.join();
    }
    bool hostileOk = true;
    if (child > 0) {
        // Has to be read while the child is still running, since its memory figures are no longer
        // available once it has ended.
        const auto [rss, peak] = MemoryOf(child);
        std::printf(
            "program: RSS %.1f MB after 1 s, at most %.1f MB sampled, %.1f MB at the end, "
            "peak (VmHWM) %.1f MB; descriptor limit %llu\n",
            rssStart / 1024.0, rssMax / 1024.0, rss / 1024.0, peak / 1024.0,
            static_cast<unsigned long long>(nofile));
    }
    if (tricklers + idle > 0) {
        std::printf(
            "holders: %d tricklers, %d idle; %lld closed by the server (and opened again), "
            "%lld connects failed\n",
            tricklers, idle, static_cast<long long>(holders.closedByServer),
            static_cast<long long>(holders.connectFailures));
    }
    if (!oversizedPeers.empty()) {
        int64_t n = 0, refused = 0, other = 0;
        for (const auto& o : oversizedPeers) {
            n += o.requests;
            refused += o.refused;
            other += o.otherAnswers;
        }
        std::printf(
            "oversized HTTP: %zu peers, %lld requests, %lld refused (413 or closed), "
            "%lld other answers\n",
            oversizedPeers.size(), static_cast<long long>(n), static_cast<long long>(refused),
            static_cast<long long>(other));
        // Only the two HTTP groups feed hostileOk. The numbers of the holders are printed but do
        // not affect the exit status.
        hostileOk = hostileOk && other == 0;
    }
    if (!httpPeers.empty()) {
        std::vector<double> lat;
        int64_t err = 0;
        for (auto& h : httpPeers) {
            lat.insert(lat.end(), h.latencyUs.begin(), h.latencyUs.end());
            err += h.errors;
        }
        std::printf("normal HTTP: %zu GETs, %lld errors, p50 %.2f ms, p99 %.2f ms\n", lat.size(),
                    static_cast<long long>(err), Percentile(lat, 0.5) / 1000,
                    Percentile(lat, 0.99) / 1000);
        hostileOk = hostileOk && err == 0;
    }

    // What the clients did, summed.
    std::vector<double> all;
    int64_t requests = 0, errors = 0;
    std::map<std::tuple<int, int, int>, int64_t> clicks;
    std::vector<std::pair<std::string, std::string>> made;
    std::printf(
        "server_load: %s, %d server(s) x %d threads, %d clients, %d garbage peers, "
        "%.1f s, %d imported accounts\n",
        backend, servers, threads, clients, garbage, elapsed, accounts);
    std::printf("%-18s %9s %7s %9s %9s\n", "request", "count", "errors", "p50 ms", "p99 ms");
    for (int k = 0; k < KCount; ++k) {
        std::vector<double> lat;
        int64_t err = 0;
        for (Tally& t : tallies) {
            lat.insert(lat.end(), t.latencyUs[k].begin(), t.latencyUs[k].end());
            err += t.errors[k];
        }
        requests += static_cast<int64_t>(lat.size());
        errors += err;
        // The latencies of all kinds are gathered as well, because a percentile over everything
        // cannot be worked out from the percentiles of the kinds.
        all.insert(all.end(), lat.begin(), lat.end());
        const size_t count = lat.size();
        std::printf("%-18s %9zu %7lld %9.2f %9.2f\n", kKindNames[k], count,
                    static_cast<long long>(err), Percentile(lat, 0.5) / 1000,
                    Percentile(lat, 0.99) / 1000);
    }
    for (Tally& t : tallies) {
        for (const auto& [key, n] : t.clicks) {
            // There are only 60 combinations of screen and app, so many clients click the same
            // one. The database holds one count for them together, hence the sum.
            clicks[key] += n;
        }
        made.insert(made.end(), t.madeAccounts.begin(), t.madeAccounts.end());
    }
    GarbageTally g;
    for (const GarbageTally& t : garbageTallies) {
        g.connections += t.connections;
        g.answered += t.answered;
        g.notClosed += t.notClosed;
    }
    std::printf("%-18s %9lld %7lld %9.2f %9.2f   %.0f requests/s\n", "all",
                static_cast<long long>(requests), static_cast<long long>(errors),
                Percentile(all, 0.5) / 1000, Percentile(all, 0.99) / 1000,
                static_cast<double>(requests) / elapsed);
    std::printf("garbage peers: %lld connections, %lld answered, %lld not closed in time\n",
                static_cast<long long>(g.connections), static_cast<long long>(g.answered),
                static_cast<long long>(g.notClosed));

    // The database against what the clients did.
    int64_t lost = 0, checked = 0;
    {
        // The servers are still running at this point. The check reads through a store of its own,
        // so it sees what really reached the database and not what a server holds in memory.
        AccountStore store;
        store.Open(db, 1, nullptr);
        std::vector<int> bests = importedScores;
        for (const Player& p : players) {
            if (p.best) {
                bests.push_back(*p.best);
            }
        }
        // Holds the best score of each imported account and each player that has one. The sorting
        // is needed for the binary search below.
        std::sort(bests.begin(), bests.end());
        for (const Player& p : players) {
            ++checked;
            const auto row = store.FindAccount(p.accountID);
            const auto profile = store.FindByFriendID(p.friendID);
            // The lookups go through both IDs, so a player whose account ID or friend ID was lost
            // fails. The best scores are compared as optionals: a player that never sent a score
            // must have none in the database either.
            bool ok = row && profile && profile->nickName == p.nick &&
                      profile->avatarType == p.avatarType && profile->supportItem == p.item &&
                      profile->bestScore == p.best;
            if (ok && p.best) {
                // Counts the scores strictly above the player's, so equal scores share a rank.
                // With bests 100, 200, 200 and 300, a player at 200 has one above and must have
                // rank 2, as must the other one at 200.
                const int64_t higher =
                    bests.end() - std::upper_bound(bests.begin(), bests.end(), *p.best);
                const auto ranking = store.Ranking(*row, 3, 10);
                // The player must appear in its window exactly once, and that row must carry the
                // expected rank. A duplicated row fails as surely as a missing one.
                ok = std::count_if(ranking.begin(), ranking.end(),
                                   [&](const auto& e) { return e.profile.rowId == *row; }) == 1 &&
                     std::any_of(ranking.begin(), ranking.end(), [&](const auto& e) {
                         return e.profile.rowId == *row && e.rank == 1 + higher;
                     });
            }
            lost += ok ? 0 : 1;
        }
        for (const auto& [accountID, friendID] : made) {
            ++checked;
            lost += store.FindAccount(accountID) && store.FindByFriendID(friendID) ? 0 : 1;
        }
        for (const auto& [key, n] : clicks) {
            ++checked;
            const auto& [screen, app, os] = key;
            // The counts must be equal, so a click stored twice is reported just like a lost one.
            lost += store.AppIconClicks(screen, app, os) == n ? 0 : 1;
        }
    }
    std::printf("database check: %lld records checked, %lld lost or wrong\n",
                static_cast<long long>(checked), static_cast<long long>(lost));
    // Servers must be gone before their database is dropped or its folder removed. For the child,
    // waitpid makes sure of that, as SIGTERM only asks it to end.
    running.clear();
    if (child > 0) {
        kill(child, SIGTERM);
        int status = 0;
        waitpid(child, &status, 0);
    }
    scratch.reset();
    if (!folder.empty()) {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    // A single failed request, lost record, wrongly answered or unclosed garbage peer, or HTTP
    // failure is enough for status 1. Latencies and memory figures are only reported.
    return lost == 0 && errors == 0 && hostileOk && g.answered == 0 && g.notClosed == 0 ? 0 : 1;
}

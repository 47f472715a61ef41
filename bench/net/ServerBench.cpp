// Connection-per-request throughput of the reference server, as the game uses it: connect, read
// the greeting, send one request, read the answer (or the close), from 1, 8 and 64 concurrent
// loopback clients, against 100,000 scored accounts, with the server at its default thread count
// and at 8 threads (the `threads` argument; both servers share one database). The same client
// against a minimal one-thread Asio server that only greets and answers a fixed packet gives the
// protocol's own cost; it runs first, and each server run's vs_minimal counter is its rate
// divided by the minimal server's rate at the same client count.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <asio.hpp>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "net/CEncryptDataUtil.h"
#include "net/CPacketScoreReqRanking.h"
#include "net/CPacketScoreResRanking.h"
#include "net/CPacketScoreSendScore.h"
#include "net/Crc32.h"
#include "net/FrameCodec.h"
#include "server/AccountStore.h"
#include "server/GameServer.h"

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

namespace {

// Measures whole request exchanges over loopback TCP against the game server and against a bare
// Asio server, and the ranking queries alone without a network. The first benchmark to run builds
// a shared Fixture: a temporary database filled with accounts, the game servers that open it, and
// the bare server on its own thread. RunClients prepares its frames ahead of the clock, lets the
// client threads draw requests from one counter, and turns the latencies into counters. The bare
// server must run first, because its rates are kept in a map that later runs divide by.
constexpr int kAccounts = 100000;
const int kDefaultThreads = GameServerOptions().threads;
// One loop thread: with handlers this short, more threads on one io_context only contend.
constexpr int kMinimalThreads = 1;
// This is the total shared by all clients of a run, so 64 clients make about 47 requests each.
constexpr int kRequestsPerRun = 3000;

// Turns a packet on which Create has already been called into the bytes for the wire. The key
// argument and filler are constant, so equal packets give equal frames, and the static Crc32 is
// built just once.
Bytes Frame(const CPacketBase& p) {
    static const Crc32 crc;
    const CEncryptDataUtil scrambler;
    const unsigned char filler[3] = {1, 2, 3};
    return netframe::Encode(p.GetData(), p.GetDataSize(), 42, filler, crc, scrambler);
}

// The import and the requests both take their names from here, so the accounts asked for are ones
// that were stored.
std::string AccountOf(int i) {
    return "bench-account-" + std::to_string(i);
}

// Reads exactly n bytes (blocking); false on close or error.
bool RecvAll(int fd, unsigned char* out, size_t n) {
    size_t got = 0;
    while (got < n) {
        // TCP may deliver fewer bytes than asked for, so each call continues where the last one
        // stopped.
        const ssize_t r = recv(fd, out + got, n - got, 0);
        if (r <= 0) {
            return false;
        }
        got += static_cast<size_t>(r);
    }
    return true;
}

// One request on a fresh connection; false when the exchange did not complete.
bool Exchange(int port, const Bytes& frame, bool expectAnswer) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int one = 1;
    // Without Nagle's delay the small request goes out at once, and the latency is not that of the
    // client's own buffering.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    bool ok = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0;
    auto readFrame = [&]() {
        unsigned char header[16];
        if (!RecvAll(fd, header, sizeof(header))) {
            return false;
        }
        const auto h = netframe::ReadHeader(header);
        // The length is checked before the cast to size_t, which would turn a negative value into
        // a huge allocation.
        if (!netframe::IsValidPayloadLength(h.payloadLength)) {
            return false;
        }
        std::vector<unsigned char> payload(static_cast<size_t>(h.payloadLength));
        return RecvAll(fd, payload.data(), payload.size());
    };
    // From here each step runs only if the ones before it succeeded, and a failure still falls
    // through to close(fd).
    ok = ok && readFrame();  // greeting
    // MSG_NOSIGNAL makes a send to a closed connection return an error instead of raising SIGPIPE.
    // A partial send counts as a failure.
    ok = ok &&
         send(fd, frame.data(), frame.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(frame.size());
    if (ok && expectAnswer) {
        ok = readFrame();
    }
    if (ok) {
        unsigned char b[64];
        // Anything but an orderly close fails the exchange, including stray bytes after the
        // answer. For a score, which expects no answer, the close is the sign that the request is
        // over.
        ok = recv(fd, b, sizeof(b), 0) == 0;  // the server closes after each request
    }
    close(fd);
    return ok;
}

struct Fixture {
    fs::path folder;
    std::map<int, std::unique_ptr<GameServer>> servers;  // by thread count
    int minimalPort = 0;
    asio::io_context minimalIo;
    // Declared after minimalIo, and so destroyed before it, because an acceptor must not outlive
    // its io_context.
    std::unique_ptr<asio::ip::tcp::acceptor> minimalAcceptor;
    std::vector<std::thread> minimalThreads;
    // Asynchronous writes refer to these bytes without copying them, so they are filled before the
    // first accept and must not change afterwards.
    Bytes greeting, fixedAnswer;

    Fixture() {
        // mkdtemp writes the chosen name over the X characters, hence the modifiable string.
        std::string pattern = (fs::temp_directory_path() / "st-bench-server-XXXXXX").string();
        folder = mkdtemp(pattern.data());
        const std::string db = (folder / "bench.sqlite3").string();
        {
            // The inner block destroys this store once the rows are imported, before a server
            // opens the same file.
            AccountStore store;
            store.Open(db, 1, nullptr);
            // A fixed seed gives the same accounts and scores in each run.
            std::mt19937 rng(7);
            std::vector<AccountStore::ImportRow> rows;
            rows.reserve(kAccounts);
            for (int i = 0; i < kAccounts; ++i) {
                char fid[16];
                // Seven padded digits make names such as B0000042, eight characters and a
                // terminator, well within the buffer.
                std::snprintf(fid, sizeof(fid), "B%07d", i);
                rows.push_back({AccountOf(i), fid, "p" + std::to_string(i % 1000),
                                static_cast<int>(rng() % 105), static_cast<int>(rng() % 5),
                                static_cast<int>(rng() % 1000000)});
            }
            store.Import(rows);
        }
        for (int threads : {kDefaultThreads, 8}) {
            GameServerOptions o;
            // Port 0 lets the system pick a free port; RunClients asks the server for the real
            // one.
            o.port = 0;
            o.httpPort = -1;
            o.databasePath = db;
            o.threads = threads;
            auto& server = servers[threads];
            // When the default thread count is itself 8, the second pass finds the server already
            // there and does not start another.
            if (!server) {
                server = std::make_unique<GameServer>(o);
                server->Start();
            }
        }
        StartMinimal();
    }

    ~Fixture() {
        minimalIo.stop();
        for (auto& t : minimalThreads) {
            t.join();
        }
        servers.clear();
        std::error_code ec;
        fs::remove_all(folder, ec);
    }

    // Greets, reads one frame, answers a fixed packet, closes: the protocol's floor cost.
    void StartMinimal() {
        CPacketBase g(1, 1);
        g.Create();
        greeting = Frame(g);
        CPacketScoreResRanking r;
        // The answer is encoded once, here, so the bare server spends nothing on building packets
        // while it is being timed.
        for (int i = 0; i < 13; ++i) {
            r.AddInfo("B0000000", "p123", 1, 5000, i + 1);
        }
        r.Create();
        fixedAnswer = Frame(r);
        minimalAcceptor = std::make_unique<asio::ip::tcp::acceptor>(
            asio::make_strand(minimalIo),
            asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
        minimalPort = minimalAcceptor->local_endpoint().port();
        // The first accept is queued before the threads start, since io_context::run returns at
        // once when it has no work.
        AcceptMinimal();
        for (int i = 0; i < kMinimalThreads; ++i) {
            minimalThreads.emplace_back([this] { minimalIo.run(); });
        }
    }

    // One connection of the bare server. Each pending handler holds a shared pointer to the
    // session, so it stays alive while an operation is outstanding and goes away when the last
    // handler ends.
    struct MinimalSession : std::enable_shared_from_this<MinimalSession> {
        explicit MinimalSession(asio::ip::tcp::socket s, Fixture& f)
            : socket(std::move(s)), fx(f) {}
        asio::ip::tcp::socket socket;
        Fixture& fx;
        std::array<unsigned char, 4096> buf{};
        Bytes got;
        void Start() {
            auto self = shared_from_this();
            // Reading starts without waiting for this write, as a socket may do both at once. The
            // answer does not overlap the greeting, because the client sends its request after it
            // has read the whole greeting.
            asio::async_write(socket, asio::buffer(fx.greeting), [self](auto, size_t) {});
            Read();
        }
        void Read() {
            auto self = shared_from_this();
            socket.async_read_some(asio::buffer(buf), [self](const asio::error_code& ec, size_t n) {
                if (ec) {
                    return;
                }
                // A request may arrive in pieces, so they are gathered until the 16-byte header
                // and its payload are complete: a payload length of 48 means waiting for 64 bytes.
                self->got.insert(self->got.end(), self->buf.begin(), self->buf.begin() + n);
                if (self->got.size() >= 16) {
                    const auto h = netframe::ReadHeader(self->got.data());
                    if (self->got.size() >= 16 + static_cast<size_t>(h.payloadLength)) {
                        asio::async_write(self->socket, asio::buffer(self->fx.fixedAnswer),
                                          [self](auto, size_t) {
                                              asio::error_code ignored;
                                              // The client waits for the close after its answer.
                                              // Errors are ignored because the client may already
                                              // have gone.
                                              self->socket.shutdown(
                                                  asio::ip::tcp::socket::shutdown_both, ignored);
                                              self->socket.close(ignored);
                                          });
                        return;
                    }
                }
                self->Read();
            });
        }
    };

    void AcceptMinimal() {
        minimalAcceptor->async_accept(
            asio::make_strand(minimalIo),
            [this](const asio::error_code& ec, asio::ip::tcp::socket s) {
                if (!ec) {
                    // The session must be owned by a shared_ptr before Start runs, since Start
                    // calls shared_from_this.
                    std::make_shared<MinimalSession>(std::move(s), *this)->Start();
                }
                // The next accept is queued even after an error, so one failed connection does not
                // end the loop.
                AcceptMinimal();
            });
    }
};

Fixture& Shared() {
    // Built on first use, which is ahead of the timed loop in both callers.
    static Fixture* f = new Fixture();  // lives until the process ends
    return *f;
}

std::mutex gResultsMutex;
std::map<int, double> gMinimalRate;  // clients -> requests/s of the minimal server

enum Kind { KindRanking, KindSendScore, KindMinimal };

// range(0): clients; range(1): server threads (none for the minimal server).
void RunClients(benchmark::State& state, Kind kind) {
    Fixture& fx = Shared();
    const int clients = static_cast<int>(state.range(0));
    // The bare server's runs are registered with one argument, so range(1) is read for the other
    // kinds alone. A thread count with no server makes at() throw.
    const int port = kind == KindMinimal ? fx.minimalPort
                                         : fx.servers.at(static_cast<int>(state.range(1)))->Port();
    std::vector<Bytes> frames;
    // The seed depends on the client count and the kind: 8 clients asking for rankings give 8 * 31
    // + 0 = 248. Repeating a run therefore asks for the same accounts.
    std::mt19937 rng(static_cast<unsigned>(clients) * 31 + kind);
    // Encoding happens before the clock starts. The 512 frames are used in turn, so request 512
    // sends frame 0 again.
    for (int i = 0; i < 512; ++i) {
        const std::string account = AccountOf(static_cast<int>(rng() % kAccounts));
        if (kind == KindSendScore) {
            CPacketScoreSendScore p;
            p.Create(account.c_str(), static_cast<int>(rng() % 1000000));
            frames.push_back(Frame(p));
        } else {
            CPacketScoreReqRanking p;
            p.Create(account.c_str());
            frames.push_back(Frame(p));
        }
    }
    const bool expectAnswer = kind != KindSendScore;
    std::vector<double> latencies;
    int64_t done = 0, failed = 0;
    double seconds = 0;
    for (auto _ : state) {
        std::atomic<int> next{0};
        std::atomic<int64_t> failures{0};
        // Each thread appends to its own vector and needs no lock; the outer vector has its full
        // size before the threads start, so it never moves under them.
        std::vector<std::vector<double>> perThread(static_cast<size_t>(clients));
        const auto start = std::chrono::steady_clock::now();
        std::vector<std::thread> threads;
        for (int c = 0; c < clients; ++c) {
            threads.emplace_back([&, c] {
                // The atomic counter hands out each index once, so a slow client simply takes
                // fewer requests. A thread stops when it draws 3000 or more.
                for (int i = next++; i < kRequestsPerRun; i = next++) {
                    const auto t0 = std::chrono::steady_clock::now();
                    if (!Exchange(port, frames[static_cast<size_t>(i) % frames.size()],
                                  expectAnswer)) {
                        // A failed exchange still adds its latency below and still counts towards
                        // the rate, so read both beside the failed counter.
                        ++failures;
                    }
                    perThread[static_cast<size_t>(c)].push_back(
                        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() -
                                                                  t0)
                            .count());
                }
            });
        }
        // The joins come before perThread and failures are read, and keep the locals captured by
        // reference alive while the threads use them.
        for (auto& t : threads) {
            t.join();
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        for (auto& v : perThread) {
            latencies.insert(latencies.end(), v.begin(), v.end());
        }
        done += kRequestsPerRun;
        failed += failures;
    }
    std::sort(latencies.begin(), latencies.end());
    // Needs sorted latencies. For p = 0.5 and 3000 samples it takes index 1500; the min keeps p =
    // 1 inside the array.
    auto pct = [&](double p) {
        return latencies.empty() ? 0.0
                                 : latencies[std::min(latencies.size() - 1,
                                                      static_cast<size_t>(p * latencies.size()))];
    };
    const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0;
    state.counters["req_per_s"] = rate;
    state.counters["p50_us"] = pct(0.50);
    state.counters["p99_us"] = pct(0.99);
    state.counters["failed"] = static_cast<double>(failed);
    std::lock_guard<std::mutex> l(gResultsMutex);
    if (kind == KindMinimal) {
        gMinimalRate[clients] = rate;
    } else if (gMinimalRate[clients] > 0) {
        // Ratio of requests/s: the reference server's over the bare protocol's.
        state.counters["vs_minimal"] = rate / gMinimalRate[clients];
    }
}

// The store's share of a ranking request: the queries alone, in-process, on the same database.
void BM_StoreRanking(benchmark::State& state) {
    Fixture& fx = Shared();
    AccountStore store;
    store.Open((fx.folder / "bench.sqlite3").string(), 1, nullptr);
    std::mt19937 rng(3);
    for (auto _ : state) {
        // The account lookup is timed together with the ranking query that uses its row.
        const auto row = store.FindAccount(AccountOf(static_cast<int>(rng() % kAccounts)));
        benchmark::DoNotOptimize(store.Ranking(row, 3, 10));
    }
}

void BM_ServerReqRanking(benchmark::State& state) {
    RunClients(state, KindRanking);
}
void BM_ServerSendScore(benchmark::State& state) {
    RunClients(state, KindSendScore);
}
void BM_MinimalAsioServer(benchmark::State& state) {
    RunClients(state, KindMinimal);
}

// The client counts, the same for every server so that the vs_minimal ratios pair up.
void MinimalRuns(benchmark::internal::Benchmark* b) {
    b->ArgName("clients")->Arg(1)->Arg(8)->Arg(64);
    // One iteration is already 3000 requests. Real time is used because the work is done in client
    // threads, which the main thread's CPU time would miss.
    b->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
}
void ServerRuns(benchmark::internal::Benchmark* b) {
    b->ArgNames({"clients", "threads"});
    for (int threads : {kDefaultThreads, 8}) {
        for (int clients : {1, 8, 64}) {
            b->Args({clients, threads});
        }
        if (threads == 8) {
            break;  // the default is 8: measured once
        }
    }
    b->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(BM_StoreRanking)->Unit(benchmark::kMicrosecond);
// Google Benchmark runs in order of registration by default, so this line must stay above the two
// server benchmarks for vs_minimal to have its rates.
BENCHMARK(BM_MinimalAsioServer)->Apply(MinimalRuns);
BENCHMARK(BM_ServerReqRanking)->Apply(ServerRuns);
BENCHMARK(BM_ServerSendScore)->Apply(ServerRuns);

BENCHMARK_MAIN();

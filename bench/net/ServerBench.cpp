// Connection-per-request throughput of the reference server, as the game uses it: connect, read
// the greeting, send one request, read the answer (or the close), from 1, 8 and 64 concurrent
// loopback clients, against accounts whose best scores follow real play (rounds of the autopilot,
// bench/net/round_scores.txt: a few hundred points each), at each count of ST_BENCH_ACCOUNTS
// (default "1000,1000000"; "10000000" imports ten million in bulk batches) on SQLite, and on
// PostgreSQL when ST_TEST_POSTGRES_URL names a database (scripts/with-postgres), where a run of
// two servers sharing it takes a tenth of its requests as new bests. The same client against a
// minimal server with our thread layout (as many loops as the server's, one per core unless
// ST_BENCH_LOOPS names a count, and an accepting thread handing connections round; greet, read,
// answer a fixed packet, close) gives the protocol's floor; it runs first, and each server run's
// vs_minimal counter is its rate over the minimal server's at the same client count, vs_smallest
// its rate over the same run at the smallest account count.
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
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/net/PostgresScratch.h"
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

constexpr int kRequestsPerRun = 10000;
constexpr int kImportBatch = 100000;

// Account counts of the runs (ST_BENCH_ACCOUNTS, comma-separated).
std::vector<int> AccountCounts() {
    const char* env = std::getenv("ST_BENCH_ACCOUNTS");
    std::stringstream list(env && *env ? env : "1000,1000000");
    std::vector<int> out;
    for (std::string item; std::getline(list, item, ',');) {
        if (!item.empty()) {
            out.push_back(std::max(1, std::atoi(item.c_str())));
        }
    }
    return out;
}

// Loops of every server of the run, the minimal one included: the server's default (one per
// core) unless ST_BENCH_LOOPS names a count.
int Loops() {
    const char* env = std::getenv("ST_BENCH_LOOPS");
    GameServerOptions o;
    o.threads = env && *env ? std::max(1, std::atoi(env)) : 0;
    return o.LoopCount();
}

// Round scores of real play, one a line.
std::vector<int> RoundScores() {
    std::vector<int> scores;
    std::ifstream in(ST_ROUND_SCORES);
    for (int v; in >> v;) {
        scores.push_back(v);
    }
    if (scores.empty()) {
        std::fprintf(stderr, "bench_net_server: no round scores in %s\n", ST_ROUND_SCORES);
        std::exit(1);
    }
    return scores;
}

// A player's best: the best of a few rounds (1 to 20, most play few), each a real round's score
// moved by up to half a hit's worth either way, so that the bests spread like play, not evenly.
int BestScore(std::mt19937& rng, const std::vector<int>& rounds) {
    const int played =
        1 + static_cast<int>(std::min<unsigned>(19, rng() % 8 + rng() % 8 + rng() % 6));
    int best = 0;
    for (int i = 0; i < played; ++i) {
        const int round = rounds[rng() % rounds.size()] + static_cast<int>(rng() % 101) - 50;
        best = std::max(best, round);
    }
    return best;
}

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

// The minimal server: our thread layout with nothing behind it. Greets, reads one frame,
// answers a fixed packet, closes.
struct MinimalServer {
    std::vector<std::unique_ptr<asio::io_context>> loops;
    asio::io_context acceptLoop{1};
    asio::ip::tcp::acceptor acceptor{acceptLoop};
    std::vector<asio::executor_work_guard<asio::io_context::executor_type>> keep;
    std::vector<std::thread> threads;
    size_t next = 0;
    int port = 0;
    // Asynchronous writes refer to these bytes without copying them, so they are filled before the
    // first accept and must not change afterwards.
    Bytes greeting, fixedAnswer;

    explicit MinimalServer(int loopCount) {
        CPacketBase g(1, 1);
        g.Create();
        greeting = Frame(g);
        CPacketScoreResRanking r;
        for (int i = 0; i < 13; ++i) {
            r.AddInfo("B0000000", "p123", 1, 500, i + 1);
        }
        r.Create();
        fixedAnswer = Frame(r);
        const asio::ip::tcp::endpoint at(asio::ip::make_address("127.0.0.1"), 0);
        acceptor.open(at.protocol());
        acceptor.set_option(asio::ip::tcp::acceptor::reuse_address(true));
        acceptor.bind(at);
        acceptor.listen(asio::socket_base::max_listen_connections);
        port = acceptor.local_endpoint().port();
        for (int i = 0; i < loopCount; ++i) {
            loops.push_back(std::make_unique<asio::io_context>(1));
        }
        Accept();
        keep.push_back(asio::make_work_guard(acceptLoop));
        threads.emplace_back([this] { acceptLoop.run(); });
        for (auto& loop : loops) {
            keep.push_back(asio::make_work_guard(*loop));
            threads.emplace_back([&loop] { loop->run(); });
        }
    }
    ~MinimalServer() {
        acceptLoop.stop();
        for (auto& loop : loops) {
            loop->stop();
        }
        for (auto& t : threads) {
            t.join();
        }
    }

    struct Session : std::enable_shared_from_this<Session> {
        Session(asio::ip::tcp::socket s, MinimalServer& m) : socket(std::move(s)), server(m) {}
        asio::ip::tcp::socket socket;
        MinimalServer& server;
        std::array<unsigned char, 4096> buf{};
        Bytes got;
        void Start() {
            auto self = shared_from_this();
            asio::async_write(socket, asio::buffer(server.greeting), [self](auto, size_t) {});
            Read();
        }
        void Read() {
            auto self = shared_from_this();
            socket.async_read_some(asio::buffer(buf), [self](const asio::error_code& ec, size_t n) {
                if (ec) {
                    return;
                }
                self->got.insert(self->got.end(), self->buf.begin(), self->buf.begin() + n);
                if (self->got.size() >= 16) {
                    const auto h = netframe::ReadHeader(self->got.data());
                    if (self->got.size() >= 16 + static_cast<size_t>(h.payloadLength)) {
                        asio::async_write(self->socket, asio::buffer(self->server.fixedAnswer),
                                          [self](auto, size_t) {
                                              asio::error_code ignored;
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

    void Accept() {
        asio::io_context& loop = *loops[next++ % loops.size()];
        acceptor.async_accept(loop,
                              [this, &loop](const asio::error_code& ec, asio::ip::tcp::socket s) {
                                  if (!ec) {
                                      auto session = std::make_shared<Session>(std::move(s), *this);
                                      asio::post(loop, [session] { session->Start(); });
                                  }
                                  if (acceptor.is_open()) {
                                      Accept();
                                  }
                              });
    }
};

// One database with `accounts` imported and the servers on it: one, or two sharing PostgreSQL.
struct Fixture {
    fs::path folder;
    std::unique_ptr<PostgresScratch> scratch;  // a fresh PostgreSQL database of this run's
    std::string database;
    int accounts = 0;
    std::vector<std::unique_ptr<GameServer>> servers;
    std::vector<int> bests;  // by account

    Fixture(const std::string& postgresUrl, int count, int serverCount) : accounts(count) {
        std::string pattern = (fs::temp_directory_path() / "st-bench-server-XXXXXX").string();
        folder = mkdtemp(pattern.data());
        if (!postgresUrl.empty()) {
            scratch = std::make_unique<PostgresScratch>(postgresUrl);
            if (!scratch->Ok()) {
                std::exit(1);
            }
        }
        database = scratch ? scratch->Url() : (folder / "bench.sqlite3").string();
        const auto rounds = RoundScores();
        std::mt19937 rng(7);
        bests.resize(static_cast<size_t>(count));
        for (int& b : bests) {
            b = BestScore(rng, rounds);
        }
        {
            AccountStore store;
            if (!store.Open(database, 1, nullptr)) {
                std::fprintf(stderr, "bench_net_server: cannot open %s\n", database.c_str());
                std::exit(1);
            }
            {
                const auto started = std::chrono::steady_clock::now();
                for (int from = 0; from < count; from += kImportBatch) {
                    std::vector<AccountStore::ImportRow> rows;
                    for (int i = from; i < std::min(count, from + kImportBatch); ++i) {
                        char fid[16];
                        std::snprintf(fid, sizeof(fid), "B%07d", i);
                        rows.push_back({AccountOf(i), fid, "p" + std::to_string(i % 1000),
                                        static_cast<int>(rng() % 105), static_cast<int>(rng() % 5),
                                        bests[static_cast<size_t>(i)]});
                    }
                    if (!store.Import(rows)) {
                        std::fprintf(stderr, "bench_net_server: import failed\n");
                        std::exit(1);
                    }
                }
                std::fprintf(
                    stderr, "bench_net_server: imported %d accounts into %s in %.1f s\n", count,
                    postgresUrl.empty() ? "SQLite" : "PostgreSQL",
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - started)
                        .count());
            }
        }
        for (int i = 0; i < serverCount; ++i) {
            GameServerOptions o;
            o.port = 0;
            o.httpPort = -1;
            o.threads = Loops();
            o.databasePath = database;
            o.maxConnectionsPerAddress = 0;  // every client is on 127.0.0.1
            servers.push_back(std::make_unique<GameServer>(o));
            std::string error;
            if (!servers.back()->Start(&error)) {
                std::fprintf(stderr, "bench_net_server: %s\n", error.c_str());
                std::exit(1);
            }
        }
    }

    ~Fixture() {
        servers.clear();
        scratch.reset();
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
};

MinimalServer& Minimal() {
    static MinimalServer* m = new MinimalServer(Loops());  // lives until the process ends
    return *m;
}

// The fixture of the run at hand (one at a time: the previous one's database goes first).
std::unique_ptr<Fixture> gFixture;
std::string gFixtureKey;
Fixture& FixtureFor(const std::string& postgresUrl, int accounts, int servers) {
    const std::string key =
        postgresUrl + "/" + std::to_string(accounts) + "/" + std::to_string(servers);
    if (key != gFixtureKey) {
        gFixture.reset();
        gFixture = std::make_unique<Fixture>(postgresUrl, accounts, servers);
        gFixtureKey = key;
    }
    return *gFixture;
}

std::mutex gResultsMutex;
std::map<int, double> gMinimalRate;           // clients -> requests/s of the minimal server
std::map<std::string, double> gSmallestRate;  // run name without its account count -> rate

enum Kind { KindRanking, KindSendScore, KindMixed, KindMinimal };

struct Run {
    Kind kind;
    std::string postgresUrl;  // empty: SQLite
    int accounts;
    int servers;
    int clients;
    std::string baseline;  // key of the vs_1k ratio
};

void RunClients(benchmark::State& state, const Run& run) {
    std::vector<int> ports;
    Fixture* fx = nullptr;
    if (run.kind == KindMinimal) {
        ports.push_back(Minimal().port);
    } else {
        fx = &FixtureFor(run.postgresUrl, run.accounts, run.servers);
        for (auto& server : fx->servers) {
            ports.push_back(server->Port());
        }
    }
    const int accounts = fx ? fx->accounts : 1;
    struct Request {
        Bytes frame;
        bool answered;
    };
    std::vector<Request> requests;
    std::mt19937 rng(static_cast<unsigned>(run.clients) * 31 + run.kind);
    // As many requests as a run sends, so that each new best is new when it is sent.
    for (int i = 0; i < kRequestsPerRun; ++i) {
        const int who = static_cast<int>(rng() % static_cast<unsigned>(accounts));
        const std::string account = AccountOf(who);
        // Mixed: a tenth are new bests (a hit or two above the player's best).
        if (run.kind == KindSendScore || (run.kind == KindMixed && i % 10 == 0)) {
            CPacketScoreSendScore p;
            int& best = fx->bests[static_cast<size_t>(who)];
            best = std::min(999999, best + 1 + static_cast<int>(rng() % 100));
            p.Create(account.c_str(), best);
            requests.push_back({Frame(p), false});
        } else {
            CPacketScoreReqRanking p;
            p.Create(account.c_str());
            requests.push_back({Frame(p), true});
        }
    }
    // One untimed pass first: the runs compare warm servers (a fresh connection's first reads of
    // a large file are page faults, which would otherwise be most of a short run at 10M).
    if (run.kind != KindMinimal) {
        std::vector<std::thread> warm;
        std::atomic<int> at{0};
        for (int c = 0; c < std::min(run.clients, 16); ++c) {
            warm.emplace_back([&] {
                for (int i = at++; i < kRequestsPerRun; i = at++) {
                    const Request& r = requests[static_cast<size_t>(i) % requests.size()];
                    if (!r.answered) {
                        continue;  // new bests are not warmed: they would change the ranking
                    }
                    Exchange(ports[static_cast<size_t>(i) % ports.size()], r.frame, true);
                }
            });
        }
        for (auto& t : warm) {
            t.join();
        }
    }
    std::vector<double> latencies;
    int64_t done = 0, failed = 0;
    double seconds = 0;
    for (auto _ : state) {
        std::atomic<int> next{0};
        std::atomic<int64_t> failures{0};
        std::vector<std::vector<double>> perThread(static_cast<size_t>(run.clients));
        const auto start = std::chrono::steady_clock::now();
        std::vector<std::thread> threads;
        for (int c = 0; c < run.clients; ++c) {
            threads.emplace_back([&, c] {
                for (int i = next++; i < kRequestsPerRun; i = next++) {
                    const Request& r = requests[static_cast<size_t>(i) % requests.size()];
                    const auto t0 = std::chrono::steady_clock::now();
                    if (!Exchange(ports[static_cast<size_t>(i) % ports.size()], r.frame,
                                  r.answered)) {
                        ++failures;
                    }
                    perThread[static_cast<size_t>(c)].push_back(
                        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() -
                                                                  t0)
                            .count());
                }
            });
        }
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
    if (run.kind == KindMinimal) {
        gMinimalRate[run.clients] = rate;
        return;
    }
    if (gMinimalRate[run.clients] > 0) {
        // Ratio of requests/s: the reference server's over the bare protocol's.
        state.counters["vs_minimal"] = rate / gMinimalRate[run.clients];
    }
    // Ratio to the same run at the smallest account count (the first one run).
    auto [it, first] = gSmallestRate.emplace(run.baseline, rate);
    if (!first && it->second > 0) {
        state.counters["vs_smallest"] = rate / it->second;
    }
}

// The store's share of a ranking request: the queries alone, in-process.
void StoreRanking(benchmark::State& state, const std::string& postgresUrl, int accounts) {
    Fixture& fx = FixtureFor(postgresUrl, accounts, 1);
    AccountStore store;
    store.Open(fx.database, 1, nullptr);
    std::mt19937 rng(3);
    for (auto _ : state) {
        const auto row =
            store.FindAccount(AccountOf(static_cast<int>(rng() % static_cast<unsigned>(accounts))));
        benchmark::DoNotOptimize(store.Ranking(row, 3, 10));
    }
}

void Register(const std::string& name, const Run& run) {
    benchmark::RegisterBenchmark(name.c_str(),
                                 [run](benchmark::State& state) { RunClients(state, run); })
        ->Iterations(1)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<int> counts = AccountCounts();
    const char* pg = std::getenv("ST_TEST_POSTGRES_URL");
    std::vector<std::pair<std::string, std::string>> databases = {{"SQLite", ""}};
    if (pg && *pg) {
        databases.push_back({"PostgreSQL", pg});
    }
    const int clientCounts[] = {1, 8, 64};
    for (int clients : clientCounts) {
        Register("MinimalServer/clients:" + std::to_string(clients),
                 {KindMinimal, "", 0, 0, clients, ""});
    }
    // Runs of one database and account count together, so that each is imported once.
    for (const auto& [db, url] : databases) {
        for (int accounts : counts) {
            const std::string at = db + "/accounts:" + std::to_string(accounts);
            benchmark::RegisterBenchmark(("StoreRanking/" + at).c_str(),
                                         [url = url, accounts](benchmark::State& state) {
                                             StoreRanking(state, url, accounts);
                                         })
                ->Unit(benchmark::kMicrosecond);
            for (int clients : clientCounts) {
                const std::string c = "/clients:" + std::to_string(clients);
                Register("ReqRanking/" + at + c,
                         {KindRanking, url, accounts, 1, clients, "ReqRanking/" + db + c});
                Register("SendScore/" + at + c,
                         {KindSendScore, url, accounts, 1, clients, "SendScore/" + db + c});
            }
            if (!url.empty()) {
                // Two servers on the one database, a tenth of the requests new bests.
                const std::string c = "/clients:64";
                Register("Mixed2Servers/" + at + c,
                         {KindMixed, url, accounts, 2, 64, "Mixed2Servers/" + db + c});
            }
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    gFixture.reset();
    return 0;
}

/*
 * Answers framed game requests over TCP and, if an HTTP port is set, serves files over HTTP.
 * Accept runs on a thread of its own and deals connections out to the worker loops in turn. There
 * a Session sends a greeting, gathers one framed request, passes it to the RequestHandler shared
 * by all loops, and closes after writing the answer. Start opens the store and binds the ports
 * before it starts the loop threads; Stop joins those threads before it closes the acceptor.
 */
#include "server/GameServer.h"

#include <httplib.h>

#include <pthread.h>
#include <sys/socket.h>

#include <array>
#include <asio.hpp>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <thread>
#include <vector>

#include "net/Crc32.h"
#include "net/FrameCodec.h"
#include "server/AccountStore.h"
#include "server/FileLookup.h"
#include "server/RequestHandler.h"

namespace fs = std::filesystem;

namespace {

const unsigned char kGreeting[8] = {0, 0, 0, 1, 0, 0, 0, 1};
constexpr std::chrono::milliseconds kAcceptBackoff{50};

unsigned char RandomByte() {
    // One generator per thread, so the loops draw without a lock.
    thread_local std::mt19937 rng{std::random_device{}()};
    return static_cast<unsigned char>(rng() & 0xFF);
}

// Wraps a packet for sending. The four random bytes are drawn anew for every frame.
std::vector<unsigned char> FrameOf(const unsigned char* packet, int length, const Crc32& crc,
                                   const CEncryptDataUtil& scrambler) {
    const unsigned char filler[3] = {RandomByte(), RandomByte(), RandomByte()};
    return netframe::Encode(packet, length, RandomByte(), filler, crc, scrambler);
}

// One connection: greeting, one request, its answer, close. All its handlers run on the one
// thread of its loop.
class Session : public std::enable_shared_from_this<Session> {
public:
    // Starts nothing yet: shared_from_this works only once a shared_ptr owns the session, so the
    // first operations wait for Start.
    Session(asio::ip::tcp::socket socket, RequestHandler& handler, const Crc32& crc,
            const CEncryptDataUtil& scrambler, std::chrono::milliseconds idle,
            std::chrono::milliseconds deadline)
        : socket_(std::move(socket)),
          timer_(socket_.get_executor()),
          handler_(handler),
          crc_(crc),
          scrambler_(scrambler),
          reassembler_(crc, scrambler),
          idle_(idle),
          deadline_(deadline) {}

    void Start() {
        // Kept in a member because async_write refers to the bytes until it completes; answer_ is
        // one for the same reason.
        greeting_ = FrameOf(kGreeting, sizeof(kGreeting), crc_, scrambler_);
        // Each pending operation holds such a pointer. The session is destroyed when the last of
        // its handlers is gone, and nothing else has to keep a list of sessions.
        auto self = shared_from_this();
        asio::async_write(socket_, asio::buffer(greeting_),
                          [self](const asio::error_code& ec, size_t) {
                              if (ec) {
                                  self->Close();
                              }
                          });
        // The idle wait restarts with every read but never runs past the deadline, so a peer
        // trickling bytes cannot hold its connection (and a descriptor) for longer than one
        // request may take.
        deadlineAt_ = std::chrono::steady_clock::now() + deadline_;
        ArmTimer();
        Read();
    }

private:
    void ArmTimer() {
        // With 10 seconds idle and a 30 second deadline, a read at 25 seconds sets the timer to
        // 30, not 35. Setting a new time cancels the earlier wait, whose handler then gets an
        // error and does nothing.
        timer_.expires_at(std::min(std::chrono::steady_clock::now() + idle_, deadlineAt_));
        auto self = shared_from_this();
        timer_.async_wait([self](const asio::error_code& ec) {
            if (!ec) {
                self->Close();  // idle for too long, or past the deadline
            }
        });
    }

    void Read() {
        auto self = shared_from_this();
        socket_.async_read_some(asio::buffer(buffer_),
                                [self](const asio::error_code& ec, size_t n) {
                                    // closed_ is tested too because a read may have completed,
                                    // with its handler already queued, when the timer closed the
                                    // session.
                                    if (ec || self->closed_) {
                                        self->Close();
                                        return;
                                    }
                                    self->OnBytes(n);
                                });
    }

    void OnBytes(size_t n) {
        // These are filled in by the callback during Feed. The request is acted on only after Feed
        // has returned, when the result for the whole chunk is known.
        bool gotFrame = false, frameOk = false;
        std::vector<unsigned char> request;
        const auto result = reassembler_.Feed(
            buffer_.data(), n, [&](bool crcOk, unsigned char* payload, int length) {
                if (!gotFrame) {  // one request per connection: later frames are ignored
                    gotFrame = true;
                    frameOk = crcOk;
                    // A copy, so the request does not depend on the reassembler's memory after the
                    // callback.
                    request.assign(payload, payload + length);
                }
            });
        if (result != netframe::Reassembler::Result::Ok || (gotFrame && !frameOk)) {
            Close();  // a bad frame
            return;
        }
        // The frame is not complete yet. The reassembler is a member and carries over to the next
        // read.
        if (!gotFrame) {
            ArmTimer();
            Read();
            return;
        }
        std::vector<unsigned char> reply;
        // Runs on the loop's thread, so the other sessions of this loop wait until it returns.
        // Sessions on other loops may be inside the same handler at that moment.
        const auto outcome = handler_.Handle(request.data(), request.size(), reply);
        // Any other outcome ends the connection without a reply.
        if (outcome != RequestHandler::Outcome::Answer) {
            Close();
            return;
        }
        answer_ = FrameOf(reply.data(), static_cast<int>(reply.size()), crc_, scrambler_);
        // No further read is started, and the timer set earlier keeps running, so it also limits
        // how long the answer may take to send.
        auto self = shared_from_this();
        asio::async_write(socket_, asio::buffer(answer_),
                          [self](const asio::error_code&, size_t) { self->Close(); });
    }

    void Close() {
        // Closing the socket aborts the operations still pending, and their handlers call Close
        // again.
        if (closed_) {
            return;
        }
        closed_ = true;
        asio::error_code ignored;
        timer_.cancel();
        socket_.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
        socket_.close(ignored);
    }

    asio::ip::tcp::socket socket_;
    asio::steady_timer timer_;
    RequestHandler& handler_;
    const Crc32& crc_;
    const CEncryptDataUtil& scrambler_;
    netframe::Reassembler reassembler_;
    std::chrono::milliseconds idle_;
    std::chrono::milliseconds deadline_;
    std::chrono::steady_clock::time_point deadlineAt_;
    std::array<unsigned char, 4096> buffer_{};
    std::vector<unsigned char> greeting_;
    std::vector<unsigned char> answer_;
    bool closed_ = false;
};

// The extension is compared as written: ".PNG" is sent as text/plain.
std::string ContentType(const fs::path& p) {
    const std::string ext = p.extension().string();
    if (ext == ".png") {
        return "image/png";
    }
    if (ext == ".plist" || ext == ".xml") {
        return "application/xml";
    }
    if (ext == ".json") {
        return "application/json";
    }
    return "text/plain";
}

}  // namespace

// The order of the members matters. The constructor builds scrambler from options, handler from
// store and acceptor from acceptLoop, each declared earlier. On destruction the loops go before
// handler, scrambler and crc, which the sessions left in them refer to.
class GameServer::Impl {
public:
    explicit Impl(GameServerOptions o)
        : options(std::move(o)),
          scrambler(options.scrambleTable ? CEncryptDataUtil(*options.scrambleTable)
                                          : CEncryptDataUtil()),
          handler(store),
          loops(MakeLoops(std::max(1, options.threads))),
          acceptor(acceptLoop),
          acceptRetry(acceptLoop) {}

    // One single-threaded loop per worker thread: a connection lives on one loop from accept to
    // close, so its handlers never hop between threads and no loop's queue is shared (one
    // io_context run by many threads serialises them all on its one lock and wakes threads for
    // every hand-off, which made 8 threads slower than 4).
    static std::vector<std::unique_ptr<asio::io_context>> MakeLoops(int n) {
        std::vector<std::unique_ptr<asio::io_context>> out;
        for (int i = 0; i < n; ++i) {
            // The 1 tells asio that a single thread will run this loop.
            out.push_back(std::make_unique<asio::io_context>(1));
        }
        return out;
    }

    void Accept() {
        // Round robin: with four loops, the fifth connection goes to the first loop again. The new
        // socket belongs to this loop, although the accept handler runs on acceptLoop.
        asio::io_context& loop = *loops[nextLoop++ % loops.size()];
        acceptor.async_accept(
            loop, [this, &loop](const asio::error_code& ec, asio::ip::tcp::socket socket) {
                // A closed acceptor ends the chain here; accepting on it again would only fail.
                if (!acceptor.is_open()) {
                    return;
                }
                if (!ec) {
                    // The session starts on its own loop: the greeting's write and every later
                    // step run on that one thread, none on the accepting one.
                    auto session =
                        std::make_shared<Session>(std::move(socket), handler, crc, scrambler,
                                                  Milliseconds(options.idleTimeoutSeconds),
                                                  Milliseconds(options.requestTimeoutSeconds));
                    asio::post(loop, [session] { session->Start(); });
                } else {
                    // Relaxed order is enough for a count that guards no other data.
                    acceptFailures.fetch_add(1, std::memory_order_relaxed);
                    if (OutOfResources(ec)) {
                        // The pending connection stays queued: accepting again at once would fail
                        // again at once and spin a core. Open connections go on meanwhile and free
                        // descriptors as they end.
                        acceptRetry.expires_after(kAcceptBackoff);
                        acceptRetry.async_wait([this](const asio::error_code& waited) {
                            if (!waited) {
                                Accept();
                            }
                        });
                        // The timer carries on the chain. Falling through would start a second
                        // accept beside it.
                        return;
                    }
                }
                Accept();
            });
    }

    // Tells a shortage of descriptors or memory from errors of a single connection, after which
    // Accept goes on at once.
    static bool OutOfResources(const asio::error_code& ec) {
        if (ec.category() != asio::system_category()) {
            return false;
        }
        const int e = ec.value();
        return e == EMFILE || e == ENFILE || e == ENOBUFS || e == ENOMEM;
    }

    static std::chrono::milliseconds Milliseconds(double seconds) {
        // At least one millisecond: 0 or a negative setting gives 1, and 2.5 gives 2500.
        return std::chrono::milliseconds(static_cast<int64_t>(std::max(0.001, seconds) * 1000.0));
    }

    void ServeFile(const std::string& folder, const httplib::Request& req, httplib::Response& res) {
        // Each route has its own folder as root, so a request under ad_info cannot name a file of
        // app_info. An unset filesDir gives an empty path, and so a 404.
        const fs::path file =
            options.filesDir.empty()
                ? fs::path()
                : FileUnder(fs::path(options.filesDir) / folder, req.matches[1].str());
        std::ifstream in(file, std::ios::binary);
        if (file.empty() || !in) {
            res.status = 404;
            return;
        }
        // The whole file is read into memory before it is sent.
        std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        res.set_content(body, ContentType(file).c_str());
    }

    GameServerOptions options;
    Crc32 crc;
    CEncryptDataUtil scrambler;
    AccountStore store;
    RequestHandler handler;
    std::vector<std::unique_ptr<asio::io_context>> loops;
    // Accepting has a thread of its own, so that no request's database work delays it.
    asio::io_context acceptLoop{1};
    // Without a guard, run() returns as soon as a loop has nothing pending, and a worker thread
    // would end before its first connection.
    std::vector<asio::executor_work_guard<asio::io_context::executor_type>> keepRunning;
    size_t nextLoop = 0;  // the acceptor's loop alone touches it
    asio::ip::tcp::acceptor acceptor;
    asio::steady_timer acceptRetry;
    std::atomic<uint64_t> acceptFailures{0};
    std::vector<std::thread> workers;
    int port = 0;
    httplib::Server http;
    std::thread httpThread;
    int httpPort = -1;
    bool running = false;
};

GameServer::GameServer(GameServerOptions options)
    : impl_(std::make_unique<Impl>(std::move(options))) {}

GameServer::~GameServer() {
    // The threads must be joined before Impl goes: destroying a std::thread that is still joinable
    // ends the process.
    Stop();
}

int GameServer::Port() const {
    return impl_->port;
}

int GameServer::HttpPort() const {
    return impl_->httpPort;
}

uint64_t GameServer::AcceptFailures() const {
    return impl_->acceptFailures.load(std::memory_order_relaxed);
}

bool GameServer::Start(std::string* error) {
    Impl& s = *impl_;
    if (s.running) {
        return true;
    }
    // Stop copes with a partial start: it joins only the threads that exist, and closing an
    // unopened acceptor does no harm.
    auto fail = [&](const std::string& why) {
        if (error) {
            *error = why;
        }
        Stop();
        return false;
    };
    // The same formula sizes loops in the constructor. It gives one database connection per loop
    // and keeps the index in the thread loop below within range.
    const int threads = std::max(1, s.options.threads);
    if (s.options.databasePath.empty()) {
        return fail("no database path");
    }
    std::string dbError;
    if (!s.store.Open(s.options.databasePath, threads, &dbError)) {
        return fail("database: " + dbError);
    }
    asio::error_code ec;
    const auto address = asio::ip::make_address(s.options.listenAddress, ec);
    if (ec) {
        return fail("bad listen address: " + s.options.listenAddress);
    }
    const asio::ip::tcp::endpoint endpoint(address, static_cast<unsigned short>(s.options.port));
    s.acceptor.open(endpoint.protocol(), ec);
    if (!ec) {
        s.acceptor.set_option(asio::ip::tcp::acceptor::reuse_address(true), ec);
        s.acceptor.bind(endpoint, ec);
    }
    if (!ec) {
        s.acceptor.listen(asio::socket_base::max_listen_connections, ec);
    }
    if (ec) {
        return fail("game port " + std::to_string(s.options.port) + ": " + ec.message());
    }
    // Read back from the socket, because with port 0 the system chooses one.
    s.port = s.acceptor.local_endpoint().port();

    // A negative port leaves HTTP off, and HttpPort() stays at -1.
    if (s.options.httpPort >= 0) {
        // The library's default adds SO_REUSEPORT, with which a second server on a busy port
        // binds silently and takes half of its requests. SO_REUSEADDR alone only allows a restart
        // over connections left in TIME_WAIT.
        s.http.set_socket_options([](socket_t sock) {
            const int yes = 1;
            setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
        });
        s.http.Get("/tallgrass/ad_info/(.+)",
                   [&s](const httplib::Request& req, httplib::Response& res) {
                       s.ServeFile("ad_info", req, res);
                   });
        s.http.Get("/tallgrass/app_info/(.+)",
                   [&s](const httplib::Request& req, httplib::Response& res) {
                       s.ServeFile("app_info", req, res);
                   });
        if (s.options.httpPort == 0) {
            s.httpPort = s.http.bind_to_any_port(s.options.listenAddress);
        } else if (s.http.bind_to_port(s.options.listenAddress, s.options.httpPort)) {
            s.httpPort = s.options.httpPort;
        }
        // Covers both ways of binding: bind_to_any_port returns -1 on failure, and a failed
        // bind_to_port leaves httpPort at its initial -1.
        if (s.httpPort <= 0) {
            s.httpPort = -1;
            return fail("HTTP port " + std::to_string(s.options.httpPort) + " cannot be bound");
        }
        // listen_after_bind blocks until stop(), so it needs its own thread.
        s.httpThread = std::thread([&s] { s.http.listen_after_bind(); });
        // stop() only reaches a server that is already listening.
        while (!s.http.is_running()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // Queued before any loop thread exists, so this call and the accept thread do not use nextLoop
    // at the same time.
    s.Accept();
    s.keepRunning.push_back(asio::make_work_guard(s.acceptLoop));
    s.workers.emplace_back([&s] {
        pthread_setname_np(pthread_self(), "st-accept");
        s.acceptLoop.run();
    });
    for (int i = 0; i < threads; ++i) {
        asio::io_context& loop = *s.loops[static_cast<size_t>(i)];
        s.keepRunning.push_back(asio::make_work_guard(loop));
        // i is copied because it changes with the next turn; loop refers to an object that Impl
        // owns until after the join.
        s.workers.emplace_back([&loop, i] {
            // Linux allows 15 characters in a thread name: these eight leave room for a
            // seven-digit number.
            pthread_setname_np(pthread_self(), ("st-loop-" + std::to_string(i)).c_str());
            loop.run();
        });
    }
    s.running = true;
    return true;
}

// May be called again, or without a successful Start; the destructor relies on this.
void GameServer::Stop() {
    Impl& s = *impl_;
    // Stopping the loop first leaves the acceptor and the sessions to this thread alone.
    s.acceptLoop.stop();
    for (auto& loop : s.loops) {
        loop->stop();
    }
    // stop() lets a handler that is already running finish, so this can wait for one request's
    // database work. Handlers not yet run stay in their loops with their sessions until the loops
    // are destroyed.
    for (std::thread& t : s.workers) {
        t.join();
    }
    s.workers.clear();
    s.keepRunning.clear();
    asio::error_code ignored;
    s.acceptor.close(ignored);
    // Joinable only once the HTTP server has been started.
    if (s.httpThread.joinable()) {
        s.http.stop();
        s.httpThread.join();
    }
    s.running = false;
}

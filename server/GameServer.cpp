#include "server/GameServer.h"

#include <httplib.h>

#include <pthread.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <asio.hpp>
#include <atomic>
#include <cctype>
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
#include "server/HttpFileService.h"
#include "server/PeerLimit.h"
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

// What a connection of either port has: its socket, its place in the per-address count, and one
// timer that closes it once it has been idle too long or reaches its deadline, whichever comes
// first, so a peer trickling bytes cannot hold a connection (and a descriptor) for longer than one
// request may take. All its handlers run on the one thread of its loop.
class BoundedSession : public std::enable_shared_from_this<BoundedSession> {
public:
    virtual ~BoundedSession() = default;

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

protected:
    BoundedSession(asio::ip::tcp::socket socket, std::unique_ptr<PeerLimit::Slot> slot,
                   std::chrono::milliseconds idle, std::chrono::milliseconds deadline)
        : socket_(std::move(socket)),
          slot_(std::move(slot)),
          timer_(socket_.get_executor()),
          idle_(idle),
          deadlineAt_(std::chrono::steady_clock::now() + deadline) {}

    // Closes after `wait` with nothing done, never later than the deadline.
    void ArmTimer(std::chrono::milliseconds wait) {
        timer_.expires_at(std::min(std::chrono::steady_clock::now() + wait, deadlineAt_));
        auto self = shared_from_this();
        timer_.async_wait([self](const asio::error_code& ec) {
            if (!ec) {
                self->Close();  // idle for too long, or past the deadline
            }
        });
    }
    void ArmTimer() { ArmTimer(idle_); }

    // The next bytes go to OnBytes(n) in buffer_.
    void Read() {
        auto self = shared_from_this();
        socket_.async_read_some(asio::buffer(buffer_),
                                [self](const asio::error_code& ec, size_t n) {
                                    if (ec || self->closed_) {
                                        self->Close();
                                        return;
                                    }
                                    self->OnBytes(n);
                                });
    }
    virtual void OnBytes(size_t n) = 0;

    // Writes `bytes` (kept alive by the session), then closes.
    template <typename Bytes>
    void WriteThenClose(const Bytes& bytes) {
        auto self = shared_from_this();
        asio::async_write(socket_, asio::buffer(bytes),
                          [self](const asio::error_code&, size_t) { self->Close(); });
    }

    asio::ip::tcp::socket socket_;
    std::unique_ptr<PeerLimit::Slot> slot_;
    asio::steady_timer timer_;
    const std::chrono::milliseconds idle_;
    const std::chrono::steady_clock::time_point deadlineAt_;
    std::array<unsigned char, 4096> buffer_{};
    bool closed_ = false;
};

// One game connection: greeting, one request, its answer, close.
class Session : public BoundedSession {
public:
    Session(asio::ip::tcp::socket socket, std::unique_ptr<PeerLimit::Slot> slot,
            RequestHandler& handler, const Crc32& crc, const CEncryptDataUtil& scrambler,
            std::chrono::milliseconds idle, std::chrono::milliseconds deadline, size_t maxRequest)
        : BoundedSession(std::move(socket), std::move(slot), idle, deadline),
          handler_(handler),
          crc_(crc),
          scrambler_(scrambler),
          reassembler_(crc, scrambler),
          maxFrame_(netframe::kHeaderSize + maxRequest) {}

    void Start() {
        greeting_ = FrameOf(kGreeting, sizeof(kGreeting), crc_, scrambler_);
        auto self = shared_from_this();
        asio::async_write(socket_, asio::buffer(greeting_),
                          [self](const asio::error_code& ec, size_t) {
                              if (ec) {
                                  self->Close();
                              }
                          });
        ArmTimer();
        Read();
    }

private:
    void OnBytes(size_t n) override {
        // A request is a few hundred bytes: this server's own limit, far below the frame
        // format's, bounds what one peer may make it hold. Bytes past the first frame's limit are
        // never buffered; a header announcing more ends the connection at once.
        n = std::min(n, maxFrame_ - received_);
        const size_t headBytes = std::min<size_t>(
            n, netframe::kHeaderSize - std::min<size_t>(received_, netframe::kHeaderSize));
        std::copy_n(buffer_.begin(), headBytes, head_.begin() + received_);
        received_ += n;
        const bool headerJustComplete =
            received_ >= netframe::kHeaderSize && received_ - n < netframe::kHeaderSize;
        if (headerJustComplete &&
            static_cast<size_t>(std::max(0, netframe::ReadHeader(head_.data()).payloadLength)) +
                    netframe::kHeaderSize >
                maxFrame_) {
            Close();
            return;
        }
        bool gotFrame = false, frameOk = false;
        std::vector<unsigned char> request;
        const auto result = reassembler_.Feed(
            buffer_.data(), n, [&](bool crcOk, unsigned char* payload, int length) {
                if (!gotFrame) {  // one request per connection: later frames are ignored
                    gotFrame = true;
                    frameOk = crcOk;
                    request.assign(payload, payload + length);
                }
            });
        if (result != netframe::Reassembler::Result::Ok || (gotFrame && !frameOk)) {
            Close();  // a bad frame
            return;
        }
        if (!gotFrame) {
            if (received_ >= maxFrame_) {
                Close();  // longer than any request may be
                return;
            }
            ArmTimer();
            Read();
            return;
        }
        std::vector<unsigned char> reply;
        const auto outcome = handler_.Handle(request.data(), request.size(), reply);
        if (outcome != RequestHandler::Outcome::Answer) {
            Close();
            return;
        }
        answer_ = FrameOf(reply.data(), static_cast<int>(reply.size()), crc_, scrambler_);
        WriteThenClose(answer_);
    }

    RequestHandler& handler_;
    const Crc32& crc_;
    const CEncryptDataUtil& scrambler_;
    netframe::Reassembler reassembler_;
    const size_t maxFrame_;
    size_t received_ = 0;
    std::array<unsigned char, netframe::kHeaderSize> head_{};
    std::vector<unsigned char> greeting_;
    std::vector<unsigned char> answer_;
};

// One HTTP connection: the request head is read here, asynchronously and bounded (size, header
// lines, idle time and one deadline for the whole exchange), so a slow or hostile peer holds no
// thread; a complete head goes to cpp-httplib's request handling and its answer is written back.
// One request per connection; the file service takes no bodies.
class HttpSession : public BoundedSession {
public:
    static constexpr size_t kMaxHead = 8192;  // request line and headers
    static constexpr int kMaxHeaderLines = 64;

    HttpSession(asio::ip::tcp::socket socket, std::unique_ptr<PeerLimit::Slot> slot,
                HttpFileService& service, std::chrono::milliseconds idle,
                std::chrono::milliseconds deadline)
        : BoundedSession(std::move(socket), std::move(slot), idle, deadline), service_(service) {}

    void Start() {
        ArmTimer(idle_);
        Read();
    }

private:
    void OnBytes(size_t n) override {
        const size_t searchFrom = head_.size() < 3 ? 0 : head_.size() - 3;
        head_.append(reinterpret_cast<const char*>(buffer_.data()),
                     std::min(n, kMaxHead + 4 - head_.size()));
        size_t end = head_.find("\r\n\r\n", searchFrom);
        if (end == std::string::npos) {
            if (head_.size() > kMaxHead) {
                Reply(Status(431, "Request Header Fields Too Large"));
                return;
            }
            ArmTimer(idle_);
            Read();
            return;
        }
        head_.resize(end + 4);  // anything after the head is not read
        int lines = 0;
        for (size_t at = head_.find("\r\n"); at + 4 < head_.size();
             at = head_.find("\r\n", at + 2)) {
            if (++lines > kMaxHeaderLines) {
                Reply(Status(431, "Request Header Fields Too Large"));
                return;
            }
        }
        if (HasBody()) {
            Reply(Status(413, "Payload Too Large"));
            return;
        }
        asio::error_code ec;
        const auto peer = socket_.remote_endpoint(ec);
        Reply(service_.Answer(head_, ec ? std::string() : peer.address().to_string(),
                              ec ? 0 : peer.port()));
    }

    // A body announced in any way: a Content-Length other than 0, or a Transfer-Encoding.
    bool HasBody() const {
        std::string lower(head_.size(), ' ');
        std::transform(head_.begin(), head_.end(), lower.begin(), [](char c) {
            return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        });
        if (lower.find("\ntransfer-encoding:") != std::string::npos) {
            return true;
        }
        for (size_t at = lower.find("\ncontent-length:"); at != std::string::npos;
             at = lower.find("\ncontent-length:", at + 1)) {
            const size_t value = lower.find_first_not_of(" \t", at + 16);
            const size_t stop = lower.find("\r", value);
            if (value == std::string::npos || lower.find_first_not_of('0', value) != stop) {
                return true;
            }
        }
        return false;
    }

    static std::string Status(int code, const char* reason) {
        return "HTTP/1.1 " + std::to_string(code) + " " + reason +
               "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    }

    // Writes the answer under the same deadline, then closes.
    void Reply(std::string answer) {
        answer_ = std::move(answer);
        ArmTimer(std::chrono::hours(1));  // that is, the deadline: a slow reader is cut there
        WriteThenClose(answer_);
    }

    HttpFileService& service_;
    std::string head_;
    std::string answer_;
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

int GameServerOptions::LoopCount() const {
    return threads > 0 ? threads
                       : std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

class GameServer::Impl {
public:
    explicit Impl(GameServerOptions o)
        : options(std::move(o)),
          scrambler(options.scrambleTable ? CEncryptDataUtil(*options.scrambleTable)
                                          : CEncryptDataUtil()),
          handler(store),
          peers(options.maxConnectionsPerAddress),
          loops(MakeLoops(options.LoopCount())),
          acceptor(acceptLoop),
          acceptRetry(acceptLoop),
          httpAcceptor(acceptLoop),
          httpAcceptRetry(acceptLoop) {}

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

    // Accepts on one listener for ever, starting each connection with start(socket, loop) on
    // the next loop in turn (where it starts, greeting included, and stays until it closes).
    template <class StartFn>
    void Accept(asio::ip::tcp::acceptor& on, asio::steady_timer& retry, StartFn start) {
        asio::io_context& loop = *loops[nextLoop++ % loops.size()];
        on.async_accept(loop, [this, &on, &retry, &loop, start](const asio::error_code& ec,
                                                                asio::ip::tcp::socket socket) {
            if (!on.is_open()) {
                return;
            }
            if (!ec) {
                asio::error_code peerError;
                const auto peer = socket.remote_endpoint(peerError);
                auto slot = peerError ? nullptr : peers.Acquire(peer.address().to_string());
                if (slot) {
                    start(std::move(socket), std::move(slot), loop);
                } else {
                    refusedPeers.fetch_add(1, std::memory_order_relaxed);
                    socket.close(peerError);  // that address holds its share already
                }
            } else {
                acceptFailures.fetch_add(1, std::memory_order_relaxed);
                if (OutOfResources(ec)) {
                    // The pending connection stays queued: accepting again at once would fail
                    // again at once and spin a core. Open connections go on meanwhile and free
                    // descriptors as they end.
                    retry.expires_after(kAcceptBackoff);
                    retry.async_wait([this, &on, &retry, start](const asio::error_code& waited) {
                        if (!waited) {
                            Accept(on, retry, start);
                        }
                    });
                    return;
                }
            }
            Accept(on, retry, start);
        });
    }

    void AcceptGame() {
        Accept(acceptor, acceptRetry,
               [this](asio::ip::tcp::socket socket, std::unique_ptr<PeerLimit::Slot> slot,
                      asio::io_context& loop) {
                   // The session starts on its own loop: the greeting's write and every later
                   // step run on that one thread, none on the accepting one.
                   auto session = std::make_shared<Session>(
                       std::move(socket), std::move(slot), handler, crc, scrambler,
                       Milliseconds(options.idleTimeoutSeconds),
                       Milliseconds(options.requestTimeoutSeconds),
                       static_cast<size_t>(options.maxRequestBytes));
                   asio::post(loop, [session] { session->Start(); });
               });
    }

    void AcceptHttp() {
        Accept(httpAcceptor, httpAcceptRetry,
               [this](asio::ip::tcp::socket socket, std::unique_ptr<PeerLimit::Slot> slot,
                      asio::io_context& loop) {
                   auto session =
                       std::make_shared<HttpSession>(std::move(socket), std::move(slot), http,
                                                     Milliseconds(options.idleTimeoutSeconds),
                                                     Milliseconds(options.requestTimeoutSeconds));
                   asio::post(loop, [session] { session->Start(); });
               });
    }

    // Binds a listener with SO_REUSEADDR only: with SO_REUSEPORT (cpp-httplib's default) a
    // second server on a busy port would bind silently and take half of its requests.
    static bool Listen(asio::ip::tcp::acceptor& a, const asio::ip::tcp::endpoint& at,
                       asio::error_code& ec) {
        a.open(at.protocol(), ec);
        if (!ec) {
            a.set_option(asio::ip::tcp::acceptor::reuse_address(true), ec);
        }
        if (!ec) {
            a.bind(at, ec);
        }
        if (!ec) {
            a.listen(asio::socket_base::max_listen_connections, ec);
        }
        return !ec;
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
    PeerLimit peers;
    std::vector<std::unique_ptr<asio::io_context>> loops;
    // Accepting has a thread of its own, so that no request's database work delays it.
    asio::io_context acceptLoop{1};
    std::vector<asio::executor_work_guard<asio::io_context::executor_type>> keepRunning;
    size_t nextLoop = 0;  // the acceptor's loop alone touches it
    asio::ip::tcp::acceptor acceptor;
    asio::steady_timer acceptRetry;
    std::atomic<uint64_t> acceptFailures{0};
    std::atomic<uint64_t> refusedPeers{0};
    std::vector<std::thread> workers;
    int port = 0;
    HttpFileService http;
    asio::ip::tcp::acceptor httpAcceptor;
    asio::steady_timer httpAcceptRetry;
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

uint64_t GameServer::RefusedPeers() const {
    return impl_->refusedPeers.load(std::memory_order_relaxed);
}

bool GameServer::Start(std::string* error) {
    Impl& s = *impl_;
    if (s.running) {
        return true;
    }
    auto fail = [&](const std::string& why) {
        if (error) {
            *error = why;
        }
        Stop();
        return false;
    };
    const int threads = s.options.LoopCount();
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
    if (!Impl::Listen(s.acceptor, endpoint, ec)) {
        return fail("game port " + std::to_string(s.options.port) + ": " + ec.message());
    }
    s.port = s.acceptor.local_endpoint().port();

    if (s.options.httpPort >= 0) {
        // The file service takes no bodies, at any layer.
        s.http.set_payload_max_length(0);
        s.http.Get("/tallgrass/ad_info/(.+)",
                   [&s](const httplib::Request& req, httplib::Response& res) {
                       s.ServeFile("ad_info", req, res);
                   });
        s.http.Get("/tallgrass/app_info/(.+)",
                   [&s](const httplib::Request& req, httplib::Response& res) {
                       s.ServeFile("app_info", req, res);
                   });
        const asio::ip::tcp::endpoint httpAt(address,
                                             static_cast<unsigned short>(s.options.httpPort));
        if (!Impl::Listen(s.httpAcceptor, httpAt, ec)) {
            return fail("HTTP port " + std::to_string(s.options.httpPort) + ": " + ec.message());
        }
        s.httpPort = s.httpAcceptor.local_endpoint().port();
        s.AcceptHttp();
    }

    s.AcceptGame();
    s.keepRunning.push_back(asio::make_work_guard(s.acceptLoop));
    s.workers.emplace_back([&s] {
        pthread_setname_np(pthread_self(), "st-accept");
        s.acceptLoop.run();
    });
    for (int i = 0; i < threads; ++i) {
        asio::io_context& loop = *s.loops[static_cast<size_t>(i)];
        s.keepRunning.push_back(asio::make_work_guard(loop));
        s.workers.emplace_back([&loop, i] {
            pthread_setname_np(pthread_self(), ("st-loop-" + std::to_string(i)).c_str());
            loop.run();
        });
    }
    s.running = true;
    return true;
}

void GameServer::Stop() {
    Impl& s = *impl_;
    // Stopping the loop first leaves the acceptor and the sessions to this thread alone.
    s.acceptLoop.stop();
    for (auto& loop : s.loops) {
        loop->stop();
    }
    for (std::thread& t : s.workers) {
        t.join();
    }
    s.workers.clear();
    s.keepRunning.clear();
    asio::error_code ignored;
    s.acceptor.close(ignored);
    s.httpAcceptor.close(ignored);
    s.running = false;
}

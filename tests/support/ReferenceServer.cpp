/*
 * Runs a game server inside the test process on loopback and gives tests a plain client socket to
 * talk to it. Construction goes from temporary folder to database to server, each step using the
 * one before, and teardown runs in reverse. The client passes packets through framesocket in both
 * directions, and its one-shot exchange chains connect, greeting, request, optional answer and
 * close.
 */
#include "tests/support/ReferenceServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <random>

#include "tests/support/FrameSocket.h"

namespace fs = std::filesystem;

ReferenceServer::ReferenceServer(const Options& options) {
    std::string pattern = (fs::temp_directory_path() / "st-server-XXXXXX").string();
    // mkdtemp replaces the X's in place, hence the mutable string; on failure folder_ stays empty,
    // which later keeps started_ false.
    if (mkdtemp(pattern.data()) != nullptr) {
        folder_ = pattern;
    }
    database_ = std::make_unique<TestDatabase>(options.database, folder_);
    GameServerOptions o;
    o.listenAddress = "127.0.0.1";
    o.port = 0;
    o.httpPort = options.http ? 0 : -1;
    o.filesDir = options.filesDir;
    o.databasePath = database_->Target();
    o.threads = options.threads;
    o.idleTimeoutSeconds = options.idleTimeoutSeconds;
    o.requestTimeoutSeconds = options.requestTimeoutSeconds;
    o.maxRequestBytes = options.maxRequestBytes;
    o.maxConnectionsPerAddress = options.maxConnectionsPerAddress;
    server_ = std::make_unique<GameServer>(o);
    // Start() runs only once the folder and database are ready, but both objects exist either way,
    // so Unavailable() and Problem() can be called after a failed setup.
    started_ = !folder_.empty() && database_->Ready() && server_->Start();
}

ReferenceServer::~ReferenceServer() {
    // The server goes before the database it was pointed at, and the folder last; the error_code
    // overload keeps a failed removal from throwing out of the destructor.
    server_.reset();
    database_.reset();
    std::error_code ec;
    if (!folder_.empty()) {
        fs::remove_all(folder_, ec);
    }
}

ProtocolConnection::ProtocolConnection(int port) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd_ >= 0 && connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0) {
        close(fd_);
        // -1 makes Connected() false and stops the destructor closing the descriptor twice.
        fd_ = -1;
    }
}

ProtocolConnection::~ProtocolConnection() {
    if (fd_ >= 0) {
        close(fd_);
    }
}

bool ProtocolConnection::SendBytes(const Bytes& bytes) {
    return framesocket::SendAll(fd_, bytes);
}

bool ProtocolConnection::SendPacket(const Bytes& packet) {
    // One generator per thread, so concurrent test clients need no lock.
    thread_local std::mt19937 rng{std::random_device{}()};
    const unsigned char filler[3] = {static_cast<unsigned char>(rng()),
                                     static_cast<unsigned char>(rng()),
                                     static_cast<unsigned char>(rng())};
    return SendBytes(framesocket::Frame(packet, static_cast<unsigned char>(rng()), filler));
}

std::optional<ProtocolConnection::Bytes> ProtocolConnection::ReadPacket(int timeoutMs) {
    return framesocket::ReadFrame(fd_, timeoutMs);
}

bool ProtocolConnection::WaitClosed(int timeoutMs) {
    return framesocket::WaitClosed(fd_, timeoutMs);
}

std::optional<ProtocolConnection::Bytes> ProtocolConnection::Exchange(int port,
                                                                      const Bytes& request,
                                                                      bool expectAnswer) {
    ProtocolConnection c(port);
    const auto greeting = c.ReadPacket();
    if (!greeting || *greeting != Bytes{0, 0, 0, 1, 0, 0, 0, 1} || !c.SendPacket(request)) {
        return std::nullopt;
    }
    std::optional<Bytes> answer;
    if (expectAnswer) {
        answer = c.ReadPacket();
        if (!answer) {
            return std::nullopt;
        }
    } else {
        // An empty but present value means a one-way request succeeded; nullopt is kept for
        // failure.
        answer = Bytes();
    }
    // Even a received answer is dropped if the server does not close within the default 5000 ms.
    if (!c.WaitClosed()) {
        return std::nullopt;
    }
    return answer;
}

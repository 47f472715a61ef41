#include "tests/support/ReferenceServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <random>

#include "net/CEncryptDataUtil.h"
#include "net/Crc32.h"
#include "net/FrameCodec.h"

namespace fs = std::filesystem;

ReferenceServer::ReferenceServer(const Options& options) {
    std::string pattern = (fs::temp_directory_path() / "st-server-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) {
        folder_ = pattern;
    }
    dbPath_ = (folder_ / "server.sqlite3").string();
    GameServerOptions o;
    o.listenAddress = "127.0.0.1";
    o.port = 0;
    o.httpPort = options.http ? 0 : -1;
    o.filesDir = options.filesDir;
    o.databasePath = dbPath_;
    o.threads = options.threads;
    o.idleTimeoutSeconds = options.idleTimeoutSeconds;
    server_ = std::make_unique<GameServer>(o);
    started_ = !folder_.empty() && server_->Start();
}

ReferenceServer::~ReferenceServer() {
    server_.reset();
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
        fd_ = -1;
    }
}

ProtocolConnection::~ProtocolConnection() {
    if (fd_ >= 0) {
        close(fd_);
    }
}

bool ProtocolConnection::SendBytes(const Bytes& bytes) {
    size_t off = 0;
    while (off < bytes.size()) {
        const ssize_t n = send(fd_, bytes.data() + off, bytes.size() - off, MSG_NOSIGNAL);
        if (n <= 0) {
            return false;
        }
        off += static_cast<size_t>(n);
    }
    return true;
}

bool ProtocolConnection::SendPacket(const Bytes& packet) {
    static const Crc32 crc;
    const CEncryptDataUtil scrambler;
    thread_local std::mt19937 rng{std::random_device{}()};
    const unsigned char filler[3] = {static_cast<unsigned char>(rng()),
                                     static_cast<unsigned char>(rng()),
                                     static_cast<unsigned char>(rng())};
    return SendBytes(netframe::Encode(packet.data(), static_cast<int>(packet.size()),
                                      static_cast<unsigned char>(rng()), filler, crc, scrambler));
}

ProtocolConnection::Bytes ProtocolConnection::ReadBytes(size_t n, int timeoutMs) {
    Bytes out(n);
    size_t got = 0;
    while (got < n) {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) <= 0) {
            return {};
        }
        const ssize_t r = recv(fd_, out.data() + got, n - got, 0);
        if (r <= 0) {
            return {};
        }
        got += static_cast<size_t>(r);
    }
    return out;
}

std::optional<ProtocolConnection::Bytes> ProtocolConnection::ReadPacket(int timeoutMs) {
    const Bytes header = ReadBytes(16, timeoutMs);
    if (header.size() != 16) {
        return std::nullopt;
    }
    const netframe::FrameHeader h = netframe::ReadHeader(header.data());
    if (!netframe::IsValidPayloadLength(h.payloadLength)) {
        return std::nullopt;
    }
    Bytes payload = ReadBytes(static_cast<size_t>(h.payloadLength), timeoutMs);
    if (payload.size() != static_cast<size_t>(h.payloadLength)) {
        return std::nullopt;
    }
    const CEncryptDataUtil scrambler;
    scrambler.EncryptData(h.keyIndex, payload.data(), static_cast<long>(payload.size()));
    static const Crc32 crc;
    if (crc.GetCRC(payload.data(), payload.size()) != h.payloadCrc) {
        return std::nullopt;
    }
    return payload;
}

bool ProtocolConnection::WaitClosed(int timeoutMs) {
    unsigned char b[512];
    for (;;) {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) <= 0) {
            return false;
        }
        const ssize_t r = recv(fd_, b, sizeof(b), 0);
        if (r <= 0) {
            return true;
        }
    }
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
        answer = Bytes();
    }
    if (!c.WaitClosed()) {
        return std::nullopt;
    }
    return answer;
}

#include "tests/support/ScriptedPeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <random>

#include "net/CEncryptDataUtil.h"
#include "net/Crc32.h"
#include "net/FrameCodec.h"

namespace {
bool WaitReadable(int fd, int timeoutMs) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, timeoutMs) > 0;
}
}  // namespace

ScriptedPeer::ScriptedPeer() {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    listen(listener_, 16);
    socklen_t len = sizeof(a);
    getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
}

ScriptedPeer::~ScriptedPeer() {
    CloseConnection();
    CloseListener();
}

bool ScriptedPeer::Accept(int timeoutMs) {
    CloseConnection();
    if (listener_ < 0 || !WaitReadable(listener_, timeoutMs)) {
        return false;
    }
    conn_ = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    return conn_ >= 0;
}

bool ScriptedPeer::SendBytes(const Bytes& bytes) {
    size_t off = 0;
    while (off < bytes.size()) {
        const ssize_t n = send(conn_, bytes.data() + off, bytes.size() - off, MSG_NOSIGNAL);
        if (n <= 0) {
            return false;
        }
        off += static_cast<size_t>(n);
    }
    return true;
}

ScriptedPeer::Bytes ScriptedPeer::Frame(const Bytes& packet, unsigned char keyIndex) {
    static const Crc32 crc;
    const CEncryptDataUtil scrambler;
    const unsigned char filler[3] = {0x5C, 0xA1, 0x10};
    return netframe::Encode(packet.data(), static_cast<int>(packet.size()), keyIndex, filler, crc,
                            scrambler);
}

bool ScriptedPeer::SendPacket(const Bytes& packet, int keyIndex) {
    static std::mt19937 rng(12345);
    const unsigned char key =
        static_cast<unsigned char>(keyIndex >= 0 ? keyIndex : static_cast<int>(rng() & 0xFF));
    return SendBytes(Frame(packet, key));
}

ScriptedPeer::Bytes ScriptedPeer::ReadBytes(size_t n, int timeoutMs) {
    Bytes out(n);
    size_t got = 0;
    while (got < n) {
        if (!WaitReadable(conn_, timeoutMs)) {
            return {};
        }
        const ssize_t r = recv(conn_, out.data() + got, n - got, 0);
        if (r <= 0) {
            return {};
        }
        got += static_cast<size_t>(r);
    }
    return out;
}

std::optional<ScriptedPeer::Bytes> ScriptedPeer::ReadPacket(int timeoutMs, Bytes* rawFrame) {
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
    if (rawFrame != nullptr) {
        *rawFrame = header;
        rawFrame->insert(rawFrame->end(), payload.begin(), payload.end());
    }
    const CEncryptDataUtil scrambler;
    scrambler.EncryptData(h.keyIndex, payload.data(), static_cast<long>(payload.size()));
    static const Crc32 crc;
    if (crc.GetCRC(payload.data(), payload.size()) != h.payloadCrc) {
        return std::nullopt;
    }
    return payload;
}

bool ScriptedPeer::WaitClosedByClient(int timeoutMs) {
    unsigned char b[256];
    for (;;) {
        if (!WaitReadable(conn_, timeoutMs)) {
            return false;
        }
        const ssize_t r = recv(conn_, b, sizeof(b), 0);
        if (r <= 0) {
            return true;
        }
    }
}

void ScriptedPeer::CloseConnection(bool reset) {
    if (conn_ < 0) {
        return;
    }
    if (reset) {
        linger l{1, 0};
        setsockopt(conn_, SOL_SOCKET, SO_LINGER, &l, sizeof(l));
    }
    close(conn_);
    conn_ = -1;
}

void ScriptedPeer::CloseListener() {
    if (listener_ >= 0) {
        close(listener_);
        listener_ = -1;
    }
}

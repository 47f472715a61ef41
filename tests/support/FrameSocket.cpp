/*
 * Moves whole frames over a connected socket, each a 16-byte header followed by a scrambled
 * payload. Frame() builds one for SendAll() to write; ReadFrame() reads header and payload through
 * ReadExactly(), which calls WaitReadable() before each recv. The time limit covers each wait, not
 * the whole call, so a slow peer can stretch a read beyond timeoutMs.
 */
#include "tests/support/FrameSocket.h"

#include <poll.h>
#include <sys/socket.h>

#include "net/CEncryptDataUtil.h"
#include "net/Crc32.h"
#include "net/FrameCodec.h"

namespace framesocket {

Bytes Frame(const Bytes& packet, unsigned char keyIndex, const unsigned char (&filler)[3]) {
    static const Crc32 crc;
    const CEncryptDataUtil scrambler;
    return netframe::Encode(packet.data(), static_cast<int>(packet.size()), keyIndex, filler, crc,
                            scrambler);
}

bool WaitReadable(int fd, int timeoutMs) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, timeoutMs) > 0;
}

bool SendAll(int fd, const Bytes& bytes) {
    size_t off = 0;
    while (off < bytes.size()) {
        // send() may take only part of the bytes. MSG_NOSIGNAL makes a closed peer an error return
        // instead of a SIGPIPE.
        const ssize_t n = send(fd, bytes.data() + off, bytes.size() - off, MSG_NOSIGNAL);
        if (n <= 0) {
            return false;
        }
        off += static_cast<size_t>(n);
    }
    return true;
}

Bytes ReadExactly(int fd, size_t n, int timeoutMs) {
    Bytes out(n);
    size_t got = 0;
    while (got < n) {
        if (!WaitReadable(fd, timeoutMs)) {
            return {};
        }
        const ssize_t r = recv(fd, out.data() + got, n - got, 0);
        // Bytes already read are dropped, so the caller gets all n or none.
        if (r <= 0) {
            return {};
        }
        got += static_cast<size_t>(r);
    }
    return out;
}

std::optional<Bytes> ReadFrame(int fd, int timeoutMs, Bytes* rawFrame) {
    const Bytes header = ReadExactly(fd, 16, timeoutMs);
    if (header.size() != 16) {
        return std::nullopt;
    }
    const netframe::FrameHeader h = netframe::ReadHeader(header.data());
    // Checked before the length sizes a buffer.
    if (!netframe::IsValidPayloadLength(h.payloadLength)) {
        return std::nullopt;
    }
    Bytes payload = ReadExactly(fd, static_cast<size_t>(h.payloadLength), timeoutMs);
    if (payload.size() != static_cast<size_t>(h.payloadLength)) {
        return std::nullopt;
    }
    // Copied before the payload is unscrambled in place, and filled even if the CRC then fails.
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

bool WaitClosed(int fd, int timeoutMs) {
    unsigned char b[512];
    for (;;) {
        if (!WaitReadable(fd, timeoutMs)) {
            return false;
        }
        const ssize_t r = recv(fd, b, sizeof(b), 0);
        if (r <= 0) {
            return true;
        }
    }
}

}  // namespace framesocket

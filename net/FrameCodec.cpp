/*
 * Encode builds a frame from a packet, and Reassembler::Feed collects stream bytes until whole
 * frames can be cut off. Both call the same EncryptData with the frame's key index, Feed to undo
 * what Encode did. The payload CRC covers the plain packet, so it is taken before scrambling and
 * compared after unscrambling.
 */
#include "net/FrameCodec.h"

#include <cstring>

namespace netframe {
namespace {

uint32_t ReadLe32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

void WriteLe32(unsigned char* p, uint32_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}

}  // namespace

// Needs 16 readable bytes and judges nothing; Feed checks the length.
FrameHeader ReadHeader(const unsigned char* header) {
    FrameHeader h;
    h.keyIndex = header[0];
    h.payloadLength = static_cast<int32_t>(ReadLe32(header + 4));
    h.payloadCrc = ReadLe32(header + 8);
    h.headerCrc = ReadLe32(header + 12);
    return h;
}

std::vector<unsigned char> Encode(const unsigned char* packet, int length, unsigned char keyIndex,
                                  const unsigned char filler[3], const Crc32& crc,
                                  const CEncryptDataUtil& scrambler) {
    const size_t n = length > 0 ? static_cast<size_t>(length) : 0;
    std::vector<unsigned char> frame(kHeaderSize + n, 0);
    unsigned char* h = frame.data();
    h[1] = filler[0];
    h[2] = filler[1];
    h[3] = filler[2];
    WriteLe32(h + 4, static_cast<uint32_t>(n));
    WriteLe32(h + 8, crc.GetCRC(packet, n));
    h[0] = keyIndex;
    // Covers the whole header with its own four bytes still zero, so all other fields must be set
    // by now.
    WriteLe32(h + 12, crc.GetCRC(h, kHeaderSize));
    if (n > 0) {
        std::memcpy(h + kHeaderSize, packet, n);
    }
    scrambler.EncryptData(keyIndex, h + kHeaderSize, static_cast<long>(n));
    return frame;
}

Reassembler::Result Reassembler::Feed(const unsigned char* data, size_t length,
                                      const FrameFn& onFrame) {
    if (broken_) {
        return Result::BadLength;
    }
    stream_.insert(stream_.end(), data, data + length);
    while (stream_.size() - start_ >= static_cast<size_t>(kHeaderSize)) {
        const FrameHeader h = ReadHeader(stream_.data() + start_);
        // Checked before the size is computed, since a negative length would turn into a huge
        // size_t.
        if (!IsValidPayloadLength(h.payloadLength)) {
            broken_ = true;
            stream_.clear();
            start_ = 0;
            return Result::BadLength;
        }
        const size_t frameSize = kHeaderSize + static_cast<size_t>(h.payloadLength);
        if (stream_.size() - start_ < frameSize) {
            break;
        }
        // Points into stream_, which the next insert or erase may move; unscrambling happens in
        // place.
        unsigned char* payload = stream_.data() + start_ + kHeaderSize;
        scrambler_.EncryptData(h.keyIndex, payload, h.payloadLength);
        const bool ok = crc_.GetCRC(payload, static_cast<size_t>(h.payloadLength)) == h.payloadCrc;
        start_ += frameSize;
        if (onFrame) {
            onFrame(ok, payload, h.payloadLength);
        }
    }
    // Keep only the unconsumed tail so the buffer never grows past one frame plus a chunk.
    if (start_ > 0) {
        // Done once after the loop, so several frames cost one move. With 30 bytes and a first
        // frame of 21, the last 9 move to the front.
        stream_.erase(stream_.begin(), stream_.begin() + static_cast<std::ptrdiff_t>(start_));
        start_ = 0;
    }
    return Result::Ok;
}

void Reassembler::Reset() {
    stream_.clear();
    start_ = 0;
    // Lets Feed accept bytes again after BadLength.
    broken_ = false;
}

}  // namespace netframe

#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "net/CEncryptDataUtil.h"
#include "net/Crc32.h"

// The frame that carries one packet on the game-server stream: a 16-byte little-endian header
// (key index, 3 filler bytes, payload length, payload CRC, header CRC) and the scrambled packet.
namespace netframe {

constexpr int kHeaderSize = 16;
// Largest payload we accept; a header announcing more (or less than 1 byte) ends the stream.
constexpr int32_t kMaxPayload = 1 << 20;

struct FrameHeader {
    unsigned char keyIndex = 0;
    int32_t payloadLength = 0;
    uint32_t payloadCrc = 0;
    uint32_t headerCrc = 0;
};

inline bool IsValidPayloadLength(int32_t length) {
    return length >= 1 && length <= kMaxPayload;
}

// Reads the header fields from 16 bytes.
FrameHeader ReadHeader(const unsigned char* header);

// Builds the whole frame of length packet bytes (length >= 1). keyIndex and filler are the random
// choices of the sender; the caller's packet is not changed.
std::vector<unsigned char> Encode(const unsigned char* packet, int length, unsigned char keyIndex,
                                  const unsigned char filler[3], const Crc32& crc,
                                  const CEncryptDataUtil& scrambler);

// Cuts a byte stream back into frames. Frames may arrive split anywhere or several per chunk.
// Holds at most one frame plus the chunk being fed, since a payload is at most kMaxPayload.
class Reassembler {
public:
    enum class Result {
        Ok,         // every complete frame was delivered; the rest waits for more bytes
        BadLength,  // a header announced an impossible length: the stream cannot go on
    };
    // Called once per complete frame with the unscrambled payload; crcOk is false when the payload
    // does not match its CRC (the caller drops such a frame). The payload is valid during the call.
    using FrameFn = std::function<void(bool crcOk, unsigned char* payload, int length)>;

    // crc and scrambler must outlive the reassembler.
    Reassembler(const Crc32& crc, const CEncryptDataUtil& scrambler)
        : crc_(crc), scrambler_(scrambler) {}

    // After BadLength every later call returns BadLength and delivers nothing.
    Result Feed(const unsigned char* data, size_t length, const FrameFn& onFrame);

    // Bytes received and not yet part of a delivered frame.
    size_t Buffered() const { return stream_.size() - start_; }
    void Reset();

private:
    const Crc32& crc_;
    const CEncryptDataUtil& scrambler_;
    std::vector<unsigned char> stream_;
    size_t start_ = 0;  // first byte of the frame being assembled
    bool broken_ = false;
};

}  // namespace netframe

/*
 * Checks two rules of the packet code: the frames found in a byte stream must not depend on how it
 * was cut into reads, and the packet parsers must cope with any bytes. Run feeds a stream to a new
 * reassembler and records what it delivers, and FuzzFrameReassembly compares two such runs.
 * FuzzPacketParsers gives one input to ParsePacket and then to a packet object of each listed
 * kind.
 */
#include "fuzz/net/FuzzBodies.h"

#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include "net/FrameCodec.h"
#include "net/PacketFactory.h"

namespace {

struct Delivery {
    bool crcOk;
    std::vector<unsigned char> payload;
    bool operator==(const Delivery& o) const { return crcOk == o.crcOk && payload == o.payload; }
};

std::pair<std::vector<Delivery>, bool> Run(const uint8_t* data, size_t size, size_t chunk) {
    static const Crc32 crc;
    static const CEncryptDataUtil scrambler;
    netframe::Reassembler r(crc, scrambler);
    std::vector<Delivery> out;
    bool bad = false;
    for (size_t off = 0; off < size; off += chunk) {
        const size_t n = size - off < chunk ? size - off : chunk;
        // A copy of exactly n bytes, so the address sanitizer sees any read past the chunk.
        std::vector<unsigned char> piece(data + off, data + off + n);
        const auto res =
            r.Feed(piece.data(), piece.size(), [&](bool ok, unsigned char* p, int len) {
                out.push_back({ok, std::vector<unsigned char>(p, p + len)});
            });
        // Frames delivered before the bad length stay in out, so both runs must also agree on how
        // far they got.
        if (res == netframe::Reassembler::Result::BadLength) {
            bad = true;
            break;
        }
    }
    return {out, bad};
}

}  // namespace

void FuzzFrameReassembly(const uint8_t* data, size_t size) {
    if (size < 1) {
        return;
    }
    // Gives 1 to 32, never 0, so Run's loop moves on: a first byte of 33 gives 33 % 32 + 1 = 2.
    const size_t chunk = static_cast<size_t>(data[0] % 32) + 1;
    // A chunk of size is one byte longer than the stream, so the stream goes in with one Feed.
    const auto whole = Run(data + 1, size - 1, size);
    const auto cut = Run(data + 1, size - 1, chunk);
    if (!(whole.first == cut.first) || whole.second != cut.second) {
        std::abort();
    }
}

void FuzzPacketParsers(const uint8_t* data, size_t size) {
    std::vector<unsigned char> copy(data, data + size);
    (void)ParsePacket(copy.data(), copy.size());
    // Parsers do not check the header against their class, so every one must cope with any body.
    const std::pair<uint32_t, uint32_t> kinds[] = {{1, 4}, {1, 5}, {1, 6}, {1, 7}, {1, 8},
                                                   {2, 1}, {2, 2}, {2, 3}, {2, 4}, {3, 1},
                                                   {3, 2}, {3, 3}, {4, 1}, {4, 2}};
    for (const auto& k : kinds) {
        std::unique_ptr<CPacketBase> p = NewPacket(k.first, k.second);
        if (!p) {
            std::abort();
        }
        (void)p->SetPacket(copy.data(), copy.size());
    }
}

/*
 * Checks the byte-level layers under the network protocol: the CRC-32 against zlib, the
 * table-based XOR scrambler, and the framing built on both. A packet goes through Encode, which
 * puts a 16-byte header before the scrambled payload, and comes back through a Reassembler, which
 * takes the stream in arbitrary pieces and hands frames to a callback. The CPU path of the CRC and
 * the process-wide scrambler table are static state, so the tests that change them set them back
 * at the end.
 */
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "net/CEncryptDataUtil.h"
#include "net/Crc32.h"
#include "net/FrameCodec.h"

namespace {

using Bytes = std::vector<unsigned char>;

Bytes B(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

// Reads a little-endian 32-bit value: bytes 0C 00 00 00 give 12. The top byte is widened to
// unsigned before the shift, because a byte promotes to int and a value of 0x80 or more would run
// into the sign bit.
uint32_t Le32(const Bytes& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

TEST(NetCrc32, MatchesZlibWholeAndInPieces) {
    const Crc32 crc;
    Bytes big(70000);
    for (size_t i = 0; i < big.size(); ++i) {
        // The i >> 7 term keeps the pattern from repeating every 256 bytes: index 0 gives 0, while
        // index 256 gives 2.
        big[i] = static_cast<unsigned char>(i * 131 + (i >> 7));
    }
    const std::vector<Bytes> inputs = {
        B(""), B("a"), B("123456789"), B(std::string(1, '\0')), Bytes(255, 0xFF), big};
    for (const Bytes& in : inputs) {
        const uint32_t expected =
            static_cast<uint32_t>(crc32(0L, in.data(), static_cast<uInt>(in.size())));
        EXPECT_EQ(crc.GetCRC(in.data(), in.size()), expected) << in.size();
        // The cut is at a third, so 9 bytes split into 3 and 6, and inputs of 0 or 1 byte also
        // exercise an empty first piece.
        const size_t half = in.size() / 3;
        const uint32_t first = crc.Update(0, in.data(), half);
        EXPECT_EQ(crc.Update(first, in.data() + half, in.size() - half), expected);
    }
    // The well-known CRC-32 check value, a reference that does not depend on the linked zlib.
    EXPECT_EQ(crc.GetCRC(reinterpret_cast<const unsigned char*>("123456789"), 9), 0xCBF43926u);
    // Zero bytes must return the running CRC unchanged, even with a null pointer.
    EXPECT_EQ(crc.Update(0x12345678u, nullptr, 0), 0x12345678u);
}

// Every length up to 300 (the folding path's 64-byte entry, its 16-byte tail and the table
// path's 16/8/1-byte steps) at unaligned starts, continued from a running CRC, on both paths.
TEST(NetCrc32, EveryLengthAndAlignmentOnBothPaths) {
    // The furthest read is offset 15 plus length 300, which ends at 315 of the 316 bytes.
    Bytes data(300 + 16);
    for (size_t i = 0; i < data.size(); ++i) {
        data[i] = static_cast<unsigned char>((i * 2654435761u) >> 13);
    }
    const Crc32 crc;
    for (bool clmul : {true, false}) {
        const bool used = Crc32::SetCpuInstructions(clmul);
        for (size_t offset = 0; offset < 16; offset += 3) {
            for (size_t length = 0; length <= 300; ++length) {
                const unsigned char* in = data.data() + offset;
                // Starting from the CRC of five bytes rather than 0 shows that both paths take up
                // a running value in the same way as zlib.
                const uLong seed = crc32(0L, data.data(), 5);
                EXPECT_EQ(crc.Update(static_cast<uint32_t>(seed), in, length),
                          static_cast<uint32_t>(crc32(seed, in, static_cast<uInt>(length))))
                    << "length " << length << " offset " << offset << " clmul " << used;
            }
        }
    }
    Crc32::SetCpuInstructions(true);
}

TEST(NetScrambler, XorsWithTheKeyByteAndIsItsOwnInverse) {
    const CEncryptDataUtil s(CEncryptDataUtil::BuiltInTable());
    Bytes data = B("scallop!");
    const Bytes original = data;
    // The key is an index into the table, and the one byte found there is XORed over the whole
    // buffer. That is why a second call with the same key restores the text.
    s.EncryptData(7, data.data(), static_cast<long>(data.size()));
    for (size_t i = 0; i < data.size(); ++i) {
        EXPECT_EQ(data[i], original[i] ^ CEncryptDataUtil::BuiltInTable()[7]);
    }
    s.EncryptData(7, data.data(), static_cast<long>(data.size()));
    EXPECT_EQ(data, original);
    // Zero and negative lengths must leave the buffer untouched.
    s.EncryptData(7, data.data(), 0);
    s.EncryptData(7, data.data(), -5);
    EXPECT_EQ(data, original);
}

TEST(NetScrambler, TableFromHexDigits) {
    const std::string builtIn = CEncryptDataUtil::ToHex(CEncryptDataUtil::BuiltInTable());
    // 256 entries at two hex digits each.
    ASSERT_EQ(builtIn.size(), 512u);
    CEncryptDataUtil::Table t{};
    ASSERT_TRUE(CEncryptDataUtil::ParseTableHex(builtIn, t));
    EXPECT_EQ(t, CEncryptDataUtil::BuiltInTable());

    std::string custom;
    for (int i = 0; i < 256; ++i) {
        static const char kHex[] = "0123456789abcdef";
        // Entry i becomes 255 - i, so the string starts with "ff" and ends with "00", which shows
        // both digit order and entry order.
        custom += kHex[(255 - i) >> 4];
        custom += kHex[(255 - i) & 15];
    }
    CEncryptDataUtil s;
    ASSERT_TRUE(s.SetTableHex(custom));
    EXPECT_EQ(s.GetTable()[0], 0xFF);
    EXPECT_EQ(s.GetTable()[255], 0x00);

    // Wrong length or a non-hex digit leaves the table as it was.
    for (const std::string& bad :
         {std::string(), builtIn.substr(1), builtIn + "0", "zz" + builtIn.substr(2)}) {
        // The inputs have 0, 511, 513 and 512 characters; the last has the right length and fails
        // only on its digits.
        EXPECT_FALSE(s.SetTableHex(bad));
        EXPECT_EQ(s.GetTable()[0], 0xFF);
    }
}

TEST(NetScrambler, ProcessTableDefaultsToBuiltInAndCanBeReplaced) {
    EXPECT_EQ(CEncryptDataUtil().GetTable(), CEncryptDataUtil::BuiltInTable());
    CEncryptDataUtil::Table zeros{};
    CEncryptDataUtil::SetProcessTable(zeros);
    EXPECT_EQ(CEncryptDataUtil().GetTable(), zeros);
    EXPECT_FALSE(CEncryptDataUtil::SetProcessTableHex("00"));
    EXPECT_EQ(CEncryptDataUtil().GetTable(), zeros);
    // Default-constructed scramblers take the process table, so leaving the zeros in place would
    // affect later tests in the same process.
    CEncryptDataUtil::SetProcessTable(CEncryptDataUtil::BuiltInTable());
}

class NetFrame : public ::testing::Test {
protected:
    // Fixed filler bytes make the encoded frame fully predictable.
    Bytes Frame(const Bytes& packet, unsigned char key = 0x33) {
        const unsigned char filler[3] = {0xA1, 0xB2, 0xC3};
        return netframe::Encode(packet.data(), static_cast<int>(packet.size()), key, filler, crc,
                                scrambler);
    }
    // Feeds the stream in the given chunk sizes (the last one repeats) and collects good frames.
    netframe::Reassembler::Result Feed(netframe::Reassembler& r, const Bytes& stream,
                                       std::vector<Bytes>& got, size_t chunk) {
        auto res = netframe::Reassembler::Result::Ok;
        for (size_t off = 0; off < stream.size(); off += chunk) {
            const size_t n = std::min(chunk, stream.size() - off);
            // Payloads are copied out inside the callback, and frames reported as not ok are
            // dropped without a trace in the list. The returned result is that of the last piece
            // fed.
            res = r.Feed(stream.data() + off, n, [&](bool ok, unsigned char* p, int len) {
                if (ok) {
                    got.emplace_back(p, p + len);
                }
            });
        }
        return res;
    }

    Crc32 crc;
    CEncryptDataUtil scrambler{CEncryptDataUtil::BuiltInTable()};
};

TEST_F(NetFrame, HeaderLayout) {
    const Bytes packet = {0, 0, 0, 1, 0, 0, 0, 4, 0, 0, 0, 1};
    const Bytes f = Frame(packet, 0x42);
    ASSERT_EQ(f.size(), 28u);
    EXPECT_EQ(f[0], 0x42);
    EXPECT_EQ(Bytes(f.begin() + 1, f.begin() + 4), (Bytes{0xA1, 0xB2, 0xC3}));
    EXPECT_EQ(Le32(f, 4), 12u);
    // The payload CRC covers the plain packet, before scrambling.
    EXPECT_EQ(Le32(f, 8), crc32(0L, packet.data(), 12));
    Bytes header(f.begin(), f.begin() + 16);
    // The header CRC is computed with its own four bytes set to zero, so they are cleared before
    // comparing.
    std::memset(header.data() + 12, 0, 4);
    EXPECT_EQ(Le32(f, 12), crc32(0L, header.data(), 16));
    for (size_t i = 0; i < packet.size(); ++i) {
        EXPECT_EQ(f[16 + i], packet[i] ^ CEncryptDataUtil::BuiltInTable()[0x42]);
    }
}

TEST_F(NetFrame, ReassemblesWhateverTheCuts) {
    const Bytes a = B("first packet"), b = B("2nd"), c(3000, 0x5A);
    Bytes stream = Frame(a, 1);
    // Each frame has its own key, so the reassembler must take the key from each header in turn.
    const Bytes fb = Frame(b, 200), fc = Frame(c, 255);
    stream.insert(stream.end(), fb.begin(), fb.end());
    stream.insert(stream.end(), fc.begin(), fc.end());
    // 1 byte at a time, a header cut after 5 bytes, odd sizes, and all three frames in one read.
    for (size_t chunk : {1u, 5u, 7u, 16u, 17u, 1024u, 100000u}) {
        netframe::Reassembler r(crc, scrambler);
        std::vector<Bytes> got;
        EXPECT_EQ(Feed(r, stream, got, chunk), netframe::Reassembler::Result::Ok);
        EXPECT_EQ(got, (std::vector<Bytes>{a, b, c})) << "chunk " << chunk;
        EXPECT_EQ(r.Buffered(), 0u);
    }
}

TEST_F(NetFrame, PayloadCrcIsCheckedHeaderCrcIsNot) {
    Bytes bad = Frame(B("broken"));
    // Offset 18 is the third payload byte. A flipped bit survives the XOR unscrambling and so
    // breaks the payload CRC.
    bad[18] ^= 0x01;  // payload byte
    Bytes oddHeader = Frame(B("odd header"));
    oddHeader[13] ^= 0xFF;  // header CRC only
    const Bytes good = Frame(B("good"));
    Bytes stream = bad;
    stream.insert(stream.end(), oddHeader.begin(), oddHeader.end());
    stream.insert(stream.end(), good.begin(), good.end());
    netframe::Reassembler r(crc, scrambler);
    std::vector<Bytes> got;
    // The damaged frame's length is still right, so the stream stays in step and the following
    // frames arrive.
    EXPECT_EQ(Feed(r, stream, got, 9), netframe::Reassembler::Result::Ok);
    EXPECT_EQ(got, (std::vector<Bytes>{B("odd header"), B("good")}));
}

TEST_F(NetFrame, ImpossibleLengthBreaksTheStream) {
    struct Case {
        uint32_t length;
        bool ok;
    };
    // The limit is 1 << 20 bytes, accepted itself and refused one higher. Values from 0x80000000
    // up turn negative as a signed int, and 0x7FFFFFFF would overflow one once the header size is
    // added.
    const Case cases[] = {{0, false},
                          {0xFFFFFFFFu, false},
                          {0x80000000u, false},
                          {0x7FFFFFFFu, false},
                          {(1u << 20) + 1, false},
                          {1u << 20, true},
                          {1, true}};
    for (const Case& c : cases) {
        Bytes header(16, 0);
        header[4] = static_cast<unsigned char>(c.length);
        header[5] = static_cast<unsigned char>(c.length >> 8);
        header[6] = static_cast<unsigned char>(c.length >> 16);
        header[7] = static_cast<unsigned char>(c.length >> 24);
        netframe::Reassembler r(crc, scrambler);
        int frames = 0;
        const auto res =
            r.Feed(header.data(), header.size(), [&](bool, unsigned char*, int) { ++frames; });
        EXPECT_EQ(res == netframe::Reassembler::Result::Ok, c.ok) << c.length;
        // No payload has been sent, so even an accepted length delivers nothing yet.
        EXPECT_EQ(frames, 0);
        if (!c.ok) {
            // Nothing after a broken header is delivered.
            const Bytes good = Frame(B("late"));
            EXPECT_EQ(
                r.Feed(good.data(), good.size(), [&](bool, unsigned char*, int) { ++frames; }),
                netframe::Reassembler::Result::BadLength);
            EXPECT_EQ(frames, 0);
        }
    }
}

TEST_F(NetFrame, LargestPayloadIsDelivered) {
    const Bytes big(1u << 20, 0x11);
    netframe::Reassembler r(crc, scrambler);
    std::vector<Bytes> got;
    // The frame is 1048592 bytes, so it takes 1025 pieces, the last one 16 bytes long.
    EXPECT_EQ(Feed(r, Frame(big), got, 1024), netframe::Reassembler::Result::Ok);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], big);
}

}  // namespace

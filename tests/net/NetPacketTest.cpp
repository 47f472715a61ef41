/*
 * Pins the byte format of the network packets and checks that the factory reads it back. Small
 * helpers assemble the expected bytes from a header, zero-terminated strings and big-endian
 * integers, which are compared with what the packet classes build. Hand-made responses are parsed
 * directly. A table of messages then goes through build, factory parse and field check, and each
 * one is cut at every shorter length that must be refused. The last test covers headers that the
 * factory does not know.
 */
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "net/CPacketAvatarReqInfo.h"
#include "net/CPacketAvatarResInfo.h"
#include "net/CPacketAvatarSetAvatarInfo.h"
#include "net/CPacketAvatarSetSupportItem.h"
#include "net/CPacketGameReqSupport.h"
#include "net/CPacketGameResSupport.h"
#include "net/CPacketScoreReqRanking.h"
#include "net/CPacketScoreResRanking.h"
#include "net/CPacketScoreSendScore.h"
#include "net/CPacketSystemReqCheckFriendID.h"
#include "net/CPacketSystemReqMakeAccount.h"
#include "net/CPacketSystemResCheckFriendID.h"
#include "net/CPacketSystemResMakeAccount.h"
#include "net/CPacketSystemSendAppIconClick.h"
#include "net/PacketFactory.h"

namespace {

using Bytes = std::vector<unsigned char>;

Bytes Of(const CPacketBase& p) {
    return Bytes(p.GetData(), p.GetData() + p.GetDataSize());
}

// Command and type are four-byte big-endian integers. Only the lowest byte of each is filled, so
// the arguments must stay below 256.
Bytes Hdr(unsigned cmd, unsigned type) {
    return {0, 0, 0, static_cast<unsigned char>(cmd), 0, 0, 0, static_cast<unsigned char>(type)};
}

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) {
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

// The wire form of a string is its bytes and one zero, so an empty string takes one byte.
Bytes Str(const std::string& s) {
    Bytes b(s.begin(), s.end());
    b.push_back(0);
    return b;
}

TEST(NetPacketBytes, RequestsOnTheWire) {
    CPacketSystemReqMakeAccount make;
    // Create returns the total size: 8 header bytes and a 4-byte integer.
    EXPECT_EQ(make.Create(1), 12);
    EXPECT_EQ(Of(make), (Bytes{0, 0, 0, 1, 0, 0, 0, 4, 0, 0, 0, 1}));

    CPacketSystemReqCheckFriendID check;
    EXPECT_EQ(check.Create("abc"), 12);
    EXPECT_EQ(Of(check), (Bytes{0, 0, 0, 1, 0, 0, 0, 6, 0x61, 0x62, 0x63, 0}));

    CPacketScoreSendScore score;
    // 8 for the header, 4 for "acc" with its zero and 4 for the score; 1000 is 0x03E8, high byte
    // first.
    EXPECT_EQ(score.Create("acc", 1000), 16);
    EXPECT_EQ(Of(score), Cat({Hdr(3, 1), Str("acc"), {0x00, 0x00, 0x03, 0xE8}}));

    CPacketGameReqSupport support;
    // A null friend ID is written as an empty string, followed by the packet's own extra zero: 8 +
    // 4 + 1 + 1 = 14.
    EXPECT_EQ(support.Create("acc", nullptr), 14);
    EXPECT_EQ(Of(support), Cat({Hdr(4, 1), Str("acc"), {0, 0}}));
    // The same object is built again, and the new bytes must replace the old ones: 8 + 4 + 5 + 1 =
    // 18.
    EXPECT_EQ(support.Create("acc", "FRND"), 18);
    EXPECT_EQ(Of(support), Cat({Hdr(4, 1), Str("acc"), Str("FRND"), {0}}));

    CPacketAvatarReqInfo none;
    // An empty list is just its closing zero byte.
    EXPECT_EQ(none.Create(), 9);
    EXPECT_EQ(Of(none), Cat({Hdr(2, 2), {0}}));
    CPacketAvatarReqInfo two;
    // The IDs are collected first and Create then writes them with the closing zero: 8 + 3 + 4 + 1
    // = 16.
    two.AddFriendID("AB");
    two.AddFriendID("CDE");
    EXPECT_EQ(two.Create(), 16);
    EXPECT_EQ(Of(two), Cat({Hdr(2, 2), Str("AB"), Str("CDE"), {0}}));

    CPacketSystemSendAppIconClick click;
    EXPECT_EQ(click.Create(2, 0, 1), 20);
    EXPECT_EQ(Of(click), Cat({Hdr(1, 8), {0, 0, 0, 2}, {0, 0, 0, 0}, {0, 0, 0, 1}}));

    CPacketAvatarSetAvatarInfo avatar;
    // The null nickname again becomes a single zero byte: 8 + 4 + 1 + 4 = 17.
    EXPECT_EQ(avatar.Create("acc", nullptr, 104), 17);
    EXPECT_EQ(Of(avatar), Cat({Hdr(2, 1), Str("acc"), {0}, {0, 0, 0, 104}}));
}

TEST(NetPacketBytes, ResponsesParse) {
    CPacketScoreResRanking empty;
    const Bytes emptyBytes = Cat({Hdr(3, 3), {0}});
    ASSERT_TRUE(empty.SetPacket(emptyBytes.data(), emptyBytes.size()));
    EXPECT_TRUE(empty.GetScoreResRankingInfo().empty());

    // Four 0xFF bytes are -1, so results are read as signed integers.
    const Bytes check = Cat({Hdr(1, 7), Str(""), {0xFF, 0xFF, 0xFF, 0xFF}});
    CPacketSystemResCheckFriendID res;
    ASSERT_TRUE(res.SetPacket(check.data(), check.size()));
    EXPECT_EQ(res.GetResult(), -1);
    EXPECT_STREQ(res.GetNickname(), "");

    // An entry is a friend ID, a nickname and three integers, the last two being score and rank.
    // The second entry has an empty nickname, whose zero byte must not end the list; a zero does
    // that only where the next friend ID would start. 0x2710 is 10000 and 0xFFFFFFFE is -2.
    const Bytes ranking = Cat({Hdr(3, 3),
                               Str("F1"),
                               Str("\xe3\x81\x82"),
                               {0, 0, 0, 3},
                               {0, 0, 0x27, 0x10},
                               {0, 0, 0, 1},
                               Str("F2"),
                               Str(""),
                               {0, 0, 0, 0},
                               {0xFF, 0xFF, 0xFF, 0xFE},
                               {0, 0, 0, 2},
                               {0}});
    CPacketScoreResRanking r;
    ASSERT_TRUE(r.SetPacket(ranking.data(), ranking.size()));
    ASSERT_EQ(r.GetScoreResRankingInfo().size(), 2u);
    EXPECT_EQ(r.GetScoreResRankingInfo()[0].nickName, "\xe3\x81\x82");
    EXPECT_EQ(r.GetScoreResRankingInfo()[0].score, 10000);
    EXPECT_EQ(r.GetScoreResRankingInfo()[1].score, -2);
    EXPECT_EQ(r.GetScoreResRankingInfo()[1].rank, 2);
    // Parsing again replaces the earlier contents.
    ASSERT_TRUE(r.SetPacket(emptyBytes.data(), emptyBytes.size()));
    // Two entries were held before, so an empty list shows that parsing does not append.
    EXPECT_TRUE(r.GetScoreResRankingInfo().empty());
}

TEST(NetPacketBytes, StringGettersAreNullUntilSet) {
    CPacketSystemResMakeAccount p;
    // Null means that nothing was set, unlike the empty string that a parsed empty field gives.
    EXPECT_EQ(p.GetAccountID(), nullptr);
    EXPECT_EQ(p.GetFriendID(), nullptr);
    CPacketGameResSupport s;
    EXPECT_EQ(s.GetNickname(), nullptr);
}

// Every message: built, parsed back by the factory into the same values, and every cut-short
// prefix of it is refused (a string without its zero byte, an integer or a list cut short).
struct RoundTrip {
    // Goes into the failure trace, since all messages share one loop.
    const char* name;
    // The lambdas return a pointer to their own packet class, which is converted to the base
    // pointer here.
    std::function<std::unique_ptr<CPacketBase>()> build;
    // Gets the parsed packet, not the built one, and only after it is known not to be null.
    std::function<void(const CPacketBase&)> check;
    size_t shortestValid;  // bytes a parser needs; 0 = the whole packet
};

// The cast to a reference throws if the factory made a packet of another class, so a wrong type
// fails the test instead of being read as the expected one.
template <class T>
const T& As(const CPacketBase& p) {
    return dynamic_cast<const T&>(p);
}

TEST(NetPacketParse, EveryMessageRoundTripsAndRefusesTruncation) {
    const std::vector<RoundTrip> cases = {
        {"ReqMakeAccount",
         [] {
             auto p = std::make_unique<CPacketSystemReqMakeAccount>();
             p->Create(1);
             return p;
         },
         [](const CPacketBase& p) { EXPECT_EQ(As<CPacketSystemReqMakeAccount>(p).GetOSType(), 1); },
         0},
        {"ResMakeAccount",
         [] {
             auto p = std::make_unique<CPacketSystemResMakeAccount>();
             p->Create("0123456789abcdef0123456789abcdef", "ABCD2345");
             return p;
         },
         [](const CPacketBase& p) {
             EXPECT_STREQ(As<CPacketSystemResMakeAccount>(p).GetAccountID(),
                          "0123456789abcdef0123456789abcdef");
             EXPECT_STREQ(As<CPacketSystemResMakeAccount>(p).GetFriendID(), "ABCD2345");
         },
         0},
        {"ReqCheckFriendID",
         [] {
             auto p = std::make_unique<CPacketSystemReqCheckFriendID>();
             p->Create("ZZZZ9999");
             return p;
         },
         [](const CPacketBase& p) {
             EXPECT_STREQ(As<CPacketSystemReqCheckFriendID>(p).GetFriendID(), "ZZZZ9999");
         },
         0},
        {"ResCheckFriendID",
         [] {
             auto p = std::make_unique<CPacketSystemResCheckFriendID>();
             p->Create(1, "Nick");
             return p;
         },
         [](const CPacketBase& p) {
             EXPECT_EQ(As<CPacketSystemResCheckFriendID>(p).GetResult(), 1);
             EXPECT_STREQ(As<CPacketSystemResCheckFriendID>(p).GetNickname(), "Nick");
         },
         0},
        {"SendAppIconClick",
         [] {
             auto p = std::make_unique<CPacketSystemSendAppIconClick>();
             p->Create(1, 77, 1);
             return p;
         },
         [](const CPacketBase& p) {
             const auto& c = As<CPacketSystemSendAppIconClick>(p);
             EXPECT_EQ(c.GetScreenType(), 1);
             EXPECT_EQ(c.GetAppNo(), 77);
             EXPECT_EQ(c.GetOSType(), 1);
         },
         0},
        {"SetAvatarInfo",
         [] {
             auto p = std::make_unique<CPacketAvatarSetAvatarInfo>();
             p->Create("acc", "Nick", 42);
             return p;
         },
         [](const CPacketBase& p) {
             const auto& a = As<CPacketAvatarSetAvatarInfo>(p);
             EXPECT_STREQ(a.GetAccountID(), "acc");
             EXPECT_STREQ(a.GetNickname(), "Nick");
             EXPECT_EQ(a.GetType(), 42);
         },
         0},
        {"ReqInfo",
         [] {
             auto p = std::make_unique<CPacketAvatarReqInfo>();
             p->AddFriendID("A1");
             p->AddFriendID("B2");
             p->Create();
             return p;
         },
         [](const CPacketBase& p) {
             EXPECT_EQ(As<CPacketAvatarReqInfo>(p).GetFriendID(),
                       (std::vector<std::string>{"A1", "B2"}));
         },
         0},
        {"ResInfo",
         [] {
             auto p = std::make_unique<CPacketAvatarResInfo>();
             p->AddInfo("A1", "n1", 3, 900);
             // Empty nickname and zero numbers: none of these zero bytes may be mistaken for the
             // end of the list.
             p->AddInfo("B2", "", 0, 0);
             p->Create();
             return p;
         },
         [](const CPacketBase& p) {
             const auto& r = As<CPacketAvatarResInfo>(p).GetAvatarResInfo();
             // On failure this returns from the lambda only, so the entries below are not read
             // while the loop goes on with its prefixes.
             ASSERT_EQ(r.size(), 2u);
             EXPECT_EQ(r[0].friendID, "A1");
             EXPECT_EQ(r[0].nickName, "n1");
             EXPECT_EQ(r[0].avatarType, 3);
             EXPECT_EQ(r[0].score, 900);
             EXPECT_EQ(r[1].nickName, "");
         },
         0},
        {"SetSupportItem",
         [] {
             auto p = std::make_unique<CPacketAvatarSetSupportItem>();
             p->Create("acc", 4);
             return p;
         },
         [](const CPacketBase& p) {
             EXPECT_EQ(As<CPacketAvatarSetSupportItem>(p).GetSupportItem(), 4);
         },
         0},
        {"SendScore",
         [] {
             auto p = std::make_unique<CPacketScoreSendScore>();
             p->Create("acc", 999999);
             return p;
         },
         [](const CPacketBase& p) { EXPECT_EQ(As<CPacketScoreSendScore>(p).GetScore(), 999999); },
         0},
        {"ReqRanking",
         [] {
             auto p = std::make_unique<CPacketScoreReqRanking>();
             p->Create("acc");
             return p;
         },
         [](const CPacketBase& p) {
             EXPECT_STREQ(As<CPacketScoreReqRanking>(p).GetAccountID(), "acc");
         },
         0},
        {"ResRanking",
         [] {
             auto p = std::make_unique<CPacketScoreResRanking>();
             p->AddInfo("A1", "n1", 1, 500, 1);
             // Same score and rank as the entry before, so a tie must come through as sent, with
             // the order kept.
             p->AddInfo("B2", "n2", 2, 500, 1);
             p->Create();
             return p;
         },
         [](const CPacketBase& p) {
             const auto& r = As<CPacketScoreResRanking>(p).GetScoreResRankingInfo();
             ASSERT_EQ(r.size(), 2u);
             EXPECT_EQ(r[1].friendID, "B2");
             EXPECT_EQ(r[1].rank, 1);
         },
         0},
        // The extra zero byte at the end is not needed to read the fields.
        {"ReqSupport",
         [] {
             auto p = std::make_unique<CPacketGameReqSupport>();
             // The packet is 8 + 4 + 3 + 1 = 16 bytes and its fields end at 15, so lengths 0 to 14
             // must be refused, while 15 is left out of the check.
             p->Create("acc", "F1");
             return p;
         },
         [](const CPacketBase& p) {
             EXPECT_STREQ(As<CPacketGameReqSupport>(p).GetAccountID(), "acc");
             EXPECT_STREQ(As<CPacketGameReqSupport>(p).GetFriendID(), "F1");
         },
         15},
        {"ResSupport",
         [] {
             auto p = std::make_unique<CPacketGameResSupport>();
             p->AddInfo("S1", "sup", 7, 1234, 3);
             p->Create("friend", 9);
             return p;
         },
         [](const CPacketBase& p) {
             const auto& s = As<CPacketGameResSupport>(p);
             EXPECT_STREQ(s.GetNickname(), "friend");
             // The packet carries the friend's own data as well as the list of supporters, and
             // both are checked.
             EXPECT_EQ(s.GetAvatarType(), 9);
             ASSERT_EQ(s.GetGameResSupport().size(), 1u);
             EXPECT_EQ(s.GetGameResSupport()[0].item, 3);
             EXPECT_EQ(s.GetGameResSupport()[0].score, 1234);
         },
         0},
    };
    for (const RoundTrip& c : cases) {
        SCOPED_TRACE(c.name);
        const auto built = c.build();
        const Bytes bytes = Of(*built);
        // Parsed from a separate copy of the bytes, so the values can't come from the object that
        // built them.
        auto parsed = ParsePacket(bytes.data(), bytes.size());
        ASSERT_NE(parsed, nullptr);
        EXPECT_EQ(parsed->GetCommand(), built->GetCommand());
        EXPECT_EQ(parsed->GetPacketType(), built->GetPacketType());
        c.check(*parsed);
        // A zero in the table stands for the full size, so even the loss of the last byte must be
        // noticed.
        const size_t needed = c.shortestValid ? c.shortestValid : bytes.size();
        // Starts at an empty input and also cuts through the 8-byte header, so the factory must
        // check the size before it reads command or type.
        for (size_t n = 0; n < needed; ++n) {
            // An exact-size copy, so a read past the end is seen by the address sanitizer.
            Bytes cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
            EXPECT_EQ(ParsePacket(cut.data(), cut.size()), nullptr) << "prefix " << n;
        }
    }
}

TEST(NetPacketParse, UnknownMessagesAreRefused) {
    // Commands 0 and 5 are outside the known range of 1 to 4; the other three pair a known command
    // with a type it does not have.
    for (const Bytes& b : {Hdr(0, 1), Hdr(1, 2), Hdr(5, 1), Hdr(4, 3), Hdr(2, 9)}) {
        EXPECT_EQ(ParsePacket(b.data(), b.size()), nullptr);
    }
    // A bare header is a complete message here, so the factory must not insist on a body.
    const Bytes greeting = Hdr(1, 1);
    auto g = ParsePacket(greeting.data(), greeting.size());
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->GetCommand(), 1u);
}

}  // namespace

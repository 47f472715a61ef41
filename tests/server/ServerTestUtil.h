/*
 * Lets tests talk to a running server through the packet classes. The helpers build a request,
 * send its bytes with ProtocolConnection::Exchange, and either parse the answer (Ask) or only
 * learn whether the exchange succeeded (Tell). MakeAccount comes first, as the Player it returns
 * holds the IDs the other helpers send. The helpers report failures with EXPECT, so the calling
 * test goes on, with an empty result where one is returned.
 */
#pragma once

#include <memory>
#include <optional>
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
#include "tests/support/ReferenceServer.h"

using Bytes = std::vector<unsigned char>;

// Server and store tests run on both databases: Backends/<Suite>.<Case>/SQLite and /PostgreSQL
// (the PostgreSQL ones skip unless ST_TEST_POSTGRES_URL names a server).
inline ReferenceServer::Options OnDatabase(
    TestDatabase::Kind kind, ReferenceServer::Options o = ReferenceServer::Options()) {
    // Only the database kind is overwritten; the other options the caller passed stay as they
    // were.
    o.database = kind;
    return o;
}
#define ST_INSTANTIATE_ON_BOTH_DATABASES(suite)                                      \
    INSTANTIATE_TEST_SUITE_P(                                                        \
        Backends, suite,                                                             \
        ::testing::Values(TestDatabase::Kind::Sqlite, TestDatabase::Kind::Postgres), \
        [](const ::testing::TestParamInfo<TestDatabase::Kind>& info) {               \
            return std::string(TestDatabase::Name(info.param));                      \
        })
// This is a macro because GTEST_SKIP and ASSERT_TRUE return from the function they stand in, which
// must be the test or SetUp itself. Unavailable() is checked first, so a server that cannot be had
// skips the test instead of failing it.
#define ST_SKIP_OR_ASSERT_STARTED(server)       \
    do {                                        \
        if ((server).Unavailable()) {           \
            GTEST_SKIP() << (server).Problem(); \
        }                                       \
        ASSERT_TRUE((server).Started());        \
    } while (false)

inline Bytes BytesOf(const CPacketBase& p) {
    return Bytes(p.GetData(), p.GetData() + p.GetDataSize());
}

// Sends one request and parses the answer as T (none when no answer came or it did not parse).
template <class T>
std::optional<T> Ask(int port, const CPacketBase& request, Bytes* raw = nullptr) {
    const auto answer = ProtocolConnection::Exchange(port, BytesOf(request));
    if (!answer) {
        return std::nullopt;
    }
    // The bytes are copied out before parsing, so the caller has them even when the answer does
    // not parse. With no answer at all, *raw is left untouched.
    if (raw) {
        *raw = *answer;
    }
    T parsed;
    if (!parsed.SetPacket(answer->data(), answer->size())) {
        return std::nullopt;
    }
    return parsed;
}

// Sends a one-way request and waits until the server has applied it and closed.
inline bool Tell(int port, const CPacketBase& request) {
    // Only the presence of a result counts; its bytes are ignored.
    return ProtocolConnection::Exchange(port, BytesOf(request), false).has_value();
}

struct Player {
    std::string accountID;
    std::string friendID;
};

inline Player MakeAccount(int port) {
    CPacketSystemReqMakeAccount req;
    req.Create(1);
    const auto res = Ask<CPacketSystemResMakeAccount>(port, req);
    EXPECT_TRUE(res.has_value());
    // Both IDs are checked because a std::string must not be built from a null pointer. On failure
    // the Player has two empty strings.
    if (!res || !res->GetAccountID() || !res->GetFriendID()) {
        return {};
    }
    return {res->GetAccountID(), res->GetFriendID()};
}

inline void SetAvatar(int port, const Player& p, const char* nick, int type) {
    CPacketAvatarSetAvatarInfo req;
    req.Create(p.accountID.c_str(), nick, type);
    EXPECT_TRUE(Tell(port, req));
}

inline void SendScore(int port, const Player& p, int score) {
    CPacketScoreSendScore req;
    req.Create(p.accountID.c_str(), score);
    EXPECT_TRUE(Tell(port, req));
}

inline void SetItem(int port, const Player& p, int item) {
    CPacketAvatarSetSupportItem req;
    req.Create(p.accountID.c_str(), item);
    EXPECT_TRUE(Tell(port, req));
}

inline std::vector<AvatarResInfo> Info(int port, const std::vector<std::string>& ids) {
    CPacketAvatarReqInfo req;
    for (const std::string& id : ids) {
        req.AddFriendID(id.c_str());
    }
    // The IDs are added first and Create() comes last, unlike the other requests here, which take
    // their values as Create() arguments.
    req.Create();
    const auto res = Ask<CPacketAvatarResInfo>(port, req);
    EXPECT_TRUE(res.has_value());
    return res ? res->GetAvatarResInfo() : std::vector<AvatarResInfo>();
}

// Pass raw to get the undecoded answer as well, for checks on the bytes themselves.
inline std::vector<ScoreResRankingInfo> Ranking(int port, const std::string& accountID,
                                                Bytes* raw = nullptr) {
    CPacketScoreReqRanking req;
    req.Create(accountID.c_str());
    const auto res = Ask<CPacketScoreResRanking>(port, req, raw);
    EXPECT_TRUE(res.has_value());
    return res ? res->GetScoreResRankingInfo() : std::vector<ScoreResRankingInfo>();
}

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "server/AccountBackend.h"
#include "server/AccountStore.h"
#include "tests/server/RankingCases.h"
#include "tests/server/ServerTestUtil.h"

namespace {

// Twenty scored players imported in the order they reached their best, and one without a score.
// The scores spread over the server's thousand-point counting buckets and both sides of an edge.
const int kScores[20] = {999999, 800500, 800500, 700999, 600000, 600000, 600000, 1000, 999, 300,
                         300,    200,    100,    90,     80,     70,     60,     50,   40,  30};

std::string Id(int i) {
    return "F" + std::to_string(100 + i);
}
std::string Account(int i) {
    return "account-" + std::to_string(100 + i);
}

class ServerRanking : public ::testing::TestWithParam<TestDatabase::Kind> {
protected:
    void SetUp() override {
        ST_SKIP_OR_ASSERT_STARTED(server);
        AccountStore store;
        ASSERT_TRUE(store.Open(server.DatabasePath(), 1, nullptr));
        std::vector<AccountStore::ImportRow> rows;
        for (int i = 0; i < 20; ++i) {
            rows.push_back(
                {Account(i), Id(i), "n" + std::to_string(i), i % 105, i % 5, kScores[i]});
        }
        rows.push_back({"account-unscored", "FUNSCORE", "u", 0, 0, std::nullopt});
        ASSERT_TRUE(store.Import(rows));
    }

    struct Row {
        std::string friendID;
        int score;
        int rank;
    };
    static std::vector<Row> Rows(const std::vector<ScoreResRankingInfo>& r) {
        std::vector<Row> out;
        for (const auto& e : r) {
            out.push_back({e.friendID, e.score, e.rank});
        }
        return out;
    }
    static std::vector<Row> Expect(std::initializer_list<std::pair<int, int>> indexAndRank) {
        std::vector<Row> out;
        for (const auto& [i, rank] : indexAndRank) {
            out.push_back({Id(i), kScores[i], rank});
        }
        return out;
    }
    friend bool operator==(const Row& a, const Row& b) {
        return a.friendID == b.friendID && a.score == b.score && a.rank == b.rank;
    }
    friend std::ostream& operator<<(std::ostream& os, const Row& r) {
        return os << r.friendID << "/" << r.score << "/#" << r.rank;
    }

    ReferenceServer server{OnDatabase(GetParam())};
};
ST_INSTANTIATE_ON_BOTH_DATABASES(ServerRanking);

TEST_P(ServerRanking, TopThreeThenTenAroundWithCompetitionRanks) {
    const auto top = Expect({{0, 1}, {1, 2}, {2, 2}});
    struct Case {
        int asker;
        std::vector<Row> around;
    };
    const Case cases[] = {
        // In the top block: the window is the ten after it (nobody is listed twice).
        {0, Expect({{3, 4},
                    {4, 5},
                    {5, 5},
                    {6, 5},
                    {7, 8},
                    {8, 9},
                    {9, 10},
                    {10, 10},
                    {11, 12},
                    {12, 13}})},
        // In the middle: four above, the player, five below; the first row's rank counts
        // everyone above it, ties share a rank.
        {10, Expect({{6, 5},
                     {7, 8},
                     {8, 9},
                     {9, 10},
                     {10, 10},
                     {11, 12},
                     {12, 13},
                     {13, 14},
                     {14, 15},
                     {15, 16}})},
        // At the bottom: the window ends at the last place.
        {19, Expect({{10, 10},
                     {11, 12},
                     {12, 13},
                     {13, 14},
                     {14, 15},
                     {15, 16},
                     {16, 17},
                     {17, 18},
                     {18, 19},
                     {19, 20}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asker);
        std::vector<Row> expected = top;
        expected.insert(expected.end(), c.around.begin(), c.around.end());
        EXPECT_EQ(Rows(Ranking(server.Port(), Account(c.asker))), expected);
    }
    // Players without a score are not ranked: unscored and unknown askers get the top three only.
    EXPECT_EQ(Rows(Ranking(server.Port(), "account-unscored")), top);
    EXPECT_EQ(Rows(Ranking(server.Port(), "no-such-account")), top);
}

TEST_P(ServerRanking, TiesGoToWhoReachedTheScoreFirst) {
    const Player late = MakeAccount(server.Port());
    SendScore(server.Port(), late, 800500);  // ties with F101 and F102, reached after them
    const auto r = Rows(Ranking(server.Port(), late.accountID));
    ASSERT_EQ(r.size(), 13u);
    EXPECT_EQ(r[1].friendID, Id(1));
    EXPECT_EQ(r[2].friendID, Id(2));
    // The window starts below the top block: the late player (all 800s share rank 2), then F103.
    EXPECT_EQ(r[3], (Row{late.friendID, 800500, 2}));
    EXPECT_EQ(r[4], (Row{Id(3), 700999, 5}));

    // Reaching the top score later still ranks behind the first to reach it.
    SendScore(server.Port(), late, 999999);
    const auto top = Rows(Ranking(server.Port(), late.accountID));
    EXPECT_EQ(top[0], (Row{Id(0), 999999, 1}));
    EXPECT_EQ(top[1], (Row{late.friendID, 999999, 1}));
    EXPECT_EQ(top[2], (Row{Id(1), 800500, 3}));
    // The raised player is counted once above everyone else (its old best no longer counts).
    const auto bottom = Rows(Ranking(server.Port(), Account(19)));
    ASSERT_EQ(bottom.size(), 13u);
    EXPECT_EQ(bottom[3], (Row{Id(10), 300, 11}));  // ten players above
    EXPECT_EQ(bottom[12], (Row{Id(19), 30, 21}));
}

// A new server's first players: the answer lists each player once, at its rank, whether the
// asker is in the top block, in the middle or last.
class ServerRankingSmall : public ::testing::TestWithParam<TestDatabase::Kind> {
protected:
    void SetUp() override {
        if (GetParam() == TestDatabase::Kind::Postgres) {
            ReferenceServer probe(OnDatabase(GetParam()));
            if (probe.Unavailable()) {
                GTEST_SKIP() << probe.Problem();
            }
        }
    }
};
ST_INSTANTIATE_ON_BOTH_DATABASES(ServerRankingSmall);

TEST_P(ServerRankingSmall, EachPlayerOnceAtItsRank) {
    std::unique_ptr<ReferenceServer> server;
    CheckEachPlayerOnceAtItsRank([&]() -> int {
        server = std::make_unique<ReferenceServer>(OnDatabase(GetParam()));
        return server->Started() ? server->Port() : 0;
    });
}

TEST_P(ServerRankingSmall, AnAskerWithoutAScoreGetsTheTopBlock) {
    ReferenceServer server(OnDatabase(GetParam()));
    ST_SKIP_OR_ASSERT_STARTED(server);
    const Player a = MakeAccount(server.Port());
    EXPECT_TRUE(Ranking(server.Port(), a.accountID).empty());
    SendScore(server.Port(), a, 10);
    const Player b = MakeAccount(server.Port());
    SendScore(server.Port(), b, 0);  // zero is a score: ranked
    const Player unscored = MakeAccount(server.Port());
    const auto r = Ranking(server.Port(), unscored.accountID);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].friendID, a.friendID);
    EXPECT_EQ(r[1].friendID, b.friendID);
    EXPECT_EQ(r[1].rank, 2);
}

}  // namespace

namespace {

// Forty players share one score (a real round's score is shared by thousands), among scores on
// both sides of each level edge of the server's count tree. The window is right wherever the
// asker is among the ties: counted from the earlier end, from the later end, or from neither
// (far from both ends of the ranking).
TEST_P(ServerRankingSmall, ManySharedScoresAndCountEdges) {
    ReferenceServer server(OnDatabase(GetParam()));
    ST_SKIP_OR_ASSERT_STARTED(server);
    struct Ranked {
        std::string friendID;
        int score;
        int rank;
    };
    std::vector<Ranked> order;  // ranking order
    const int above[] = {999999, 262144, 262143, 4096, 4095, 64, 63};
    for (int i = 0; i < 7; ++i) {
        order.push_back({"A" + std::to_string(i), above[i], i + 1});
    }
    for (int i = 0; i < 40; ++i) {
        order.push_back({"T" + std::to_string(i), 50, 8});
    }
    order.push_back({"B0", 49, 48});
    order.push_back({"B1", 0, 49});
    std::vector<AccountStore::ImportRow> rows;
    for (const Ranked& r : order) {
        rows.push_back({"acc-" + r.friendID, r.friendID, "n", 0, 0, r.score});
    }
    {
        AccountStore store;
        ASSERT_TRUE(store.Open(server.DatabasePath(), 1, nullptr));
        ASSERT_TRUE(store.Import(rows));
    }
    const int total = static_cast<int>(order.size());
    for (const int position : {7, 9, 27, 45, 46, 47, 48}) {
        SCOPED_TRACE(order[static_cast<size_t>(position)].friendID);
        const int start = std::max(3, std::min(position - 4, total - 10));
        std::vector<std::string> expected;
        for (int i = 0; i < 3; ++i) {
            expected.push_back(order[static_cast<size_t>(i)].friendID + "#" +
                               std::to_string(order[static_cast<size_t>(i)].rank));
        }
        for (int i = start; i < start + 10; ++i) {
            expected.push_back(order[static_cast<size_t>(i)].friendID + "#" +
                               std::to_string(order[static_cast<size_t>(i)].rank));
        }
        std::vector<std::string> got;
        for (const auto& e :
             Ranking(server.Port(), "acc-" + order[static_cast<size_t>(position)].friendID)) {
            got.push_back(e.friendID + "#" + std::to_string(e.rank));
        }
        EXPECT_EQ(got, expected);
    }
}

}  // namespace

namespace {

// Imported profiles read back as written, whatever their nicknames hold (a bulk path may pass
// them through a text format of its own), scored or not.
TEST_P(ServerRankingSmall, ImportedProfilesReadBackAsWritten) {
    ReferenceServer server(OnDatabase(GetParam()));
    ST_SKIP_OR_ASSERT_STARTED(server);
    const std::vector<AccountStore::ImportRow> rows = {
        {"acc-back", "IMPBACK", "a\\b\\N", 3, 1, 500},
        {"acc-tab", "IMPTAB", "a\tb\nc\rd", 104, 4, 0},
        {"acc-kana", "IMPKANA", "ほたて", 0, 2, std::nullopt},
        {"acc-empty", "IMPEMPTY", "", 7, 0, 999999},
    };
    AccountStore store;
    ASSERT_TRUE(store.Open(server.DatabasePath(), 1, nullptr));
    ASSERT_TRUE(store.Import(rows));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.friendID);
        const auto p = store.FindByFriendID(row.friendID);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->nickName, row.nickName);
        EXPECT_EQ(p->avatarType, row.avatarType);
        EXPECT_EQ(p->supportItem, row.supportItem);
        EXPECT_EQ(p->bestScore, row.bestScore);
        EXPECT_EQ(store.FindAccount(row.accountID), p->rowId);
    }
    const auto ranked = store.Ranking(store.FindAccount("acc-tab"), 3, 10);
    ASSERT_EQ(ranked.size(), 3u);
    EXPECT_EQ(ranked[0].profile.friendID, "IMPEMPTY");
    EXPECT_EQ(ranked[2].profile.friendID, "IMPTAB");
    EXPECT_EQ(ranked[2].rank, 3);
}

}  // namespace

namespace {

// What a ranking reads, read with the reads told ahead (Expect: one statement on PostgreSQL) and
// without (a statement each, run again in one snapshot): the same rows and counts, for players
// in the top block, at both ends of a long tie, in its middle, and last.
TEST_P(ServerRankingSmall, ReadsToldAheadAnswerAsReadOneByOne) {
    ReferenceServer server(OnDatabase(GetParam()));
    ST_SKIP_OR_ASSERT_STARTED(server);
    std::vector<AccountStore::ImportRow> rows;
    const int above[] = {999999, 4096, 4095, 700, 64, 63};
    for (int i = 0; i < 6; ++i) {
        rows.push_back({"acc-A" + std::to_string(i), "A" + std::to_string(i), "a", 0, 0, above[i]});
    }
    for (int i = 0; i < 30; ++i) {
        rows.push_back({"acc-T" + std::to_string(i), "T" + std::to_string(i), "t", 0, 0, 50});
    }
    for (int i = 0; i < 12; ++i) {
        rows.push_back({"acc-B" + std::to_string(i), "B" + std::to_string(i), "b", 0, 0, 40 - i});
    }
    {
        AccountStore store;
        ASSERT_TRUE(store.Open(server.DatabasePath(), 1, nullptr));
        ASSERT_TRUE(store.Import(rows));
    }
    auto backend = AccountStore::IsPostgresUrl(server.DatabasePath()) ? NewPostgresBackend()
                                                                      : NewSqliteBackend();
    std::string error;
    ASSERT_TRUE(backend->Open(server.DatabasePath(), 1, &error)) << error;

    using Reader = AccountBackend::RankingReader;
    // Every read as text: rows by friend ID and best, counts as numbers.
    auto readAll = [&](int64_t rowId, bool toldAhead) {
        std::string out;
        EXPECT_TRUE(backend->ReadRanking([&](Reader& r) {
            out.clear();
            if (toldAhead) {
                r.Expect({rowId, 3, 14, 9, 12});
            }
            std::vector<AccountStore::Profile> neighbours;
            auto add = [&](const std::vector<AccountStore::Profile>& list) {
                for (const auto& p : list) {
                    out += p.friendID + ":" + std::to_string(*p.bestScore) + " ";
                    neighbours.push_back(p);
                }
                out += "| ";
            };
            add(r.Top(3));
            const auto me = r.Me(rowId);
            if (!me) {
                return;
            }
            const int64_t best = *me->profile.bestScore;
            const auto place = r.PlaceOf(best, me->seq, 14);
            out += std::to_string(place.total) + " " + std::to_string(place.higher) + " " +
                   std::to_string(place.equal) + " " + std::to_string(place.earlier) + " " +
                   std::to_string(place.later) + " | ";
            add(r.AboveSame(best, me->seq, 9));
            add(r.AboveHigher(best, 9));
            add(r.BelowSame(best, me->seq, 12));
            add(r.BelowLower(best, 12));
            for (const auto& p : neighbours) {
                out += std::to_string(r.HigherThan(*p.bestScore)) + "/" +
                       std::to_string(r.CountEqual(*p.bestScore)) + " ";
            }
        }));
        return out;
    };
    AccountStore store;
    ASSERT_TRUE(store.Open(server.DatabasePath(), 1, nullptr));
    for (const char* account : {"acc-A1", "acc-A5", "acc-T0", "acc-T3", "acc-T15", "acc-T27",
                                "acc-T29", "acc-B0", "acc-B11"}) {
        SCOPED_TRACE(account);
        const auto row = store.FindAccount(account);
        ASSERT_TRUE(row);
        const std::string oneByOne = readAll(*row, false);
        EXPECT_NE(oneByOne.find(" | "), std::string::npos);
        EXPECT_EQ(readAll(*row, true), oneByOne);
    }
}

}  // namespace

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "server/AccountStore.h"
#include "tests/server/ServerTestUtil.h"

namespace {

// Two stores on one database stand for two servers: their writes race on the same rows.
class ServerStore : public ::testing::TestWithParam<TestDatabase::Kind> {
protected:
    void SetUp() override {
        ST_SKIP_OR_ASSERT_STARTED(server);
        for (AccountStore& s : stores) {
            ASSERT_TRUE(s.Open(server.DatabasePath(), 4, nullptr));
        }
    }
    ReferenceServer server{OnDatabase(GetParam())};
    AccountStore stores[2];
};
ST_INSTANTIATE_ON_BOTH_DATABASES(ServerStore);

// Concurrent scores on the same accounts from both stores: every best is the highest score sent,
// whatever the interleaving, and the ranks (counted through the score buckets) agree with them.
TEST_P(ServerStore, RacingScoresNeverLowerABestAndRanksStayConsistent) {
    constexpr int kPlayers = 6, kThreads = 8, kScoresEach = 40;
    std::vector<int64_t> rows;
    for (int i = 0; i < kPlayers; ++i) {
        const auto a = stores[i % 2].CreateAccount(1);
        ASSERT_TRUE(a);
        rows.push_back(*stores[0].FindAccount(a->accountID));
    }
    std::vector<std::vector<int>> sent(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            std::mt19937 rng(static_cast<unsigned>(t));
            for (int k = 0; k < kScoresEach; ++k) {
                const int player = static_cast<int>(rng() % kPlayers);
                // Scores rise and fall across bucket and bucket-group edges.
                const int score = static_cast<int>(rng() % 40000);
                stores[t % 2].SubmitScore(rows[static_cast<size_t>(player)], score);
                sent[static_cast<size_t>(t)].push_back(player << 16 | score);
            }
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    std::map<int64_t, int> best;
    for (const auto& list : sent) {
        for (int v : list) {
            int& b = best[rows[static_cast<size_t>(v >> 16)]];
            b = std::max(b, v & 0xFFFF);
        }
    }
    for (const int64_t row : rows) {
        if (!best.count(row)) {
            continue;
        }
        int higher = 0;
        for (const auto& [other, score] : best) {
            higher += score > best[row] ? 1 : 0;
        }
        const auto ranking = stores[1].Ranking(row, 3, 10);
        // Each player once: in the top block or in the window.
        ASSERT_EQ(std::count_if(ranking.begin(), ranking.end(),
                                [&](const auto& e) { return e.profile.rowId == row; }),
                  1);
        const auto self = std::find_if(ranking.begin(), ranking.end(),
                                       [&](const auto& e) { return e.profile.rowId == row; });
        EXPECT_EQ(self->profile.bestScore, best[row]);
        EXPECT_EQ(self->rank, 1 + higher);
    }
}

// Accounts made at the same time through both stores all get distinct friend IDs.
TEST_P(ServerStore, ConcurrentAccountsGetDistinctFriendIDs) {
    std::vector<std::string> ids[8];
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int k = 0; k < 25; ++k) {
                if (const auto a = stores[t % 2].CreateAccount(1)) {
                    ids[t].push_back(a->friendID);
                }
            }
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    std::set<std::string> all;
    for (const auto& list : ids) {
        EXPECT_EQ(list.size(), 25u);
        all.insert(list.begin(), list.end());
    }
    EXPECT_EQ(all.size(), 200u);
    for (const std::string& id : all) {
        EXPECT_TRUE(stores[0].FindByFriendID(id).has_value()) << id;
    }
}

// A database that drops every connection (a restart, killed backends) costs no request: each
// pooled connection is opened again when a statement finds it gone.
TEST_P(ServerStore, DroppedConnectionsAreOpenedAgain) {
    if (GetParam() != TestDatabase::Kind::Postgres) {
        GTEST_SKIP() << "PostgreSQL only: a SQLite file has no connection to lose";
    }
    const auto a = stores[0].CreateAccount(1);
    ASSERT_TRUE(a);
    const int64_t row = *stores[0].FindAccount(a->accountID);
    AccountStore admin;
    ASSERT_TRUE(admin.Open(server.DatabasePath(), 1, nullptr));
    ASSERT_TRUE(server.Database().Command(
        "SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
        "WHERE datname = current_database() AND pid <> pg_backend_pid()"));
    for (int i = 0; i < 8; ++i) {  // every connection of the pool, reads and writes
        SCOPED_TRACE(i);
        EXPECT_TRUE(stores[0].SetAvatar(row, "n" + std::to_string(i), i));
        EXPECT_TRUE(stores[0].SubmitScore(row, 100 + i));
        const auto p = stores[0].FindByFriendID(a->friendID);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->bestScore, 100 + i);
        EXPECT_EQ(stores[0].Ranking(row, 3, 10).size(), 1u);  // the top block only: nobody twice
    }
}

}  // namespace

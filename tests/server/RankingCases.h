#pragma once

#include <functional>
#include <vector>

#include "tests/server/ServerTestUtil.h"

// A new server's first players, one answer per case: each player listed once, at its rank,
// whether the asker is in the top block, in the middle or last. freshServer starts an empty
// server for each number of players (kept until the next call) and gives its port (0: failed).
// Run against every server the client may meet.
inline void CheckEachPlayerOnceAtItsRank(const std::function<int()>& freshServer) {
    struct Case {
        int players;
        int askerRank;
        std::vector<int> ranks;
    };
    auto span = [](std::vector<int> v, int from, int to) {
        for (int r = from; r <= to; ++r) {
            v.push_back(r);
        }
        return v;
    };
    const Case cases[] = {
        {1, 1, {1}},
        {2, 1, {1, 2}},
        {2, 2, {1, 2}},
        {3, 3, {1, 2, 3}},
        {4, 1, {1, 2, 3, 4}},
        {4, 4, {1, 2, 3, 4}},
        {13, 1, span({}, 1, 13)},
        {13, 13, span({}, 1, 13)},
        {14, 1, span({}, 1, 13)},
        {14, 5, span({}, 1, 13)},  // ranks 1-3 once, then the window from rank 4 on
        {14, 8, span({}, 1, 13)},
        {14, 9, span({1, 2, 3}, 5, 14)},
        {14, 14, span({1, 2, 3}, 5, 14)},
    };
    int players = 0;
    int port = 0;
    std::vector<Player> ranked;  // by rank
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.players << " players, asker at " << c.askerRank);
        if (c.players != players) {
            players = c.players;
            port = freshServer();
            ASSERT_NE(port, 0);
            ranked.clear();
            for (int i = 0; i < players; ++i) {
                ranked.push_back(MakeAccount(port));
                SendScore(port, ranked.back(), 1000 - 10 * i);
            }
        }
        std::vector<int> ranks;
        for (const auto& row : Ranking(port, ranked[c.askerRank - 1].accountID)) {
            ranks.push_back(row.rank);
            ASSERT_GE(row.rank, 1);
            ASSERT_LE(row.rank, players);
            EXPECT_EQ(row.friendID, ranked[row.rank - 1].friendID);
            EXPECT_EQ(row.score, 1000 - 10 * (row.rank - 1));
        }
        EXPECT_EQ(ranks, c.ranks);
    }
}

/*
 * Runs the server as a separate process and checks it from outside: help text, exit status,
 * stopping on a signal, and two processes sharing one database. The short runs read the child's
 * output to its end and only then collect its exit status. The longer runs ask a ServerProgram for
 * its port and send requests there. The two-server test joins its client threads, stops both
 * servers and then compares the stored rows with what each client sent.
 */
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "server/AccountStore.h"
#include "tests/server/ServerTestUtil.h"
#include "tests/support/ServerProgram.h"

namespace {

// Returns only at end of file or on a read error, so with a child's output it waits until the
// child stops writing. A line over 511 characters arrives in several pieces, which join up again.
std::string ReadAll(FILE* f) {
    std::string s;
    char buf[512];
    while (fgets(buf, sizeof(buf), f) != nullptr) {
        s += buf;
    }
    return s;
}

TEST(ServerProgram, HelpListsEveryFlag) {
    FILE* out = nullptr;
    const pid_t pid = SpawnProgram({SCALLOP_SERVER_PATH, "--help"}, &out);
    ASSERT_GT(pid, 0);
    // Read before waitpid: a child blocked on a full pipe could not exit, and the wait would not
    // end.
    const std::string help = ReadAll(out);
    fclose(out);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    for (const char* flag : {"--listen", "--port", "--http-port", "--files", "--db", "--threads",
                             "--idle-timeout", "--request-timeout", "--scramble-table"}) {
        EXPECT_NE(help.find(flag), std::string::npos) << flag;
    }
}

// The program itself: starts on free ports, answers a request, ends cleanly on SIGTERM.
TEST(ServerProgram, ServesAndStopsOnTerm) {
    ServerProgram server(SCALLOP_SERVER_PATH, {"--threads", "2"});
    ASSERT_TRUE(server.Started());
    const Player p = MakeAccount(server.Port());
    EXPECT_EQ(p.accountID.size(), 32u);
    EXPECT_TRUE(server.Stop());
}

// Two server processes on one PostgreSQL database serve one set of 64 clients, each request to
// either: no account, profile or best is lost, and every rank matches the bests.
TEST(ServerProgram, TwoServersShareOnePostgresDatabase) {
    ReferenceServer::Options o;
    o.database = TestDatabase::Kind::Postgres;
    o.threads = 1;
    // Declared first and so destroyed last, after both programs and the store that use its
    // database.
    ReferenceServer holder(o);  // only for its database
    ST_SKIP_OR_ASSERT_STARTED(holder);
    const std::string url = holder.DatabasePath();
    ServerProgram servers[2] = {{SCALLOP_SERVER_PATH, {"--db", url, "--threads", "4"}},
                                {SCALLOP_SERVER_PATH, {"--db", url, "--threads", "4"}}};
    int ports[2] = {};
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(servers[i].Started());
        ports[i] = servers[i].Port();
    }
    constexpr int kClients = 64, kScores = 4;
    struct Client {
        Player player;
        std::string nick;
        int best = -1;
        bool rankingAnswered = false;
    };
    // Sized once, before any thread starts: each thread holds a reference to its own element,
    // which a growing vector would invalidate.
    std::vector<Client> clients(kClients);
    std::vector<std::thread> threads;
    for (int c = 0; c < kClients; ++c) {
        threads.emplace_back([&, c] {
            Client& me = clients[static_cast<size_t>(c)];
            int turn = c;
            // Each call moves to the other server. Client 5 makes its account on ports[1], sets
            // its avatar through ports[0] and sends its first score to ports[1].
            auto port = [&] { return ports[turn++ % 2]; };
            me.player = MakeAccount(port());
            me.nick = "p" + std::to_string(c);
            SetAvatar(port(), me.player, me.nick.c_str(), c % 105);
            for (int k = 0; k < kScores; ++k) {
                // Client 1 sends 7919, 12648, 17377 and 2106, so its best is 17377 and a lower
                // score arrives after it.
                const int score = (c * 7919 + k * 104729) % 20000;  // bests tie now and then
                SendScore(port(), me.player, score);
                me.best = std::max(me.best, score);
            }
            me.rankingAnswered = !Ranking(port(), me.player.accountID).empty();
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    for (ServerProgram& server : servers) {
        EXPECT_TRUE(server.Stop());
    }
    AccountStore store;
    ASSERT_TRUE(store.Open(url, 1, nullptr));
    std::set<std::string> friendIDs;
    for (const Client& me : clients) {
        SCOPED_TRACE(me.nick);
        ASSERT_FALSE(me.player.accountID.empty());
        EXPECT_TRUE(me.rankingAnswered);
        friendIDs.insert(me.player.friendID);
        const auto row = store.FindAccount(me.player.accountID);
        ASSERT_TRUE(row.has_value());
        const auto profile = store.FindByFriendID(me.player.friendID);
        ASSERT_TRUE(profile.has_value());
        EXPECT_EQ(profile->nickName, me.nick);
        EXPECT_EQ(profile->bestScore, me.best);
        // Only strictly better players count, so players with equal bests share a rank.
        int higher = 0;
        for (const Client& other : clients) {
            higher += other.best > me.best ? 1 : 0;
        }
        const auto ranking = store.Ranking(*row, 3, 10);
        int found = 0;  // in the top block or the window, once
        for (const auto& entry : ranking) {
            if (entry.profile.rowId == *row) {
                ++found;
                EXPECT_EQ(entry.rank, 1 + higher);
            }
        }
        EXPECT_EQ(found, 1);
    }
    // The set drops duplicates, so 64 entries mean the two processes gave out no friend ID twice.
    EXPECT_EQ(friendIDs.size(), static_cast<size_t>(kClients));
}

TEST(ServerProgram, RefusesABadScrambleTable) {
    FILE* out = nullptr;
    const pid_t pid =
        SpawnProgram({SCALLOP_SERVER_PATH, "--scramble-table", "abc", "--port", "0"}, &out);
    ASSERT_GT(pid, 0);
    ReadAll(out);
    fclose(out);
    int status = 0;
    waitpid(pid, &status, 0);
    // WEXITSTATUS has a meaning only after a normal exit, so WIFEXITED is tested first; death by a
    // signal fails too.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2);
}

}  // namespace

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "server/AccountStore.h"
#include "tests/server/ServerTestUtil.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// Runs the program with args; returns its pid and a stream of its standard output.
pid_t Spawn(const std::vector<std::string>& args, FILE** out) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) {
        return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    std::vector<char*> argv;
    for (const std::string& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        pid = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    *out = fdopen(pipeFds[0], "r");
    return pid;
}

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
    const pid_t pid = Spawn({SCALLOP_SERVER_PATH, "--help"}, &out);
    ASSERT_GT(pid, 0);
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
    const fs::path folder =
        fs::temp_directory_path() / ("st-server-prog-" + std::to_string(getpid()));
    fs::create_directories(folder);
    FILE* out = nullptr;
    const pid_t pid = Spawn({SCALLOP_SERVER_PATH, "--port", "0", "--http-port", "-1", "--db",
                             (folder / "db.sqlite3").string(), "--threads", "2"},
                            &out);
    ASSERT_GT(pid, 0);
    char line[256] = {};
    ASSERT_NE(fgets(line, sizeof(line), out), nullptr);
    std::smatch m;
    const std::string text(line);
    ASSERT_TRUE(std::regex_search(text, m, std::regex("127\\.0\\.0\\.1:([0-9]+)"))) << text;
    const int port = std::stoi(m[1]);
    const Player p = MakeAccount(port);
    EXPECT_EQ(p.accountID.size(), 32u);
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    fclose(out);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    fs::remove_all(folder);
}

// Starts the program with args on free ports; its game port, or 0.
int StartServer(std::vector<std::string> args, pid_t* pid, FILE** out) {
    args.insert(args.begin(), {SCALLOP_SERVER_PATH, "--port", "0", "--http-port", "-1"});
    *pid = Spawn(args, out);
    char line[256] = {};
    if (*pid <= 0 || fgets(line, sizeof(line), *out) == nullptr) {
        return 0;
    }
    std::smatch m;
    const std::string text(line);
    return std::regex_search(text, m, std::regex("127\\.0\\.0\\.1:([0-9]+)")) ? std::stoi(m[1]) : 0;
}

// Two server processes on one PostgreSQL database serve one set of 64 clients, each request to
// either: no account, profile or best is lost, and every rank matches the bests.
TEST(ServerProgram, TwoServersShareOnePostgresDatabase) {
    ReferenceServer::Options o;
    o.database = TestDatabase::Kind::Postgres;
    o.threads = 1;
    ReferenceServer holder(o);  // only for its database
    ST_SKIP_OR_ASSERT_STARTED(holder);
    const std::string url = holder.DatabasePath();
    pid_t pids[2] = {-1, -1};
    FILE* outs[2] = {nullptr, nullptr};
    int ports[2] = {};
    for (int i = 0; i < 2; ++i) {
        ports[i] = StartServer({"--db", url, "--threads", "4"}, &pids[i], &outs[i]);
        ASSERT_GT(ports[i], 0);
    }
    constexpr int kClients = 64, kScores = 4;
    struct Client {
        Player player;
        std::string nick;
        int best = -1;
        bool rankingAnswered = false;
    };
    std::vector<Client> clients(kClients);
    std::vector<std::thread> threads;
    for (int c = 0; c < kClients; ++c) {
        threads.emplace_back([&, c] {
            Client& me = clients[static_cast<size_t>(c)];
            int turn = c;
            auto port = [&] { return ports[turn++ % 2]; };
            me.player = MakeAccount(port());
            me.nick = "p" + std::to_string(c);
            SetAvatar(port(), me.player, me.nick.c_str(), c % 105);
            for (int k = 0; k < kScores; ++k) {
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
    for (int i = 0; i < 2; ++i) {
        kill(pids[i], SIGTERM);
        int status = 0;
        waitpid(pids[i], &status, 0);
        fclose(outs[i]);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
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
        int higher = 0;
        for (const Client& other : clients) {
            higher += other.best > me.best ? 1 : 0;
        }
        const auto ranking = store.Ranking(*row, 3, 10);
        bool found = false;
        for (size_t i = 3; i < ranking.size(); ++i) {
            if (ranking[i].profile.rowId == *row) {
                found = true;
                EXPECT_EQ(ranking[i].rank, 1 + higher);
            }
        }
        EXPECT_TRUE(found);
    }
    EXPECT_EQ(friendIDs.size(), static_cast<size_t>(kClients));
}

TEST(ServerProgram, RefusesABadScrambleTable) {
    FILE* out = nullptr;
    const pid_t pid = Spawn({SCALLOP_SERVER_PATH, "--scramble-table", "abc", "--port", "0"}, &out);
    ASSERT_GT(pid, 0);
    ReadAll(out);
    fclose(out);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2);
}

}  // namespace

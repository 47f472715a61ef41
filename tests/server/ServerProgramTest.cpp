#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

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

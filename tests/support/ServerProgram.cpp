/*
 * Starts an executable as a child process and reads its standard output through a pipe.
 * ServerProgram builds the command line, learns the port from the child's first output line, and
 * later ends the child by signal. Started depends on that port, so a failure at any earlier step
 * shows up as port 0.
 */
#include "tests/support/ServerProgram.h"

#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <regex>

extern char** environ;

pid_t SpawnProgram(const std::vector<std::string>& args, FILE** out) {
    *out = nullptr;
    int pipeFds[2];
    if (pipe(pipeFds) != 0) {
        return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // In the child, standard output becomes the pipe's write end, and the read end, which only the
    // parent needs, is closed.
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    std::vector<char*> argv;
    for (const std::string& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    // argv[0] is used as a path as it stands; posix_spawn does not search PATH.
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        pid = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its write end, or reading would never reach end of file after the child
    // exits. After a failed spawn the stream therefore ends at once, but the caller still has to
    // close it.
    close(pipeFds[1]);
    *out = fdopen(pipeFds[0], "r");
    return pid;
}

ServerProgram::ServerProgram(const std::string& program, std::vector<std::string> args) {
    if (std::find(args.begin(), args.end(), "--db") == args.end()) {
        char folder[] = "/tmp/st-server-program-XXXXXX";
        if (mkdtemp(folder) == nullptr) {
            return;
        }
        folder_ = folder;
        database_ = folder_ + "/db.sqlite3";
        args.insert(args.end(), {"--db", database_});
    }
    args.insert(args.begin(), {program, "--port", "0", "--http-port", "-1"});
    pid_ = SpawnProgram(args, &out_);
    // Its first line names the game port it listens on.
    char line[256] = {};
    if (pid_ <= 0 || out_ == nullptr || fgets(line, sizeof(line), out_) == nullptr) {
        return;
    }
    std::smatch m;
    const std::string text(line);
    if (std::regex_search(text, m, std::regex("127\\.0\\.0\\.1:([0-9]+)"))) {
        port_ = std::stoi(m[1]);
    }
}

bool ServerProgram::Stop() {
    if (pid_ <= 0) {
        return false;
    }
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
    // The child has been reaped, so its pid may be reused; -1 makes a second Stop, such as the
    // destructor's, return false without signalling.
    pid_ = -1;
    // A child killed by the signal itself does not count: it must handle SIGTERM and exit with 0.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

ServerProgram::~ServerProgram() {
    // The child has to end before its database folder is removed.
    Stop();
    if (out_ != nullptr) {
        fclose(out_);
    }
    if (!folder_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
}

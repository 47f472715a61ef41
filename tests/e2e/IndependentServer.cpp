/*
 * Runs the Python server as a child process and talks to it through two pipes and a state file.
 * The constructor makes a temporary folder and a random table, spawns the script and reads its
 * first output line to learn the port; if a step fails, the port stays 0 and Started() is false.
 * The write end of the child's input stays open for the object's lifetime, and closing it in the
 * destructor asks the child to end.
 */
#include "tests/e2e/IndependentServer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <vector>

extern char** environ;

namespace {

// The first line the child writes, within the time limit.
std::string ReadLine(int fd, int timeoutMs) {
    std::string line;
    while (line.empty() || line.back() != '\n') {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) <= 0) {
            break;
        }
        char c = 0;
        // Reads one byte at a time to stop right at the newline; end of file or an error returns
        // what has come so far.
        if (::read(fd, &c, 1) != 1) {
            break;
        }
        line += c;
    }
    return line;
}

}  // namespace

IndependentServer::IndependentServer() {
    char folder[] = "/tmp/st-e2e-server-XXXXXX";
    if (::mkdtemp(folder) == nullptr) {
        return;
    }
    folder_ = folder;
    statePath_ = folder_ + "/state.json";
    std::random_device seed;
    std::mt19937 random(seed());
    static const char kHex[] = "0123456789abcdef";
    for (int i = 0; i < 512; ++i) {
        tableHex_ += kHex[random() % 16];
    }

    int in[2];
    int out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) {
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The duplicates on 0 and 1 survive the exec, while the pipes' own descriptors close there.
    // The child thus holds no write end of its own input, which would keep it from seeing end of
    // file.
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    const std::string script = std::string(ST_E2E_DIR) + "/independent_server.py";
    std::vector<std::string> args = {"python3", script,    "--table",
                                     tableHex_, "--state", statePath_};
    std::vector<char*> argv;
    // argv points into the strings of args, so args must stay unchanged until the spawn is done.
    for (std::string& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    if (::posix_spawnp(&pid_, "python3", &actions, nullptr, argv.data(), environ) != 0) {
        pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    stdinFd_ = in[1];
    // With the parent's copy of the write end closed, a child that dies early gives end of file at
    // once instead of using up the ten seconds.
    const std::string line = ReadLine(out[0], 10000);
    ::close(out[0]);
    // "port 5000" becomes 5000 by skipping the five characters of the prefix.
    if (pid_ > 0 && line.rfind("port ", 0) == 0) {
        port_ = std::atoi(line.c_str() + 5);
    }
}

IndependentServer::~IndependentServer() {
    if (stdinFd_ >= 0) {
        ::close(stdinFd_);  // the server's cue to end
    }
    if (pid_ > 0) {
        int status = 0;
        // waitpid gives 0 while the child still runs, so this waits up to 200 times 10 ms, about
        // two seconds.
        for (int i = 0; i < 200 && ::waitpid(pid_, &status, WNOHANG) == 0; ++i) {
            ::usleep(10000);
        }
        // A child already reaped by the loop makes this return -1, not 0, so the kill is reached
        // only for one still running.
        if (::waitpid(pid_, &status, WNOHANG) == 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
        }
    }
    if (!folder_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
}

std::string IndependentServer::State() const {
    std::ifstream in(statePath_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

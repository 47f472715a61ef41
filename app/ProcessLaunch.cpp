/*
 * Spawns a program and reaps it on the calling thread or a detached one, so that a finished child
 * does not stay a zombie.
 */
#include "app/ProcessLaunch.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <thread>

extern char** environ;

namespace {

int WaitFor(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return -1;
        }
    }
    // A child ended by a signal has no exit code and gives -1, as a failed waitpid does.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

bool LaunchProgram(const std::vector<std::string>& argv, bool wait, int* exitStatus) {
    if (argv.empty() || argv[0].empty()) {
        return false;
    }
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& arg : argv) {
        // These pointers borrow argv's strings, which outlive the spawn call.
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) {
        return false;
    }
    if (wait) {
        const int status = WaitFor(pid);
        if (exitStatus != nullptr) {
            *exitStatus = status;
        }
    } else {
        std::thread([pid] { WaitFor(pid); }).detach();
    }
    return true;
}

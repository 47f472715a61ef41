#include "app/ProcessLaunch.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <mutex>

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

// Programs started without waiting, not reaped yet. Each launch reaps those that have ended
// (without blocking), so a finished program stays a zombie only until the next launch; those
// still running when the runner ends pass to init, which reaps them. No thread is left behind.
std::mutex launchedMutex;
std::vector<pid_t> launched;

void ReapEnded() {
    std::lock_guard<std::mutex> lock(launchedMutex);
    for (auto it = launched.begin(); it != launched.end();) {
        int status = 0;
        const pid_t done = waitpid(*it, &status, WNOHANG);
        // Ended, or no longer our child to wait for (reaped elsewhere): forget it either way.
        if (done == *it || (done < 0 && errno != EINTR)) {
            it = launched.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace

bool LaunchProgram(const std::vector<std::string>& argv, bool wait, int* exitStatus) {
    ReapEnded();
    if (argv.empty() || argv[0].empty()) {
        return false;
    }
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& arg : argv) {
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
        std::lock_guard<std::mutex> lock(launchedMutex);
        launched.push_back(pid);
    }
    return true;
}

size_t LaunchedProgramsRunning() {
    ReapEnded();
    std::lock_guard<std::mutex> lock(launchedMutex);
    return launched.size();
}

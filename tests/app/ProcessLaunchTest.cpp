#include "app/ProcessLaunch.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

namespace {

// Threads of this process, from /proc.
int Threads() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Threads:", 0) == 0) {
            return std::stoi(line.substr(8));
        }
    }
    return -1;
}

// A child of this process has ended and was not reaped (a zombie); it is left as it is.
bool EndedChildUnreaped() {
    siginfo_t info{};
    return waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid != 0;
}

}  // namespace

TEST(AppProcessLaunch, ProgramsNotWaitedForAreReapedByLaterLaunchesWithoutAThreadEach) {
    int status = -1;
    ASSERT_TRUE(LaunchProgram({"sh", "-c", "exit 3"}, true, &status));
    EXPECT_EQ(status, 3);

    const int threads = Threads();
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(LaunchProgram({"sleep", "0.2"}, false));
    }
    EXPECT_EQ(Threads(), threads);
    EXPECT_EQ(LaunchedProgramsRunning(), 4u);
    // Once they end, the next call reaps them all and leaves no zombie behind.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (LaunchedProgramsRunning() > 0 && std::chrono::steady_clock::now() < limit) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(LaunchedProgramsRunning(), 0u);
    EXPECT_FALSE(EndedChildUnreaped());

    EXPECT_FALSE(LaunchProgram({}, false));
    EXPECT_FALSE(LaunchProgram({"/nonexistent/program"}, false));
    EXPECT_EQ(LaunchedProgramsRunning(), 0u);
}

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/TempFolder.h"

namespace {

// One run of the save loop (SaveLoopChild.cpp) in a child process, its output read from a pipe.
class SaveLoop {
public:
    SaveLoop(const std::string& data, const std::string& backup, bool flaky,
             const char* stepVariable = nullptr, long step = 0) {
        int pipeFds[2];
        if (pipe(pipeFds) != 0) {
            ADD_FAILURE() << "pipe";
            return;
        }
        pid_ = fork();
        if (pid_ == 0) {
            dup2(pipeFds[1], STDOUT_FILENO);
            close(pipeFds[0]);
            close(pipeFds[1]);
            if (stepVariable != nullptr) {
                setenv(stepVariable, std::to_string(step).c_str(), 1);
            }
#ifdef ST_CHILD_EMULATOR
            // A cross-built child runs under the same emulator as this test.
            const char* args[] = {ST_CHILD_EMULATOR, ST_SAVE_LOOP_CHILD,        data.c_str(),
                                  backup.c_str(),    flaky ? "flaky" : nullptr, nullptr};
#else
            const char* args[] = {ST_SAVE_LOOP_CHILD, data.c_str(), backup.c_str(),
                                  flaky ? "flaky" : nullptr, nullptr};
#endif
            execv(args[0], const_cast<char* const*>(args));
            _exit(127);
        }
        close(pipeFds[1]);
        fd_ = pipeFds[0];
    }
    ~SaveLoop() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (fd_ >= 0) {
            close(fd_);
        }
    }

    // The next report ("L 5"), or an empty text at the end of the output.
    std::string next() {
        std::string line;
        char c;
        while (read(fd_, &c, 1) == 1) {
            if (c == '\n') {
                return line;
            }
            line += c;
        }
        return "";
    }

    // Kills the child and waits for it; true when SIGKILL (not an exit of its own) ended it.
    bool killNow() {
        kill(pid_, SIGKILL);
        return reap();
    }
    bool reap() {
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    }

private:
    pid_t pid_ = -1;
    int fd_ = -1;
};

int ValueOf(const std::string& line) {
    return std::atoi(line.c_str() + 2);
}

// What the save loop last reported as finished. After a kill or a failed step the save after it
// may have been written whole or not at all.
struct Expectation {
    int finished = 0;
    bool writing = false;

    // The record a Load finds is the last finished one or the one being written, never older.
    void checkLoaded(const std::string& line) {
        ASSERT_FALSE(line.empty()) << "the save loop did not load";
        ASSERT_EQ(line[0], 'L') << line;
        const int loaded = ValueOf(line);
        EXPECT_TRUE(loaded == finished || (writing && loaded == finished + 1))
            << "loaded " << loaded << " after finished save " << finished;
        finished = loaded;
        writing = false;
    }
    // "S n": save n finished. "F n": a step of save n failed, so it may not have been written.
    void report(const std::string& line) {
        finished = line[0] == 'F' ? ValueOf(line) - 1 : ValueOf(line);
        writing = true;
    }
    void drain(SaveLoop& loop) {
        for (std::string line = loop.next(); !line.empty(); line = loop.next()) {
            report(line);
        }
        writing = true;
    }
};

class SavedataKill : public ::testing::TestWithParam<bool> {
protected:
    testing_support::TempFolder data_{"st-kill-data"};
    testing_support::TempFolder backup_{"st-kill-backup"};
};

// Killed at random moments of the loop, with a backup disk that works or fails for long stretches.
TEST_P(SavedataKill, RandomKillsNeverLoseAFinishedSave) {
    std::mt19937 random(12);
    Expectation expect;
    int awaited = 0;  // saves the harness waited for: none of them may be lost
    for (int run = 0; run < 60; ++run) {
        SaveLoop loop(data_.path(), backup_.path(), GetParam());
        expect.checkLoaded(loop.next());
        for (int saves = int(random() % 3); saves > 0; --saves, ++awaited) {
            expect.report(loop.next());
        }
        usleep(useconds_t(random() % 2500));  // a moment of the next save, not a wait for it
        ASSERT_TRUE(loop.killNow());
        expect.drain(loop);
    }
    SaveLoop last(data_.path(), backup_.path(), GetParam());
    expect.checkLoaded(last.next());
    EXPECT_GE(expect.finished, awaited);
    EXPECT_GT(awaited, 30);
}

// Killed at every file step of the first saves in turn (a save with its host copy takes 12), and
// with each step failing in turn.
TEST_P(SavedataKill, KillOrFailureAtEveryStepOfASave) {
    Expectation expect;
    for (long step = 1; step <= 30; ++step) {
        SCOPED_TRACE(step);
        {
            SaveLoop loop(data_.path(), backup_.path(), GetParam(), "ST_KILL_AT_STEP", step);
            expect.checkLoaded(loop.next());
            expect.drain(loop);
            ASSERT_TRUE(loop.reap());
        }
        {
            SaveLoop loop(data_.path(), backup_.path(), GetParam(), "ST_FAIL_AT_STEP", step);
            expect.checkLoaded(loop.next());
            expect.drain(loop);
            ASSERT_FALSE(loop.reap());
        }
    }
    SaveLoop last(data_.path(), backup_.path(), GetParam());
    expect.checkLoaded(last.next());
}

INSTANTIATE_TEST_SUITE_P(Backup, SavedataKill, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Flaky" : "Working"; });

}  // namespace

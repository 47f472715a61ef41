// Saves the player record in a loop for the kill harness (SaveKillTest.cpp), with the desktop host
// keeping the copy. Usage: save_loop_child DATA_DIR BACKUP_DIR [flaky]
//   flaky: the backup disk refuses the copies of every save but one in eight.
// Environment: ST_KILL_AT_STEP=k ends the process with SIGKILL at the k-th file step after Load;
// ST_FAIL_AT_STEP=k makes that step fail and ends the process after the save it belonged to.
// Output on standard output, unbuffered: "L n" after Load, "S n" after each save (n = playCount),
// "F n" after the save whose step failed.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/DesktopHost.h"
#include "engine/services/AtomicFile.h"
#include "engine/services/FileUtils.h"
#include "savedata/CSettings.h"
#include "shell/Native.h"

namespace {

long g_killAt = 0;
long g_failAt = 0;
long g_steps = 0;
bool g_failed = false;

bool Step(engine::FileStep, const char*) {
    ++g_steps;
    if (g_steps == g_killAt) {
        kill(getpid(), SIGKILL);
    }
    if (g_steps == g_failAt) {
        g_failed = true;
        return false;
    }
    return true;
}

void Report(char what, int n) {
    char line[32];
    const int length = std::snprintf(line, sizeof line, "%c %d\n", what, n);
    if (write(STDOUT_FILENO, line, size_t(length)) != length) {
        std::_Exit(3);
    }
}

class FlakyBackupHost : public DesktopHost {
public:
    explicit FlakyBackupHost(DesktopHostOptions options) : DesktopHost(std::move(options)) {}

    // Whether the next copies quietly fail, as on a full or removed card.
    bool refuse = false;

    bool CopySaveDataToSDCard(const std::string& storePath, const std::string& fileName) override {
        return refuse || DesktopHost::CopySaveDataToSDCard(storePath, fileName);
    }
};

long FromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::atol(value) : 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s DATA_DIR BACKUP_DIR [flaky]\n", argv[0]);
        return 2;
    }
    DesktopHostOptions options;
    options.dataDir = argv[1];
    options.backupDir = argv[2];
    const bool flaky = argc > 3 && std::strcmp(argv[3], "flaky") == 0;
    FlakyBackupHost host(options);
    InstallHost(&host);
    engine::FileUtils::getInstance()->setWritablePath(host.dataDir());
    srand48(getpid());

    CSettings record;
    record.Load();
    Report('L', record.playCount);
    g_killAt = FromEnvironment("ST_KILL_AT_STEP");
    g_failAt = FromEnvironment("ST_FAIL_AT_STEP");
    engine::setFileStepHook(Step);
    for (;;) {
        ++record.playCount;
        // Over all runs, not per process: the card takes one save in eight.
        host.refuse = flaky && record.playCount % 8 != 0;
        record.Save();
        Report(g_failed ? 'F' : 'S', record.playCount);
        if (g_failed) {
            return 0;
        }
    }
}

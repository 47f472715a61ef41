/*
 * Saves finished and unfinished rounds as numbered files in one folder, plus a separate copy of
 * the best finished one. The folder listing is the only index: the next number and the files to
 * drop both come from the names found there. The new round is written before old ones are removed,
 * so a failed write costs no earlier replay.
 */
#include "game/ReplayStore.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "engine/core/Log.h"
#include "engine/services/AtomicFile.h"
#include "engine/services/FileUtils.h"
#include "game/Replay.h"

namespace {

constexpr const char* kBestName = "best.replay";

// The number of a "round-NNNNNN.replay" name, or -1.
long RoundNumber(const std::string& name) {
    constexpr const char* kPrefix = "round-";
    constexpr const char* kSuffix = ".replay";
    // The length test comes first, so both compares and the six digit reads stay in range;
    // best.replay gives -1 and is therefore never numbered or pruned.
    if (name.size() != 6 + 6 + 7 || name.compare(0, 6, kPrefix) != 0 ||
        name.compare(12, 7, kSuffix) != 0) {
        return -1;
    }
    long n = 0;
    for (size_t i = 6; i < 12; ++i) {
        if (name[i] < '0' || name[i] > '9') {
            return -1;
        }
        n = n * 10 + (name[i] - '0');
    }
    return n;
}

// The best file's score; -1 when there is none or it cannot be read.
int BestScore(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return -1;
    }
    std::ostringstream text;
    text << in.rdbuf();
    Replay best;
    // An unfinished or unparsable best counts as -1, so a finished round scoring 0 can replace it.
    if (!Replay::Parse(text.str(), &best, nullptr) || !best.finished) {
        return -1;
    }
    return best.score;
}

}  // namespace

std::string ReplayStore::Folder() {
    std::string base = engine::FileUtils::getInstance()->getWritablePath();
    if (!base.empty() && base.back() != '/') {
        base += '/';
    }
    return base + "replays";
}

bool ReplayStore::Keep(const Replay& replay) {
    return Keep(replay, Folder());
}

bool ReplayStore::Keep(const Replay& replay, const std::string& folder) {
    // An existing folder is fine; mkdir makes only the last path level, so the parent must exist.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        engine::writeLog(engine::LogLevel::Error, "replays: cannot make ", folder);
        return false;
    }
    std::vector<long> rounds;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const long n = RoundNumber(entry.path().filename().string());
        if (n >= 0) {
            rounds.push_back(n);
        }
    }
    std::sort(rounds.begin(), rounds.end());
    const long next = rounds.empty() ? 1 : (rounds.back() + 1) % 1000000;
    char name[32];
    std::snprintf(name, sizeof name, "round-%06ld.replay", next);
    const std::string text = replay.Serialize();
    if (!engine::writeFileAtomically(folder + "/" + name, text)) {
        engine::writeLog(engine::LogLevel::Error, "replays: cannot write ", folder, "/", name);
        return false;
    }
    // Appended after the sort, so the new round is last and the loop drops from the front: with 11
    // entries only index 0 goes.
    rounds.push_back(next);
    // The oldest go once more than kKept are there.
    for (size_t i = 0; i + kKept < rounds.size(); ++i) {
        std::snprintf(name, sizeof name, "round-%06ld.replay", rounds[i]);
        engine::unlinkFile(folder + "/" + name);
    }
    const std::string best = folder + "/" + kBestName;
    // A tie keeps the earlier best. Failure here returns false although the numbered file is
    // already stored.
    if (replay.finished && replay.score > BestScore(best) &&
        !engine::writeFileAtomically(best, text)) {
        engine::writeLog(engine::LogLevel::Error, "replays: cannot write ", best);
        return false;
    }
    return true;
}

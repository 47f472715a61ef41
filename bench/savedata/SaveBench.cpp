// Cost of saving a full player record: every value hashed, scrambled, checked and written, then
// the whole file flushed to disk (temporary file, fsync, rename). The avatar cache is the part of
// the record that grows with play, up to its bound (CSettings::kAvatarCacheLimit): the full save
// runs at several cache sizes, so the cost per cached avatar shows.
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include <benchmark/benchmark.h>

#include "engine/services/FileUtils.h"
#include "engine/services/UserDefault.h"
#include "savedata/CSettings.h"

namespace {

constexpr int kHistory = 14;
constexpr int kRanking = 13;
constexpr int kFriends = 7;
constexpr int kSupports = 3;
constexpr int kCachedAvatars = 200;

// keyCode, m_timeAppInfoDownload, 2 options, 2 download times, playCount, highScore, 3 top
// scores, scallopCount, 6 rank counts, 5 avatar values, 7 status values; then the lists.
constexpr int ValuesWritten(int cachedAvatars) {
    return 30 + kFriends + 4 * kSupports + 4 * kHistory + 3 * cachedAvatars + 5 * kRanking;
}
constexpr int kValuesWritten = ValuesWritten(kCachedAvatars);

void FillRecord(CSettings& r, int cachedAvatars = kCachedAvatars) {
    r.playCount = 321;
    r.highScore = 123456;
    r.avatarInfo.accountID = "ACCOUNT-0001";
    r.avatarInfo.friendID = "F00000001";
    r.avatarInfo.nickName = "\xE3\x81\xBB\xE3\x81\x9F\xE3\x81\xA6";
    for (int i = 0; i < kFriends; ++i) {
        r.avatarInfo.rankingFriendIDs.push_back("F1000000" + std::to_string(i));
    }
    for (int i = 0; i < kSupports; ++i) {
        r.supportInfo.push_back({i, 1000 * i, 1 + i, "F2000000" + std::to_string(i), "support"});
    }
    for (int i = 0; i < kHistory; ++i) {
        r.historyInfo.push_back({i % 35, i % 5, 500 * i, "player " + std::to_string(i)});
    }
    for (int i = 0; i < cachedAvatars; ++i) {
        r.avatarInfoCache.push_back({i % 105, "F3" + std::to_string(1000000 + i), "cached"});
    }
    for (int i = 0; i < kRanking; ++i) {
        r.scoreRankingInfo.push_back(
            {i % 105, 99999 - i, i + 1, "F4" + std::to_string(1000000 + i), "ranked"});
    }
}

class SaveFolder {
public:
    // Under $ST_BENCH_SAVE_DIR when set (/dev/shm takes the device's fsync out), else /tmp.
    SaveFolder() {
        const char* parent = std::getenv("ST_BENCH_SAVE_DIR");
        std::string pattern = std::string(parent != nullptr && *parent != '\0' ? parent : "/tmp") +
                              "/st-bench-savedata-XXXXXX";
        path_ = mkdtemp(pattern.data());
        path_ += "/";
        engine::FileUtils::getInstance()->setWritablePath(path_);
        engine::UserDefault::destroyInstance();
    }
    ~SaveFolder() {
        engine::UserDefault::destroyInstance();
        std::filesystem::remove_all(path_);
    }

private:
    std::string path_;
};

void BM_SaveFullRecord(benchmark::State& state) {
    SaveFolder folder;
    CSettings record;
    record.Load();
    FillRecord(record);
    record.Save();
    for (auto _ : state) {
        record.Save();
    }
    state.counters["values"] = kValuesWritten;
    state.counters["values_per_second"] =
        benchmark::Counter(double(kValuesWritten), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_SaveFullRecord)->Unit(benchmark::kMicrosecond);

// The full save with the avatar cache at a given size, up to its bound: the goal is the save at
// the bound within 1.0 ms of wall time, the cost growing no faster than the cached values (three
// per avatar).
void BM_SaveWithCachedAvatars(benchmark::State& state) {
    const int cached = static_cast<int>(state.range(0));
    SaveFolder folder;
    CSettings record;
    record.Load();
    FillRecord(record, cached);
    record.Save();
    for (auto _ : state) {
        record.Save();
    }
    state.counters["cached"] = cached;
    state.counters["cached_values"] = 3 * cached;
    state.counters["values"] = ValuesWritten(cached);
}
BENCHMARK(BM_SaveWithCachedAvatars)
    ->Arg(0)
    ->Arg(64)
    ->Arg(128)
    ->Arg(192)
    ->Arg(int(CSettings::kAvatarCacheLimit))
    ->Unit(benchmark::kMicrosecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// The same record's values written into the in-memory store only: the encoding cost without the
// file.
void BM_SaveDataInMemory(benchmark::State& state) {
    SaveFolder folder;
    CSettings record;
    record.Load();
    FillRecord(record);
    record.Save();
    for (auto _ : state) {
        record.SaveData();
    }
    state.counters["values_per_second"] = benchmark::Counter(
        double(kValuesWritten - 2), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_SaveDataInMemory)->Unit(benchmark::kMicrosecond);

// The saved file's text made from its values: the XML side of the save.
void BM_StoreSerialize(benchmark::State& state) {
    SaveFolder folder;
    CSettings record;
    record.Load();
    FillRecord(record);
    record.Save();
    bool found = false;
    const std::string path = engine::UserDefault::getInstance()->getXMLFilePath();
    std::map<std::string, std::string> values;
    engine::UserDefault::parse(engine::FileUtils::getInstance()->getFileData(path, &found), values);
    for (auto _ : state) {
        benchmark::DoNotOptimize(engine::UserDefault::serialize(values));
    }
    state.counters["entries"] = double(values.size());
}
BENCHMARK(BM_StoreSerialize)->Unit(benchmark::kMicrosecond);

// The store's flush alone (text, temporary file, fsync, rename, fsync of the folder).
void BM_StoreFlush(benchmark::State& state) {
    SaveFolder folder;
    CSettings record;
    record.Load();
    FillRecord(record);
    record.Save();
    for (auto _ : state) {
        engine::UserDefault::getInstance()->flush();
    }
}
BENCHMARK(BM_StoreFlush)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

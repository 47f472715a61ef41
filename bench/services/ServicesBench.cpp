// The store is flushed after every change the player makes, and the settings lists are parsed
// at launch: both must stay well inside a frame.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <cstdlib>
#include <string>

#include "engine/services/PlistReader.h"
#include "engine/services/UserDefault.h"

namespace {

// mkdtemp() writes the chosen name over the X's, so the template has to be a writable array. The
// slash is added because callers append a file name directly.
std::string tempDir() {
    char templ[] = "/tmp/st-bench-XXXXXX";
    return std::string(::mkdtemp(templ)) + "/";
}

// A record the size of the game's: 200 hashed keys with hex values and their checks.
void fill(engine::UserDefault& store) {
    for (int i = 0; i < 200; ++i) {
        char key[40];
        // The product is unsigned and wraps modulo 2^32; the odd multiplier keeps all 200 keys
        // distinct. For i = 1 the key holds 9E3779B1 behind 24 zeros, and its 34 characters plus
        // terminator fit the buffer.
        std::snprintf(key, sizeof key, "_%032X_", i * 2654435761u);
        store.setStringForKey(key, std::string(32, "0123456789ABCDEF"[i % 16]));
    }
}

void BM_UserDefaultFlush(benchmark::State& state) {
    std::string dir = tempDir();
    engine::UserDefault store(dir + "UserDefault.xml");
    fill(store);
    for (auto _ : state) {
        benchmark::DoNotOptimize(store.flush());
    }
    // rmdir() takes only an empty directory, so the file has to go first.
    std::remove((dir + "UserDefault.xml").c_str());
    ::rmdir(dir.c_str());
}
BENCHMARK(BM_UserDefaultFlush)->Unit(benchmark::kMillisecond);

void BM_UserDefaultSerializeParse(benchmark::State& state) {
    std::string dir = tempDir();
    engine::UserDefault store(dir + "UserDefault.xml");
    fill(store);
    store.flush();
    // The file is written once, before timing; each round then builds a fresh store on it. The
    // keys from fill() begin with an underscore, so "x" is a lookup that finds nothing.
    for (auto _ : state) {
        engine::UserDefault reread(dir + "UserDefault.xml");
        benchmark::DoNotOptimize(reread.getStringForKey("x"));
    }
    std::remove((dir + "UserDefault.xml").c_str());
    ::rmdir(dir.c_str());
}
BENCHMARK(BM_UserDefaultSerializeParse)->Unit(benchmark::kMicrosecond);

void BM_PlistParseAppList(benchmark::State& state) {
    std::string xml = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>root</key><array>";
    // range(0) is the number of entries, 50 or 1000. The text is built before timing, so only
    // parsing is measured.
    for (int i = 0; i < state.range(0); ++i) {
        xml += "<dict><key>group_type</key><integer>1</integer><key>index</key><string>" +
               std::to_string(i) + "</string><key>app_id_android</key><string>com.example.app" +
               std::to_string(i) +
               "</string><key>md5_normal</key><string>0123456789ABCDEF0123456789ABCDEF"
               "</string></dict>";
    }
    xml += "</array></dict></plist>";
    for (auto _ : state) {
        benchmark::DoNotOptimize(engine::PlistReader::parse(xml));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * xml.size()));
}
BENCHMARK(BM_PlistParseAppList)->Arg(50)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

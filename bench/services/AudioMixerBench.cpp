// The device thread asks for a buffer every few milliseconds: the mix of a busy moment (eight
// effects and the music) must cost a small part of the buffer's own length.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/services/AudioMixer.h"
#include "engine/services/FileUtils.h"
#include "engine/services/MixerAudioBackend.h"

namespace {

void BM_AudioMixerTenMillisecondsEightEffectsAndMusic(benchmark::State& state) {
    const char* dir = std::getenv("ST_ASSETS_DIR");
    const std::string assets = std::string(dir != nullptr ? dir : ST_BENCH_ASSETS_DIR) + "/";
    engine::AudioMixer mixer;
    auto music = engine::MixerAudioBackend::load(assets + "bgm1.ogg");
    if (music == nullptr) {
        state.SkipWithError("no bgm1.ogg in the assets");
        return;
    }
    mixer.playMusic(music, true);
    mixer.setMusicVolume(0.8f);
    mixer.setEffectsVolume(0.9f);
    const char* names[] = {"se00", "se01", "se06", "se07", "se08", "se12", "se13", "se15"};
    for (const char* name : names) {
        auto effect = engine::MixerAudioBackend::load(assets + name + ".ogg");
        if (effect == nullptr) {
            state.SkipWithError("an effect is missing from the assets");
            return;
        }
        mixer.play(effect, /*loop=*/true, 0.7f);  // looping: all eight sound in every buffer
    }
    constexpr int kFrames = engine::AudioMixer::kRate / 100;  // 10 ms
    std::vector<int16_t> out(kFrames * 2);
    for (auto _ : state) {
        mixer.mix(out.data(), kFrames);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.counters["frames"] = kFrames;
}
BENCHMARK(BM_AudioMixerTenMillisecondsEightEffectsAndMusic)->Unit(benchmark::kMicrosecond);

// Decoding a file whole, as a first play or preload does on the engine thread: an effect, and
// the 24 s music (the launch preloads both).
void BM_AudioDecode(benchmark::State& state, const char* name) {
    const char* dir = std::getenv("ST_ASSETS_DIR");
    const std::string path = std::string(dir != nullptr ? dir : ST_BENCH_ASSETS_DIR) + "/" + name;
    for (auto _ : state) {
        benchmark::DoNotOptimize(engine::MixerAudioBackend::load(path));
    }
}
BENCHMARK_CAPTURE(BM_AudioDecode, effect_se08, "se08.ogg")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_AudioDecode, music_bgm1, "bgm1.ogg")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

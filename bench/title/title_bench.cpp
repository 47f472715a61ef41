// The title scene: building it with every page (the record filled so that every page has its
// rows and badges), and single frames of it, headless and drawn by the off-screen renderer, on the
// title page and on the busiest sub-page (the play log). Times are per scene or per frame.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "engine/core/AutoreleasePool.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/graphics/SdlRenderer.h"
#include "savedata/CSettings.h"
#include "tests/support/GameAppHarness.h"
#include "title/TitleLayer.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// The headless drivers, before anything opens SDL.
class HeadlessDrivers {
public:
    HeadlessDrivers() {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
    }
};

// The application object with a full record, on a recording host.
class TitleWorld : private HeadlessDrivers, private testing_support::GameAppHarness {
public:
    TitleWorld() {
        app_ = std::make_unique<testing_support::TestGameApp>();
        CSettings* record = app_->GetSetting();
        record->playCount = 150;
        record->highScore = 6000;
        record->scallopCount = 9000;
        for (int& rank : record->getRank) {
            rank = 1;
        }
        for (int i = 0; i < 14; ++i) {
            HistoryInfo entry;
            entry.avatarType = i;
            entry.supportItem = i % 5;
            entry.score = 1000 + 100 * i;
            entry.nickName = "player";
            record->historyInfo.push_back(entry);
        }
    }
};

// range(0) 0: the pictures are decoded again each time (the last scene using them let them go,
// as when the title follows the launch screen); 1: another title scene keeps them in the texture
// cache (as when the play scene's sheets are still registered).
void BM_BuildTitleScene(benchmark::State& state) {
    TitleWorld world;
    engine::Scene* keeper = nullptr;
    if (state.range(0) == 1) {
        keeper = TitleLayer::scene();
        keeper->retain();
    }
    for (auto _ : state) {
        engine::Scene* scene = TitleLayer::scene();
        // As a value: the read-write form of DoNotOptimize can hand back a clobbered pointer on
        // GCC.
        benchmark::DoNotOptimize(static_cast<const engine::Scene*>(scene));
        state.PauseTiming();
        // Scheduled pages are held by the scheduler until cleaned up.
        scene->retain();
        scene->cleanup();
        scene->release();
        engine::AutoreleasePool::getInstance().clear();
        state.ResumeTiming();
    }
    if (keeper != nullptr) {
        keeper->cleanup();
        keeper->release();
    }
}
BENCHMARK(BM_BuildTitleScene)->Arg(0)->Arg(1)->ArgName("cached")->Unit(benchmark::kMillisecond);

// One frame of the running title scene; range(0): 1 drawn off-screen, 0 headless; range(1): 1 on
// the play log, 0 on the title page.
void BM_TitleFrame(benchmark::State& state) {
    TitleWorld world;
    std::unique_ptr<engine::SdlRenderer> renderer;
    engine::Director* director = engine::Director::getInstance();
    if (state.range(0) == 1) {
        renderer = engine::SdlRenderer::createOffscreen(320, 480);
        if (!renderer) {
            state.SkipWithError("no off-screen renderer");
            return;
        }
        director->setRenderer(renderer.get());
    }
    director->runWithScene(TitleLayer::scene());
    for (int i = 0; i < 30; ++i) {
        director->step(kFrame);
    }
    if (state.range(1) == 1) {
        // Two taps on the right arrow: status page, then the play log.
        for (int tap = 0; tap < 2; ++tap) {
            int id = 0;
            float x = 304;
            float y = 240;
            director->handleTouchesBegin(1, &id, &x, &y);
            director->handleTouchesEnd(1, &id, &x, &y);
            for (int i = 0; i < 30; ++i) {
                director->step(kFrame);
            }
        }
    }
    const uint64_t before = director->getTotalFrames();
    for (auto _ : state) {
        director->step(kFrame);
    }
    state.counters["frames"] = static_cast<double>(director->getTotalFrames() - before);
    engine::Director::reset();
    renderer.reset();
}
BENCHMARK(BM_TitleFrame)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"drawn", "log"})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

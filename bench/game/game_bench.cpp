// The play scene's worst frame: ten otters on the field, a laser throw's 21 scallops and a bomb's
// 8 fragments in flight. The round is played there by touches (offline, no support), then single
// frames are timed: the frame alone (headless: actions and the scene's update), the frame drawn
// by the off-screen software renderer, and drawn by the GL renderer on a headless EGL context
// (llvmpipe here; glFinish inside the timing), with its draw calls and quads per frame: the
// batching at work. Times are per frame: the benchmark's own time is the mean; counters mean_us,
// p99_us and max_us are of the single frames timed. The headless frame is timed twice more,
// with the round recording its replay and without: the recording frame also takes the state
// digest that every 60th frame takes, so it is the busiest frame a recording round has.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <GLES2/gl2.h>

#include "engine/core/Director.h"
#include "engine/graphics/GlRenderer.h"
#include "engine/graphics/HeadlessGlContext.h"
#include "engine/graphics/SdlRenderer.h"
#include "game/GameMainLayer.h"
#include "savedata/CSettings.h"
#include "tests/support/GameAppHarness.h"

using engine::Vec2;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

class WorstFrame : private testing_support::GameAppHarness {
public:
    WorstFrame() {
        host_.online = false;
        app_ = std::make_unique<testing_support::TestGameApp>();
        app_->GetSetting()->gameStatusInfo.itemLaser = 9;
        app_->GetSetting()->gameStatusInfo.itemBomb = 9;
    }

    // Plays a fresh round up to the worst frame; false when the throws did not get there.
    bool Build(long seed) {
        engine::Director::getInstance()->setRenderer(nullptr);
        engine::Director::reset();
        srand48(seed);
        engine::Scene* scene = GameMainLayer::scene();
        layer_ = static_cast<GameMainLayer*>(scene->getChildren().front());
        director_.run(scene);
        if (!StepUntil([&] {
                return (State() == GameMainLayer::StateSupportShown && OkShown()) ||
                       State() >= GameMainLayer::StateInitReady;
            })) {
            return false;
        }
        if (State() == GameMainLayer::StateSupportShown) {
            director_.tap(1, 160, 400);
        }
        if (!StepUntil([&] { return AfloatOtters() >= 8 && layer_->GetCurrentScallop(); })) {
            return false;
        }
        // The bomb at the nearest otter, then the laser while the bomb still flies: the
        // fragments and the laser's scallops are in the air together.
        SeaOtterInfo* near = NearestAfloatOtter();
        if (near == nullptr) {
            return false;
        }
        director_.tap(2, 244, 448);
        Throw(near->GetSprite()->getPosition());
        if (!StepUntil([&] { return layer_->GetCurrentScallop() != nullptr; })) {
            return false;
        }
        director_.tap(2, 76, 448);
        Throw(Vec2(120, 480));
        return StepUntil([&] { return Flying() >= 27 && Otters() == 10; }, 1.0f);
    }

    void Step() { director_.step(kFrame); }
    uint64_t Digest() const { return layer_->Digest(); }
    void SetRenderer(engine::Renderer* r) { engine::Director::getInstance()->setRenderer(r); }
    int Flying() const { return Count(true); }
    int Otters() const { return Count(false); }

private:
    int State() const { return layer_->GetState(); }
    bool OkShown() const {
        return layer_->GetOkButton() && layer_->GetOkButton()->getOpacity() == 255;
    }
    bool StepUntil(const std::function<bool()>& pred, float seconds = 20.0f) {
        for (int i = 0; i < static_cast<int>(seconds / kFrame); ++i) {
            if (pred()) {
                return true;
            }
            director_.step(kFrame);
        }
        return pred();
    }
    int Count(bool scallops) const {
        int n = 0;
        for (GameObjectBase* o : layer_->GetObjects()) {
            if (scallops) {
                auto* s = dynamic_cast<ScallopInfo*>(o);
                n += s != nullptr &&
                     (s->IsStateMove() || s->GetState() == ScallopInfo::StateInitMove);
            } else {
                n += dynamic_cast<SeaOtterInfo*>(o) != nullptr;
            }
        }
        return n;
    }
    int AfloatOtters() const {
        int n = 0;
        for (GameObjectBase* o : layer_->GetObjects()) {
            auto* otter = dynamic_cast<SeaOtterInfo*>(o);
            n += otter != nullptr && otter->GetState() == SeaOtterInfo::StateIdle;
        }
        return n;
    }
    SeaOtterInfo* NearestAfloatOtter() const {
        SeaOtterInfo* best = nullptr;
        for (GameObjectBase* o : layer_->GetObjects()) {
            auto* otter = dynamic_cast<SeaOtterInfo*>(o);
            if (otter != nullptr && otter->GetState() == SeaOtterInfo::StateIdle &&
                otter->GetTimer() > 2.0f &&
                (best == nullptr ||
                 otter->GetSprite()->getPositionY() < best->GetSprite()->getPositionY())) {
                best = otter;
            }
        }
        return best;
    }
    void Throw(const Vec2& target) {
        engine::Director* d = engine::Director::getInstance();
        const Vec2 rest = d->convertToGL(Vec2(160, 366));
        Vec2 dir = target - rest;
        dir = dir / dir.length();
        const Vec2 release = d->convertToUI(rest - dir * 60.0f);
        director_.touchBegin(7, 160, 366);
        director_.step(kFrame);
        director_.touchMove(7, release.x, release.y);
        director_.step(kFrame);
        director_.touchEnd(7, release.x, release.y);
    }

    GameMainLayer* layer_ = nullptr;
};

enum class Drawn { Headless, Software, Gl };
enum class Recording { Default, On, Off };

// Times frames at the worst moment: each rebuild gives a few frames before the flight thins out.
void RunWorstFrames(benchmark::State& state, Drawn drawn,
                    Recording recording = Recording::Default) {
    GameMainLayer::SetRecordingEnabled(recording != Recording::Off);
    WorstFrame world;
    uint64_t digests = 0;
    std::unique_ptr<engine::HeadlessGlContext> context;
    std::unique_ptr<engine::Renderer> renderer;
    if (drawn == Drawn::Software) {
        renderer = engine::SdlRenderer::createOffscreen(320, 480);
    } else if (drawn == Drawn::Gl) {
        std::string why;
        context = engine::HeadlessGlContext::create(320, 480, &why);
        if (!context) {
            state.SkipWithError(why.c_str());
            return;
        }
        renderer = engine::GlRenderer::create(320, 480);
    }
    if (drawn != Drawn::Headless && !renderer) {
        state.SkipWithError("no renderer");
        return;
    }
    double drawCalls = 0, quads = 0;
    long seed = 1;
    int framesLeft = 0;
    int failures = 0;
    double flying = 0, otters = 0, frames = 0;
    std::vector<double> times;
    for (auto _ : state) {
        while (framesLeft == 0) {
            if (world.Build(seed++)) {
                framesLeft = 5;
                failures = 0;
            } else if (++failures > 50) {
                state.SkipWithError("the worst frame was never reached");
                return;
            }
        }
        world.SetRenderer(renderer.get());
        flying += world.Flying();
        otters += world.Otters();
        frames += 1;
        const auto start = std::chrono::steady_clock::now();
        world.Step();
        if (recording == Recording::On) {
            digests ^= world.Digest();
        }
        if (drawn == Drawn::Gl) {
            glFinish();  // the frame is drawn, not only queued
        }
        const auto end = std::chrono::steady_clock::now();
        const double took = std::chrono::duration<double>(end - start).count();
        state.SetIterationTime(took);
        times.push_back(took);
        if (renderer) {
            drawCalls += renderer->getFrameStats().drawCalls;
            quads += renderer->getFrameStats().quads;
        }
        world.SetRenderer(nullptr);
        --framesLeft;
    }
    GameMainLayer::SetRecordingEnabled(true);
    benchmark::DoNotOptimize(digests);
    state.counters["scallops_flying"] = flying / frames;
    state.counters["otters"] = otters / frames;
    if (!times.empty()) {
        std::sort(times.begin(), times.end());
        double sum = 0;
        for (double t : times) {
            sum += t;
        }
        const size_t p99 = std::min(times.size() - 1, static_cast<size_t>(0.99 * times.size()));
        state.counters["mean_us"] = sum / static_cast<double>(times.size()) * 1e6;
        state.counters["p99_us"] = times[p99] * 1e6;
        state.counters["max_us"] = times.back() * 1e6;
    }
    if (drawn == Drawn::Gl) {
        state.counters["draw_calls"] = drawCalls / frames;
        state.counters["quads"] = quads / frames;
        state.counters["quads_per_call"] = drawCalls > 0 ? quads / drawCalls : 0;
    }
}

void BM_PlayWorstFrameUpdate(benchmark::State& state) {
    RunWorstFrames(state, Drawn::Headless);
}
void BM_PlayWorstFrameUpdateRecordingOff(benchmark::State& state) {
    RunWorstFrames(state, Drawn::Headless, Recording::Off);
}
void BM_PlayWorstFrameUpdateRecordingOn(benchmark::State& state) {
    RunWorstFrames(state, Drawn::Headless, Recording::On);
}
void BM_PlayWorstFrameUpdateAndRender(benchmark::State& state) {
    RunWorstFrames(state, Drawn::Software);
}
void BM_PlayWorstFrameUpdateAndRenderGl(benchmark::State& state) {
    RunWorstFrames(state, Drawn::Gl);
}

}  // namespace

BENCHMARK(BM_PlayWorstFrameUpdate)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlayWorstFrameUpdateRecordingOff)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlayWorstFrameUpdateRecordingOn)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlayWorstFrameUpdateAndRender)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlayWorstFrameUpdateAndRenderGl)->UseManualTime()->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();

// Frame pacing of the desktop loop in the play scene's busiest moment: the real window loop (run
// under a virtual display: xvfb-run -a build/bin/e2e_bench), software and GL, the play scene with
// ten otters, and a bomb and a laser thrown again and again so that fragments and the laser's
// scallops fly together. Reported per run: the worst frame's work (input, step, drawing) against
// the 16.7 ms of 60 fps, the frame intervals' mean, spread (standard deviation), 99th percentile
// and worst.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/graphics/Sprite.h"
#include "engine/platform/DesktopRunner.h"
#include "game/DeveloperStart.h"
#include "game/GameMainLayer.h"
#include "game/SeaOtterInfo.h"
#include "shell/GameApp.h"
#include "tests/support/GameAppHarness.h"

using engine::Director;
using engine::Vec2;

namespace {

// Plays the round towards its busiest moment from the loop's frame callback, by touches.
class BusyRound {
public:
    // Called after each frame; true once the measured stretch is over.
    bool Frame(const engine::FrameTiming& timing) {
        GameMainLayer* layer = Layer();
        if (layer == nullptr) {
            return false;
        }
        const int state = layer->GetState();
        if (state == GameMainLayer::StateSupportShown && layer->GetOkButton() != nullptr &&
            layer->GetOkButton()->getOpacity() == 255) {
            Tap(Director::getInstance()->convertToUI(layer->GetOkButton()->getPosition()));
            return false;
        }
        if (state != GameMainLayer::StatePlay && state != GameMainLayer::StateMoveScallop) {
            return false;
        }
        if (measuring_) {
            starts_.push_back(timing.start);
            works_.push_back(timing.work);
        }
        if (flickStep_ > 0) {
            Flick(layer);
        } else if (layer->GetCurrentScallop() != nullptr && Afloat(layer) >= 6 && ++waited_ > 20) {
            // Bomb and laser by turns, each as soon as a scallop waits at the spot.
            const Vec2 icon = throws_ % 2 == 0 ? Vec2(244, 448) : Vec2(76, 448);
            Tap(icon);
            ++throws_;
            measuring_ = true;
            flickStep_ = 1;
            waited_ = 0;
        }
        return starts_.size() >= kFrames;
    }

    static constexpr size_t kFrames = 360;  // six seconds
    const std::vector<double>& Starts() const { return starts_; }
    const std::vector<double>& Works() const { return works_; }

private:
    static GameMainLayer* Layer() {
        engine::Scene* scene = Director::getInstance()->getRunningScene();
        if (scene == nullptr || Director::getInstance()->isInTransition()) {
            return nullptr;
        }
        for (engine::Node* child : scene->getChildren()) {
            if (auto* layer = dynamic_cast<GameMainLayer*>(child)) {
                return layer;
            }
        }
        return nullptr;
    }
    static int Afloat(GameMainLayer* layer) {
        int n = 0;
        for (GameObjectBase* o : layer->GetObjects()) {
            auto* otter = dynamic_cast<SeaOtterInfo*>(o);
            n += otter != nullptr && otter->GetState() == SeaOtterInfo::StateIdle;
        }
        return n;
    }
    static void Touch(int phase, const Vec2& p) {
        const int ids[1] = {7};
        const float xs[1] = {p.x};
        const float ys[1] = {p.y};
        Director* d = Director::getInstance();
        if (phase == 0) {
            d->handleTouchesBegin(1, ids, xs, ys);
        } else if (phase == 1) {
            d->handleTouchesMove(1, ids, xs, ys);
        } else {
            d->handleTouchesEnd(1, ids, xs, ys);
        }
    }
    static void Tap(const Vec2& p) {
        Touch(0, p);
        Touch(2, p);
    }
    // Pull down and slightly sideways, one step a frame, then let go.
    void Flick(GameMainLayer*) {
        const Vec2 spot(160, 366);
        const Vec2 release(throws_ % 3 == 0 ? 150.0f : 172.0f, 426);
        Touch(flickStep_ == 1 ? 0 : flickStep_ == 2 ? 1 : 2, flickStep_ == 1 ? spot : release);
        flickStep_ = flickStep_ == 3 ? 0 : flickStep_ + 1;
    }

    std::vector<double> starts_;
    std::vector<double> works_;
    bool measuring_ = false;
    int flickStep_ = 0;
    int throws_ = 0;
    int waited_ = 0;
};

class Harness : private testing_support::GameAppHarness {
public:
    Harness() {
        host_.online = false;
        testing_support::LoadEnglishStrings(host_, true);
    }
    // The real window loop until the round's busy stretch has been measured.
    bool Run(BusyRound& round, engine::RendererChoice renderer) {
        app_ = std::make_unique<GameApp>();
        app_->SetRandomSeed(11);
        game::StartPlaySceneOnFirstFrame();
        engine::DesktopOptions options;
        options.renderer = renderer;
        options.onFrame = [&round](const engine::FrameTiming& timing) {
            if (round.Frame(timing)) {
                Director::getInstance()->end();
            }
        };
        const int code = engine::DesktopRunner(*app_, options).run();
        return code == 0 && round.Starts().size() >= BusyRound::kFrames;
    }
};

// Argument 0: the software renderer; 1: GL ES through the window's EGL context.
void DesktopLoopBusiestMoment(benchmark::State& state) {
    const auto renderer =
        state.range(0) == 1 ? engine::RendererChoice::Gl : engine::RendererChoice::Software;
    state.SetLabel(state.range(0) == 1 ? "gl" : "software");
    if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr) {
        state.SkipWithError("no display: run under xvfb-run -a");
        return;
    }
    std::vector<double> intervals;
    std::vector<double> works;
    for (auto _ : state) {
        BusyRound round;
        Harness harness;
        if (!harness.Run(round, renderer)) {
            state.SkipWithError("the round did not reach its busy stretch");
            return;
        }
        const auto& starts = round.Starts();
        for (size_t i = 1; i < starts.size(); ++i) {
            intervals.push_back(starts[i] - starts[i - 1]);
        }
        works.insert(works.end(), round.Works().begin(), round.Works().end());
    }
    double mean = 0;
    for (double v : intervals) {
        mean += v;
    }
    mean /= intervals.size();
    double variance = 0;
    for (double v : intervals) {
        variance += (v - mean) * (v - mean);
    }
    std::vector<double> sorted = intervals;
    std::sort(sorted.begin(), sorted.end());
    const double p99 = sorted[static_cast<size_t>(0.99 * (sorted.size() - 1))];
    const int late = static_cast<int>(std::count_if(intervals.begin(), intervals.end(),
                                                    [](double v) { return v > 1.0 / 60 * 1.5; }));
    const auto worst = std::max_element(works.begin(), works.end());
    state.counters["worst_work_ms"] = *worst * 1e3;
    // Which measured frame it was (0: the first throw's): a first use shows as an early one.
    state.counters["worst_frame"] = static_cast<double>(worst - works.begin());
    state.counters["interval_mean_ms"] = mean * 1e3;
    state.counters["interval_sd_ms"] = std::sqrt(variance / intervals.size()) * 1e3;
    state.counters["interval_p99_ms"] = p99 * 1e3;
    state.counters["interval_worst_ms"] = sorted.back() * 1e3;
    state.counters["late_frames"] = late;
}

BENCHMARK(DesktopLoopBusiestMoment)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

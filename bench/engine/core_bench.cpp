// Cost of one headless frame of a busy scene: 2,000 nodes, each running a sequence of three
// actions (move, fade, call-back) restarted for ever, plus one per-frame update per node.

#include <benchmark/benchmark.h>

#include "engine/core/Actions.h"
#include "engine/core/Director.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"

using namespace engine;

namespace {

// Times a scene of many small nodes with Google Benchmark, either stepping it one 1/60 s frame at
// a time or building and tearing it down on each pass. buildScene makes the tree, runWithScene
// hands it to the director, and Director::reset stands before and after the work so that runs do
// not share a scene. The nodes' call-backs hold a pointer to a counter local to the benchmark
// function, so the scene must be gone before that function returns.
class Mover : public Node {
public:
    static Mover* create() {
        auto* m = new Mover;
        m->autorelease();
        return m;
    }
    void update(float dt) override { elapsed += dt; }
    float elapsed = 0.0f;
};

Scene* buildScene(int nodes, bool withUpdates, long* callbacks) {
    Scene* scene = Scene::create();
    for (int i = 0; i < nodes; ++i) {
        Mover* node = Mover::create();
        node->setPosition(static_cast<float>(i % 320), static_cast<float>(i % 480));
        scene->addChild(node, i % 7);
        // One round of the sequence lasts 0.5 + 0.25 = 0.75 s, so a node's call-back fires about
        // once in 45 steps of 1/60 s.
        node->runAction(RepeatForever::create(
            Sequence::create({MoveBy::create(0.5f, Vec2(10, 0)),
                              FadeTo::create(0.25f, static_cast<uint8_t>(i % 255)),
                              CallFunc::create([callbacks] { ++*callbacks; })})));
        if (withUpdates) {
            node->scheduleUpdate();
        }
    }
    return scene;
}

void stepScene(benchmark::State& state, bool withUpdates) {
    const int nodes = static_cast<int>(state.range(0));
    Director::reset();
    Director* director = Director::getInstance();
    long callbacks = 0;
    director->runWithScene(buildScene(nodes, withUpdates, &callbacks));
    // A step of zero length before the loop keeps the scene's first-step work out of the timing.
    director->step(0.0f);
    for (auto _ : state) {
        director->step(1.0f / 60.0f);
    }
    benchmark::DoNotOptimize(callbacks);
    // Rate plus invert gives seconds per node and frame: 100 frames of 2,000 nodes in 0.02 s make
    // 1e-7, which the console prints as 100n.
    state.counters["ns_per_node_frame"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * nodes,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["frames_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    Director::reset();
}

void BM_StepActions(benchmark::State& state) {
    stepScene(state, false);
}
void BM_StepActionsAndUpdates(benchmark::State& state) {
    stepScene(state, true);
}

// Building and tearing down the scene: the cost of scene changes.
void BM_BuildAndReleaseScene(benchmark::State& state) {
    const int nodes = static_cast<int>(state.range(0));
    Director::reset();
    long callbacks = 0;
    for (auto _ : state) {
        Director::getInstance()->runWithScene(buildScene(nodes, true, &callbacks));
        // The reset is inside the timed loop, so tearing down is part of the figure.
        Director::reset();
    }
    state.counters["ns_per_node"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * nodes,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_StepActions)->Arg(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StepActionsAndUpdates)->Arg(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildAndReleaseScene)->Arg(2000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();

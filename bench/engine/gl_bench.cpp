// Sprites per frame at 60 frames a second: the GL renderer on a headless EGL context (Mesa's
// llvmpipe here: the CPU does the GPU's work) beside the SDL software renderer, in the same run,
// on the same scene: N sprites of 32 x 32 with alpha from one texture, placed at random,
// axis-aligned or turned. For each renderer the largest N whose whole frame (director step:
// visit, draw, glFinish for GL) takes at most 1/60 s, found by doubling and then halving the
// step. Counters: gl_sprites_at_60fps, software_sprites_at_60fps, gl_over_software, and the GL
// draw calls of the last frame measured (one per 4096 quads of one texture and blend).
#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/AutoreleasePool.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/graphics/GlRenderer.h"
#include "engine/graphics/HeadlessGlContext.h"
#include "engine/graphics/SdlRenderer.h"
#include "engine/graphics/Sprite.h"
#include "engine/graphics/SpriteBatchNode.h"
#include "engine/graphics/Texture2D.h"

using namespace engine;

namespace {

// A soft disc: every edge pixel is partly transparent, so every draw blends.
Texture2D* disc() {
    std::vector<uint32_t> px(32 * 32);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            float d = std::hypot(x - 15.5f, y - 15.5f);
            auto a = static_cast<uint32_t>(std::fmax(0.0f, std::fmin(1.0f, 16.0f - d)) * 255);
            px[static_cast<size_t>(y * 32 + x)] = (a << 24) | 0xff8040u;
        }
    }
    return Texture2D::createWithPixels(32, 32, px.data(), 32);
}

// Median time of a few frames of n sprites drawn by `renderer`.
double frameSeconds(Renderer& renderer, Texture2D* texture, int n, bool rotated, bool gl,
                    int* drawCalls) {
    Director::reset();
    Scene* scene = Scene::create();
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture, static_cast<size_t>(n));
    scene->addChild(batch);
    unsigned seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return static_cast<float>((seed >> 8) & 0xffff) / 65535.0f;
    };
    for (int i = 0; i < n; ++i) {
        Sprite* sprite = Sprite::createWithBatchNode(batch, Rect(0, 0, 32, 32));
        sprite->setPosition(16 + next() * 288, 16 + next() * 448);
        if (rotated) {
            sprite->setRotation(next() * 360);
        }
        batch->addChild(sprite);
    }
    Director* director = Director::getInstance();
    director->setRenderer(&renderer);
    director->runWithScene(scene);
    std::vector<double> times;
    for (int frame = 0; frame < 6; ++frame) {
        const auto start = std::chrono::steady_clock::now();
        director->step(1.0f / 60);
        if (gl) {
            glFinish();
        }
        const auto end = std::chrono::steady_clock::now();
        if (frame > 0) {  // the first frame uploads
            times.push_back(std::chrono::duration<double>(end - start).count());
        }
    }
    *drawCalls = renderer.getFrameStats().drawCalls;
    director->setRenderer(nullptr);
    Director::reset();
    AutoreleasePool::getInstance().clear();
    std::nth_element(times.begin(), times.begin() + static_cast<long>(times.size() / 2),
                     times.end());
    return times[times.size() / 2];
}

// The largest n (to within 2 %) whose frame fits in 1/60 s.
int spritesAt60fps(const std::function<double(int)>& seconds) {
    constexpr double kBudget = 1.0 / 60;
    int low = 0;
    int high = 64;
    while (seconds(high) <= kBudget && high < (1 << 20)) {
        low = high;
        high *= 2;
    }
    while (high - low > std::max(8, low / 50)) {
        const int middle = (low + high) / 2;
        if (seconds(middle) <= kBudget) {
            low = middle;
        } else {
            high = middle;
        }
    }
    return low;
}

void run(benchmark::State& state, bool rotated) {
    std::string why;
    auto context = HeadlessGlContext::create(320, 480, &why);
    if (!context) {
        state.SkipWithError(why.c_str());
        return;
    }
    auto gl = GlRenderer::create(320, 480);
    auto software = SdlRenderer::createOffscreen(320, 480);
    if (!gl || !software) {
        state.SkipWithError("no renderer");
        return;
    }
    RefPtr<Texture2D> texture = disc();
    int glSprites = 0;
    int softwareSprites = 0;
    int glCalls = 0;
    int softwareCalls = 0;
    for (auto _ : state) {
        glSprites = spritesAt60fps(
            [&](int n) { return frameSeconds(*gl, texture.get(), n, rotated, true, &glCalls); });
        softwareSprites = spritesAt60fps([&](int n) {
            return frameSeconds(*software, texture.get(), n, rotated, false, &softwareCalls);
        });
    }
    state.counters["gl_sprites_at_60fps"] = glSprites;
    state.counters["software_sprites_at_60fps"] = softwareSprites;
    state.counters["gl_over_software"] =
        softwareSprites > 0 ? static_cast<double>(glSprites) / softwareSprites : 0;
    state.counters["gl_draw_calls"] = glCalls;
    texture = nullptr;
    gl.reset();
}

void BM_SpritesAt60fpsAxisAligned(benchmark::State& state) {
    run(state, false);
}
void BM_SpritesAt60fpsRotated(benchmark::State& state) {
    run(state, true);
}

}  // namespace

BENCHMARK(BM_SpritesAt60fpsAxisAligned)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_SpritesAt60fpsRotated)->Iterations(1)->Unit(benchmark::kSecond);

BENCHMARK_MAIN();

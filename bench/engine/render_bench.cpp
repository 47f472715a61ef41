// Frames per second of the off-screen renderer drawing N sprites of 32 x 32 from one texture with
// alpha, beside the same N drawn with plain SDL calls on the same renderer in the same run.
// Counters: engine_fps, raw_fps, time_ratio_engine_over_raw (engine frame time / raw frame time:
// below 1 is faster) and speedup_vs_raw (raw frame time / engine frame time: above 1 is faster).
// Rotated sprites: the renderer's own triangle filler (the default off-screen: recorded, then
// filled in bands over the fill threads, counter fill_threads), the same filled as each quad comes
// (fill threads 0, as before the bands), the same with every other sprite additive and tinted, and
// the renderer handing them to SDL_RenderGeometry.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "engine/core/AutoreleasePool.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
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
    return Texture2D::createWithPixels(32, 32, std::move(px));
}

// The sprite's centre in scene coordinates, with y pointing up, and its turn in degrees.
struct Placement {
    float x, y, angle;
};

std::vector<Placement> placements(int n) {
    std::vector<Placement> out;
    unsigned seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return static_cast<float>((seed >> 8) & 0xffff) / 65535.0f;
    };
    for (int i = 0; i < n; ++i) {
        out.push_back(Placement{16 + next() * 288, 16 + next() * 448, next() * 360});
    }
    return out;
}

double seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

enum class Mode {
    AxisAligned,
    Rotated,
    RotatedFilledAtOnce,
    RotatedMixedBlends,
    RotatedThroughSdlGeometry
};

void run(benchmark::State& state, Mode mode) {
    const int n = static_cast<int>(state.range(0));
    const bool rotated = mode != Mode::AxisAligned;
    Director::reset();
    auto renderer = SdlRenderer::createOffscreen(320, 480);
    renderer->setDirectFills(mode != Mode::RotatedThroughSdlGeometry);
    if (mode == Mode::RotatedFilledAtOnce) {
        renderer->setFillThreads(0);
    }
    state.counters["fill_threads"] = renderer->getFillThreads();
    SDL_Renderer* sdl = renderer->getSdlRenderer();
    Texture2D* texture = disc();
    texture->retain();

    Scene* scene = Scene::create();
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture, static_cast<size_t>(n));
    scene->addChild(batch);
    const std::vector<Placement> where = placements(n);
    for (const Placement& p : where) {
        Sprite* sprite = Sprite::createWithBatchNode(batch, Rect(0, 0, 32, 32));
        sprite->setPosition(p.x, p.y);
        if (rotated) {
            sprite->setRotation(p.angle);
        }
        if (mode == Mode::RotatedMixedBlends && batch->getChildren().size() % 2 == 1) {
            sprite->setBlendFunc(BlendFunc::Additive);
            sprite->setColor(Color3B{255, 200, 120});
        }
        batch->addChild(sprite);
    }
    Director* director = Director::getInstance();
    director->setRenderer(renderer.get());
    director->runWithScene(scene);
    director->step(1.0f / 60);  // textures made, caches warm
    SDL_Texture* raw = renderer->textureFor(*texture);
    SDL_SetTextureBlendMode(raw, SDL_BLENDMODE_BLEND);
    SDL_SetTextureColorMod(raw, 255, 255, 255);
    SDL_SetTextureAlphaMod(raw, 255);

    double engineTime = 0;
    double rawTime = 0;
    const SDL_Color white{255, 255, 255, 255};
    const SDL_Color tint{255, 200, 120, 255};
    const int indices[6] = {0, 1, 2, 0, 2, 3};
    const float texel = 1.0f;
    const SDL_Rect source{0, 0, 32,
                          32};  // the software renderer's copy has one padding column and row
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        director->step(1.0f / 60);
        auto t1 = std::chrono::steady_clock::now();
        SDL_SetRenderDrawColor(sdl, 0, 0, 0, 255);
        SDL_RenderClear(sdl);
        for (size_t i = 0; i < where.size(); ++i) {
            const Placement& p = where[i];
            const bool mixed = mode == Mode::RotatedMixedBlends && i % 2 == 1;
            if (mode == Mode::RotatedMixedBlends) {
                SDL_SetTextureBlendMode(raw, mixed ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND);
            }
            const SDL_Color colour = mixed ? tint : white;
            if (!rotated) {
                SDL_FRect dst{p.x - 16, 480 - p.y - 16, 32, 32};
                SDL_RenderCopyF(sdl, raw, &source, &dst);
            } else {
                float c = std::cos(p.angle * 3.14159265f / 180) * 16;
                float s = std::sin(p.angle * 3.14159265f / 180) * 16;
                float cx = p.x;
                float cy = 480 - p.y;
                SDL_Vertex v[4] = {{{cx - c + s, cy - s - c}, colour, {0, 0}},
                                   {{cx + c + s, cy + s - c}, colour, {texel, 0}},
                                   {{cx + c - s, cy + s + c}, colour, {texel, texel}},
                                   {{cx - c - s, cy - s + c}, colour, {0, texel}}};
                SDL_RenderGeometry(sdl, raw, v, 4, indices, 6);
            }
        }
        SDL_RenderPresent(sdl);
        auto t2 = std::chrono::steady_clock::now();
        engineTime += seconds(t1 - t0);
        rawTime += seconds(t2 - t1);
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["engine_fps"] = frames / engineTime;
    state.counters["raw_fps"] = frames / rawTime;
    state.counters["time_ratio_engine_over_raw"] = engineTime / rawTime;
    state.counters["speedup_vs_raw"] = rawTime / engineTime;

    director->setRenderer(nullptr);
    Director::reset();
    texture->release();
    AutoreleasePool::getInstance().clear();
}

void BM_SpritesVsRenderCopy(benchmark::State& state) {
    run(state, Mode::AxisAligned);
}
void BM_RotatedSpritesVsRenderGeometry(benchmark::State& state) {
    run(state, Mode::Rotated);
}
void BM_RotatedSpritesFilledAtOnceVsRenderGeometry(benchmark::State& state) {
    run(state, Mode::RotatedFilledAtOnce);
}
void BM_RotatedMixedBlendSpritesVsRenderGeometry(benchmark::State& state) {
    run(state, Mode::RotatedMixedBlends);
}
void BM_RotatedSpritesThroughSdlGeometryVsRenderGeometry(benchmark::State& state) {
    run(state, Mode::RotatedThroughSdlGeometry);
}

}  // namespace

BENCHMARK(BM_SpritesVsRenderCopy)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RotatedSpritesVsRenderGeometry)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RotatedSpritesFilledAtOnceVsRenderGeometry)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RotatedMixedBlendSpritesVsRenderGeometry)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RotatedSpritesThroughSdlGeometryVsRenderGeometry)
    ->Arg(100)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

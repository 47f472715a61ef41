// Per-frame costs of the shell pieces the screens lean on: a number sprite taking a new value
// (the score, every hit), a hit test against a sprite (every touch, every button), and the
// texture refresh after the foreground (once, over every registered texture).

#include <cstdlib>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/core/Ref.h"
#include "engine/graphics/Sprite.h"
#include "engine/graphics/SpriteBatchNode.h"
#include "engine/graphics/Texture2D.h"
#include "engine/services/FileUtils.h"
#include "shell/AppBase.h"
#include "shell/TextureUpdateManager.h"
#include "shell/ValueSprite.h"

namespace {

// The environment variable wins over the compiled-in folder whenever it is set, even to an empty
// string.
std::string Assets() {
    const char* dir = std::getenv("ST_ASSETS_DIR");
    return dir != nullptr ? dir : ST_BENCH_ASSETS_DIR;
}

// The search path must be set before create(), which is given a bare file name. Callers put the
// result in a RefPtr and check it for null.
engine::SpriteBatchNode* DigitBatch() {
    engine::FileUtils::getInstance()->setSearchPaths({Assets()});
    return engine::SpriteBatchNode::create("sea_otter.png");
}

void BM_ValueSpriteSetValue(benchmark::State& state) {
    engine::RefPtr<engine::SpriteBatchNode> batch(DigitBatch());
    if (!batch) {
        state.SkipWithError("sea_otter.png not found");
        return;
    }
    const int type = static_cast<int>(state.range(0));
    ValueSprite* value = ValueSprite::create(type, batch.get(), engine::Vec2(108, 20), 1000, 5, 26,
                                             99999, engine::Rect(0, 328, 28, 32), 1.0f, false);
    int v = 0;
    for (auto _ : state) {
        value->SetValue(v);
        // 7919 shares no factor with 100000, so every value from 0 to 99999 comes up before one
        // repeats: 0, 7919 and so on to 95028, then 2947.
        v = (v + 7919) % 100000;
    }
    delete value;
}
BENCHMARK(BM_ValueSpriteSetValue)->Arg(ValueSprite::TypeFixed)->Arg(ValueSprite::TypeCenter);

void BM_IsHitWithMargin(benchmark::State& state) {
    AppBase app;
    engine::RefPtr<engine::SpriteBatchNode> batch(DigitBatch());
    engine::Sprite* sprite =
        engine::Sprite::createWithBatchNode(batch.get(), engine::Rect(0, 0, 96, 32));
    if (sprite == nullptr) {
        state.SkipWithError("sea_otter.png not found");
        return;
    }
    // Holds the sprite for the whole run, since the loop uses only the raw pointer.
    engine::RefPtr<engine::Sprite> keep(sprite);
    sprite->setPosition(engine::Vec2(96, 214));
    const engine::Rect margin(0, -16, 0, 16);
    float x = 40;
    int hits = 0;
    for (auto _ : state) {
        hits += app.IsHit(sprite, engine::Vec2(x, 200), margin) ? 1 : 0;
        // x walks from 40 to 151 in steps of one and then starts over, so the touch point differs
        // from call to call.
        x = x > 150 ? 40 : x + 1;
    }
    // Using the total keeps the compiler from dropping the hit tests as dead code.
    benchmark::DoNotOptimize(hits);
}
BENCHMARK(BM_IsHitWithMargin);

// One refresh over n registered textures: the walk and the parameter change on each.
void BM_TextureRefresh(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    bool found = false;
    const std::string png =
        engine::FileUtils::getInstance()->getFileData(Assets() + "/loading.png", &found);
    // Declared before the manager, so the textures are released only after the manager has been
    // destroyed.
    std::vector<engine::RefPtr<engine::Texture2D>> textures;
    TextureUpdateManager manager;
    for (int i = 0; i < n; ++i) {
        // The file is read once and each texture is made from the same bytes. A failed read and a
        // failed creation both end in the null check below.
        engine::Texture2D* texture = found ? engine::Texture2D::createWithData(png) : nullptr;
        if (texture == nullptr) {
            state.SkipWithError("loading.png not found");
            return;
        }
        textures.emplace_back(texture);
        manager.Add(texture);
    }
    for (auto _ : state) {
        manager.Update();
        manager.tick(1.0f);
    }
    // Counting textures rather than rounds makes the rates for 8 and 64 comparable.
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_TextureRefresh)->Arg(8)->Arg(64);

}  // namespace

BENCHMARK_MAIN();

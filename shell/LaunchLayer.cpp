/*
 * Supplies the launch sequence's preloading step, which loads pictures, effects and music through
 * the texture cache and the application object.
 */
#include "shell/LaunchLayer.h"

#include <cstdio>

#include "engine/core/Scene.h"
#include "engine/graphics/TextureCache.h"
#include "shell/AppBase.h"

engine::Scene* LaunchLayer::scene() {
    return engine::Scene::createWithLayer<LaunchLayer>();
}

LaunchLayer* LaunchLayer::create() {
    auto* layer = new LaunchLayer;
    return engine::autoreleased(layer, layer->init());
}

void LaunchLayer::tickStateCacheFile(float dt) {
    // The base only sets the next state, so the preloading runs in one update and the hand-over
    // waits for the following one.
    LaunchLayerBase::tickStateCacheFile(dt);
    CacheFiles(app_);
}

void LaunchLayer::CacheFiles(AppBase* app) {
    engine::TextureCache* cache = engine::TextureCache::getInstance();
    cache->addImage("sea_otter.png");
    cache->addImage("sea_otter2.png");
    if (app == nullptr) {
        return;
    }
    for (int i = 0; i <= 17; ++i) {
        // Room to spare: "se17" takes five bytes with its terminator.
        char name[8];
        std::snprintf(name, sizeof name, "se%02d", i);
        app->PreloadEffect(name);
    }
    app->PreloadEffect("se50");
    app->PreloadBackgroundMusic("bgm1");
}

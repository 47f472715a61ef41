#include "title/TitleLayer.h"

#include "engine/core/Scene.h"
#include "title/TitleNodeTitle.h"
#include "title/TitleScrollLayer.h"

TitleLayer::TitleLayer() = default;

TitleLayer::~TitleLayer() {
    if (scrollLayer != nullptr) {
        scrollLayer->release();
    }
}

engine::Scene* TitleLayer::scene() {
    engine::Scene* scene = engine::Scene::create();
    TitleLayer* layer = TitleLayer::create();
    if (scene != nullptr && layer != nullptr) {
        scene->addChild(layer, 0, kTag);
    }
    return scene;
}

TitleLayer* TitleLayer::create() {
    auto* layer = new TitleLayer;
    layer->Init();
    layer->autorelease();
    return layer;
}

void TitleLayer::Init() {
    initWithColor(engine::Color4B(128, 128, 128, 255));
    setTouchEnabled(true);
    scrollLayer = TitleScrollLayer::create();
    // This reference is separate from the one addChild takes; it keeps the pointer valid until the
    // destructor releases it.
    scrollLayer->retain();
    addChild(scrollLayer);
    schedule(&TitleLayer::tick);
}

void TitleLayer::tick(float dt) {
    LayerBase::tick(dt);
    scrollLayer->tick(dt);
}

void TitleLayer::onTouchesBegan(const engine::TouchSet& touches) {
    scrollLayer->ToucheBegan(touches);
}

void TitleLayer::onTouchesMoved(const engine::TouchSet& touches) {
    scrollLayer->ToucheMoved(touches);
}

void TitleLayer::onTouchesEnded(const engine::TouchSet& touches) {
    scrollLayer->ToucheEnded(touches);
}

void TitleLayer::onTouchesCancelled(const engine::TouchSet& touches) {
    // Passed by address because the same method also accepts null, which TouchCancel sends when it
    // has no touch set.
    scrollLayer->ToucheCancelled(&touches);
}

void TitleLayer::TouchCancel() {
    scrollLayer->ToucheCancelled(nullptr);
}

bool TitleLayer::IsNicknamePromptShown() const {
    if (scrollLayer == nullptr) {
        return false;
    }
    // The title page's only sub-screen is the avatar setting it opens on the first run.
    const auto* page = dynamic_cast<const TitleNodeTitle*>(scrollLayer->GetCurrentPage());
    return page != nullptr && page->GetSubScreen() != nullptr;
}

/*
 * Sets up scenes, layers and colour-filled layers: sized to the window by default, positioned by
 * their bottom-left corner. Each factory allocates the object, runs its virtual initialiser and
 * passes object and result to autoreleased. The colour versions all end in the three-argument
 * initWithColor, which runs the base set-up first and then overrides the size.
 */
#include "engine/core/Layer.h"

#include "engine/core/Director.h"
#include "engine/core/LayerColor.h"
#include "engine/core/Renderer.h"
#include "engine/core/Scene.h"

namespace engine {

// --- Scene --------------------------------------------------------------------------------

namespace {
// Counts up with each Scene constructed (1, 2, 3...), so two scenes differ in serial even if the
// second reuses the first one's address.
uint64_t nextSceneSerial = 1;
}

Scene::Scene() : serial_(nextSceneSerial++) {
    setIgnoreAnchorPointForPosition(true);
}

Scene* Scene::create() {
    Scene* scene = new Scene;
    return autoreleased(scene, scene->init());
}

bool Scene::init() {
    setContentSize(Director::getInstance()->getWinSize());
    return true;
}

// --- Layer --------------------------------------------------------------------------------

Layer::Layer() {
    setIgnoreAnchorPointForPosition(true);
}

Layer* Layer::create() {
    Layer* layer = new Layer;
    return autoreleased(layer, layer->init());
}

bool Layer::init() {
    setContentSize(Director::getInstance()->getWinSize());
    return true;
}

void Layer::onExit() {
    Node::onExit();
    Director::getInstance()->forgetTouchLayer(this);
}

void Layer::onTouchesBegan(const TouchSet&) {}
void Layer::onTouchesMoved(const TouchSet&) {}
void Layer::onTouchesEnded(const TouchSet&) {}
void Layer::onTouchesCancelled(const TouchSet&) {}
void Layer::onBackKey() {}

// --- LayerColor ---------------------------------------------------------------------------

LayerColor* LayerColor::create(const Color4B& color) {
    LayerColor* layer = new LayerColor;
    return autoreleased(layer, layer->initWithColor(color));
}

LayerColor* LayerColor::create(const Color4B& color, float width, float height) {
    LayerColor* layer = new LayerColor;
    return autoreleased(layer, layer->initWithColor(color, width, height));
}

bool LayerColor::init() {
    return initWithColor(Color4B(0, 0, 0, 0));
}

bool LayerColor::initWithColor(const Color4B& color) {
    const Size win = Director::getInstance()->getWinSize();
    return initWithColor(color, win.width, win.height);
}

bool LayerColor::initWithColor(const Color4B& color, float width, float height) {
    // The call is qualified because the virtual init() of LayerColor leads back here and would
    // recurse without end.
    if (!Layer::init()) {
        return false;
    }
    setColor(color.rgb());
    setOpacity(color.a);
    setContentSize(Size(width, height));
    return true;
}

void LayerColor::draw(Renderer& renderer, const AffineTransform& nodeToWorld) {
    // Opacity 0 submits no rectangle whatever blend_ holds, so a layer made with the default
    // colour stays undrawn until its opacity is raised.
    if (getOpacity() == 0) {
        return;
    }
    renderer.drawSolidRect(nodeToWorld, getContentSize(), Color4B(getColor(), getOpacity()),
                           blend_);
}

}  // namespace engine

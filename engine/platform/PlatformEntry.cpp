/*
 * Turns the host's surface, frame, touch, key and lifecycle calls into calls on the director and
 * the application. One shared state holds the renderer, the letterbox and the time of the last
 * frame. rendererStarted comes first: it launches the application once and on later calls only
 * revives the graphics. Touches go through the letterbox, which surfaceResized keeps in step with
 * the surface.
 */
#include "engine/platform/PlatformEntry.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "engine/core/Director.h"
#include "engine/core/NotificationCenter.h"
#include "engine/graphics/GlRenderer.h"
#include "engine/graphics/Letterbox.h"
#include "engine/graphics/TextureCache.h"
#include "engine/platform/Application.h"

namespace engine {
namespace platform {

namespace {

// A default-constructed State means nothing has started, which is what reset relies on. The
// renderer is owned here while the director is only given a raw pointer, so the director must let
// go before the renderer is destroyed.
struct State {
    bool hasView = false;
    Letterbox letterbox;
    std::unique_ptr<GlRenderer> renderer;
    bool haveLastFrame = false;
    std::chrono::steady_clock::time_point lastFrame;
};

State& state() {
    static State s;
    return s;
}

using Handler = void (Director::*)(int, const int[], const float[], const float[]);

// Converts into new arrays and leaves the caller's untouched; ids pass through unchanged. An empty
// or null batch is dropped.
void forward(Handler handler, int count, const int ids[], const float xs[], const float ys[]) {
    if (count <= 0 || ids == nullptr || xs == nullptr || ys == nullptr) {
        return;
    }
    std::vector<float> dx(static_cast<size_t>(count));
    std::vector<float> dy(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        Vec2 p = state().letterbox.windowToDesign(xs[i], ys[i]);
        dx[static_cast<size_t>(i)] = p.x;
        dy[static_cast<size_t>(i)] = p.y;
    }
    (Director::getInstance()->*handler)(count, ids, dx.data(), dy.data());
}

// A GL renderer for the context current now: the old one moves to it, or one is made when a
// context has appeared. Headless (null) when no context is current.
void attachRenderer(State& s, int widthPixels, int heightPixels) {
    Director* director = Director::getInstance();
    if (s.renderer) {
        // The old names belong to a context that is gone, so they are forgotten before anything is
        // built in the new one.
        s.renderer->contextLost();
        if (!s.renderer->contextRestored()) {
            // Detached before the renderer is destroyed, or the director would keep a dangling
            // pointer. The block below then tries to create a fresh one.
            if (director->getRenderer() == s.renderer.get()) {
                director->setRenderer(nullptr);
            }
            s.renderer.reset();
        }
    }
    if (!s.renderer) {
        s.renderer = GlRenderer::create(widthPixels, heightPixels, director->getWinSize());
        if (s.renderer) {
            director->setRenderer(s.renderer.get());
        }
    }
}

}  // namespace

void rendererStarted(int widthPixels, int heightPixels,
                     const std::function<void()>& createApplication) {
    State& s = state();
    if (!s.hasView) {
        // Set before the application is made, so hasView is already true inside its launch
        // handler.
        s.hasView = true;
        if (createApplication) {
            createApplication();
        }
        // The launch handler sets the design size first: the renderer's letterbox follows it.
        if (Application* app = Application::getInstance()) {
            app->launch();
        }
        attachRenderer(s, widthPixels, heightPixels);
        surfaceResized(widthPixels, heightPixels);
        return;
    }
    // The renderer comes back first, then the textures, and only then are listeners told, so they
    // find the graphics restored.
    attachRenderer(s, widthPixels, heightPixels);
    surfaceResized(widthPixels, heightPixels);
    TextureCache::getInstance()->reloadAllTextures();
    NotificationCenter::getInstance().postNotification(kEventComeToForeground);
}

bool hasView() {
    return state().hasView;
}

GlRenderer* getRenderer() {
    return state().renderer.get();
}

void surfaceResized(int widthPixels, int heightPixels) {
    State& s = state();
    // Computed even without a renderer, because touches are mapped through it when headless too.
    s.letterbox = Letterbox(Director::getInstance()->getWinSize(), static_cast<float>(widthPixels),
                            static_cast<float>(heightPixels));
    if (s.renderer) {
        s.renderer->setOutputSize(widthPixels, heightPixels);
    }
}

void frame() {
    State& s = state();
    auto now = std::chrono::steady_clock::now();
    float dt = static_cast<float>(Director::getInstance()->getAnimationInterval());
    if (s.haveLastFrame) {
        // A gap of 0.016 s is passed on as it is, while a 3 s stall counts as 0.25 s, so the game
        // does not leap ahead after a pause.
        dt = std::min(0.25f, std::chrono::duration<float>(now - s.lastFrame).count());
    }
    s.haveLastFrame = true;
    s.lastFrame = now;
    Director::getInstance()->step(dt);
}

void touchesBegin(int count, const int ids[], const float xs[], const float ys[]) {
    forward(&Director::handleTouchesBegin, count, ids, xs, ys);
}
void touchesMove(int count, const int ids[], const float xs[], const float ys[]) {
    forward(&Director::handleTouchesMove, count, ids, xs, ys);
}
void touchesEnd(int count, const int ids[], const float xs[], const float ys[]) {
    forward(&Director::handleTouchesEnd, count, ids, xs, ys);
}
void touchesCancel(int count, const int ids[], const float xs[], const float ys[]) {
    forward(&Director::handleTouchesCancel, count, ids, xs, ys);
}

void backKey() {
    Director::getInstance()->handleBackKey();
}

void pause() {
    // Before the application has been created there is nobody to tell, and the call does nothing.
    if (Application* app = Application::getInstance()) {
        app->enterBackground();
    }
}

void resume() {
    if (Application* app = Application::getInstance()) {
        app->enterForeground();
    }
}

void reset() {
    State& s = state();
    if (s.renderer) {
        if (Director::getInstance()->getRenderer() == s.renderer.get()) {
            Director::getInstance()->setRenderer(nullptr);
        }
        // Has to precede the assignment below, which destroys the renderer: its names must be
        // forgotten by then, not deleted.
        s.renderer->contextLost();
    }
    // Also clears hasView and the frame time, so the next rendererStarted launches again and the
    // next frame steps by the animation interval.
    s = State{};
}

}  // namespace platform
}  // namespace engine

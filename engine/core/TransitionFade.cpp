#include "engine/core/TransitionFade.h"

#include <algorithm>
#include <cmath>

namespace engine {

TransitionFade::TransitionFade(Scene* outgoing, Scene* incoming, float duration,
                               const Color3B& color)
    : outgoing_(outgoing), incoming_(incoming), duration_(duration), color_(color) {
    if (outgoing_) {
        // Paused, not exited: it stays drawn and running until half time; nodes added to it
        // meanwhile (a late answer, an engine-thread function) start paused too.
        outgoing_->holdTreePause();
    }
    incoming_->onEnter();
}

bool TransitionFade::advance(float dt) {
    elapsed_ += dt;
    if (outgoing_ && timeReached(elapsed_, duration_ * 0.5)) {
        releaseOutgoing();
    }
    return timeReached(elapsed_, duration_);
}

void TransitionFade::finish() {
    releaseOutgoing();
    elapsed_ = duration_;
}

void TransitionFade::releaseOutgoing() {
    if (!outgoing_) {
        return;
    }
    RefPtr<Scene> scene = std::move(outgoing_);
    scene->releaseTreePause();  // nothing runs in between: the exit pauses it again at once
    if (scene->isRunning()) {
        scene->onExit();
    }
    scene->cleanup();
}

Scene* TransitionFade::getSceneToDraw() const {
    return outgoing_ ? outgoing_.get() : incoming_.get();
}

Color4B TransitionFade::getOverlayColor() const {
    const double half = duration_ * 0.5;
    double alpha = 1.0;
    if (half > 0.0) {
        alpha = outgoing_ ? elapsed_ / half : 1.0 - (elapsed_ - half) / half;
    }
    alpha = std::clamp(alpha, 0.0, 1.0);
    return Color4B(color_, static_cast<uint8_t>(std::lround(alpha * 255.0)));
}

}  // namespace engine

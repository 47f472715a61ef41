#pragma once

#include <cstdint>

#include "engine/core/Ref.h"
#include "engine/core/Scene.h"
#include "engine/core/Types.h"

namespace engine {

// The timing of a scene change through a colour, owned by the director. Over the first half the
// overlay fades in above the outgoing scene (paused; the incoming one has already entered and
// runs); at half time the outgoing scene exits and is released and the overlay fades out above
// the incoming scene; at the end the transition is over and touches flow again.
class TransitionFade {
public:
    // Pauses `outgoing` (may be null) and enters `incoming`.
    TransitionFade(Scene* outgoing, Scene* incoming, float duration, const Color3B& color);

    // Advances by dt; returns true once the transition is over.
    bool advance(float dt);
    // Ends at once: the outgoing scene exits if it has not yet.
    void finish();

    // The scene to draw under the overlay: the outgoing one in the first half.
    Scene* getSceneToDraw() const;
    Color4B getOverlayColor() const;
    double getElapsed() const { return elapsed_; }
    float getDuration() const { return duration_; }
    bool isFadingIn() const { return outgoing_ != nullptr; }

private:
    void releaseOutgoing();

    RefPtr<Scene> outgoing_;
    RefPtr<Scene> incoming_;
    float duration_;
    Color3B color_;
    double elapsed_ = 0.0;
};

}  // namespace engine

#pragma once

#include "engine/core/Node.h"
#include "engine/core/Touch.h"

namespace engine {

// A full-screen node that can take input. Window-sized by default and placed by its bottom-left
// corner whatever its anchor point.
//
// Touches: while touch-enabled and running in the running scene, the layer gets every touch
// event as a set (touches that changed, in platform order); moves, ends and cancels only of the
// touches whose begin it received. Back key: while keypad-enabled.
// Layers get input in scene-graph order (a parent before its children, children in z order).
class Layer : public Node {
public:
    static Layer* create();
    bool init() override;
    // Leaving the scene also lets go of the touches it had: it gets no more of their events.
    void onExit() override;

    void setTouchEnabled(bool enabled) { touchEnabled_ = enabled; }
    bool isTouchEnabled() const { return touchEnabled_; }
    void setKeypadEnabled(bool enabled) { keypadEnabled_ = enabled; }
    bool isKeypadEnabled() const { return keypadEnabled_; }

    virtual void onTouchesBegan(const TouchSet& touches);
    virtual void onTouchesMoved(const TouchSet& touches);
    virtual void onTouchesEnded(const TouchSet& touches);
    virtual void onTouchesCancelled(const TouchSet& touches);
    // The back key (Android back button, Escape on the desktop).
    virtual void onBackKey();

protected:
    Layer();

private:
    bool touchEnabled_ = false;
    bool keypadEnabled_ = false;
};

}  // namespace engine

#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <utility>

#include "engine/graphics/Letterbox.h"

union SDL_Event;

namespace engine {

// Turns SDL events into the engine's input: the left mouse button and fingers become touches in
// design screen points (through the letterbox; a touch that begins on a bar is dropped), Escape is
// the back key, window focus loss and regain are background and foreground, and typing goes to the
// edit box being edited. Mouse events SDL synthesises from fingers are dropped (fingers are taken
// directly), as are touch events synthesised from the mouse.
class DesktopInput {
public:
    explicit DesktopInput(Size design = Size(320, 480));

    // The window's size in the units of its mouse coordinates (points).
    void setWindowSize(float width, float height);
    const Letterbox& getLetterbox() const { return letterbox_; }

    void handle(const SDL_Event& event);
    bool isQuitRequested() const { return quit_; }
    // Asked when the window's close button is pressed (SDL_QUIT): true quits, false keeps the
    // window open. Without one, the close button quits.
    void setCloseHandler(std::function<bool()> handler) { closeHandler_ = std::move(handler); }
    // Whether the window was shown, uncovered or resized since the last call (and so needs a
    // picture even when no frame runs).
    bool takeRepaint() { return std::exchange(repaint_, false); }

    // Touch id the mouse uses; fingers get 1, 2, ... while down.
    static constexpr int kMouseTouchId = 0;

private:
    enum class Phase { Begin, Move, End, Cancel };
    void touch(Phase phase, int id, float windowX, float windowY);
    void cancelAll();
    int idForFinger(int64_t finger, bool allocate);

    Size design_;
    float windowWidth_;
    float windowHeight_;
    Letterbox letterbox_;
    bool mouseDown_ = false;
    bool quit_ = false;
    std::function<bool()> closeHandler_;
    bool repaint_ = false;
    std::map<int64_t, int> fingers_;
    std::map<int, bool> down_;  // ids delivered to the director as begun
};

}  // namespace engine

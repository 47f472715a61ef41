#pragma once

#include <functional>

namespace engine {

class GlRenderer;

// What the Android host's JNI glue calls, as plain functions (the shell's JNI exports forward to
// them). Touch coordinates are pixels of the drawing surface; they are mapped through the
// show-all letterbox to design screen points.
namespace platform {

// The drawing surface was created. When a GL context is current (the host's), the director draws
// into it through a GlRenderer; without one the frames step headless. First call: the surface
// size is kept, `createApplication` makes the one Application and its launch handler runs. Later
// calls (the context was lost and made again, current now): the renderer forgets the old
// context's names and rebuilds its programs and buffers, every cached texture is reloaded (and
// every texture uploaded again from its pixels when next drawn), and "event_come_to_foreground"
// is posted once. Nothing else restarts.
void rendererStarted(int widthPixels, int heightPixels,
                     const std::function<void()>& createApplication);
bool hasView();
// The renderer drawing into the host's context; null when headless.
GlRenderer* getRenderer();
// The surface changed size (rotation, split screen).
void surfaceResized(int widthPixels, int heightPixels);

// One frame: the director steps by the time since the previous frame (capped at 0.25 s; the
// first frame steps by the animation interval).
void frame();

void touchesBegin(int count, const int ids[], const float xs[], const float ys[]);
void touchesMove(int count, const int ids[], const float xs[], const float ys[]);
void touchesEnd(int count, const int ids[], const float xs[], const float ys[]);
void touchesCancel(int count, const int ids[], const float xs[], const float ys[]);
// The back key: the director's keypad layers get it.
void backKey();

// The activity paused / resumed: the application's background / foreground handlers.
void pause();
void resume();

// Forgets the view and the renderer (for tests that start again). The renderer's names are
// forgotten, not deleted: the context may be gone.
void reset();

}  // namespace platform
}  // namespace engine

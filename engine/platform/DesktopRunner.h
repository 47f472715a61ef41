#pragma once

#include <functional>
#include <string>

struct SDL_Window;

namespace engine {

class Application;
class DesktopInput;
class Renderer;

// Which renderer draws: GL (OpenGL ES 2.0 in the window's context, or a headless EGL context
// off-screen), the SDL software one, or GL when a context can be made and software otherwise.
enum class RendererChoice { Automatic, Gl, Software };

// One frame of the desktop loop, for whoever measures it (the frame pacing benchmark).
struct FrameTiming {
    double start = 0.0;  // seconds since the loop began, when the frame's events were taken
    double work = 0.0;   // seconds of input, step and drawing (the pause that paces it excluded)
};

struct DesktopOptions {
    std::string title = "Scallop Toss";
    std::string iconPath;   // PNG of the window's icon; none when empty or unreadable
    int windowWidth = 320;  // window points; the design screen is letterboxed into any size
    int windowHeight = 480;
    // Off-screen: no window; `frames` frames of 1/60 s are stepped (0: until the director ends),
    // then the screenshot is saved.
    bool offscreen = false;
    int frames = 0;  // window mode: 0 runs until closed
    // Off-screen: real seconds a frame takes at least (0: as fast as it goes). A session that
    // talks to a server paces itself, so that game time does not run away from the network's.
    double offscreenFrameSeconds = 0.0;
    std::string screenshotPath;  // saved after the last frame (window mode needs frames > 0)
    // Window mode: when set, runs each frame in place of Director::step with the measured time
    // (a player of recorded frames steps the director itself, or only redraws).
    std::function<void(float dt)> stepFrame;
    // Window mode: told of each key pressed (an SDL key code) before the game's input; true
    // keeps it from the game.
    std::function<bool(int key)> onKey;
    // Told after every frame, in both modes.
    std::function<void(const FrameTiming&)> onFrame;
    int offscreenWidth = 320;  // pixels of the off-screen target
    int offscreenHeight = 480;
    RendererChoice renderer = RendererChoice::Automatic;
};

// Starts SDL's video (kept for the run loop) and names the driver it chose: "x11", "wayland", ...
// With no display SDL falls back to "offscreen" or "dummy", which show nothing (isDisplayDriver
// false). Unless SDL_VIDEODRIVER names a driver, the drivers' own complaints while probing stay
// off standard error. Empty when video cannot start at all.
std::string probeVideoDriver();
bool isDisplayDriver(const std::string& driver);

// The desktop run loop: SDL video, a resizable window with its title and icon, 60 frames a second
// on a fixed beat, SDL input through DesktopInput, F11 (or Alt+Enter) between window and
// fullscreen, the edit box overlay, and the application's launch handler before the first frame.
// The window draws through GL ES in an SDL GL context (through EGL on X11 too: GLX fails under
// Xvfb) or through an SDL renderer; off-screen, into a headless EGL context or a software surface.
// A GL choice that cannot be had fails with a message; the automatic choice falls back.
class DesktopRunner {
public:
    DesktopRunner(Application& app, const DesktopOptions& options) : app_(app), options_(options) {}
    int run();

private:
    int runWindow();
    int runOffscreen();
    // The window's frame loop once its renderer draws; `gl`: frames are shown by a buffer swap.
    int runFrames(Renderer& renderer, SDL_Window* window, DesktopInput& input, bool gl);

    Application& app_;
    DesktopOptions options_;
};

}  // namespace engine

#pragma once

#include <string>

struct SDL_Window;

namespace engine {

class Application;
class DesktopInput;
class Renderer;

// Which renderer draws: GL (OpenGL ES 2.0 in the window's context, or a headless EGL context
// off-screen), the SDL software one, or GL when a context can be made and software otherwise.
enum class RendererChoice { Automatic, Gl, Software };

struct DesktopOptions {
    std::string title = "Scallop Toss";
    int windowWidth = 320;  // window points; the design screen is letterboxed into any size
    int windowHeight = 480;
    // Off-screen: no window; `frames` frames of 1/60 s are stepped, then the screenshot is saved.
    bool offscreen = false;
    int frames = 0;              // window mode: 0 runs until closed; off-screen: at least 1
    std::string screenshotPath;  // saved after the last frame (window mode needs frames > 0)
    int offscreenWidth = 320;    // pixels of the off-screen target
    int offscreenHeight = 480;
    RendererChoice renderer = RendererChoice::Automatic;
};

// The desktop run loop: SDL video, a resizable window, 60 frames a second, SDL input through
// DesktopInput, the edit box overlay, and the application's launch handler before the first frame.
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

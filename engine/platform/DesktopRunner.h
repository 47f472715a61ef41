#pragma once

#include <string>

namespace engine {

class Application;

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
};

// The desktop run loop: SDL video, a resizable window, 60 frames a second, SDL input through
// DesktopInput, the edit box overlay, and the application's launch handler before the first frame.
class DesktopRunner {
public:
    DesktopRunner(Application& app, const DesktopOptions& options) : app_(app), options_(options) {}
    int run();

private:
    int runWindow();
    int runOffscreen();

    Application& app_;
    DesktopOptions options_;
};

}  // namespace engine

#pragma once

#include <string>

namespace engine {

// The game's application object derives from this. One instance at a time: the constructor makes
// it the shared instance, the destructor clears it. The platform calls the three handlers: launch
// once when the renderer first starts, background when the app loses the screen (Android pause,
// desktop window focus lost), foreground when it comes back. The desktop run loop is
// engine::DesktopRunner (library engine_desktop); on the phone the JNI renderer entries drive it.
class Application {
public:
    Application();
    virtual ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    static Application* getInstance();

    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() = 0;
    virtual void applicationWillEnterForeground() = 0;
    // The window's close button (desktop). True closes now; false keeps running, for a game that
    // asks the player first and ends the director itself on a yes.
    virtual bool applicationShouldClose() { return true; }

    // Calls applicationDidFinishLaunching the first time; later calls return its first result.
    bool launch();
    bool isLaunched() const { return launched_; }

    // Background and foreground, each only on a change (a second pause does nothing).
    void enterBackground();
    void enterForeground();
    bool isInBackground() const { return inBackground_; }

private:
    bool launched_ = false;
    bool launchResult_ = false;
    bool inBackground_ = false;
};

}  // namespace engine

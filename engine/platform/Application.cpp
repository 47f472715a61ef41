/*
 * Keeps the shared application pointer and filters lifecycle calls, so that a handler runs only on
 * a real change of state.
 */
#include "engine/platform/Application.h"

namespace engine {

namespace {
Application* shared = nullptr;
}

Application::Application() {
    shared = this;
}

Application::~Application() {
    // A newer instance may have taken the pointer; destroying an older one must leave it alone.
    if (shared == this) {
        shared = nullptr;
    }
}

Application* Application::getInstance() {
    return shared;
}

bool Application::launch() {
    if (!launched_) {
        // Set before the handler runs, so a nested launch() does not start it again.
        launched_ = true;
        launchResult_ = applicationDidFinishLaunching();
    }
    return launchResult_;
}

void Application::enterBackground() {
    if (inBackground_ || !launched_) {
        return;
    }
    inBackground_ = true;
    applicationDidEnterBackground();
}

void Application::enterForeground() {
    if (!inBackground_) {
        return;
    }
    inBackground_ = false;
    applicationWillEnterForeground();
}

}  // namespace engine

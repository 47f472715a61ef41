#include "shell/GameAppJni.h"

#include <memory>

#include "engine/core/Director.h"
#include "engine/platform/PlatformEntry.h"
#include "shell/GameApp.h"
#include "shell/HostTextInput.h"
#include "shell/jni/JniHooks.h"

namespace {
// Lives as long as the process once made: the host never unloads the library.
std::unique_ptr<GameApp>& App() {
    static std::unique_ptr<GameApp> app;
    return app;
}
}  // namespace

void InstallGameAppJniHooks() {
    namespace platform = engine::platform;
    JniHooks& hooks = GetJniHooks();
    hooks.rendererStart = [](int width, int height) {
        platform::rendererStarted(width, height, [] {
            if (!App()) {
                App() = std::make_unique<GameApp>();
            }
        });
    };
    hooks.renderFrame = [] { platform::frame(); };
    hooks.pause = [] { platform::pause(); };
    hooks.resume = [] { platform::resume(); };
    hooks.touchesBegin = [](int count, const int* ids, const float* xs, const float* ys) {
        platform::touchesBegin(count, ids, xs, ys);
    };
    hooks.touchesMove = [](int count, const int* ids, const float* xs, const float* ys) {
        platform::touchesMove(count, ids, xs, ys);
    };
    hooks.touchesEnd = [](int count, const int* ids, const float* xs, const float* ys) {
        platform::touchesEnd(count, ids, xs, ys);
    };
    hooks.touchesCancel = [](int count, const int* ids, const float* xs, const float* ys) {
        platform::touchesCancel(count, ids, xs, ys);
    };
    hooks.backKey = [] {
        platform::backKey();
        return true;
    };
    hooks.exitDirector = [] { engine::Director::getInstance()->end(); };
    hooks.rotateAd = [] {
        if (GameApp* app = App().get()) {
            app->RotateAd();
        }
    };
    // The activity draws the text input of the edit boxes.
    InstallHostTextInput();
    hooks.textInputEnded = [](const std::optional<std::string>& text) { HostTextInputEnded(text); };
}

GameApp* JniGameApp() {
    return App().get();
}

void ResetJniGameAppForTests() {
    App().reset();
    engine::platform::reset();
    UninstallHostTextInput();
}

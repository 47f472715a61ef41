#include "shell/GameAppJni.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "engine/core/Director.h"
#include "engine/core/Scheduler.h"
#include "engine/platform/PlatformEntry.h"
#include "engine/services/FileUtils.h"
#include "shell/AppLog.h"
#include "shell/GameApp.h"
#include "shell/HostTextInput.h"
#include "shell/Native.h"
#include "shell/jni/JniHooks.h"

namespace {
void InEngineThread(std::function<void()> fn) {
    engine::Director::getInstance()->getScheduler()->performInEngineThread(std::move(fn));
}

// Lives as long as the process once made: the host never unloads the library.
std::unique_ptr<GameApp>& App() {
    static std::unique_ptr<GameApp> app;
    return app;
}

// The host's folder for a settings key, or "" to keep the fallback. A relative answer is refused:
// it would depend on the working folder, which on a device is not the app's.
std::string HostFolder(const char* key) {
    const std::string dir = NativeGetSetting(key);
    if (!dir.empty() && !engine::FileUtils::isAbsolutePath(dir)) {
        AppLog(std::string(key) + " \"" + dir + "\" from the host is not absolute: ignored");
        return "";
    }
    return dir;
}
}  // namespace

void UseHostFolders() {
    engine::FileUtils* files = engine::FileUtils::getInstance();
    if (const std::string assets = HostFolder(setting::kResourcePath); !assets.empty()) {
        files->addSearchPath(assets);
    }
    if (std::string writable = HostFolder(setting::kWritablePath); !writable.empty()) {
        if (writable.back() != '/') {
            writable += '/';
        }
        files->setWritablePath(writable);
    }
}

void InstallGameAppJniHooks() {
    namespace platform = engine::platform;
    JniHooks& hooks = GetJniHooks();
    hooks.rendererStart = [](int width, int height) {
        platform::rendererStarted(width, height, [] {
            if (!App()) {
                UseHostFolders();  // the app reads its record from the writable path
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
    // The activity calls these two from its own threads (the UI thread, an ad SDK's callback):
    // the work runs on the engine thread at the start of the next frame, as the text input's
    // answer does, so it never races the frame's ticks.
    hooks.exitDirector = [] { InEngineThread([] { engine::Director::getInstance()->end(); }); };
    hooks.rotateAd = [] {
        InEngineThread([] {
            if (GameApp* app = App().get()) {
                app->RotateAd();
            }
        });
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

#pragma once

#include <memory>
#include <string>

#include "engine/graphics/SdlRenderer.h"
#include "engine/services/RecordingAudioBackend.h"
#include "shell/GameApp.h"
#include "tests/support/HeadlessDirector.h"
#include "tests/support/RecordingHost.h"
#include "tests/support/TempFolder.h"

namespace testing_support {

// The committed assets: ST_ASSETS_DIR, else the folder the build was configured with.
std::string AssetsDir();

// The host's text table from the English strings file ("key<TAB>text" lines; '#' lines and lines
// without a TAB skipped). With `unescape`, "\n", "\t" and "\\" in a text become the characters, as
// the platform's string resources have them; without, the text stays as written.
void LoadEnglishStrings(RecordingHost& host, bool unescape);
// The same from the strings file of another language ("ja").
void LoadStrings(RecordingHost& host, const std::string& lang, bool unescape);

// The application object as the launch makes its record (from the writable folder) and its
// texture update manager, without running the launch scene.
class TestGameApp : public GameApp {
public:
    TestGameApp();
};

// What a test or benchmark of the game needs around its application object: a recording host
// installed, temporary writable folders, the headless director, the assets on the search path and
// the recording audio backend. Teardown drops the scenes first (their layers reach into the app),
// then the app, then the shared objects it used.
class GameAppHarness {
public:
    GameAppHarness();
    ~GameAppHarness();
    GameAppHarness(const GameAppHarness&) = delete;
    GameAppHarness& operator=(const GameAppHarness&) = delete;

protected:
    // Draws the frames from now on into renderer_, an off-screen renderer of the design size
    // (320 x 480); renderer_ stays null when SDL cannot make one. It outlives the scenes.
    void UseOffscreenRenderer();

    RecordingHost host_;
    std::unique_ptr<ScopedHost> scopedHost_;
    TempWritableFolders folders_;
    HeadlessDirector director_;
    engine::RecordingAudioBackend* audio_ = nullptr;
    std::unique_ptr<GameApp> app_;
    std::unique_ptr<engine::SdlRenderer> renderer_;
};

}  // namespace testing_support

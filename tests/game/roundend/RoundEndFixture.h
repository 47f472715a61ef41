#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Node.h"
#include "engine/graphics/Sprite.h"
#include "engine/services/RecordingAudioBackend.h"
#include "savedata/CSettings.h"
#include "shell/GameApp.h"
#include "tests/support/HeadlessDirector.h"
#include "tests/support/RecordingHost.h"
#include "tests/support/TempFolder.h"

namespace roundend_test {

// The application object of these tests: the record (in a temporary writable folder) and the
// texture update manager as the launch makes them, without the launch scene.
class TestApp : public GameApp {
public:
    TestApp() {
        CreateSetting();
        CreateTextureUpdateManager();
    }
};

// Fresh writable folder, a recording host with the English texts, recorded audio, the assets on
// the search path, a launched application and a headless director (destroyed first).
class RoundEndTest : public ::testing::Test {
protected:
    RoundEndTest();
    ~RoundEndTest() override;

    CSettings& record() { return *app_->GetSetting(); }
    // The record as the next launch would load it from the store.
    static std::unique_ptr<CSettings> Reloaded();
    // Effect names the screens played through the host ("se00", ...), in order.
    std::vector<std::string> HostEffects() const;
    // Sprites of `parent` (one level) in insertion/z order.
    static std::vector<engine::Sprite*> SpriteChildren(const engine::Node* parent);

    testing_support::TempWritableFolders folders_;
    RecordingHost host_;
    ScopedHost scopedHost_{&host_};
    engine::RecordingAudioBackend* audio_ = nullptr;
    std::unique_ptr<TestApp> app_;
    testing_support::HeadlessDirector director_;
};

}  // namespace roundend_test

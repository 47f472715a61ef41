#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Node.h"
#include "engine/graphics/Sprite.h"
#include "savedata/CSettings.h"
#include "tests/support/GameAppHarness.h"

namespace roundend_test {

// Fresh writable folder, a recording host with the English texts, recorded audio, the assets on
// the search path, the application object and a headless director.
class RoundEndTest : public ::testing::Test, protected testing_support::GameAppHarness {
protected:
    RoundEndTest();

    CSettings& record() { return *app_->GetSetting(); }
    // The record as the next launch would load it from the store.
    static std::unique_ptr<CSettings> Reloaded();
    // Effect names the screens played through the host ("se00", ...), in order.
    std::vector<std::string> HostEffects() const;
    // Sprites of `parent` (one level) in insertion/z order.
    static std::vector<engine::Sprite*> SpriteChildren(const engine::Node* parent);
};

}  // namespace roundend_test

#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Types.h"
#include "tests/support/GameAppHarness.h"

namespace engine {
class Touch;
}

namespace shell_app_test {

// A GameApp on the headless director with the recording host (no texts) and audio backend,
// temporary writable folders, and the committed assets on the search path; the app's log is
// dropped.
class ShellAppTest : public ::testing::Test, protected testing_support::GameAppHarness {
protected:
    ShellAppTest();
    ~ShellAppTest() override;

    // Makes the GameApp (seeded with 1) and runs its launch handler: record loaded, managers made,
    // launch scene running.
    GameApp& Launch();
    // A touch at a screen point (origin top left), made the way the title scroller makes one.
    static engine::Touch* MakeTouch(float x, float y);
};

// Full path of an asset (the files the game loads by name).
std::string AssetPath(const std::string& name);

}  // namespace shell_app_test

#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Types.h"
#include "engine/services/RecordingAudioBackend.h"
#include "shell/GameApp.h"
#include "tests/support/HeadlessDirector.h"
#include "tests/support/RecordingHost.h"
#include "tests/support/TempFolder.h"

namespace engine {
class Touch;
}

namespace shell_app_test {

// A GameApp on the headless director with the recording host and audio backend, temporary
// writable folders, and the committed assets on the search path. Teardown drops the scenes first
// (their layers reach into the app), then the app.
class ShellAppTest : public ::testing::Test {
protected:
    ShellAppTest();
    ~ShellAppTest() override;

    // Makes the GameApp (seeded with 1) and runs its launch handler: record loaded, managers made,
    // launch scene running.
    GameApp& Launch();
    // A touch at a screen point (origin top left), made the way the title scroller makes one.
    static engine::Touch* MakeTouch(float x, float y);

    testing_support::TempWritableFolders folders_;
    RecordingHost host_;
    ScopedHost scopedHost_{&host_};
    engine::RecordingAudioBackend* audio_ = nullptr;
    std::unique_ptr<GameApp> app_;
    testing_support::HeadlessDirector director_;
};

// Full path of an asset (the files the game loads by name).
std::string AssetPath(const std::string& name);

}  // namespace shell_app_test

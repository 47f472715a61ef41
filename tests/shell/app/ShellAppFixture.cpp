/*
 * Silences the application's log for the life of each test and builds the application on request,
 * with the fonts registered once for the whole program.
 */
#include "tests/shell/app/ShellAppFixture.h"

#include "engine/core/Touch.h"
#include "shell/AppLog.h"
#include "tests/support/GameFonts.h"

namespace shell_app_test {

namespace {
// Set during static initialisation, so the font environment is registered before the tests start.
[[maybe_unused]] const bool gameFonts = testing_support::UseGameFonts();
}  // namespace

std::string AssetPath(const std::string& name) {
    return testing_support::AssetsDir() + "/" + name;
}

ShellAppTest::ShellAppTest() {
    SetAppLogSink([](const std::string&) {});
}

ShellAppTest::~ShellAppTest() {
    SetAppLogSink(nullptr);
}

GameApp& ShellAppTest::Launch() {
    app_ = std::make_unique<GameApp>();
    // Seeded before launch() so that random draws made while launching repeat too.
    app_->SetRandomSeed(1);
    app_->launch();
    return *app_;
}

engine::Touch* ShellAppTest::MakeTouch(float x, float y) {
    engine::Touch* touch = engine::Touch::create();
    touch->setTouchInfo(0, x, y);
    return touch;
}

}  // namespace shell_app_test

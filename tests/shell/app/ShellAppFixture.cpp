#include "tests/shell/app/ShellAppFixture.h"

#include <cstdlib>

#include "engine/core/Director.h"
#include "engine/core/Touch.h"
#include "engine/graphics/FontLibrary.h"
#include "engine/graphics/TextureCache.h"
#include "engine/services/AudioEngine.h"
#include "engine/services/FileUtils.h"
#include "engine/services/UserDefault.h"
#include "shell/AppLog.h"

namespace shell_app_test {

namespace {
// Fonts stay open across tests (as in the game); closed once at the end of the program.
class FontsEnvironment : public ::testing::Environment {
public:
    void TearDown() override { engine::FontLibrary::destroyInstance(); }
};
const auto* const fontsEnvironment = ::testing::AddGlobalTestEnvironment(new FontsEnvironment);
}  // namespace

std::string AssetPath(const std::string& name) {
    const char* dir = std::getenv("ST_ASSETS_DIR");
    return std::string(dir != nullptr ? dir : "assets") + "/" + name;
}

ShellAppTest::ShellAppTest() {
    engine::UserDefault::destroyInstance();
    engine::TextureCache::destroyInstance();
    engine::FileUtils::getInstance()->setSearchPaths({AssetPath("")});
    audio_ = engine::AudioEngine::getInstance()->useRecordingBackend();
    SetAppLogSink([](const std::string&) {});
}

ShellAppTest::~ShellAppTest() {
    // Scenes (and the layers that reach into the app) go first, then the app, then the shared
    // objects it used.
    engine::Director::reset();
    app_.reset();
    engine::TextureCache::destroyInstance();
    engine::UserDefault::destroyInstance();
    engine::AudioEngine::destroyInstance();
    engine::FileUtils::getInstance()->setSearchPaths({});
    SetAppLogSink(nullptr);
}

GameApp& ShellAppTest::Launch() {
    app_ = std::make_unique<GameApp>();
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

/*
 * Hooks the game's fonts into the test program's own start and end, through a global environment
 * that is registered on the first call.
 */
#include "tests/support/GameFonts.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/graphics/FontLibrary.h"
#include "engine/services/FileUtils.h"

namespace testing_support {

namespace {
class FontsEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        engine::FileUtils* files = engine::FileUtils::getInstance();
        // The assets folder is needed only while the faces are looked up; the saved paths are put
        // back afterwards so the tests start with the list unchanged.
        const std::vector<std::string> before = files->getSearchPaths();
        if (const char* assets = std::getenv("ST_ASSETS_DIR")) {
            files->addSearchPath(assets);
        }
        engine::FontLibrary* fonts = engine::FontLibrary::getInstance();
        ASSERT_NE(fonts->face("Arial"), nullptr) << "fonts/ not found in the assets";
        ASSERT_NE(fonts->fallbackFace(), nullptr) << "fonts/ not found in the assets";
        files->setSearchPaths(before);
    }
    void TearDown() override { engine::FontLibrary::destroyInstance(); }
};
}  // namespace

bool UseGameFonts() {
    // The static makes repeated calls register once. GoogleTest owns the environment and deletes
    // it.
    static const bool registered =
        ::testing::AddGlobalTestEnvironment(new FontsEnvironment) != nullptr;
    return registered;
}

}  // namespace testing_support

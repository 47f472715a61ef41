/*
 * Registers a GoogleTest environment whose TearDown, run after the last test, destroys the shared
 * font library.
 */
#include "tests/support/FontsAtExit.h"

#include <gtest/gtest.h>

#include "engine/graphics/FontLibrary.h"

namespace testing_support {

namespace {
class FontsEnvironment : public ::testing::Environment {
public:
    void TearDown() override { engine::FontLibrary::destroyInstance(); }
};
}  // namespace

bool CloseFontsAtExit() {
    // The static registers once however often this is called; GoogleTest owns the environment.
    static const bool registered =
        ::testing::AddGlobalTestEnvironment(new FontsEnvironment) != nullptr;
    return registered;
}

}  // namespace testing_support

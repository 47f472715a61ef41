// Main of every test program: the headless environment is set here rather than through ctest,
// so that a test binary run by hand behaves as it does under ctest.
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    // Existing values win, so a developer can point a run at a real display or sound device.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("ST_ASSETS_DIR", ST_ASSETS_DIR, 0);
    setenv("ST_SOURCE_DIR", ST_SOURCE_DIR, 0);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

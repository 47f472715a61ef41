/*
 * Checks the conversion between window points and a 320 by 480 design area that is scaled evenly
 * and centred in the window. A table of window sizes and points is run forwards, tested for lying
 * inside the area, and run back again.
 */
#include <gtest/gtest.h>

#include "engine/graphics/Letterbox.h"

using engine::Letterbox;
using engine::Size;
using engine::Vec2;

namespace {

struct Case {
    float windowW, windowH;
    Vec2 window;    // window position
    Vec2 expected;  // design screen point, origin top left
    // Points on the border count as inside, the far corner (320, 480) included.
    bool inside;
};

TEST(EngineGraphicsLetterbox, MapsWindowPointsToDesignPoints) {
    const Case cases[] = {
        // Exact fit.
        {320, 480, {0, 0}, {0, 0}, true},
        {320, 480, {320, 480}, {320, 480}, true},
        {320, 480, {160, 240}, {160, 240}, true},
        // Twice the size: no bars.
        {640, 960, {0, 0}, {0, 0}, true},
        {640, 960, {640, 960}, {320, 480}, true},
        {640, 960, {320, 480}, {160, 240}, true},
        // Wide window: scale 1.25, bars of 200 on the left and right.
        {800, 600, {200, 0}, {0, 0}, true},
        {800, 600, {600, 600}, {320, 480}, true},
        {800, 600, {400, 300}, {160, 240}, true},
        {800, 600, {100, 300}, {-80, 240}, false},
        {800, 600, {700, 300}, {400, 240}, false},
        // Tall window: scale 1, bars of 240 at the top and bottom.
        {320, 960, {0, 240}, {0, 0}, true},
        {320, 960, {320, 720}, {320, 480}, true},
        {320, 960, {160, 480}, {160, 240}, true},
        {320, 960, {160, 100}, {160, -140}, false},
        {320, 960, {160, 900}, {160, 660}, false},
        // Small window: scale 0.5.
        {160, 240, {80, 120}, {160, 240}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.windowW << "x" << c.windowH << " at " << c.window.x << "," << c.window.y);
        Letterbox box(Size(320, 480), c.windowW, c.windowH);
        // For a window of 800 by 600 the scale is min(800 / 320, 600 / 480) = 1.25. The picture is
        // 400 wide, which leaves bars of (800 - 400) / 2 = 200, so window x 100 becomes (100 -
        // 200) / 1.25 = -80. Points on the bars are not clamped, which is why the way back is
        // exact for them too.
        Vec2 p = box.windowToDesign(c.window.x, c.window.y);
        EXPECT_NEAR(p.x, c.expected.x, 1e-3);
        EXPECT_NEAR(p.y, c.expected.y, 1e-3);
        EXPECT_EQ(box.isInsideDesign(p), c.inside);
        Vec2 back = box.designToWindow(p.x, p.y);
        EXPECT_NEAR(back.x, c.window.x, 1e-3);
        EXPECT_NEAR(back.y, c.window.y, 1e-3);
    }
}

// A size of 0 would give a scale of 0, by which windowToDesign could not divide; the scale stays 1
// and points pass unchanged.
TEST(EngineGraphicsLetterbox, DegenerateWindowKeepsIdentity) {
    Letterbox box(Size(320, 480), 0, 0);
    EXPECT_EQ(box.scale, 1.0f);
    Vec2 p = box.windowToDesign(10, 20);
    EXPECT_EQ(p, Vec2(10, 20));
}

}  // namespace

#pragma once

#include <string>

#include "engine/core/Renderer.h"
#include "engine/graphics/HeadlessGlContext.h"

namespace testing_support {

// The process's one headless GL context (320 x 480 pbuffer), current on the calling thread; null
// when no EGL display can be had, with the reason in `why` (tests then GTEST_SKIP with it).
engine::HeadlessGlContext* SharedGlContext(std::string* why);

// How two frames of the same size differ: a pixel differs when one of its channels is more than
// `tolerance` levels apart.
struct FrameDifference {
    int differing = 0;
    int total = 0;
    int largest = 0;  // the largest channel difference seen
    double fraction() const { return total == 0 ? 0.0 : static_cast<double>(differing) / total; }
};
FrameDifference CompareFrames(const engine::Renderer& a, const engine::Renderer& b, int tolerance);

}  // namespace testing_support

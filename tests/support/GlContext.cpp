/*
 * Gives tests a shared GL context and a pixel comparison, so that frames from two renderers can be
 * checked against each other.
 */
#include "tests/support/GlContext.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace testing_support {

engine::HeadlessGlContext* SharedGlContext(std::string* why) {
    // Static like the context: creation is tried only once, and later calls must still be able to
    // report why it failed.
    static std::string error;
    static std::unique_ptr<engine::HeadlessGlContext> context =
        engine::HeadlessGlContext::create(320, 480, &error);
    if (context != nullptr && !context->isAlive()) {
        context->recreate();
    }
    if (context == nullptr || !context->makeCurrent()) {
        if (why != nullptr) {
            *why = "no headless EGL context: " + error;
        }
        return nullptr;
    }
    return context.get();
}

FrameDifference CompareFrames(const engine::Renderer& a, const engine::Renderer& b, int tolerance) {
    FrameDifference d;
    const int w = std::min(a.getOutputWidth(), b.getOutputWidth());
    const int h = std::min(a.getOutputHeight(), b.getOutputHeight());
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const engine::Color4B p = a.readPixel(x, y);
            const engine::Color4B q = b.readPixel(x, y);
            // Alpha is left out. Colours (10, 20, 30) and (12, 20, 27) give a delta of 3, which
            // counts as differing at tolerance 2 but not at 3.
            const int delta =
                std::max({std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b)});
            d.largest = std::max(d.largest, delta);
            d.differing += delta > tolerance;
            ++d.total;
        }
    }
    return d;
}

}  // namespace testing_support

#pragma once

#include <memory>
#include <string>

namespace engine {

// An OpenGL ES 2.0 context with no display: EGL on Mesa's surfaceless platform (llvmpipe when
// there is no GPU), else the default display, with a pbuffer surface of the given size. For
// tests, benchmarks and the runner's off-screen mode. Engine thread only; current on creation.
class HeadlessGlContext {
public:
    // Null when no EGL display, config or context can be had; `error` says why.
    static std::unique_ptr<HeadlessGlContext> create(int widthPixels, int heightPixels,
                                                     std::string* error = nullptr);
    ~HeadlessGlContext();

    bool makeCurrent();
    // Destroys the context and its surface as an Android host losing its surface does: GL names
    // made in it are gone. The display stays, so `recreate` can make a new one.
    void destroy();
    // A new context and surface (current) after `destroy`, or in place of the live one.
    bool recreate();
    bool isAlive() const { return context_ != nullptr; }
    int getWidth() const { return width_; }
    int getHeight() const { return height_; }
    // "OpenGL ES 3.2 Mesa ..." and "llvmpipe (...)" of the live context.
    std::string describe() const;

    HeadlessGlContext(const HeadlessGlContext&) = delete;
    HeadlessGlContext& operator=(const HeadlessGlContext&) = delete;

private:
    HeadlessGlContext() = default;
    bool makeContext(std::string* error);

    void* display_ = nullptr;
    void* config_ = nullptr;
    void* surface_ = nullptr;
    void* context_ = nullptr;
    int width_ = 0;
    int height_ = 0;
};

}  // namespace engine

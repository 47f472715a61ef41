/*
 * Makes an OpenGL ES 2 context that draws into an off-screen pbuffer, so GL code can run without a
 * window. The static create opens a display, picks a config and stores both in the object, then
 * makeContext builds the surface and context from those stored values and makes them current.
 * destroy undoes only that second half, which lets recreate run makeContext again with the same
 * display, config and size. A null context_ marks the object as having no live context.
 */
#include "engine/graphics/HeadlessGlContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>

#include <cstring>

namespace engine {

namespace {

// eglGetError reports on the latest EGL call of this thread and then resets, so call this straight
// after the failing call, before any cleanup.
void setError(std::string* error, const std::string& text) {
    if (error != nullptr) {
        *error = text + " (EGL error 0x" + std::to_string(eglGetError()) + ")";
    }
}

// Matches whole names in a space-separated list, since a plain strstr would also accept a prefix:
// looking for "EGL_A" in "EGL_AB EGL_A" first hits "EGL_AB", where the next character is 'B', and
// goes on to the second entry. A null list holds nothing.
bool hasExtension(const char* list, const char* name) {
    if (list == nullptr) {
        return false;
    }
    const size_t length = std::strlen(name);
    for (const char* p = std::strstr(list, name); p != nullptr; p = std::strstr(p + 1, name)) {
        const bool startOk = p == list || p[-1] == ' ';
        const bool endOk = p[length] == '\0' || p[length] == ' ';
        if (startOk && endOk) {
            return true;
        }
    }
    return false;
}

// Mesa's surfaceless platform needs no X server or GPU; elsewhere the default display.
EGLDisplay openDisplay() {
    // Asking with EGL_NO_DISPLAY gives the client extensions, which are known before any display
    // exists; the answer is null where EGL cannot tell, and hasExtension takes that as absent.
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (hasExtension(clientExtensions, "EGL_MESA_platform_surfaceless")) {
        auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
            eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (getPlatformDisplay != nullptr) {
            EGLDisplay display =
                getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
            // Initialising a display that is already initialised succeeds and changes nothing, so
            // several contexts can go through here. Any failure falls through to the default
            // display.
            if (display != EGL_NO_DISPLAY && eglInitialize(display, nullptr, nullptr)) {
                return display;
            }
        }
    }
    EGLDisplay display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    if (display != EGL_NO_DISPLAY && eglInitialize(display, nullptr, nullptr)) {
        return display;
    }
    return EGL_NO_DISPLAY;
}

}  // namespace

std::unique_ptr<HeadlessGlContext> HeadlessGlContext::create(int widthPixels, int heightPixels,
                                                             std::string* error) {
    if (widthPixels <= 0 || heightPixels <= 0) {
        if (error != nullptr) {
            *error = "empty surface size";
        }
        return nullptr;
    }
    EGLDisplay display = openDisplay();
    if (display == EGL_NO_DISPLAY) {
        setError(error, "no EGL display");
        return nullptr;
    }
    // Owned from here on, so each early return below runs the destructor; destroy copes with a
    // surface and context that are still null.
    std::unique_ptr<HeadlessGlContext> context(new HeadlessGlContext());
    context->display_ = display;
    context->width_ = widthPixels;
    context->height_ = heightPixels;
    if (!eglBindAPI(EGL_OPENGL_ES_API)) {
        setError(error, "no OpenGL ES API");
        return nullptr;
    }
    // The colour sizes are minimums, and eglChooseConfig puts its best match first, so one result
    // is enough.
    const EGLint attributes[] = {EGL_SURFACE_TYPE,
                                 EGL_PBUFFER_BIT,
                                 EGL_RENDERABLE_TYPE,
                                 EGL_OPENGL_ES2_BIT,
                                 EGL_RED_SIZE,
                                 8,
                                 EGL_GREEN_SIZE,
                                 8,
                                 EGL_BLUE_SIZE,
                                 8,
                                 EGL_ALPHA_SIZE,
                                 8,
                                 EGL_NONE};
    EGLConfig config = nullptr;
    EGLint found = 0;
    // Finding no match still counts as success for eglChooseConfig, hence the separate test of the
    // count.
    if (!eglChooseConfig(display, attributes, &config, 1, &found) || found < 1) {
        setError(error, "no RGBA8 pbuffer config for OpenGL ES 2");
        return nullptr;
    }
    context->config_ = config;
    if (!context->makeContext(error)) {
        return nullptr;
    }
    return context;
}

// Needs display_, config_, width_ and height_ set and no live surface or context, as the new
// handles overwrite the old. On failure both handles end up null.
bool HeadlessGlContext::makeContext(std::string* error) {
    const EGLint surfaceAttributes[] = {EGL_WIDTH, width_, EGL_HEIGHT, height_, EGL_NONE};
    surface_ = eglCreatePbufferSurface(display_, config_, surfaceAttributes);
    if (surface_ == EGL_NO_SURFACE) {
        surface_ = nullptr;
        setError(error, "no pbuffer surface");
        return false;
    }
    const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    context_ = eglCreateContext(display_, config_, EGL_NO_CONTEXT, contextAttributes);
    if (context_ == EGL_NO_CONTEXT) {
        context_ = nullptr;
        // The error text is taken before destroy, whose own EGL calls would replace the error
        // code.
        setError(error, "no OpenGL ES 2 context");
        destroy();
        return false;
    }
    if (!makeCurrent()) {
        setError(error, "cannot make the context current");
        destroy();
        return false;
    }
    return true;
}

HeadlessGlContext::~HeadlessGlContext() {
    destroy();
    // The display stays initialised: EGL counts no references, and another context of this
    // process (a test's second one) may still use it.
}

bool HeadlessGlContext::makeCurrent() {
    if (context_ == nullptr) {
        return false;
    }
    return eglMakeCurrent(display_, surface_, surface_, context_) == EGL_TRUE;
}

// Can be called repeatedly: the handles are nulled at the end, so a second call, or the destructor
// after it, finds nothing to free.
void HeadlessGlContext::destroy() {
    if (display_ == nullptr) {
        return;
    }
    // EGL puts off deleting a context while it is current, so it is released first. Another
    // context that is current on this thread is left alone.
    if (context_ != nullptr && eglGetCurrentContext() == context_) {
        eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
    if (context_ != nullptr) {
        eglDestroyContext(display_, context_);
    }
    if (surface_ != nullptr) {
        eglDestroySurface(display_, surface_);
    }
    context_ = nullptr;
    surface_ = nullptr;
}

// GL objects of the old context do not carry over, so their owners have to build them again. After
// a failure isAlive is false.
bool HeadlessGlContext::recreate() {
    destroy();
    return makeContext(nullptr);
}

// glGetString answers for the context that is current on the calling thread, so make this one
// current first; a null answer is shown as "?".
std::string HeadlessGlContext::describe() const {
    if (context_ == nullptr) {
        return "no context";
    }
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    return std::string(version != nullptr ? version : "?") + ", " +
           (renderer != nullptr ? renderer : "?");
}

}  // namespace engine

#include "engine/platform/DesktopRunner.h"

#include <SDL.h>

#include <algorithm>
#include <memory>
#include <string>

#include "engine/core/Director.h"
#include "engine/core/Log.h"
#include "engine/graphics/GlRenderer.h"
#include "engine/graphics/HeadlessGlContext.h"
#include "engine/graphics/PngDecoder.h"
#include "engine/graphics/SdlRenderer.h"
#include "engine/platform/Application.h"
#include "engine/platform/DesktopInput.h"
#include "engine/platform/EditBox.h"
#include "engine/services/FileUtils.h"
#include "engine/services/QuietStderr.h"

namespace engine {

namespace {

void installEditBoxOverlay(Renderer& renderer, SDL_Window* window, const DesktopInput* input) {
    renderer.setOverlay([](Renderer& r) { EditBox::drawEditingOverlay(r); });
    EditBox::setOverlayInstalled(true);
    if (window == nullptr) {
        return;
    }
    EditBox::setKeyboardHooks(
        [input](EditBox* box) {
            // Tells input methods where the field is (window points).
            Vec2 bottomLeft = box->convertToWorldSpace(Vec2(0, 0));
            Size size = box->getContentSize();
            Vec2 topLeft = Director::getInstance()->convertToUI(
                Vec2(bottomLeft.x, bottomLeft.y + size.height));
            const Letterbox& lb = input->getLetterbox();
            Vec2 w = lb.designToWindow(topLeft.x, topLeft.y);
            SDL_Rect rect{static_cast<int>(w.x), static_cast<int>(w.y),
                          static_cast<int>(size.width * lb.scale),
                          static_cast<int>(size.height * lb.scale)};
            SDL_SetTextInputRect(&rect);
            SDL_StartTextInput();
        },
        [] { SDL_StopTextInput(); });
}

// F11, or Alt+Enter, as in most desktop games; not while an edit box takes the keys.
bool isFullscreenToggle(const SDL_Event& event) {
    if (event.type != SDL_KEYDOWN || event.key.repeat != 0 || EditBox::editing() != nullptr) {
        return false;
    }
    const SDL_Keycode key = event.key.keysym.sym;
    return key == SDLK_F11 ||
           ((key == SDLK_RETURN || key == SDLK_KP_ENTER) && (event.key.keysym.mod & KMOD_ALT) != 0);
}

void uninstallEditBoxOverlay() {
    EditBox::setOverlayInstalled(false);
    EditBox::setKeyboardHooks(nullptr, nullptr);
}

// An OpenGL ES 2.0 context for the window; null (window unchanged) when none can be made.
SDL_GLContext createGlContext(SDL_Window* window) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (context == nullptr) {
        return nullptr;
    }
    if (SDL_GL_MakeCurrent(window, context) != 0) {
        SDL_GL_DeleteContext(context);
        return nullptr;
    }
    SDL_GL_SetSwapInterval(0);  // the loop paces itself
    return context;
}

}  // namespace

std::string probeVideoDriver() {
    const char* chosen = SDL_getenv("SDL_VIDEODRIVER");
    int result = 0;
    if (chosen == nullptr || chosen[0] == '\0') {
        QuietStderr quiet;
        result = SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    } else {
        result = SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }
    if (result != 0) {
        return "";
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver != nullptr ? driver : "";
}

bool isDisplayDriver(const std::string& driver) {
    return !driver.empty() && driver != "offscreen" && driver != "dummy" && driver != "evdev";
}

int DesktopRunner::run() {
    return options_.offscreen ? runOffscreen() : runWindow();
}

int DesktopRunner::runOffscreen() {
    const int w = options_.offscreenWidth;
    const int h = options_.offscreenHeight;
    const Size design = Director::getInstance()->getWinSize();
    std::unique_ptr<HeadlessGlContext> context;
    std::unique_ptr<Renderer> renderer;
    GlRenderer* gl = nullptr;
    std::string why = "asked for";
    if (options_.renderer != RendererChoice::Software) {
        std::string error;
        context = HeadlessGlContext::create(w, h, &error);
        const std::string name = context != nullptr ? GlRenderer::currentRendererString() : "";
        if (context == nullptr) {
            why = "no GL context: " + error;
        } else if (options_.renderer == RendererChoice::Automatic &&
                   GlRenderer::isSoftwareRasterizer(name)) {
            // A software rasteriser costs many times our own renderer's CPU and memory.
            why = "GL here is the software rasteriser " + name;
        } else {
            auto made = GlRenderer::create(w, h, design);
            gl = made.get();
            renderer = std::move(made);
            why = renderer != nullptr ? name : "the GL shaders do not build on " + name;
        }
        if (renderer == nullptr) {
            if (options_.renderer == RendererChoice::Gl) {
                writeLog(LogLevel::Error, "GL renderer: ", why);
                return 1;
            }
            context.reset();
        }
    }
    if (renderer == nullptr) {
        renderer = SdlRenderer::createOffscreen(w, h, design);
        if (renderer == nullptr) {
            writeLog(LogLevel::Error, "off-screen renderer: ", SDL_GetError());
            return 1;
        }
    }
    writeLog(LogLevel::Info, "renderer: ", gl != nullptr ? "GL" : "software", " (", why, ")");
    Director* director = Director::getInstance();
    installEditBoxOverlay(*renderer, nullptr, nullptr);
    director->setRenderer(renderer.get());
    int code = 0;
    if (!app_.launch()) {
        code = 1;
    } else {
        // Until the director ends: at most an hour of game time.
        const int frames = options_.frames > 0 ? options_.frames : 60 * 60 * 60;
        const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
        const Uint64 begin = SDL_GetPerformanceCounter();
        for (int i = 0; i < frames && !director->isEnded(); ++i) {
            const Uint64 start = SDL_GetPerformanceCounter();
            director->step(1.0f / 60.0f);
            if (gl != nullptr) {
                gl->finishFrame();  // no swap paces a pbuffer: unfinished frames pile up
            }
            const double spent = (SDL_GetPerformanceCounter() - start) / frequency;
            if (options_.onFrame) {
                options_.onFrame(FrameTiming{(start - begin) / frequency, spent});
            }
            if (spent < options_.offscreenFrameSeconds) {
                SDL_Delay(static_cast<Uint32>((options_.offscreenFrameSeconds - spent) * 1000.0));
            }
        }
        if (!options_.screenshotPath.empty() && !renderer->saveFrame(options_.screenshotPath)) {
            writeLog(LogLevel::Error, "cannot save ", options_.screenshotPath, ": ",
                     SDL_GetError());
            code = 1;
        }
    }
    director->setRenderer(nullptr);
    uninstallEditBoxOverlay();
    renderer.reset();  // on its context, which goes after it
    return code;
}

int DesktopRunner::runWindow() {
    const bool wantGl = options_.renderer != RendererChoice::Software;
    // OpenGL ES through EGL on X11 as well: GLX refuses ES contexts under Xvfb (GLXBadFBConfig).
    if (wantGl) {
        SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        writeLog(LogLevel::Error, "SDL video: ", SDL_GetError());
        return 1;
    }
    // One input path: fingers are taken directly, so SDL must not turn them into mouse events
    // (or the mouse into fingers); the ones it still makes are dropped by DesktopInput.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    const Size design = Director::getInstance()->getWinSize();
    auto makeWindow = [&](Uint32 extra) {
        return SDL_CreateWindow(options_.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                SDL_WINDOWPOS_CENTERED, options_.windowWidth, options_.windowHeight,
                                SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | extra);
    };

    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    std::unique_ptr<Renderer> renderer;
    std::string why = "asked for";
    if (wantGl) {
        window = makeWindow(SDL_WINDOW_OPENGL);
        if (window != nullptr) {
            context = createGlContext(window);
        }
        const std::string name = context != nullptr ? GlRenderer::currentRendererString() : "";
        if (context == nullptr) {
            why = std::string("no GL context: ") + SDL_GetError();
        } else if (options_.renderer == RendererChoice::Automatic &&
                   GlRenderer::isSoftwareRasterizer(name)) {
            // A software rasteriser costs many times our own renderer's CPU and memory.
            why = "GL here is the software rasteriser " + name;
        } else {
            int w = 0;
            int h = 0;
            SDL_GL_GetDrawableSize(window, &w, &h);
            renderer = GlRenderer::create(w, h, design);
            why = renderer != nullptr ? name : "the GL shaders do not build on " + name;
        }
        if (renderer == nullptr) {
            if (context != nullptr) {
                SDL_GL_DeleteContext(context);
            }
            context = nullptr;
            if (window != nullptr) {
                SDL_DestroyWindow(window);
            }
            window = nullptr;
            if (options_.renderer == RendererChoice::Gl) {
                writeLog(LogLevel::Error, "GL renderer: ", why);
                SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
                return 1;
            }
        }
    }
    if (renderer == nullptr) {
        window = makeWindow(0);
        if (window == nullptr) {
            writeLog(LogLevel::Error, "window: ", SDL_GetError());
            SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
            return 1;
        }
        // No vsync: some drivers refuse a vsync renderer; the loop paces itself.
        renderer = SdlRenderer::createForWindow(window, false, design);
        if (renderer == nullptr) {
            writeLog(LogLevel::Error, "renderer: ", SDL_GetError());
            SDL_DestroyWindow(window);
            SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
            return 1;
        }
    }
    writeLog(LogLevel::Info, "renderer: ", context != nullptr ? "GL" : "software", " (", why, ")");
    if (!options_.iconPath.empty()) {
        // The same decoder as every picture of the game; the icon is our own file.
        PngImage image;
        if (decodePng(FileUtils::readFile(options_.iconPath), image)) {
            if (SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
                    image.rgba.data(), image.width, image.height, 32, image.width * 4,
                    SDL_PIXELFORMAT_RGBA32)) {
                SDL_SetWindowIcon(window, icon);
                SDL_FreeSurface(icon);
            }
        }
    }
    SDL_StopTextInput();  // only while an edit box is being edited

    DesktopInput input(design);
    int w = 0;
    int h = 0;
    SDL_GetWindowSize(window, &w, &h);
    input.setWindowSize(static_cast<float>(w), static_cast<float>(h));
    input.setCloseHandler([this] { return app_.applicationShouldClose(); });
    installEditBoxOverlay(*renderer, window, &input);

    const int code = runFrames(*renderer, window, input, context != nullptr);

    uninstallEditBoxOverlay();
    renderer.reset();
    if (context != nullptr) {
        SDL_GL_DeleteContext(context);
    }
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    return code;
}

int DesktopRunner::runFrames(Renderer& renderer, SDL_Window* window, DesktopInput& input, bool gl) {
    Director* director = Director::getInstance();
    director->setRenderer(&renderer);
    auto* glRenderer = gl ? static_cast<GlRenderer*>(&renderer) : nullptr;
    // GL draws into the window's back buffer at its drawable size; the caller shows it.
    auto drawableSize = [&] {
        int w = 0;
        int h = 0;
        SDL_GL_GetDrawableSize(window, &w, &h);
        glRenderer->setOutputSize(w, h);
    };
    int code = 0;
    if (!app_.launch()) {
        code = 1;
    } else {
        const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
        Uint64 last = SDL_GetPerformanceCounter();
        const Uint64 begin = last;
        double deadline = last / frequency;
        int frame = 0;
        while (!input.isQuitRequested() && !director->isEnded()) {
            const Uint64 frameStart = SDL_GetPerformanceCounter();
            SDL_Event event;
            while (SDL_PollEvent(&event)) {
                if (isFullscreenToggle(event)) {
                    const bool full = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
                    SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
                    continue;
                }
                if (event.type == SDL_KEYDOWN && options_.onKey && EditBox::editing() == nullptr &&
                    options_.onKey(static_cast<int>(event.key.keysym.sym))) {
                    continue;
                }
                input.handle(event);
            }
            if (glRenderer != nullptr) {
                drawableSize();
            }
            // In the background no frame runs; the window still needs its last picture.
            if (input.takeRepaint() && !director->isAnimating()) {
                director->redraw();
                if (glRenderer != nullptr) {
                    SDL_GL_SwapWindow(window);
                }
            }
            Uint64 now = SDL_GetPerformanceCounter();
            // Measured frame time, capped so that a stall (a dragged window) is not one huge step.
            float dt = static_cast<float>(std::min(0.25, (now - last) / frequency));
            last = now;
            ++frame;
            const bool lastFrame = options_.frames > 0 && frame >= options_.frames;
            const bool screenshot = lastFrame && !options_.screenshotPath.empty();
            // The SDL renderer saves the next frame before it shows it; GL reads the back buffer
            // after the frame is drawn and before the swap.
            if (screenshot && glRenderer == nullptr) {
                renderer.saveFrame(options_.screenshotPath);
            }
            if (options_.stepFrame) {
                options_.stepFrame(dt);
            } else {
                director->step(dt);
            }
            if (glRenderer != nullptr) {
                if (screenshot && !renderer.saveFrame(options_.screenshotPath)) {
                    writeLog(LogLevel::Error, "cannot save ", options_.screenshotPath);
                }
                SDL_GL_SwapWindow(window);
            }
            if (lastFrame) {
                break;
            }
            const double interval =
                director->getAnimationInterval() > 0 ? director->getAnimationInterval() : 1.0 / 60;
            if (options_.onFrame) {
                options_.onFrame(
                    FrameTiming{(frameStart - begin) / frequency,
                                (SDL_GetPerformanceCounter() - frameStart) / frequency});
            }
            // Frames start on a fixed beat: the wait is counted to the next beat, not from the
            // end of the work, so the millisecond sleeps do not add up. A frame late by more than
            // a beat starts a new beat instead of rushing to catch up.
            deadline += interval;
            const double ahead = deadline - SDL_GetPerformanceCounter() / frequency;
            if (ahead < -interval) {
                deadline = SDL_GetPerformanceCounter() / frequency;
            } else if (ahead > 0) {
                SDL_Delay(static_cast<Uint32>(ahead * 1000.0));
            }
        }
    }
    director->setRenderer(nullptr);
    return code;
}

}  // namespace engine

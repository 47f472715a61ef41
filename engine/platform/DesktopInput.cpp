/*
 * Routes each SDL event to the director, the edit box being edited or the application. Mouse and
 * finger events meet in touch(), which maps window points to design points and uses down_ to pair
 * every begin passed on with one end or cancel. fingers_ ties SDL finger ids to small touch ids
 * while those fingers are followed. The window size must be kept current, since both finger
 * scaling and the letterbox depend on it.
 */
#include "engine/platform/DesktopInput.h"

#include <SDL.h>

#include <vector>

#include "engine/core/Director.h"
#include "engine/platform/Application.h"
#include "engine/platform/EditBox.h"

namespace engine {

// Until setWindowSize is called the window is taken to be exactly the design size.
DesktopInput::DesktopInput(Size design)
    : design_(design),
      windowWidth_(design.width),
      windowHeight_(design.height),
      letterbox_(design, design.width, design.height) {}

void DesktopInput::setWindowSize(float width, float height) {
    windowWidth_ = width;
    windowHeight_ = height;
    letterbox_ = Letterbox(design_, width, height);
}

// Returns the finger's touch id, or -1 for an unknown finger when allocate is false, as for a move
// or lift whose press is not being followed.
int DesktopInput::idForFinger(int64_t finger, bool allocate) {
    auto found = fingers_.find(finger);
    if (found != fingers_.end()) {
        return found->second;
    }
    if (!allocate) {
        return -1;
    }
    // Takes the lowest free id, starting at 1 because 0 is the mouse. With 1 and 2 held, lifting 1
    // makes the next new finger 1 again.
    int id = 1;
    for (;;) {
        bool used = false;
        for (auto& entry : fingers_) {
            if (entry.second == id) {
                used = true;
            }
        }
        if (!used) {
            break;
        }
        ++id;
    }
    fingers_[finger] = id;
    return id;
}

void DesktopInput::touch(Phase phase, int id, float windowX, float windowY) {
    Vec2 p = letterbox_.windowToDesign(windowX, windowY);
    const int ids[1] = {id};
    const float xs[1] = {p.x};
    const float ys[1] = {p.y};
    Director* director = Director::getInstance();
    switch (phase) {
        case Phase::Begin:
            // Only the beginning has to lie inside the design area; a touch already begun may move
            // or end over a bar. A second begin for an id still down is dropped.
            if (!letterbox_.isInsideDesign(p) || down_.count(id) != 0) {
                return;
            }
            down_[id] = true;
            director->handleTouchesBegin(1, ids, xs, ys);
            return;
        case Phase::Move:
            if (down_.count(id) == 0) {
                return;
            }
            director->handleTouchesMove(1, ids, xs, ys);
            return;
        case Phase::End:
        case Phase::Cancel:
            // Erasing doubles as the check that the touch had begun, so an end without a begin, or
            // one after cancelAll, goes no further.
            if (down_.erase(id) == 0) {
                return;
            }
            if (phase == Phase::End) {
                director->handleTouchesEnd(1, ids, xs, ys);
            } else {
                director->handleTouchesCancel(1, ids, xs, ys);
            }
            return;
    }
}

// Cancels every touch in progress with a single director call. There is no event position to use
// here, so each touch is reported where the director last had it.
void DesktopInput::cancelAll() {
    std::vector<int> ids;
    for (auto& entry : down_) {
        ids.push_back(entry.first);
    }
    if (ids.empty()) {
        return;
    }
    std::vector<float> xs;
    std::vector<float> ys;
    for (int id : ids) {
        Touch* t = Director::getInstance()->getTouch(id);
        Vec2 p = t != nullptr ? t->getLocationInView() : Vec2();
        xs.push_back(p.x);
        ys.push_back(p.y);
    }
    // State is cleared before the director is told. Later moves and lifts of the same fingers or
    // button then find nothing and are ignored until a new press.
    down_.clear();
    fingers_.clear();
    mouseDown_ = false;
    Director::getInstance()->handleTouchesCancel(static_cast<int>(ids.size()), ids.data(),
                                                 xs.data(), ys.data());
}

void DesktopInput::handle(const SDL_Event& e) {
    switch (e.type) {
        case SDL_QUIT:
            if (!closeHandler_ || closeHandler_()) {
                quit_ = true;
            }
            return;
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) {
                return;
            }
            // Set even when the press lands on a bar; touch() then drops the moves, as the id
            // never entered down_.
            mouseDown_ = true;
            touch(Phase::Begin, kMouseTouchId, static_cast<float>(e.button.x),
                  static_cast<float>(e.button.y));
            return;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID || !mouseDown_) {
                return;
            }
            touch(Phase::Move, kMouseTouchId, static_cast<float>(e.motion.x),
                  static_cast<float>(e.motion.y));
            return;
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) {
                return;
            }
            mouseDown_ = false;
            touch(Phase::End, kMouseTouchId, static_cast<float>(e.button.x),
                  static_cast<float>(e.button.y));
            return;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) {
                return;
            }
            // SDL gives finger positions as fractions of the window: 0.5 across a 640 point window
            // is 320.
            const float x = e.tfinger.x * windowWidth_;
            const float y = e.tfinger.y * windowHeight_;
            // Only a press may create an id; a move or lift of an unknown finger yields -1 and is
            // dropped.
            const int id = idForFinger(e.tfinger.fingerId, e.type == SDL_FINGERDOWN);
            if (id < 0) {
                return;
            }
            if (e.type == SDL_FINGERDOWN) {
                touch(Phase::Begin, id, x, y);
                // touch() refused the beginning, so the id is given back at once instead of
                // staying taken until the finger lifts.
                if (down_.count(id) == 0) {
                    fingers_.erase(e.tfinger.fingerId);  // began on a bar
                }
            } else if (e.type == SDL_FINGERMOTION) {
                touch(Phase::Move, id, x, y);
            } else {
                touch(Phase::End, id, x, y);
                // Freed only after the end is delivered, as touch() still needs the id.
                fingers_.erase(e.tfinger.fingerId);
            }
            return;
        }
        case SDL_KEYDOWN: {
            EditBox* box = EditBox::editing();
            const SDL_Keycode key = e.key.keysym.sym;
            // While a box is being edited it takes every key, so Escape closes the keyboard and
            // does not also act as back. Key repeat is let through here, which lets a held
            // Backspace go on deleting.
            if (box != nullptr) {
                if (key == SDLK_BACKSPACE) {
                    box->deleteBackward();
                }
                if (key == SDLK_RETURN || key == SDLK_KP_ENTER) {
                    box->pressReturn();
                }
                if (key == SDLK_ESCAPE) {
                    box->closeKeyboard();
                }
                return;
            }
            // Repeats are skipped, so holding the key counts as one back press.
            if ((key == SDLK_ESCAPE || key == SDLK_AC_BACK) && e.key.repeat == 0) {
                Director::getInstance()->handleBackKey();
            }
            return;
        }
        case SDL_TEXTINPUT:
            if (EditBox* box = EditBox::editing()) {
                // Typed characters arrive here as UTF-8 text, separately from the key events
                // above.
                box->insertText(e.text.text);
            }
            return;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    // data1 and data2 are the new width and height; the letterbox is rebuilt
                    // before any later event is mapped.
                    setWindowSize(static_cast<float>(e.window.data1),
                                  static_cast<float>(e.window.data2));
                    repaint_ = true;
                    return;
                case SDL_WINDOWEVENT_SHOWN:
                case SDL_WINDOWEVENT_EXPOSED:
                    repaint_ = true;
                    return;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    // Touches are cancelled before the application goes to the background, because
                    // their releases may never reach this window.
                    cancelAll();
                    if (Application* app = Application::getInstance()) {
                        app->enterBackground();
                    }
                    return;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    if (Application* app = Application::getInstance()) {
                        app->enterForeground();
                    }
                    return;
                default:
                    return;
            }
        default:
            return;
    }
}

}  // namespace engine

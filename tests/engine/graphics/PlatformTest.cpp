/*
 * Sends made-up SDL events and platform calls into the engine and checks what comes out at the
 * other end. PlatformTest runs a scene with a recording layer, so input ends up as entries in that
 * layer's list, to be compared with the expected phases, ids and design points. The edit box tests
 * mostly read the box's text and the delegate's list of calls. The runner test has no such scene:
 * its app makes its own, and the saved screenshot is what gets checked.
 */
#include <SDL.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/Director.h"
#include "engine/core/Layer.h"
#include "engine/core/LayerColor.h"
#include "engine/core/NotificationCenter.h"
#include "engine/core/Scene.h"
#include "engine/graphics/Scale9Sprite.h"
#include "engine/graphics/Texture2D.h"
#include "engine/graphics/TextureCache.h"
#include "engine/platform/Application.h"
#include "engine/platform/DesktopInput.h"
#include "engine/platform/DesktopRunner.h"
#include "engine/platform/EditBox.h"
#include "engine/platform/PlatformEntry.h"
#include "engine/services/FileUtils.h"
#include "tests/engine/graphics/GraphicsFixture.h"
#include "tests/support/GlContext.h"

using namespace engine;
using graphics_test::GraphicsTest;

namespace {

// One touch as the layer received it, with began, moved, ended and cancelled shortened to a
// letter. Positions match when both axes differ by less than 0.001, because the letterbox division
// is done in floats.
struct Event {
    char phase;  // b m e c
    int id;
    Vec2 view;
    bool operator==(const Event& o) const {
        return phase == o.phase && id == o.id && std::abs(view.x - o.view.x) < 1e-3f &&
               std::abs(view.y - o.view.y) < 1e-3f;
    }
};

// Lets a failed comparison print an entry readably, such as "b0@160,240".
std::ostream& operator<<(std::ostream& os, const Event& e) {
    return os << e.phase << e.id << "@" << e.view.x << "," << e.view.y;
}

class RecordingLayer : public Layer {
public:
    static RecordingLayer* create() {
        auto* layer = new RecordingLayer();
        return autoreleased(layer, layer->init());
    }
    bool init() override {
        if (!Layer::init()) {
            return false;
        }
        // The tests rely on both kinds of input, so the layer asks for touches and keys as soon as
        // it is made.
        setTouchEnabled(true);
        setKeypadEnabled(true);
        return true;
    }
    void onTouchesBegan(const TouchSet& t) override { record('b', t); }
    void onTouchesMoved(const TouchSet& t) override { record('m', t); }
    void onTouchesEnded(const TouchSet& t) override { record('e', t); }
    void onTouchesCancelled(const TouchSet& t) override { record('c', t); }
    void onBackKey() override { ++backKeys; }

    std::vector<Event> events;
    int backKeys = 0;

private:
    void record(char phase, const TouchSet& touches) {
        // A callback can bring several touches at once; they become separate entries, so two
        // fingers put down together give two 'b' events.
        for (Touch* t : touches) {
            events.push_back(Event{phase, t->getId(), t->getLocationInView()});
        }
    }
};

class CountingApp : public Application {
public:
    bool applicationDidFinishLaunching() override {
        ++launches;
        return true;
    }
    void applicationDidEnterBackground() override { ++backgrounds; }
    void applicationWillEnterForeground() override { ++foregrounds; }
    int launches = 0;
    int backgrounds = 0;
    int foregrounds = 0;
};

// Keeps the callbacks as strings, in order and with the text of that moment, so one comparison
// covers sequence, count and content.
class RecordingDelegate : public EditBoxDelegate {
public:
    void editBoxEditingDidBegin(EditBox*) override { calls.push_back("begin"); }
    void editBoxEditingDidEnd(EditBox* box) override {
        calls.push_back("end:" + box->getText());
        // The text is recorded first, since removing the box from its parent may give up the last
        // reference to it. Tests set this flag to check that editing can end while the box is
        // being taken away.
        if (removeOnEnd) {
            box->removeFromParent();
        }
    }
    void editBoxTextChanged(EditBox*, const std::string& text) override {
        calls.push_back("changed:" + text);
    }
    void editBoxReturn(EditBox*) override { calls.push_back("return"); }
    std::vector<std::string> calls;
    bool removeOnEnd = false;
};

class PlatformTest : public GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        Scene* scene = Scene::create();
        layer_ = RecordingLayer::create();
        scene->addChild(layer_);
        Director::getInstance()->runWithScene(scene);
        // One frame passes before the test body, so that input meets a scene that is already
        // running.
        Director::getInstance()->step(1.0f / 60);
    }
    void TearDown() override {
        // Goes before the base teardown, while the director and the caches are still there.
        platform::reset();
        GraphicsTest::TearDown();
    }
    EditBox* makeEditBox() {
        // The centre part starts at 4 and is 4 wide, which leaves 4 pixels on either side of the
        // 12. The picture is plain white so that a drawn box can be found by counting white
        // pixels.
        Texture2D* bg = graphics_test::textureOf(
            graphics_test::solidSurface(12, 12, Color4B{255, 255, 255, 255}));
        EditBox* box =
            EditBox::create(Size(212, 32), Scale9Sprite::createWithTexture(bg, Rect(4, 4, 4, 4)));
        layer_->addChild(box);
        return box;
    }
    RecordingLayer* layer_ = nullptr;
    // Members, so that they outlive the scene torn down after the test.
    RecordingDelegate delegate_;
    RecordingDelegate second_;
};

// A left button event. The default device 0 stands for a real mouse; SDL_TOUCH_MOUSEID marks the
// mouse events that SDL makes out of touches.
SDL_Event mouseButton(Uint32 type, int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    e.button.which = which;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
    return e;
}

SDL_Event mouseMotion(int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.which = which;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}

// SDL reports fingers as fractions of the window, not in pixels: x 0.25 of an 800 wide window is
// 200. The default device just has to differ from SDL_MOUSE_TOUCHID, which marks touches made out
// of the mouse.
SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y, SDL_TouchID device = 1) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = device;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

SDL_Event key(SDL_Keycode sym) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = sym;
    return e;
}

SDL_Event windowEvent(Uint8 event) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = event;
    return e;
}

class EngineGraphicsDesktopInput : public PlatformTest {};

TEST_F(EngineGraphicsDesktopInput, MouseAndFingersBecomeTouchesThroughTheLetterbox) {
    DesktopInput input;
    input.setWindowSize(800, 600);  // scale 1.25, bars of 200 left and right
    // Window (400, 300) becomes ((400 - 200) / 1.25, 300 / 1.25) = (160, 240). The move to (600,
    // 600) lands on (320, 480), the far corner of the design area, and still counts.
    input.handle(mouseButton(SDL_MOUSEBUTTONDOWN, 400, 300));
    input.handle(mouseMotion(600, 600));
    input.handle(mouseMotion(10, 10, SDL_TOUCH_MOUSEID));  // synthesised from a finger: dropped
    input.handle(mouseButton(SDL_MOUSEBUTTONUP, 600, 600));
    input.handle(mouseMotion(400, 300));                       // no button held: no touch
    input.handle(mouseButton(SDL_MOUSEBUTTONDOWN, 100, 300));  // on the left bar: dropped
    // The press on the bar began no touch, so this release has none to end and must leave no
    // entry.
    input.handle(mouseButton(SDL_MOUSEBUTTONUP, 100, 300));
    input.handle(mouseButton(SDL_MOUSEBUTTONDOWN, 400, 300, SDL_TOUCH_MOUSEID));
    input.handle(finger(SDL_FINGERDOWN, 77, 0.25f, 0.5f));  // window (200, 300): design (0, 240)
    input.handle(finger(SDL_FINGERDOWN, 78, 0.5f, 0.0f));
    input.handle(
        finger(SDL_FINGERDOWN, 5, 0.5f, 0.5f, SDL_MOUSE_TOUCHID));  // synthesised from the mouse
    input.handle(finger(SDL_FINGERMOTION, 78, 0.5f, 1.0f));
    // Lifted at window (600, 300), which is design (320, 240), without a motion event before it:
    // the end carries the new position, not the one where the finger went down.
    input.handle(finger(SDL_FINGERUP, 77, 0.75f, 0.5f));
    input.handle(finger(SDL_FINGERUP, 78, 0.5f, 1.0f));
    // Of the 14 events sent, 6 are dropped and 8 remain. The mouse is touch 0, and SDL's finger
    // ids 77 and 78 turn into the small ids 1 and 2. Finger 78 keeps its id although 77 is lifted
    // first.
    const std::vector<Event> expected = {
        {'b', 0, {160, 240}}, {'m', 0, {320, 480}}, {'e', 0, {320, 480}}, {'b', 1, {0, 240}},
        {'b', 2, {160, 0}},   {'m', 2, {160, 480}}, {'e', 1, {320, 240}}, {'e', 2, {160, 480}},
    };
    EXPECT_EQ(layer_->events, expected);
}

TEST_F(EngineGraphicsDesktopInput, EscapeIsTheBackKeyUnlessAnEditBoxTypes) {
    DesktopInput input;
    input.handle(key(SDLK_ESCAPE));
    EXPECT_EQ(layer_->backKeys, 1);

    EditBox* box = makeEditBox();
    box->openKeyboard();
    // SDL delivers typed text as UTF-8. This is a single character of three bytes, so the
    // backspace below has to take away all three to leave the box empty.
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    std::strcpy(text.text.text, "\xe3\x81\x82");
    input.handle(text);
    input.handle(key(SDLK_a));  // keys themselves type nothing: text comes from SDL_TEXTINPUT
    EXPECT_EQ(box->getText(), "\xe3\x81\x82");
    input.handle(key(SDLK_BACKSPACE));
    EXPECT_EQ(box->getText(), "");
    // With a box open, Escape closes the keyboard and goes no further, so the layer's count stays
    // at the 1 from the first press.
    input.handle(key(SDLK_ESCAPE));
    EXPECT_FALSE(box->isEditing());
    EXPECT_EQ(layer_->backKeys, 1);
}

TEST_F(EngineGraphicsDesktopInput, FocusIsBackgroundAndForegroundAndCancelsHeldTouches) {
    CountingApp app;
    app.launch();
    DesktopInput input;
    input.handle(mouseButton(SDL_MOUSEBUTTONDOWN, 10, 10));
    input.handle(windowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
    // A repeated loss or gain of focus must not be counted again; the app hears only the change.
    input.handle(windowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
    input.handle(mouseButton(SDL_MOUSEBUTTONUP, 10, 10));  // already cancelled
    EXPECT_EQ(app.backgrounds, 1);
    EXPECT_EQ(app.foregrounds, 0);
    input.handle(windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
    input.handle(windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
    EXPECT_EQ(app.foregrounds, 1);
    // The cancel has the id and position of the held touch. There is no 'e' entry, since the later
    // button release finds the touch already gone.
    const std::vector<Event> expected = {{'b', 0, {10, 10}}, {'c', 0, {10, 10}}};
    EXPECT_EQ(layer_->events, expected);
}

// takeRepaint reads the request and clears it, so a second call returns false until another event
// asks. Moving the window doesn't ask, as its contents stay the same size and uncovered.
TEST_F(EngineGraphicsDesktopInput, ShownUncoveredOrResizedWindowAsksForARepaint) {
    DesktopInput input;
    EXPECT_FALSE(input.takeRepaint());
    for (Uint8 event :
         {SDL_WINDOWEVENT_SHOWN, SDL_WINDOWEVENT_EXPOSED, SDL_WINDOWEVENT_SIZE_CHANGED}) {
        input.handle(windowEvent(event));
        EXPECT_TRUE(input.takeRepaint()) << int(event);
        EXPECT_FALSE(input.takeRepaint()) << "asked once per event";
    }
    input.handle(windowEvent(SDL_WINDOWEVENT_MOVED));
    EXPECT_FALSE(input.takeRepaint());
}

class EngineGraphicsEditBox : public PlatformTest {};

TEST_F(EngineGraphicsEditBox, MaxLengthCountsCharactersNotBytes) {
    EditBox* box = makeEditBox();
    RecordingDelegate& delegate = delegate_;
    box->setDelegate(&delegate);
    box->setMaxLength(8);
    box->insertText("abc");  // not editing: ignored
    EXPECT_EQ(box->getText(), "");
    box->openKeyboard();
    // Three characters in nine bytes. Counting bytes would already pass the limit of 8; counting
    // characters leaves room for five more.
    box->insertText("\xe3\x81\x82\xe3\x81\x84\xe3\x81\x86");  // あいう
    box->insertText("abcdefg");                               // only 5 fit
    EXPECT_EQ(box->getText(),
              "\xe3\x81\x82\xe3\x81\x84\xe3\x81\x86"
              "abcde");
    box->insertText("z");
    EXPECT_EQ(box->getText(),
              "\xe3\x81\x82\xe3\x81\x84\xe3\x81\x86"
              "abcde");
    EXPECT_EQ(delegate.calls.size(), 3u);  // begin and two changes; the full box changes nothing
    EXPECT_TRUE(box->isFull());
    EXPECT_EQ(box->getCountText(), "8/8") << "the stop at the limit is shown";
    box->deleteBackward();
    EXPECT_FALSE(box->isFull());
    EXPECT_EQ(box->getCountText(), "7/8");
    box->closeKeyboard();
    EXPECT_EQ(box->getCountText(), "") << "only while typing";

    // setText works without the keyboard, unlike insertText, but obeys the same limit: ten digits
    // are cut to eight.
    box->setText("0123456789");
    EXPECT_EQ(box->getText(), "01234567");
}

TEST_F(EngineGraphicsEditBox, BackspaceRemovesAWholeCharacter) {
    EditBox* box = makeEditBox();
    box->openKeyboard();
    // The characters take 1, 3 and 4 bytes in UTF-8, so removing a fixed number of bytes would
    // leave broken text behind.
    box->insertText("a\xe3\x81\x82\xf0\x9f\x90\x9a");  // a, あ, 🐚
    box->deleteBackward();
    EXPECT_EQ(box->getText(), "a\xe3\x81\x82");
    box->deleteBackward();
    EXPECT_EQ(box->getText(), "a");
    box->deleteBackward();
    // The fourth delete for three characters: on an empty text it does nothing.
    box->deleteBackward();
    EXPECT_EQ(box->getText(), "");
}

TEST_F(EngineGraphicsEditBox, DelegateHearsTheEndOnceWhicheverWayItComes) {
    EditBox* box = makeEditBox();
    RecordingDelegate& delegate = delegate_;
    box->setDelegate(&delegate);
    box->setText("Otter");
    box->openKeyboard();
    // Return is reported before the end, and the end just once, with the text the box holds at
    // that time.
    box->pressReturn();
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"begin", "return", "end:Otter"}));
    EXPECT_EQ(EditBox::editing(), nullptr);

    delegate.calls.clear();
    box->openKeyboard();
    delegate.removeOnEnd = true;  // the game removes the box when editing ends
    box->closeKeyboard();
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"begin", "end:Otter"}));
    Director::getInstance()->step(1.0f / 60);  // the box is gone; nothing refers to it

    EditBox* other = makeEditBox();
    RecordingDelegate& second = second_;
    other->setDelegate(&second);
    other->openKeyboard();
    // Here the removal comes from outside, with the keyboard still open, whereas above it came
    // from within the end callback. The new box has no text, hence the bare "end:".
    other->removeFromParent();  // leaving the scene ends editing
    EXPECT_EQ(second.calls, (std::vector<std::string>{"begin", "end:"}));
    EXPECT_EQ(EditBox::editing(), nullptr);
}

// A platform's own text input answers with the whole text or a cancel.
TEST_F(EngineGraphicsEditBox, PlatformTextInputEndsEditingWithItsTextOrACancel) {
    EditBox::endEditing(std::string("nobody edits"));  // no box: nothing happens
    EditBox* box = makeEditBox();
    box->setDelegate(&delegate_);
    box->setMaxLength(8);
    box->setText("Otter");
    box->openKeyboard();
    // The answer replaces "Otter" instead of being added to it. Without the newline it has nine
    // characters, so the last one is cut to keep the limit of 8. The delegate hears the change
    // before the end, and no "return".
    EditBox::endEditing(std::string("ラッコ\nのおともだち"));  // filtered and cut as typing is
    EXPECT_EQ(box->getText(), "ラッコのおともだ");
    EXPECT_EQ(delegate_.calls, (std::vector<std::string>{"begin", "changed:ラッコのおともだ",
                                                         "end:ラッコのおともだ"}));
    delegate_.calls.clear();
    box->openKeyboard();
    delegate_.removeOnEnd = true;
    // No value means a cancel: the text stays as it was and no change is reported, but the end
    // still is. The box is removed inside that callback, so this path has to cope with it too.
    EditBox::endEditing(std::nullopt);
    EXPECT_EQ(delegate_.calls, (std::vector<std::string>{"begin", "end:ラッコのおともだ"}));
    EXPECT_EQ(EditBox::editing(), nullptr);
}

TEST_F(EngineGraphicsEditBox, ShowsPlaceholderPasswordAndFiltersNumbers) {
    EditBox* box = makeEditBox();
    box->setPlaceHolder("Nickname");
    EXPECT_EQ(box->getDisplayedText(), "Nickname");
    box->openKeyboard();
    EXPECT_EQ(box->getDisplayedText(), "Nickname") << "the hint stays until something is typed";
    box->insertText("K");
    EXPECT_EQ(box->getDisplayedText(), "K");
    box->deleteBackward();
    EXPECT_EQ(box->getDisplayedText(), "Nickname");
    box->insertText("a\nb");  // one line
    EXPECT_EQ(box->getText(), "ab");
    box->setInputFlag(EditBox::InputFlag::Password);
    // One star stands for each character on display, while getText still returns the real text.
    EXPECT_EQ(box->getDisplayedText(), "**");
    box->setInputMode(EditBox::InputMode::Numeric);
    // The numeric filter works on what is typed from now on: "4x2" loses its x, and the letters
    // already in the box stay.
    box->insertText("4x2");
    EXPECT_EQ(box->getText(), "ab42");
}

TEST_F(EngineGraphicsEditBox, EditedBoxIsDrawnAboveTheSceneEvenWhenHidden) {
    Director::getInstance()->setRenderer(renderer_.get());
    // The renderer calls this overlay to draw the edited box apart from the scene, which is how a
    // box that the scene leaves out can still appear.
    renderer_->setOverlay([](Renderer& r) { EditBox::drawEditingOverlay(r); });
    EditBox::setOverlayInstalled(true);
    EditBox* box = makeEditBox();
    box->setAnchorPoint(Vec2(0, 0));
    box->setPosition(50, 100);
    box->setVisible(false);  // the game hides its box and opens the keyboard at once
    // Design y grows upwards and pixel rows grow downwards. The box of 212 x 32 with its lower
    // left corner at (50, 100) therefore covers columns 50 to 261 and rows 348 to 379.
    auto whiteInBox = [&] {
        return graphics_test::countPixels(*renderer_, 50, 480 - 132, 262, 480 - 100, [](Color4B c) {
            return c.r > 250 && c.g > 250 && c.b > 250;
        });
    };
    Director::getInstance()->step(1.0f / 60);
    EXPECT_EQ(whiteInBox(), 0);
    box->openKeyboard();
    Director::getInstance()->step(1.0f / 60);
    // The box has 212 * 32 = 6784 pixels and more than 5600 must be white, so some may be covered
    // or blended without failing the test.
    EXPECT_GT(whiteInBox(), 200 * 28);
    box->closeKeyboard();
    Director::getInstance()->step(1.0f / 60);
    EXPECT_EQ(whiteInBox(), 0);
    // The flag belongs to the class and not to this box, so it would outlast the test. The
    // director is given no renderer again because the fixture owns the one it was lent.
    EditBox::setOverlayInstalled(false);
    Director::getInstance()->setRenderer(nullptr);
}

class EngineGraphicsPlatformEntry : public PlatformTest {};

TEST_F(EngineGraphicsPlatformEntry, RendererStartLaunchesOnceThenReloadsAndPostsForeground) {
    SDL_Surface* blue = graphics_test::solidSurface(2, 2, Color4B{0, 0, 255, 255});
    SDL_Surface* red = graphics_test::solidSurface(2, 2, Color4B{255, 0, 0, 255});
    // The file is first blue and is overwritten with red before the second start. The texture's
    // colour then tells whether its pixels were read from the file again.
    writePng("t.png", blue);
    Texture2D* t = TextureCache::getInstance()->addImage("t.png");
    ASSERT_NE(t, nullptr);
    int foregroundPosts = 0;
    NotificationCenter::getInstance().addObserver(this, "event_come_to_foreground",
                                                  [&](Ref*) { ++foregroundPosts; });

    std::unique_ptr<CountingApp> app;
    int made = 0;
    // Counts its calls and keeps the app it makes, to show that the second start makes no other.
    auto factory = [&] {
        ++made;
        app = std::make_unique<CountingApp>();
    };
    EXPECT_FALSE(platform::hasView());
    platform::rendererStarted(640, 960, factory);
    EXPECT_TRUE(platform::hasView());
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(app->launches, 1);
    EXPECT_EQ(foregroundPosts, 0);

    writePng("t.png", red);
    platform::rendererStarted(640, 960, factory);  // the context was lost and made again
    EXPECT_EQ(made, 1);
    EXPECT_EQ(app->launches, 1);
    EXPECT_EQ(foregroundPosts, 1);
    // Read through the pointer from before the restart: the same texture object has been refilled,
    // so its holders need not fetch it again.
    EXPECT_EQ(t->getPixel(0, 0), Color4B(255, 0, 0, 255));

    platform::pause();
    // Already paused, so the app must not hear of the background twice.
    platform::pause();
    platform::resume();
    EXPECT_EQ(app->backgrounds, 1);
    EXPECT_EQ(app->foregrounds, 1);
    // The observer's lambda refers to a local counter, so it has to go before the test returns.
    NotificationCenter::getInstance().removeAllObservers(this);
    // writePng leaves its surface to the caller, so both are freed here.
    SDL_FreeSurface(blue);
    SDL_FreeSurface(red);
}

TEST_F(EngineGraphicsPlatformEntry, TouchesInSurfacePixelsReachLayersInDesignPoints) {
    // There is no factory, hence no app; the fixture's scene receives the touches. The scale is
    // the smaller of 720 / 320 = 2.25 and 1280 / 480 = 2.67, and the bars are (1280 - 480 * 2.25)
    // / 2 = 100.
    platform::rendererStarted(720, 1280, nullptr);  // scale 2.25, bars of 100 px top and bottom
    const int ids[2] = {3, 4};
    const float xs[2] = {360, 0};
    const float ys[2] = {640, 100};
    // (360, 640) becomes (360 / 2.25, (640 - 100) / 2.25) = (160, 240), and (0, 100) is the design
    // corner (0, 0), which still counts as inside. Ids 3 and 4 reach the layer unchanged.
    platform::touchesBegin(2, ids, xs, ys);
    // A count of 1 ends the first finger alone; the second one stays down, so three events are
    // expected.
    platform::touchesEnd(1, ids, xs, ys);
    platform::backKey();
    ASSERT_EQ(layer_->events.size(), 3u);
    EXPECT_EQ(layer_->events[0], (Event{'b', 3, {160, 240}}));
    EXPECT_EQ(layer_->events[1], (Event{'b', 4, {0, 0}}));
    EXPECT_EQ(layer_->events[2], (Event{'e', 3, {160, 240}}));
    EXPECT_EQ(layer_->backKeys, 1);
}

// Fills the scene with red, so that the picture can be told from the letterbox bars in the
// screenshot.
class RedSceneApp : public Application {
public:
    bool applicationDidFinishLaunching() override {
        Scene* scene = Scene::create();
        scene->addChild(LayerColor::create(Color4B{255, 0, 0, 255}));
        Director::getInstance()->runWithScene(scene);
        return true;
    }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
};

// Built on the plain graphics fixture because the app starts its own scene when the runner
// launches it.
class EngineGraphicsDesktopRunner : public GraphicsTest {};

TEST_F(EngineGraphicsDesktopRunner, WindowAndOffscreenLoopsLaunchDrawAndSaveTheFrame) {
    struct Case {
        bool offscreen;
        int width, height;  // window points or off-screen pixels
        int barWidth;       // left bar in the saved frame
        RendererChoice renderer;
    };
    // The window under SDL's dummy video driver has no GL: the automatic choice falls back.
    const Case cases[] = {{true, 320, 480, 0, RendererChoice::Software},
                          {true, 640, 480, 160, RendererChoice::Software},
                          {true, 640, 480, 160, RendererChoice::Gl},
                          {true, 320, 600, 0, RendererChoice::Automatic},
                          {false, 640, 480, 160, RendererChoice::Automatic}};
    const bool haveGl = testing_support::SharedGlContext(nullptr) != nullptr;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.offscreen ? "off-screen " : "window ") << c.width
                                        << " renderer " << static_cast<int>(c.renderer));
        if (c.renderer == RendererChoice::Gl && !haveGl) {
            continue;  // no EGL display here
        }
        // The cases share one process, so the scene of the previous app is dropped before the next
        // one launches.
        Director::reset();
        DesktopOptions options;
        options.offscreen = c.offscreen;
        // The loop stops by itself after three frames; that is what lets run() return here.
        options.frames = 3;
        options.windowWidth = options.offscreenWidth = c.width;
        options.windowHeight = options.offscreenHeight = c.height;
        options.screenshotPath = resources_.path() + "shot.png";
        options.renderer = c.renderer;
        RedSceneApp app;
        ASSERT_EQ(engine::DesktopRunner(app, options).run(), 0) << SDL_GetError();
        EXPECT_TRUE(app.isLaunched());
        EXPECT_EQ(Director::getInstance()->getRenderer(),
                  nullptr);  // the loop takes its renderer away
        Texture2D* shot = Texture2D::createWithData(
            FileUtils::getInstance()->getFileData(options.screenshotPath));
        ASSERT_NE(shot, nullptr);
        EXPECT_EQ(shot->getPixelsWide(), c.width);
        EXPECT_TRUE(graphics_test::isRed(shot->getPixel(c.width / 2, c.height / 2)));
        if (c.barWidth > 0) {
            // The edge is checked from both sides: with a bar of 160, column 159 has no red and
            // column 160 is the first of the picture.
            EXPECT_EQ(shot->getPixel(c.barWidth - 1, 10).r, 0);
            EXPECT_TRUE(graphics_test::isRed(shot->getPixel(c.barWidth, 10)));
        }
    }
}

}  // namespace

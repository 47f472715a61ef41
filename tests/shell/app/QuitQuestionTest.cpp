// The quit question drawn by the game: opens over any screen, freezes it, answers yes and no.

#include <SDL.h>

#include <cstdlib>
#include <string>

#include "engine/core/Actions.h"
#include "engine/core/Director.h"
#include "engine/core/Layer.h"
#include "engine/core/LayerColor.h"
#include "engine/core/Scene.h"
#include "engine/graphics/Label.h"
#include "engine/graphics/SdlRenderer.h"
#include "engine/graphics/Sprite.h"
#include "engine/platform/DesktopInput.h"
#include "game/GameMainLayer.h"
#include "shell/MessageBoxView.h"
#include "shell/QuitQuestion.h"
#include "tests/shell/app/ShellAppFixture.h"

namespace shell_app_test {
namespace {

// Replaces the launched scene with a plain coloured layer that slides sideways, so a frozen screen
// shows up as an x that stops changing. quits_ counts the runs of the yes callback handed to
// Open(), which lets a test tell yes from a mere closing.
class ShellAppQuitQuestion : public ShellAppTest {
protected:
    void SetUp() override {
        Launch();
        engine::Scene* scene = engine::Scene::create();
        screen_ = engine::LayerColor::create(engine::Color4B(0, 90, 160, 255));
        scene->addChild(screen_.get());
        director_.director().replaceScene(scene);
        director_.step();
        // The slide covers 100 points in one second, about 1.7 points a frame at the default step
        // of 1/60 s.
        screen_->runAction(engine::MoveBy::create(1.0f, engine::Vec2(100, 0)));
    }
    bool Open() {
        return QuitQuestion::Open([this] { ++quits_; });
    }
    // Screen point of a message box button's centre.
    engine::Vec2 ButtonPoint(int number) {
        // Call this only while a question is open, since the result of GetOpen() is used
        // unchecked. The button's position is taken as a world point and turned into the top-left
        // origin that tap() expects.
        engine::Sprite* button = QuitQuestion::GetOpen()->GetMessageBox()->GetButton(number);
        return director_.director().convertToUI(button->getPosition());
    }
    void Tap(engine::Vec2 p) { director_.tap(1, p.x, p.y); }

    // Holds its own reference, so the position can still be read whatever the director does with
    // the scene.
    engine::RefPtr<engine::LayerColor> screen_;
    int quits_ = 0;
};

TEST_F(ShellAppQuitQuestion, NoAndTheBackKeyCloseItAndTheScreenGoesOn) {
    host_.strings["quitMessage"] = "Quit Scallop Toss?";
    ASSERT_TRUE(Open());
    ASSERT_TRUE(QuitQuestion::IsOpen());
    EXPECT_EQ(QuitQuestion::GetOpen()->GetMessageBox()->GetLabel()->getString(),
              "Quit Scallop Toss?");
    EXPECT_TRUE(Open()) << "a second back key keeps the one question";
    // Read after the question opened: 30 running frames would carry the layer about 50 points, so
    // an equal x means that its action stood still.
    const float x = screen_->getPositionX();
    director_.stepFrames(30);
    EXPECT_EQ(screen_->getPositionX(), x) << "the screen waits while the question is open";

    Tap(ButtonPoint(MessageBoxView::ButtonRight));
    // Whether the question has gone is checked only after a frame has run, not straight after the
    // tap.
    director_.step();
    EXPECT_FALSE(QuitQuestion::IsOpen());
    EXPECT_EQ(quits_, 0);
    // One more frame must move the layer again, which shows that the action was held and not
    // dropped.
    director_.step();
    EXPECT_GT(screen_->getPositionX(), x);

    ASSERT_TRUE(Open());
    director_.backKey();
    director_.step();
    EXPECT_FALSE(QuitQuestion::IsOpen()) << "the back key again is no";
    EXPECT_EQ(quits_, 0);

    ASSERT_TRUE(Open());
    Tap(ButtonPoint(MessageBoxView::ButtonLeft));
    // Checked without a step in between: the yes callback has to run within the tap itself.
    EXPECT_EQ(quits_, 1);
}

TEST_F(ShellAppQuitQuestion, ReadsInTheGamesLanguageWithItsArt) {
    UseOffscreenRenderer();
    if (!renderer_) {
        GTEST_SKIP() << "no off-screen renderer";
    }
    struct Case {
        const char* lang;
        const char* message;
        // Part of the button texture expected for the left button. The two languages differ only
        // in x, 500 against 392, so art picked for the wrong language fails the comparison.
        engine::Rect yes;
    };
    const Case cases[] = {
        {"1", "Quit Scallop Toss?\nA round in progress is lost.", engine::Rect(500, 136, 96, 32)},
        {"0", "ホタテトスを終了しますか？\n途中のラウンドは失われます。",
         engine::Rect(392, 136, 96, 32)},
    };
    for (const Case& c : cases) {
        host_.strings["langCode"] = c.lang;
        // A dummy for the plain message: if Open() took this one in spite of its second argument
        // being true, the text comparison below would fail.
        host_.strings["quitMessage"] = "-";
        host_.strings["quitMessageRound"] = c.message;
        ASSERT_TRUE(QuitQuestion::Open([this] { ++quits_; }, true));
        MessageBoxView* box = QuitQuestion::GetOpen()->GetMessageBox();
        EXPECT_EQ(box->GetLabel()->getString(), c.message);
        EXPECT_EQ(box->GetButton(MessageBoxView::ButtonLeft)->getTextureRect(), c.yes);
        director_.step();
        // Dimmed screen around the dialog, the dialog's face in the middle.
        const engine::Color4B dimmed = renderer_->readPixel(4, 4);
        // The corner pixel lies outside the dialog. The layer's own blue is 160, so a value under
        // 100 can only come from something dark drawn over it.
        EXPECT_LT(dimmed.b, 100) << "the screen behind is darkened";
        if (const char* out = std::getenv("ST_SCREENSHOT_DIR")) {
            renderer_->saveFrame(std::string(out) + "/quit-" + c.lang + ".png");
        }
        // The question has to be closed before the next pass, because Open() keeps one that is
        // already open and the second language would never be shown.
        director_.backKey();
        director_.step();
        ASSERT_FALSE(QuitQuestion::IsOpen());
    }
}

// The window's close button goes through the same question, but only while a round would be lost.
TEST_F(ShellAppQuitQuestion, TheCloseButtonAsksOnlyDuringARound) {
    host_.strings["quitMessage"] = "Quit?";
    host_.strings["quitMessageRound"] = "Quit? The round is lost.";
    SDL_Event close{};
    close.type = SDL_QUIT;
    // Each call feeds the event to a new DesktopInput, so a quit request from one call cannot leak
    // into the next. The result tells whether the close went through after the application was
    // asked.
    auto closeWindow = [&] {
        engine::DesktopInput input;
        input.setCloseHandler([this] { return app_->applicationShouldClose(); });
        input.handle(close);
        return input.isQuitRequested();
    };

    EXPECT_FALSE(app_->IsRoundInProgress());
    EXPECT_TRUE(closeWindow()) << "no round: the window closes at once";
    EXPECT_FALSE(QuitQuestion::IsOpen());

    director_.director().replaceScene(GameMainLayer::scene());
    director_.step();
    ASSERT_TRUE(app_->IsRoundInProgress());
    EXPECT_FALSE(closeWindow()) << "in a round the player is asked first";
    ASSERT_TRUE(QuitQuestion::IsOpen());
    EXPECT_EQ(QuitQuestion::GetOpen()->GetMessageBox()->GetLabel()->getString(),
              "Quit? The round is lost.");
    Tap(ButtonPoint(MessageBoxView::ButtonRight));
    director_.step();
    EXPECT_FALSE(QuitQuestion::IsOpen());
    // The application opened this question itself, so quits_ plays no part here and the director's
    // end state shows the answer.
    EXPECT_FALSE(director_.director().isEnded()) << "no: the round goes on";

    // The first close puts the question up and is held back; the second finds it open and goes
    // through. The local input object only notes the request, so the question is still there for
    // the tap on yes.
    EXPECT_FALSE(closeWindow());
    EXPECT_TRUE(closeWindow()) << "closing again while asked closes";
    Tap(ButtonPoint(MessageBoxView::ButtonLeft));
    EXPECT_TRUE(director_.director().isEnded()) << "yes ends the game";
}

}  // namespace
}  // namespace shell_app_test

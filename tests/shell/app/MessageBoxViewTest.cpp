// The message box: its picture per type, and presses reported to the delegate.

#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/core/Touch.h"
#include "engine/graphics/Label.h"
#include "engine/graphics/Scale9Sprite.h"
#include "engine/graphics/Sprite.h"
#include "engine/graphics/SpriteBatchNode.h"
#include "savedata/CSettings.h"
#include "shell/MessageBoxView.h"
#include "tests/shell/app/ShellAppFixture.h"

using engine::Rect;
using engine::Vec2;

namespace shell_app_test {
namespace {

// Shows message boxes of each type and checks their parts, then sends touches straight to the view
// and looks at what the delegate was told. A press is reported only if it begins on a button and
// ends within that same button's enlarged area. The delegate records the button number and can
// remove the view from inside the callback, which tests that the view survives its own removal
// while handling a touch. Node positions count y from the bottom and touches from the top, so on a
// 480 high screen one is 480 minus the other.
class RecordingDelegate : public MessageBoxViewDelegate {
public:
    void OnClickButton(MessageBoxView* view, int button) override {
        // Recorded before the removal, which may destroy the view; nothing uses the view after
        // that.
        clicks.push_back(button);
        if (removeOnClick) {
            view->removeFromParent();
        }
    }
    std::vector<int> clicks;
    bool removeOnClick = false;
};

class ShellAppMessageBox : public ShellAppTest {
protected:
    void SetUp() override {
        Launch();
        scene_ = engine::Scene::create();
        // Replaces the launch screen with an empty scene, and the step makes the change take
        // effect before a view is added.
        director_.director().replaceScene(scene_.get());
        director_.step();
    }
    // A shown view of the type with the default size and centre, on the running scene.
    MessageBoxView* Show(int type) {
        MessageBoxView* view = MessageBoxView::create(&delegate_);
        EXPECT_NE(view, nullptr);
        // The view joins the scene first, which then keeps it alive; message and type are set
        // before Show() so that the picture is built from them.
        scene_->addChild(view, 100);
        view->SetMessage("Rate the game?");
        view->SetType(type);
        view->Show();
        return view;
    }
    // Begins and ends a touch at two screen points.
    void Press(MessageBoxView* view, Vec2 begin, Vec2 end) {
        engine::Touch* touch = MakeTouch(begin.x, begin.y);
        view->TouchesBegan(touch);
        // The same touch object is moved and ended, so the view sees one finger that slid and not
        // two touches.
        touch->setTouchInfo(0, end.x, end.y);
        view->TouchesEnded(touch);
    }

    engine::RefPtr<engine::Scene> scene_;
    RecordingDelegate delegate_;
};

TEST_F(ShellAppMessageBox, PictureOfEachType) {
    struct Case {
        int type;
        std::vector<int> buttons;
    };
    const Case cases[] = {
        {MessageBoxView::TypeNone, {}},
        {MessageBoxView::TypeClose, {1}},
        {MessageBoxView::TypeLeftRight, {2, 3}},
        {MessageBoxView::TypeCloseLeftRight, {1, 4, 5}},
        {MessageBoxView::TypeCloseCentre, {1, 6}},
    };
    for (const Case& c : cases) {
        MessageBoxView* view = Show(c.type);
        std::vector<int> made;
        // Asks for each number from 1 to 6, so a button the type should not have is noticed too.
        for (int n = 1; n <= 6; ++n) {
            if (view->GetButton(n) != nullptr) {
                made.push_back(n);
                EXPECT_EQ(view->GetButton(n)->getParent(), view->GetButtonBatch());
            }
        }
        EXPECT_EQ(made, c.buttons) << "type " << c.type;
        view->removeFromParent();
    }

    MessageBoxView* view = Show(MessageBoxView::TypeLeftRight);
    engine::Sprite* dimmer = view->GetDimmer();
    ASSERT_NE(dimmer, nullptr);
    // A single texel is stretched to 320 x 480, black at opacity 127, so the screen behind is
    // darkened to about half.
    EXPECT_EQ(dimmer->getTextureRect(), Rect(112, 12, 1, 1));
    EXPECT_EQ(dimmer->getColor(), engine::Color3B::Black);
    EXPECT_EQ(dimmer->getOpacity(), 127);
    EXPECT_FLOAT_EQ(dimmer->getScaleX(), 320);
    EXPECT_FLOAT_EQ(dimmer->getScaleY(), 480);
    EXPECT_EQ(dimmer->getZOrder(), 0);
    ASSERT_NE(view->GetDialog(), nullptr);
    EXPECT_EQ(view->GetDialog()->getContentSize(), engine::Size(288, 116));
    EXPECT_EQ(view->GetDialog()->getPosition(), Vec2(160, 240));
    EXPECT_EQ(view->GetButtonBatch()->getZOrder(), 2);
    // Buttons 2 and 3 sit 32 above the dialog's bottom edge (screen y 240 + 58 - 32 = 266).
    EXPECT_EQ(view->GetButton(2)->getPosition(), Vec2(96, 214));
    // The dialog is 116 high around y 240, so its bottom edge is at 240 - 58 = 182, and 32 above
    // that is 214. The two buttons lie 64 to either side of the centre x of 160.
    EXPECT_EQ(view->GetButton(3)->getPosition(), Vec2(224, 214));
    EXPECT_EQ(view->GetButton(2)->getZOrder(), 220);
    engine::Label* label = view->GetLabel();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getString(), "Rate the game?");
    EXPECT_EQ(label->getContentSize(), engine::Size(240, 48));
    EXPECT_EQ(label->getAnchorPoint(), Vec2(0, 0.5f));
    // The anchor is at the middle of the left edge, so the 48 high label is centred on screen y
    // 220 and spans 196 to 244.
    EXPECT_EQ(label->getPosition(), Vec2(32, 480 - 220));
    EXPECT_EQ(label->getColor(), engine::Color3B::Black);
}

TEST_F(ShellAppMessageBox, RightButtonOfTypeFourFollowsTheLanguage) {
    host_.strings["langCode"] = "1";
    MessageBoxView* english = Show(MessageBoxView::TypeCloseLeftRight);
    EXPECT_EQ(english->GetButton(4)->getTextureRect(), Rect(4, 76, 96, 32));
    EXPECT_EQ(english->GetButton(5)->getTextureRect(), Rect(4, 4, 96, 32));
    // The first view is left as it was; the language is read again for the second one. Button 4
    // then takes its picture from y 40 in place of y 76.
    host_.strings["langCode"] = "0";
    MessageBoxView* japanese = Show(MessageBoxView::TypeCloseLeftRight);
    EXPECT_EQ(japanese->GetButton(4)->getTextureRect(), Rect(4, 40, 96, 32));
}

TEST_F(ShellAppMessageBox, PressesReportOnlyWhenEndingOnThePressedButton) {
    MessageBoxView* view = Show(MessageBoxView::TypeLeftRight);
    // Button 2: 96 x 32 centred at screen (96, 266): x 48..144, y 250..282, and 16 more below.
    host_.clear();
    Press(view, Vec2(96, 266), Vec2(140, 296));  // ends inside the extended area
    EXPECT_EQ(delegate_.clicks, std::vector<int>{2});
    ASSERT_EQ(host_.callsOf("PlayEffectAsync").size(), 1u);
    EXPECT_EQ(host_.callsOf("PlayEffectAsync")[0].args,
              (std::vector<std::string>{"0", "se00.ogg"}));
    // The pressed button goes back to 0 once the touch ends, whether or not a click was reported.
    EXPECT_EQ(view->GetPressedButton(), 0);

    // The enlarged area ends at y 282 + 16 = 298, so 296 above counted and 299 does not. Its top
    // stays at 250, so 249 misses.
    Press(view, Vec2(96, 266), Vec2(96, 299));   // below the extended area
    Press(view, Vec2(96, 266), Vec2(96, 249));   // above: the margin only grows downward
    Press(view, Vec2(96, 266), Vec2(224, 266));  // on the other button
    Press(view, Vec2(10, 10), Vec2(96, 266));    // began on nothing
    EXPECT_EQ(delegate_.clicks, std::vector<int>{2});
    EXPECT_EQ(view->GetPressedButton(), 0);

    // A normal press still works after the four failed ones, so no stale button number is left
    // behind.
    Press(view, Vec2(224, 266), Vec2(224, 266));
    EXPECT_EQ(delegate_.clicks, (std::vector<int>{2, 3}));
}

TEST_F(ShellAppMessageBox, CloseButtonHasAWideMarginAndMutedSoundStaysSilent) {
    MessageBoxView* view = Show(MessageBoxView::TypeCloseCentre);
    // Close: 16 x 16 centred at screen (288, 198): x 280..296 grown by 16 each side.
    app_->GetSetting()->settingSound = false;
    host_.clear();
    // The enlarged area is x 264 to 312 and y 174 to 222. The touch starts near one corner and
    // ends near the opposite one, both off the 16 x 16 picture, and still counts; x 263 below is
    // just outside.
    Press(view, Vec2(265, 215), Vec2(311, 181));
    EXPECT_EQ(delegate_.clicks, std::vector<int>{1});
    // Sound off silences the click but the delegate is still told.
    EXPECT_TRUE(host_.callsOf("PlayEffectAsync").empty());
    Press(view, Vec2(160, 266), Vec2(160, 266));
    EXPECT_EQ(delegate_.clicks, (std::vector<int>{1, 6}));
    Press(view, Vec2(263, 198), Vec2(263, 198));
    EXPECT_EQ(delegate_.clicks, (std::vector<int>{1, 6}));
}

TEST_F(ShellAppMessageBox, DelegateMayRemoveTheViewWhileTold) {
    MessageBoxView* view = Show(MessageBoxView::TypeClose);
    director_.step();  // only the scene holds the view now: removing it destroys it
    delegate_.removeOnClick = true;
    // The view pointer must not be used after this call, because the delegate has removed the
    // view. The test looks only at the delegate and the scene from here on.
    Press(view, Vec2(288, 198), Vec2(288, 198));
    EXPECT_EQ(delegate_.clicks, std::vector<int>{1});
    EXPECT_EQ(scene_->getChildrenCount(), 0u);
}

}  // namespace
}  // namespace shell_app_test

#pragma once

#include <string>

#include "engine/core/Node.h"
#include "engine/core/Ref.h"
#include "shell/MessageBoxViewDelegate.h"

class AppBase;

namespace engine {
class Label;
class Scale9Sprite;
class Sprite;
class SpriteBatchNode;
class Touch;
}  // namespace engine

// An in-game dialog: darkens the screen, shows a stretchable frame with a text and up to three
// buttons, and reports the button released on to its delegate. It takes no touches by itself:
// the owning layer passes them in while the view is open.
//
// Use: create, add to a layer, set the text, type and (if needed) size and centre, then Show.
class MessageBoxView : public engine::Node {
public:
    enum Type : int {
        TypeNone = 0,            // no buttons
        TypeClose = 1,           // close (1)
        TypeLeftRight = 3,       // left (2) and right (3)
        TypeCloseLeftRight = 4,  // close (1), left (5) and right (4)
        TypeCloseCentre = 5,     // close (1) and centre (6)
    };
    enum Button : int {
        ButtonNone = 0,
        ButtonClose = 1,
        ButtonLeft = 2,
        ButtonRight = 3,
        ButtonRight4 = 4,
        ButtonLeft5 = 5,
        ButtonCentre = 6,
    };
    static constexpr int kButtonCount = 7;  // numbers 1..6

    // Autoreleased; the delegate (not owned) may be null.
    static MessageBoxView* create(MessageBoxViewDelegate* delegate);
    ~MessageBoxView() override;

    // Takes the application object and makes the button batch node
    // ("message_box_view_item.png", capacity 10, z-order 2). False when the picture is missing.
    bool Init(MessageBoxViewDelegate* delegate);

    void SetDelegate(MessageBoxViewDelegate* delegate) { delegate_ = delegate; }
    void SetMessage(const std::string& message) { message_ = message; }
    const std::string& GetMessage() const { return message_; }
    void SetType(int type) { type_ = type; }
    int GetType() const { return type_; }
    // Default 288 x 116.
    void SetDialogSize(const engine::Size& size) { dialogSize_ = size; }
    const engine::Size& GetDialogSize() const { return dialogSize_; }
    // Screen points (origin top left); default (160, 240).
    void SetDialogCenter(const engine::Vec2& center) { dialogCenter_ = center; }
    const engine::Vec2& GetDialogCenter() const { return dialogCenter_; }

    // Builds the dimmer, the frame, the buttons of the type and the text.
    void Show();

    // From the owning layer.
    void TouchesBegan(engine::Touch* touch);
    void TouchesEnded(engine::Touch* touch);

    int GetPressedButton() const { return pressed_; }
    // Button 1..6, null when the type has none.
    engine::Sprite* GetButton(int number) const;
    engine::Sprite* GetDimmer() const { return dimmer_.get(); }
    engine::Scale9Sprite* GetDialog() const { return dialog_.get(); }
    engine::Label* GetLabel() const { return label_.get(); }
    engine::SpriteBatchNode* GetButtonBatch() const { return batch_.get(); }

protected:
    MessageBoxView() = default;

private:
    engine::Sprite* AddButton(int number, const engine::Rect& frame, const engine::Vec2& uiPoint,
                              int zOrder);
    bool IsButtonHit(int number, const engine::Vec2& point) const;

    AppBase* app_ = nullptr;
    engine::RefPtr<engine::SpriteBatchNode> batch_;
    MessageBoxViewDelegate* delegate_ = nullptr;
    std::string message_;
    engine::RefPtr<engine::Scale9Sprite> dialog_;
    engine::RefPtr<engine::Sprite> dimmer_;
    engine::RefPtr<engine::Sprite> buttons_[kButtonCount];  // [0] unused
    engine::RefPtr<engine::Label> label_;
    engine::Size dialogSize_{288.0f, 116.0f};
    engine::Vec2 dialogCenter_{160.0f, 240.0f};
    int type_ = TypeNone;
    int pressed_ = ButtonNone;
};

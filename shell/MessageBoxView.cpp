/*
 * Builds a modal-style dialog from child nodes and turns touches into button clicks. Init prepares
 * the batch node that holds the buttons, the setters only store values, and Show reads those
 * values to create the nodes. A touch that begins on a button is remembered in pressed_, and its
 * end on the same button plays a sound and tells the delegate. Both touch handlers find buttons
 * through the buttons_ table, indexed by button number.
 */
#include "shell/MessageBoxView.h"

#include "engine/core/Director.h"
#include "engine/core/Touch.h"
#include "engine/graphics/Label.h"
#include "engine/graphics/Scale9Sprite.h"
#include "engine/graphics/Sprite.h"
#include "engine/graphics/SpriteBatchNode.h"
#include "shell/AppBase.h"

using engine::Rect;
using engine::Sprite;
using engine::Vec2;

namespace {

constexpr const char* kItemPicture = "message_box_view_item.png";
constexpr const char* kDialogPicture = "dialog.png";
// The dialog picture is 48 x 48 with 16-point corners.
constexpr Rect kDialogInsets(16, 16, 16, 16);

// Buttons 2 and 3 grow 16 units downward; the others 16 units on every side.
constexpr Rect kWideButtonMargin(0, -16, 0, 16);
constexpr Rect kButtonMargin(-16, -16, 32, 32);

Vec2 ToGL(const Vec2& ui) {
    return engine::Director::getInstance()->convertToGL(ui);
}

const Rect& MarginOf(int button) {
    return button == MessageBoxView::ButtonLeft || button == MessageBoxView::ButtonRight
               ? kWideButtonMargin
               : kButtonMargin;
}

}  // namespace

MessageBoxView* MessageBoxView::create(MessageBoxViewDelegate* delegate) {
    auto* view = new MessageBoxView;
    return engine::autoreleased(view, view->Init(delegate));
}

MessageBoxView::~MessageBoxView() = default;

bool MessageBoxView::Init(MessageBoxViewDelegate* delegate) {
    if (!Node::init()) {
        return false;
    }
    // May be null: hit tests then fail, so no button reacts.
    app_ = AppBase::GetInstance();
    delegate_ = delegate;
    engine::SpriteBatchNode* batch = engine::SpriteBatchNode::create(kItemPicture, 10);
    if (batch == nullptr) {
        return false;
    }
    // Show and AddButton use batch_ without a null check, so they rely on Init having succeeded.
    batch_ = batch;
    addChild(batch, 2);
    return true;
}

Sprite* MessageBoxView::AddButton(int number, const Rect& frame, const Vec2& uiPoint, int zOrder) {
    Sprite* button = Sprite::createWithTexture(batch_->getTexture(), frame);
    if (button == nullptr) {
        return nullptr;
    }
    button->setPosition(ToGL(uiPoint));
    batch_->addChild(button, zOrder);
    // Filed under its number so hit tests and GetButton can find it; numbers the type does not use
    // stay null.
    buttons_[number] = button;
    return button;
}

// Values set after this call do not change the nodes already built. Drawing order comes from the
// z-orders: dimmer 0, frame 1, buttons 2, text 3.
void MessageBoxView::Show() {
    const float cx = dialogCenter_.x;
    const float cy = dialogCenter_.y;
    const float w = dialogSize_.width;
    const float h = dialogSize_.height;

    // A single pixel from the middle of the close button's picture, tinted black and stretched to
    // 320 x 480 at about half opacity.
    if (Sprite* dimmer = Sprite::createWithTexture(batch_->getTexture(), Rect(112, 12, 1, 1))) {
        dimmer->setPosition(ToGL(Vec2(160, 240)));
        dimmer->setColor(engine::Color3B::Black);
        dimmer->setScaleX(320);
        dimmer->setScaleY(480);
        dimmer->setOpacity(127);
        addChild(dimmer, 0);
        dimmer_ = dimmer;
    }

    if (engine::Scale9Sprite* dialog =
            engine::Scale9Sprite::create(kDialogPicture, kDialogInsets)) {
        dialog->setContentSize(engine::Size(w, h));
        dialog->setPosition(ToGL(Vec2(cx, cy)));
        addChild(dialog, 1);
        dialog_ = dialog;
    }

    const bool hasClose =
        type_ == TypeClose || type_ == TypeCloseLeftRight || type_ == TypeCloseCentre;
    if (hasClose) {
        // Sixteen units in from the frame's top right corner: with the default size and centre
        // this is (288, 198), y counting downward.
        AddButton(ButtonClose, Rect(104, 4, 16, 16), Vec2(cx + w / 2 - 16, cy - h / 2 + 16), 0);
    }
    // Button centres sit 32 units above the frame's lower edge: 240 + 58 - 32 = 266 by default,
    // with a left and right pair at x 96 and 224.
    const float buttonY = cy + h / 2 - 32;
    switch (type_) {
        case TypeLeftRight:
            AddButton(ButtonLeft, Rect(500, 136, 96, 32), Vec2(cx - 64, buttonY), 220);
            AddButton(ButtonRight, Rect(500, 100, 96, 32), Vec2(cx + 64, buttonY), 220);
            break;
        case TypeCloseLeftRight: {
            AddButton(ButtonLeft5, Rect(4, 4, 96, 32), Vec2(cx - 64, buttonY), 0);
            // Only this button's picture depends on the language; without an application object
            // the non-Japanese one is used.
            const bool japanese = app_ != nullptr && app_->IsLangJapanese();
            AddButton(ButtonRight4, japanese ? Rect(4, 40, 96, 32) : Rect(4, 76, 96, 32),
                      Vec2(cx + 64, buttonY), 0);
            break;
        }
        case TypeCloseCentre:
            AddButton(ButtonCentre, Rect(500, 172, 96, 32), Vec2(cx, buttonY), 0);
            break;
        default:
            break;
    }

    if (engine::Label* label = engine::Label::create(message_, "Arial", 16, engine::Size(240, 48),
                                                     engine::TextAlignment::Left,
                                                     engine::VerticalTextAlignment::Top)) {
        label->setColor(engine::Color3B::Black);
        label->setAnchorPoint(Vec2(0.0f, 0.5f));
        // The anchor is the middle of the left edge, so by default the 48-unit-high text box
        // starts at x 32 and is centred on y 220.
        label->setPosition(ToGL(Vec2(cx - 128, cy - h / 2 + 38)));
        addChild(label, 3);
        label_ = label;
    }
}

Sprite* MessageBoxView::GetButton(int number) const {
    // Slot 0 stands for "no button", and kButtonCount is one past the last valid number.
    if (number <= 0 || number >= kButtonCount) {
        return nullptr;
    }
    return buttons_[number].get();
}

bool MessageBoxView::IsButtonHit(int number, const Vec2& point) const {
    // A button the type lacks is null and counts as not hit, so callers can test every number
    // without looking at the type.
    Sprite* button = GetButton(number);
    if (button == nullptr || app_ == nullptr) {
        return false;
    }
    return app_->IsHit(button, point, MarginOf(number));
}

void MessageBoxView::TouchesBegan(engine::Touch* touch) {
    if (touch == nullptr) {
        return;
    }
    const Vec2 point = touch->getLocation();
    if (IsButtonHit(ButtonLeft, point)) {
        pressed_ = ButtonLeft;
    } else if (IsButtonHit(ButtonRight, point)) {
        pressed_ = ButtonRight;
    } else {
        // The last hit wins.
        for (int number : {ButtonClose, ButtonRight4, ButtonLeft5, ButtonCentre}) {
            if (IsButtonHit(number, point)) {
                pressed_ = number;
            }
        }
    }
}

void MessageBoxView::TouchesEnded(engine::Touch* touch) {
    const int pressed = pressed_;
    // Cleared first: the delegate usually removes (and so may destroy) the view.
    pressed_ = ButtonNone;
    // Releasing outside the pressed button cancels the click, and pressed_ is already reset for
    // the next touch.
    if (touch == nullptr || pressed == ButtonNone || !IsButtonHit(pressed, touch->getLocation())) {
        return;
    }
    if (app_ != nullptr) {
        app_->PlayEffectAsync("se00", false);
    }
    // Must stay the last step: no member may be touched once the delegate has run.
    if (delegate_ != nullptr) {
        delegate_->OnClickButton(this, pressed);
    }
}

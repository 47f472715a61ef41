/*
 * Runs a one-line text field made of a background and three labels: the text, the placeholder and
 * the character count. At most one box is being edited, tracked by a pointer that all boxes share
 * along with the platform hooks and the overlay flag. Typed text passes through a filter and the
 * length limit, is stored, and is then laid out again by refresh before the delegate hears of the
 * change. Opening and closing move the shared pointer first and call out afterwards, so hooks and
 * delegates see the new state.
 */
#include "engine/platform/EditBox.h"

#include "engine/core/Renderer.h"
#include "engine/graphics/Label.h"
#include "engine/graphics/Scale9Sprite.h"
#include "engine/graphics/Utf8.h"

namespace engine {

namespace {

// Not an owning pointer: openKeyboard drops its hold before it returns, so the destructor has to
// clear this when the box being edited dies.
EditBox* current = nullptr;
bool overlayInstalled = false;
std::function<void(EditBox*)> openHook;
std::function<void()> closeHook;

constexpr float kPadding = 6.0f;
const Color3B kCountColor{120, 120, 120};
const Color3B kFullColor{220, 40, 40};

// Judges one character at a time, not the whole text: Decimal lets "1-.2" through, because each of
// its characters is allowed.
bool allowedIn(EditBox::InputMode mode, char32_t cp) {
    auto digit = cp >= '0' && cp <= '9';
    switch (mode) {
        case EditBox::InputMode::Numeric:
            return digit;
        case EditBox::InputMode::Decimal:
            return digit || cp == '.' || cp == '-';
        case EditBox::InputMode::PhoneNumber:
            return digit || cp == '+' || cp == '-' || cp == ' ' || cp == '(' || cp == ')' ||
                   cp == '#' || cp == '*';
        case EditBox::InputMode::Any:
        case EditBox::InputMode::EmailAddress:
        case EditBox::InputMode::Url:
        case EditBox::InputMode::SingleLine:
            return cp != '\n' && cp != '\r';
    }
    return true;
}

}  // namespace

EditBox* EditBox::create(const Size& size, Scale9Sprite* background) {
    // The init below uses the background without checking it.
    if (background == nullptr) {
        return nullptr;
    }
    auto* box = new EditBox();
    return autoreleased(box, box->initWithSizeAndBackground(size, background));
}

// Only the platform is told here. Going through closeKeyboard would retain a box already being
// destroyed and hand it to its delegate.
EditBox::~EditBox() {
    if (current == this) {
        current = nullptr;
        if (closeHook) {
            closeHook();
        }
    }
}

// Once label_ is set, setContentSize and refresh take the other two labels to exist as well, so
// neither may run until all three are made. Font sizes come from the height: a box 40 high gets 24
// for text and placeholder and 16 for the count.
bool EditBox::initWithSizeAndBackground(const Size& size, Scale9Sprite* background) {
    if (!Node::init()) {
        return false;
    }
    background_ = background;
    background_->setAnchorPoint(Vec2(0, 0));
    background_->setPosition(0, 0);
    addChild(background_, -1);
    label_ = Label::create("", "Arial", size.height * 0.6f, Size(0, 0), TextAlignment::Left);
    if (label_ == nullptr) {
        return false;
    }
    label_->setAnchorPoint(Vec2(0, 0.5f));
    addChild(label_, 1);
    placeholderLabel_ =
        Label::create("", "Arial", size.height * 0.6f, Size(0, 0), TextAlignment::Left);
    countLabel_ = Label::create("", "Arial", size.height * 0.4f, Size(0, 0), TextAlignment::Right);
    if (placeholderLabel_ == nullptr || countLabel_ == nullptr) {
        return false;
    }
    placeholderLabel_->setAnchorPoint(Vec2(0, 0.5f));
    addChild(placeholderLabel_, 1);
    countLabel_->setAnchorPoint(Vec2(1, 0.5f));
    addChild(countLabel_, 1);
    setContentSize(size);
    refresh();
    return true;
}

void EditBox::setContentSize(const Size& size) {
    Node::setContentSize(size);
    if (background_ != nullptr) {
        background_->setContentSize(size);
    }
    if (label_ != nullptr) {
        label_->setPosition(kPadding, size.height / 2);
        placeholderLabel_->setPosition(kPadding, size.height / 2);
        countLabel_->setPosition(size.width - kPadding, size.height / 2);
        // The room for text depends on the width, so what is visible has to be worked out again.
        refresh();
    }
}

// For text set by code: it is cut to the limit but not filtered by the input mode, and the
// delegate is not told.
void EditBox::setText(const std::string& text) {
    text_ = maxLength_ > 0 ? utf8::truncate(text, static_cast<size_t>(maxLength_)) : text;
    refresh();
}

void EditBox::setPlaceHolder(const std::string& text) {
    placeholder_ = text;
    refresh();
}

void EditBox::setFontName(const std::string& fontName) {
    label_->setFontName(fontName);
    placeholderLabel_->setFontName(fontName);
    countLabel_->setFontName(fontName);
    refresh();
}

// The count label keeps the size it got from the box's height at creation.
void EditBox::setFontSize(float size) {
    label_->setFontSize(size);
    placeholderLabel_->setFontSize(size);
    refresh();
}

std::string EditBox::getCountText() const {
    if (maxLength_ <= 0 || !isEditing()) {
        return "";
    }
    return std::to_string(utf8::length(text_)) + "/" + std::to_string(maxLength_);
}

// The limit is tested for being positive before the cast, since a negative one would turn into a
// huge unsigned number.
bool EditBox::isFull() const {
    return maxLength_ > 0 && utf8::length(text_) >= static_cast<size_t>(maxLength_);
}

void EditBox::setFontColor(const Color3B& color) {
    fontColor_ = color;
    refresh();
}

void EditBox::setPlaceholderFontColor(const Color3B& color) {
    placeholderColor_ = color;
    refresh();
}

void EditBox::setMaxLength(int maxLength) {
    maxLength_ = maxLength;
    // Setting the text to itself applies the new limit. Characters cut here are gone: raising the
    // limit later does not bring them back.
    setText(text_);
}

void EditBox::setInputFlag(InputFlag flag) {
    inputFlag_ = flag;
    refresh();
}

EditBox* EditBox::editing() {
    return current;
}

// One pair serves every box, and a new call replaces both. Either may be empty, as each is tested
// before it is called.
void EditBox::setKeyboardHooks(std::function<void(EditBox*)> open, std::function<void()> close) {
    openHook = std::move(open);
    closeHook = std::move(close);
}

void EditBox::setOverlayInstalled(bool installed) {
    overlayInstalled = installed;
}

void EditBox::openKeyboard() {
    if (current == this) {
        return;
    }
    // The previous box finishes completely, with its close hook and its delegate's end call,
    // before the new one opens.
    if (current != nullptr) {
        current->closeKeyboard();
    }
    // Set before the hook and refresh, because isEditing compares against it and refresh shows the
    // caret and count only while editing.
    current = this;
    retain();  // alive while the keyboard types into it
    if (openHook) {
        openHook(this);
    }
    refresh();
    if (delegate_ != nullptr) {
        delegate_->editBoxEditingDidBegin(this);
    }
    release();
}

void EditBox::closeKeyboard() {
    if (current != this) {
        return;
    }
    // Cleared before anything is called, so a nested close, such as onExit when the delegate
    // removes the box, returns at once and the end is reported only once.
    current = nullptr;
    if (closeHook) {
        closeHook();
    }
    retain();  // the delegate may remove the box
    refresh();
    if (delegate_ != nullptr) {
        delegate_->editBoxEditingDidEnd(this);
    }
    release();
}

// Works on code points, so a multi-byte character is kept or dropped whole. Control characters go
// first, whatever the mode; in Numeric mode "1a2" followed by a line break becomes "12".
std::string EditBox::filter(const std::string& in) const {
    std::string out;
    for (char32_t cp : utf8::decode(in)) {
        if (cp < 0x20 || cp == 0x7f) {
            continue;
        }
        if (allowedIn(inputMode_, cp)) {
            out += utf8::encode(cp);
        }
    }
    return out;
}

void EditBox::insertText(const std::string& utf8Text) {
    if (!isEditing()) {
        return;
    }
    std::string typed = filter(utf8Text);
    if (typed.empty()) {
        return;
    }
    // Joined first and cut afterwards, so a long insertion fills what is left: with a limit of 8,
    // "abcdef" plus "ghij" gives "abcdefgh".
    std::string next = text_ + typed;
    if (maxLength_ > 0) {
        next = utf8::truncate(next, static_cast<size_t>(maxLength_));
    }
    // A full box ends here, and its delegate hears no change.
    if (next == text_) {
        return;
    }
    text_ = next;
    refresh();
    if (delegate_ != nullptr) {
        delegate_->editBoxTextChanged(this, text_);
    }
}

void EditBox::deleteBackward() {
    if (!isEditing() || text_.empty()) {
        return;
    }
    text_ = utf8::dropLast(text_);
    refresh();
    if (delegate_ != nullptr) {
        delegate_->editBoxTextChanged(this, text_);
    }
}

void EditBox::pressReturn() {
    if (!isEditing()) {
        return;
    }
    // The delegate may remove the box or close the keyboard itself; the hold keeps the box valid
    // until the closeKeyboard below, which then does nothing.
    retain();
    if (delegate_ != nullptr) {
        delegate_->editBoxReturn(this);
    }
    closeKeyboard();
    release();
}

void EditBox::endEditing(const std::optional<std::string>& text) {
    // Kept in a local because the delegate can change which box is current; the close at the end
    // then still concerns this box only.
    EditBox* box = current;
    if (box == nullptr) {
        return;
    }
    box->retain();  // the delegate may remove the box
    if (text) {
        // The platform hands over the whole text, so it replaces the old one instead of being
        // appended.
        std::string next = box->filter(*text);
        if (box->maxLength_ > 0) {
            next = utf8::truncate(next, static_cast<size_t>(box->maxLength_));
        }
        if (next != box->text_) {
            box->text_ = next;
            box->refresh();
            if (box->delegate_ != nullptr) {
                box->delegate_->editBoxTextChanged(box, box->text_);
            }
        }
    }
    box->closeKeyboard();
    box->release();
}

// Rebuilds everything shown from the stored state, so setters only change a field and call this.
// Does nothing until the labels exist.
void EditBox::refresh() {
    if (label_ == nullptr) {
        return;
    }
    const bool showPlaceholder = text_.empty();
    std::string shown;
    if (inputFlag_ == InputFlag::Password) {
        shown.assign(utf8::length(text_), '*');
    } else {
        shown = text_;
    }
    const std::string caret = isEditing() ? "|" : "";
    label_->setColor(fontColor_);
    countLabel_->setString(getCountText());
    countLabel_->setColor(isFull() ? kFullColor : kCountColor);
    // The hint of an empty box, after the caret while editing.
    label_->setString(caret);
    placeholderLabel_->setString(showPlaceholder ? placeholder_ : "");
    placeholderLabel_->setColor(placeholderColor_);
    // At this point the text label holds the caret alone, so its width is the offset the
    // placeholder needs.
    placeholderLabel_->setPositionX(kPadding +
                                    (caret.empty() ? 0 : label_->getContentSize().width));
    // One line: when the text is wider than the field, the end being typed stays in view.
    const float countRoom =
        countLabel_->getString().empty() ? 0 : countLabel_->getContentSize().width + kPadding;
    // A box 200 wide leaves 188 without a count; a count 30 wide takes 36 with its padding and
    // leaves 152.
    const float room = getContentSize().width - 2 * kPadding - countRoom;
    std::vector<char32_t> cps = utf8::decode(shown);
    size_t first = 0;
    label_->setString(shown + caret);
    // Drops characters from the front until the rest fits with the caret, measuring the label
    // after each one. With no room at all the loop is skipped and the text stays whole.
    while (first < cps.size() && room > 0 && label_->getContentSize().width > room) {
        ++first;
        label_->setString(utf8::encode(cps, first, cps.size()) + caret);
    }
    // Holds the visible part only, without the caret.
    displayed_ = showPlaceholder ? placeholder_ : utf8::encode(cps, first, cps.size());
}

void EditBox::visit(Renderer& renderer, const AffineTransform& parentToWorld) {
    // Drawn by the overlay instead while the keyboard types into it.
    if (overlayInstalled && isEditing()) {
        return;
    }
    Node::visit(renderer, parentToWorld);
}

void EditBox::drawEditingOverlay(Renderer& renderer) {
    if (current == nullptr) {
        return;
    }
    // No parent passes a transform down here, so the box works out its own.
    current->drawContents(renderer, current->nodeToWorldTransform());
}

// Visits the children directly, since the box's own visit returns early while the overlay is in
// charge.
void EditBox::drawContents(Renderer& renderer, const AffineTransform& nodeToWorld) {
    for (Node* child : getChildren()) {
        child->visit(renderer, nodeToWorld);
    }
}

void EditBox::onExit() {
    // A box leaving the scene must not go on receiving typing; for a box not being edited this
    // does nothing.
    closeKeyboard();
    Node::onExit();
}

}  // namespace engine

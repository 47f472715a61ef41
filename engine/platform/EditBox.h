#pragma once

#include <functional>
#include <optional>
#include <string>

#include "engine/core/Node.h"

namespace engine {

class EditBox;
class Label;
class Scale9Sprite;

// Told what happens to an edit box; every method has an empty default.
class EditBoxDelegate {
public:
    virtual ~EditBoxDelegate() = default;
    virtual void editBoxEditingDidBegin(EditBox* editBox) {}
    // The keyboard closed (return key, Escape, closeKeyboard, or the box left the scene).
    virtual void editBoxEditingDidEnd(EditBox* editBox) {}
    virtual void editBoxTextChanged(EditBox* editBox, const std::string& text) {}
    virtual void editBoxReturn(EditBox* editBox) {}
};

// A one-line text field over a nine-slice background. The keyboard is opened by code
// (openKeyboard); one box at a time receives the typing. On the desktop the run loop feeds it SDL
// text input; tests type through insertText / deleteBackward / pressReturn. The maximum length
// counts characters (code points), never bytes; backspace removes a whole character. While editing,
// an empty box shows its placeholder after the caret, and a box with a limit shows how much of it
// is used ("5/8"), in red once full, so typing that stops at the limit is seen to stop.
class EditBox : public Node {
public:
    // The numbers are the platform's (the game passes some as numbers: URL mode is 4, caps-word 2,
    // "done" 1). On the desktop the modes filter what can be typed; the flags only shape what is
    // shown (password masks), as a hardware keyboard ignores capitalisation hints.
    enum class InputMode {
        Any = 0,
        EmailAddress = 1,
        Numeric = 2,
        PhoneNumber = 3,
        Url = 4,
        Decimal = 5,
        SingleLine = 6
    };
    enum class InputFlag {
        Password = 0,
        Sensitive = 1,
        InitialCapsWord = 2,
        InitialCapsSentence = 3,
        InitialCapsAllCharacters = 4
    };
    enum class KeyboardReturnType { Default = 0, Done = 1, Send = 2, Search = 3, Go = 4 };

    // Null when the background is null.
    static EditBox* create(const Size& size, Scale9Sprite* background);
    ~EditBox() override;

    bool initWithSizeAndBackground(const Size& size, Scale9Sprite* background);

    // Cut to the maximum length.
    void setText(const std::string& text);
    const std::string& getText() const { return text_; }
    void setPlaceHolder(const std::string& text);
    const std::string& getPlaceHolder() const { return placeholder_; }
    void setFontName(const std::string& fontName);
    void setFontSize(float size);
    void setFontColor(const Color3B& color);
    const Color3B& getFontColor() const { return fontColor_; }
    void setPlaceholderFontColor(const Color3B& color);
    // In characters; 0 or below: no limit. Cuts the current text.
    void setMaxLength(int maxLength);
    int getMaxLength() const { return maxLength_; }
    void setInputMode(InputMode mode) { inputMode_ = mode; }
    InputMode getInputMode() const { return inputMode_; }
    void setInputFlag(InputFlag flag);
    InputFlag getInputFlag() const { return inputFlag_; }
    void setReturnType(KeyboardReturnType type) { returnType_ = type; }
    KeyboardReturnType getReturnType() const { return returnType_; }
    // Not owned.
    void setDelegate(EditBoxDelegate* delegate) { delegate_ = delegate; }
    EditBoxDelegate* getDelegate() const { return delegate_; }

    void openKeyboard();
    void closeKeyboard();
    bool isEditing() const { return editing() == this; }
    // The box the keyboard types into, or null.
    static EditBox* editing();

    // Typing. Text beyond the maximum length is dropped; numeric modes keep only their characters;
    // line breaks are dropped. Only while editing.
    void insertText(const std::string& utf8);
    void deleteBackward();
    // The return key: the delegate hears editBoxReturn, then the keyboard closes.
    void pressReturn();

    // What the text line shows now: the text (masked for passwords) or the placeholder.
    const std::string& getDisplayedText() const { return displayed_; }
    // The count shown while editing a box with a limit ("5/8"); empty otherwise.
    std::string getCountText() const;
    // The text holds as many characters as the limit allows.
    bool isFull() const;

    // A platform's own text input has ended: with a text, the box being edited takes it (filtered
    // and cut as typing would be) and its delegate hears the change; without one (cancelled) the
    // text stays. Either way the keyboard closes. Nothing happens when no box is being edited.
    static void endEditing(const std::optional<std::string>& text);

    // The platform shows its keyboard / text input when a box starts editing, hides it after.
    static void setKeyboardHooks(std::function<void(EditBox*)> open, std::function<void()> close);
    // On the desktop the box being edited is drawn above the scene (as a platform's input field
    // sits over the game), even when the game has hidden it; the renderer's overlay calls this.
    static void drawEditingOverlay(Renderer& renderer);
    static void setOverlayInstalled(bool installed);

    void visit(Renderer& renderer, const AffineTransform& parentToWorld) override;
    void onExit() override;
    void setContentSize(const Size& size) override;

protected:
    EditBox() = default;

private:
    void refresh();
    void drawContents(Renderer& renderer, const AffineTransform& nodeToWorld);
    std::string filter(const std::string& utf8) const;

    Scale9Sprite* background_ = nullptr;  // child
    Label* label_ = nullptr;              // child
    Label* placeholderLabel_ = nullptr;   // child
    Label* countLabel_ = nullptr;         // child
    std::string text_;
    std::string placeholder_;
    std::string displayed_;
    Color3B fontColor_ = Color3B::White;
    Color3B placeholderColor_{166, 166, 166};
    int maxLength_ = 0;
    InputMode inputMode_ = InputMode::SingleLine;
    InputFlag inputFlag_ = InputFlag::InitialCapsAllCharacters;
    KeyboardReturnType returnType_ = KeyboardReturnType::Default;
    EditBoxDelegate* delegate_ = nullptr;
};

}  // namespace engine

#pragma once

#include "engine/platform/EditBox.h"
#include "title/TitleNodeAvatarBase.h"
#include "title/TitleNodeAvatarDelegate.h"

namespace engine {
class Label;
class Sprite;
}  // namespace engine

// The avatar setting screen: the picture (opens the picker) and the nickname (an edit box of at
// most 8 characters). OK sends the avatar info when something changed, or always after
// SetSendAvatarInfo, and tells the delegate (CloseScreen(0)), which closes the screen.
class TitleNodeAvatarSetting : public TitleNodeAvatarBase,
                               public TitleNodeAvatarDelegate,
                               public engine::EditBoxDelegate {
public:
    enum Pressed : int { PressedNone = 0, PressedOk = 1, PressedChange = 2, PressedEdit = 3 };
    static constexpr int kMaxNicknameLength = 8;

    static TitleNodeAvatarSetting* create(TitleNodeAvatarDelegate* delegate);

    // OK sends the avatar info even when nothing was edited (the first-launch prompt).
    void SetSendAvatarInfo() { changed = true; }

    bool ToucheBegan(const engine::TouchSet& touches) override;
    bool ToucheMoved(const engine::TouchSet& touches) override;
    bool ToucheEnded(const engine::TouchSet& touches) override;
    void Init() override;

    // From the picture picker: the chosen avatar number.
    void CloseScreen(int value) override;
    void editBoxEditingDidEnd(engine::EditBox* editBox) override;

    void UpdateAvatar();

    bool IsChanged() const { return changed; }
    engine::EditBox* GetEditBox() const { return editBox; }
    // OK answers a tap: a nickname exists and no box is being typed into; drawn grey otherwise.
    bool IsOkActive() const;
    TitleNodeAvatarBase* GetSubScreen() const { return subScreen; }
    engine::Sprite* GetOkButton() const { return okButton; }
    engine::Sprite* GetChangeButton() const { return changeButton; }
    engine::Sprite* GetEditButton() const { return editButton; }

protected:
    explicit TitleNodeAvatarSetting(TitleNodeAvatarDelegate* delegate) : delegate(delegate) {}

private:
    void OpenEditor();
    void EditBoxEnd();
    void HideHighlights();

    TitleNodeAvatarDelegate* delegate;
    engine::Sprite* changeButton = nullptr;
    engine::Sprite* editButton = nullptr;
    engine::Sprite* buttonHighlight = nullptr;
    engine::Sprite* okButton = nullptr;
    engine::Sprite* okHighlight = nullptr;
    engine::Sprite* avatarSprite = nullptr;
    TitleNodeAvatarBase* subScreen = nullptr;  // the open picker
    engine::Label* nicknameLabel = nullptr;
    engine::Label* placeholderLabel = nullptr;
    int pressedIndex = PressedNone;
    bool changed = false;
    engine::EditBox* editBox = nullptr;  // while the nickname is edited
};

#pragma once

#include "title/TitleNodeAvatarBase.h"

class TitleNodeAvatarDelegate;

namespace engine {
class Sprite;
}

// The picture picker: three sheets of 35 avatars (5 x 7), a cursor on the chosen one, arrows to
// the other sheets, and OK, which tells the delegate the chosen number (CloseScreen(selected)).
class TitleNodeAvatarChangeAvatar : public TitleNodeAvatarBase {
public:
    enum Pressed : int { PressedNone = 0, PressedOk = 1, PressedPrevious = 2, PressedNext = 3 };
    static constexpr int kPerSheet = 35;
    static constexpr int kSheets = 3;

    static TitleNodeAvatarChangeAvatar* create(TitleNodeAvatarDelegate* delegate);

    bool ToucheBegan(const engine::TouchSet& touches) override;
    bool ToucheMoved(const engine::TouchSet& touches) override;
    bool ToucheEnded(const engine::TouchSet& touches) override;
    void Init() override;

    void UpdatePage();

    int GetSheetPage() const { return sheetPage; }
    int GetSelected() const { return selected; }
    engine::Sprite* GetCursor() const { return cursorSprite; }
    engine::Sprite* GetSheet() const { return sheetSprite; }
    // The sheet's top-left corner in layer points.
    engine::Vec2 SheetCorner() const;

protected:
    explicit TitleNodeAvatarChangeAvatar(TitleNodeAvatarDelegate* delegate) : delegate(delegate) {}

private:
    // The cell under a layer point on the sheet; false when the point is off the sheet.
    bool CellAt(const engine::Vec2& layerPoint, float columnShift, int& avatar) const;

    TitleNodeAvatarDelegate* delegate;
    engine::Sprite* okHighlight = nullptr;
    engine::Sprite* sheetSprite = nullptr;
    engine::Sprite* cursorSprite = nullptr;
    int pressedIndex = PressedNone;
    int sheetPage = 0;
    int selected = 0;
};

/*
 * Lets the player tap a cell on one of several avatar sheets, page between the sheets and confirm.
 * Began and moved touches set selected through CellAt, while the arrows and OK are armed on the
 * press and act on the release. selected counts across all sheets and sheetPage is the sheet on
 * view, so paging leaves the choice alone. UpdatePage has to follow a change to either one, to
 * bring the sheet frame and the cursor into line.
 */
#include "title/TitleNodeAvatarChangeAvatar.h"

#include <algorithm>

#include "engine/graphics/Sprite.h"
#include "savedata/CSettings.h"
#include "shell/AppBase.h"
#include "title/TitleNodeAvatarDelegate.h"
#include "title/TitleShared.h"

namespace {

// Size of one sheet in the texture. The sprite is drawn at scale 2, so it covers 180 x 248 layer
// points, and kCell is already in those doubled points.
constexpr float kSheetWidth = 90.0f;
constexpr float kSheetHeight = 124.0f;
constexpr float kCell = 36.0f;

}  // namespace

TitleNodeAvatarChangeAvatar* TitleNodeAvatarChangeAvatar::create(
    TitleNodeAvatarDelegate* delegate) {
    return Finish(new TitleNodeAvatarChangeAvatar(delegate));
}

void TitleNodeAvatarChangeAvatar::Init() {
    TitleNodeAvatarBase::Init();
    // The window's "pick your avatar" is in the player's language.
    AppBase* app = title::SharedApp();
    AddPicture(app != nullptr ? app->LocalizedPicture("avatar_005.png") : "avatar_005.png",
               engine::Vec2(winSize.width / 2, origin.y + 160), 0, true);
    okHighlight = AddPicture("avatar_006.png", At(216, 292), 1, true);
    if (okHighlight != nullptr) {
        okHighlight->setVisible(false);
    }
    // Above the window: the batch is drawn at z 10, its frames at 220 inside it.
    cursorSprite = AddAvatarFrame(engine::Rect(1, 1, 16, 16), At(0, 0), 221, true);
    if (cursorSprite != nullptr) {
        cursorSprite->setScale(2.0f);
        cursorSprite->setVisible(false);
    }
    sheetSprite =
        AddAvatarFrame(engine::Rect(1, 19, kSheetWidth, kSheetHeight), At(216, 142), 220, true);
    if (sheetSprite != nullptr) {
        sheetSprite->setScale(2.0f);
    }
    // 104 is the last avatar, 3 * 35 - 1, so a saved number out of range cannot select a sheet
    // that does not exist; 104 / 35 opens sheet 2.
    selected = settings != nullptr ? std::clamp(settings->avatarInfo.type, 0, 104) : 0;
    sheetPage = selected / kPerSheet;
    UpdatePage();
    Fadein(0);
}

// The sprite's position is its centre. Half of the doubled size equals the unscaled size, so the
// constants are used as they are; y grows upwards, hence the plus. Returns a default point when
// there is no sheet sprite.
engine::Vec2 TitleNodeAvatarChangeAvatar::SheetCorner() const {
    if (sheetSprite == nullptr) {
        return engine::Vec2();
    }
    const engine::Vec2 p = sheetSprite->getPosition();
    return engine::Vec2(p.x - kSheetWidth, p.y + kSheetHeight);
}

void TitleNodeAvatarChangeAvatar::UpdatePage() {
    if (sheetSprite != nullptr) {
        // The sheets lie side by side in the texture, starting at x 1, 91 and 181.
        sheetSprite->setTextureRect(engine::Rect(static_cast<float>(sheetPage) * kSheetWidth + 1,
                                                 19, kSheetWidth, kSheetHeight));
    }
    if (cursorSprite == nullptr) {
        return;
    }
    const bool onThisSheet = selected / kPerSheet == sheetPage;
    cursorSprite->setVisible(onThisSheet);
    if (onThisSheet) {
        const engine::Vec2 c = SheetCorner();
        const int cell = selected % kPerSheet;
        // Cell 7 is column 2, row 1, so the cursor goes 88 points right of the corner and 50 below
        // it.
        cursorSprite->setPosition(engine::Vec2(c.x + static_cast<float>(cell % 5) * kCell + 16,
                                               c.y - static_cast<float>(cell / 5) * kCell - 14));
    }
}

bool TitleNodeAvatarChangeAvatar::CellAt(const engine::Vec2& g, float columnShift,
                                         int& avatar) const {
    AppBase* app = title::SharedApp();
    if (app == nullptr || sheetSprite == nullptr || !app->IsHit(sheetSprite, g)) {
        return false;
    }
    const engine::Vec2 c = SheetCorner();
    // A touch on the very right edge gives 180 / 36 = 5, which the clamp brings back to column 4.
    const int column = std::clamp(static_cast<int>((g.x - c.x - columnShift) / kCell), 0, 4);
    const int row = std::clamp(static_cast<int>((c.y - g.y) / kCell), 0, 6);
    // Column 2, row 3 on sheet 1 gives 2 + 15 + 35 = 52.
    avatar = column % 5 + row * 5 + sheetPage * kPerSheet;
    return true;
}

bool TitleNodeAvatarChangeAvatar::ToucheBegan(const engine::TouchSet& touches) {
    if (closing) {
        return true;
    }
    const engine::Vec2 g = title::LayerPoint(touches);
    const engine::Vec2 p = title::ScreenPoint(touches);
    int avatar = 0;
    if (CellAt(g, 0.0f, avatar)) {
        selected = avatar;
        PlayEffect("se50");
        UpdatePage();
    }
    // The OK and next areas meet at x 264; OK is tested first and wins there.
    if (engine::Rect(origin.x + 168, origin.y + 280, 96, 40).containsPoint(p)) {
        pressedIndex = PressedOk;
        if (okHighlight != nullptr) {
            okHighlight->setVisible(true);
        }
    } else if (engine::Rect(origin.x + 112, origin.y + 272, 52, 46).containsPoint(p)) {
        pressedIndex = PressedPrevious;
    } else if (engine::Rect(origin.x + 264, origin.y + 272, 52, 46).containsPoint(p)) {
        pressedIndex = PressedNext;
    }
    return true;
}

bool TitleNodeAvatarChangeAvatar::ToucheMoved(const engine::TouchSet& touches) {
    if (closing) {
        return true;
    }
    int avatar = 0;
    if (CellAt(title::LayerPoint(touches), 2.0f, avatar)) {
        // A drag within one cell stays silent; the sound marks a change of avatar.
        if (avatar != selected) {
            selected = avatar;
            PlayEffect("se50");
        }
        UpdatePage();
    }
    return true;
}

bool TitleNodeAvatarChangeAvatar::ToucheEnded(const engine::TouchSet&) {
    if (closing) {
        return true;
    }
    switch (pressedIndex) {
        case PressedOk:
            PlayEffect("se00");
            // Set before the delegate is told, so that touches arriving while the screen goes away
            // are ignored.
            closing = true;
            if (delegate != nullptr) {
                delegate->CloseScreen(selected);
            }
            return true;
        case PressedPrevious:
            PlayEffect("se00");
            // Adding kSheets keeps the left side from going negative: sheet 0 becomes (0 + 2) % 3
            // = 2.
            sheetPage = (sheetPage + kSheets - 1) % kSheets;
            UpdatePage();
            break;
        case PressedNext:
            PlayEffect("se00");
            sheetPage = (sheetPage + 1) % kSheets;
            UpdatePage();
            break;
        default:
            break;
    }
    if (okHighlight != nullptr) {
        okHighlight->setVisible(false);
    }
    pressedIndex = PressedNone;
    return true;
}

/*
 * Shows the player record and animates experience being added to it. AddExp starts a loop driven
 * by tick: the bar fills for one level, a banner plays, the player picks an allowance by touch, a
 * flash confirms it, and ShowPushEnd returns to the start with the experience left over. When none
 * is left the record is saved and a tap closes the window. The tick methods start animations, and
 * their end calls move the state on. Level, experience and allowances are changed directly in
 * settings, so the record can be ahead of what the displays show until UpdateStateus runs.
 */
#include "game/StatusWindow.h"

#include <algorithm>
#include <string>

#include "engine/core/Actions.h"
#include "engine/core/Director.h"
#include "engine/graphics/TextureCache.h"
#include "game/GameShared.h"
#include "savedata/CSettings.h"
#include "shell/AppBase.h"
#include "shell/FormatText.h"
#include "shell/ValueSprite.h"

using engine::Rect;
using engine::Sprite;
using engine::Vec2;

namespace {

// The bar is a single pixel stretched to this size, so its scale factors are its width and height
// in units.
constexpr float kBarWidth = 156.0f;
constexpr float kBarHeight = 12.0f;
// Row i lies at 188 + 48 * i, so the rows are at 188, 236, 284, 332 and 380. Init repeats these
// heights as plain numbers for the allowance displays; change both together.
constexpr float kRowY = 188.0f;
constexpr float kRowStep = 48.0f;

const Rect kPanelFrame(0, 688, 256, 336);
const Rect kPixelFrame(200, 290, 1, 1);
const Rect kLevelDigitFrame(0, 468, 16, 20);
const Rect kAllowanceDigitFrame(0, 392, 20, 20);
const Rect kBannerFrame(0, 0, 256, 112);
const Rect kRaiseButtonFrame(284, 332, 120, 16);
const Rect kRaiseButtonPressedFrame(284, 353, 120, 16);
const Rect kCapPlateFrame(284, 372, 120, 16);
const Rect kArrowFrame(200, 392, 20, 20);
const Rect kFlashFrame(196, 77, 1, 1);

// Needed experience for levels 0-23, one entry per level.
constexpr int kNextExp[StatusWindow::kLastLevel] = {10,  30,  40,  50,  60,  70,  80,  90,
                                                    100, 100, 150, 150, 200, 200, 250, 250,
                                                    300, 300, 350, 350, 400, 400, 400, 400};

Sprite* MakeBatchSprite(engine::SpriteBatchNode* batch, const Rect& frame, const Vec2& position,
                        int zOrder) {
    Sprite* sprite = Sprite::createWithBatchNode(batch, frame);
    if (sprite == nullptr) {
        return nullptr;
    }
    sprite->setPosition(position);
    batch->addChild(sprite, zOrder);
    return sprite;
}

}  // namespace

StatusWindow::StatusWindow() = default;

StatusWindow::~StatusWindow() {
    // The digit sprites belong to windowBatch; the displays take them off before it goes.
    upgradeDisplays.clear();
    statusDisplays.clear();
}

StatusWindow* StatusWindow::create(bool showItemTexts) {
    auto* window = new StatusWindow();
    return engine::autoreleased(window, window->Init(showItemTexts));
}

// Callers take a result below 1 to mean that no further level exists. Level 0 gives 10, level 23
// gives 400 and level 24 gives -1.
int StatusWindow::GetNextExp(int level) {
    if (level >= kLastLevel) {
        return -1;
    }
    // A record edited below level 0 climbs from the first step.
    return kNextExp[std::max(level, 0)];
}

// Flips y from a top left to a bottom left origin: in a window 480 high, (160, 232) becomes (160,
// 248). ValueSprite::create is given unflipped points instead, so don't wrap those in this call.
Vec2 StatusWindow::WindowPoint(float x, float y) {
    return engine::Director::getInstance()->convertToGL(Vec2(x, y));
}

int StatusWindow::AllowanceCap(int row) {
    return row == 0 ? kScallopCap : kItemCap;
}

// Returns a reference into the live record, so assigning to it changes the player's data at once.
// A row outside 1 to 4 ends up at the scallops; a row of -1 must be caught by the caller, as
// LevelUp does.
int& StatusWindow::Allowance(int row) {
    GameStatusInfo& status = settings->gameStatusInfo;
    switch (row) {
        case 1:
            return status.itemMachineGun;
        case 2:
            return status.itemLaser;
        case 3:
            return status.itemBomb;
        case 4:
            return status.itemSniper;
        default:
            return status.scallopCount;
    }
}

// Settings and both batches are needed, and lacking one fails the set-up. expShown must be read
// from the record before UpdateExpBar draws the bar for the first time.
bool StatusWindow::Init(bool withItemTexts) {
    if (!engine::Node::init()) {
        return false;
    }
    app = game::SharedApp();
    settings = app != nullptr ? app->GetSetting() : nullptr;
    if (settings == nullptr) {
        return false;
    }
    showItemTexts = withItemTexts;

    windowBatch = engine::SpriteBatchNode::create("sea_otter.png", 30);
    bannerBatch = engine::SpriteBatchNode::create("sea_otter2.png", 5);
    if (windowBatch == nullptr || bannerBatch == nullptr) {
        return false;
    }
    addChild(windowBatch, 0);
    addChild(bannerBatch, 20);
    expShown = settings->gameStatusInfo.exp;

    MakeBatchSprite(windowBatch, kPanelFrame, WindowPoint(160, 232), 0);

    if (engine::Texture2D* avatars =
            engine::TextureCache::getInstance()->addImage("avatar_000.png")) {
        Rect frame;
        app->GetAvatarRect(settings->avatarInfo.type, frame);
        avatarSprite = Sprite::createWithTexture(avatars, frame);
        AddUpdateNeedTexture(avatars);
        avatarSprite->setScale(4.0f);
        avatarSprite->setPosition(WindowPoint(76, 108));
        addChild(avatarSprite, 10);
    }

    nickNameLabel =
        engine::Label::create("", "Arial", 16, engine::Size(192, 18), engine::TextAlignment::Left,
                              engine::VerticalTextAlignment::Center);
    if (nickNameLabel != nullptr) {
        nickNameLabel->setAnchorPoint(Vec2(0.0f, 0.5f));
        nickNameLabel->setPosition(WindowPoint(120, 88));
        addChild(nickNameLabel, 10);
        ShowNickName();
    }

    // statusDisplays owns the displays, and the plain pointers kept in the members stay valid when
    // the vector grows because the objects themselves don't move. A display that could not be made
    // gives null, which UpdateStateus checks for.
    auto addDisplay = [this](int type, const Vec2& slot0, int zOrder, int slots, int spacing,
                             int largest, const Rect& frame) {
        statusDisplays.emplace_back(ValueSprite::create(type, windowBatch, slot0, zOrder, slots,
                                                        spacing, largest, frame, 1.0f, false));
        return statusDisplays.back().get();
    };
    levelDisplay =
        addDisplay(ValueSprite::TypeRight, Vec2(256, 117), 10, 2, 16, 99, kLevelDigitFrame);

    expBar = MakeBatchSprite(windowBatch, kPixelFrame, WindowPoint(122, 136), 10);
    if (expBar != nullptr) {
        // Anchored at its left edge, so that a change of the x scale makes the bar grow to the
        // right instead of both ways.
        expBar->setAnchorPoint(Vec2(0.0f, 0.5f));
        expBar->setScaleY(kBarHeight);
    }
    UpdateExpBar();

    scallopDisplay =
        addDisplay(ValueSprite::TypeRight, Vec2(62, 188), 100, 2, 14, 99, kAllowanceDigitFrame);
    machineGunDisplay =
        addDisplay(ValueSprite::TypeFixed, Vec2(76, 236), 100, 1, 26, 9, kAllowanceDigitFrame);
    laserDisplay =
        addDisplay(ValueSprite::TypeFixed, Vec2(76, 284), 100, 1, 26, 9, kAllowanceDigitFrame);
    bombDisplay =
        addDisplay(ValueSprite::TypeFixed, Vec2(76, 332), 100, 1, 26, 9, kAllowanceDigitFrame);
    sniperDisplay =
        addDisplay(ValueSprite::TypeFixed, Vec2(76, 380), 100, 1, 26, 9, kAllowanceDigitFrame);
    UpdateStateus();

    if (showItemTexts) {
        for (int i = 0; i < kRowCount; ++i) {
            std::string text;
            app->GetString(FormatText("ItemText%d", {i}).c_str(), text);
            engine::Label* label = engine::Label::create(text, "Arial", 12, engine::Size(176, 16),
                                                         engine::TextAlignment::Left,
                                                         engine::VerticalTextAlignment::Center);
            if (label != nullptr) {
                label->setColor(engine::Color3B::Black);
                label->setPosition(WindowPoint(184, kRowY + kRowStep * i));
                addChild(label, 2);
            }
        }
    }
    return true;
}

void StatusWindow::UpdateStateus() {
    const GameStatusInfo& status = settings->gameStatusInfo;
    auto show = [](ValueSprite* display, int value) {
        if (display != nullptr) {
            display->SetValue(value);
        }
    };
    // Levels count from 0 in the record but from 1 on screen: 0 shows as 1 and 24 as 25.
    show(levelDisplay, status.level + 1);
    show(scallopDisplay, status.scallopCount);
    show(machineGunDisplay, status.itemMachineGun);
    show(laserDisplay, status.itemLaser);
    show(bombDisplay, status.itemBomb);
    show(sniperDisplay, status.itemSniper);
}

void StatusWindow::SetBarFraction(float fraction) {
    if (expBar != nullptr) {
        expBar->setScaleX(kBarWidth * std::clamp(fraction, 0.0f, 1.0f));
    }
}

// With 12 experience shown at level 1, which needs 30, the fraction is 0.4 and the bar 62.4 units
// wide. At the last level there is nothing to divide by and the bar is full.
void StatusWindow::UpdateExpBar() {
    const int need = GetNextExp(settings->gameStatusInfo.level);
    SetBarFraction(need < 1 ? 1.0f : static_cast<float>(expShown) / static_cast<float>(need));
}

void StatusWindow::UpdateAvatarInfo() {
    if (avatarSprite != nullptr) {
        Rect frame;
        app->GetAvatarRect(settings->avatarInfo.type, frame);
        avatarSprite->setTextureRect(frame);
    }
    ShowNickName();
}

void StatusWindow::ShowNickName() {
    if (nickNameLabel == nullptr) {
        return;
    }
    const std::string& name = settings->avatarInfo.nickName;
    if (!name.empty()) {
        nickNameLabel->setString(name);
        // The label is reused, so the colour has to be set here too; otherwise the grey of the
        // note would stay on a real name.
        nickNameLabel->setColor(engine::Color3B::Black);
        return;
    }
    // Before the first nickname the field would be an empty white box: say so, in grey.
    std::string text = "No nickname yet";
    app->GetString("statusNoNickname", text);
    nickNameLabel->setString(text);
    nickNameLabel->setColor(engine::Color3B{150, 150, 150});
}

// The amount replaces pendingExp and the state restarts, so calling this during a running sequence
// would lose what is still pending. At the last level the amount becomes 0, which leads straight
// to saving and the closing tap.
void StatusWindow::AddExp(int amount) {
    pendingExp = GetNextExp(settings->gameStatusInfo.level) > 0 ? amount : 0;
    state = StateInitAddExp;
}

void StatusWindow::tick(float dt) {
    switch (state) {
        case StateInitAddExp:
            tickStateInitAddExp(dt);
            break;
        case StateAddExp:
            tickStateAddExp(dt);
            break;
        case StateInitLevelUp:
            tickStateInitLevelUp(dt);
            break;
        case StateInitUpgrade:
            tickStateInitUpgrade(dt);
            break;
        case StateInitPush:
            tickStateInitPush(dt);
            break;
        case StateIdle:
        case StateLevelUp:
        case StateUpgrade:
        case StatePush:
        case StateQuit:
        case StateWaitQuitTap:
            break;
    }
}

void StatusWindow::tickStateInitAddExp(float) {
    const int need = GetNextExp(settings->gameStatusInfo.level);
    if (pendingExp < 1 || need < 1) {
        // Also at the last level with experience left over: the level-up that reached it must
        // be kept, so the record is saved on this path too.
        pendingExp = 0;
        settings->Save();
        state = StateWaitQuitTap;
        return;
    }
    barTime = 0.0f;
    barDuration = 1.0f;
    // One pass fills at most one level. At level 0 with 4 shown and 50 pending, total is 54:
    // segmentEnd becomes 10 and 44 stay pending. After the level-up, level 1 takes 30 of them and
    // level 2 the last 14. A total equal to need leaves nothing pending but still levels up.
    const int total = pendingExp + expShown;
    segmentEnd = std::min(need, total);
    pendingExp = need < total ? total - need : 0;
    state = StateAddExp;
}

void StatusWindow::tickStateAddExp(float dt) {
    const int need = GetNextExp(settings->gameStatusInfo.level);
    barTime = std::min(barTime + dt, barDuration);
    const float f = barTime / barDuration;
    if (need < 1) {
        SetBarFraction(1.0f);
    } else {
        // Each segment takes one second whatever its size. Going from 4 to 10 of 10 needed,
        // halfway through shown is 7 and the bar is at 0.7.
        const float shown =
            static_cast<float>(expShown) + static_cast<float>(segmentEnd - expShown) * f;
        SetBarFraction(shown / static_cast<float>(need));
    }
    if (f >= 1.0f) {
        settings->gameStatusInfo.exp = segmentEnd;
        state = need <= segmentEnd ? StateInitLevelUp : StateInitAddExp;
    }
}

void StatusWindow::tickStateInitLevelUp(float) {
    // Set before the banner is made, so the next tick doesn't start a second one. The level itself
    // rises later, in LevelUp, once a row is chosen.
    state = StateLevelUp;
    Sprite* banner = MakeBatchSprite(bannerBatch, kBannerFrame, WindowPoint(160, 113), 0);
    if (banner == nullptr) {
        ShowLevelUpEnd();
        return;
    }
    banner->setScale(1.5f);
    // ShowLevelUpStart runs as the banner lands, after 0.15 seconds, and ShowLevelUpEnd after 1.7
    // seconds in all. Without that second call the state would stay at StateLevelUp.
    banner->runAction(engine::Sequence::create({
        engine::EaseIn::create(engine::ScaleTo::create(0.15f, 1.0f), 2.0f),
        engine::CallFunc::create([this] { ShowLevelUpStart(); }),
        engine::ScaleTo::create(0.1f, 1.2f),
        engine::ScaleTo::create(0.1f, 1.0f),
        engine::DelayTime::create(1.15f),
        engine::FadeTo::create(0.2f, 0),
        engine::CallFunc::create([this] { ShowLevelUpEnd(); }),
        engine::RemoveSelf::create(),
    }));
}

void StatusWindow::ShowLevelUpStart() {
    app->PlayEffectAsync("se16", false);
    levelUpShown = true;
}

void StatusWindow::ShowLevelUpEnd() {
    state = StateInitUpgrade;
}

const ValueSprite* StatusWindow::GetAllowanceDisplay(int row) const {
    // Same row order as in Allowance; the two must change together.
    const ValueSprite* displays[kRowCount] = {scallopDisplay, machineGunDisplay, laserDisplay,
                                              bombDisplay, sniperDisplay};
    return row >= 0 && row < kRowCount ? displays[row] : nullptr;
}

bool StatusWindow::HasUpgradeButton(int row) const {
    return row >= 0 && row < kRowCount && upgradeButtons[row] != nullptr;
}

// A row below its cap gets a button, an arrow and a preview of the raised value, so 8 scallops
// show 9; a capped row gets a plate. upgradeButtons stays null for capped rows, which relies on
// ShowPushEnd having cleared the array after the previous choice.
void StatusWindow::tickStateInitUpgrade(float) {
    selectedUpgrade = -1;
    for (int i = 0; i < kRowCount; ++i) {
        const float y = kRowY + kRowStep * i;
        const int value = Allowance(i);
        if (value < AllowanceCap(i)) {
            Sprite* button =
                MakeBatchSprite(windowBatch, kRaiseButtonFrame, WindowPoint(212, y), 0);
            upgradeButtons[i] = button;
            if (button != nullptr) {
                upgradeSprites.pushBack(button);
            }
            if (Sprite* arrow = MakeBatchSprite(windowBatch, kArrowFrame, WindowPoint(96, y), 0)) {
                upgradeSprites.pushBack(arrow);
            }
            const bool scallops = i == 0;
            upgradeDisplays.emplace_back(ValueSprite::create(
                ValueSprite::TypeLeft, windowBatch, Vec2(116, y), 100, scallops ? 2 : 1, 14,
                scallops ? 99 : 9, kAllowanceDigitFrame, 1.0f, false));
            if (upgradeDisplays.back()) {
                upgradeDisplays.back()->SetValue(value + 1);
            }
        } else if (Sprite* plate =
                       MakeBatchSprite(windowBatch, kCapPlateFrame, WindowPoint(212, y), 0)) {
            upgradeSprites.pushBack(plate);
        }
    }
    // Must come before the check below, because ShowPushEnd sets StateInitAddExp and a later
    // assignment would undo that.
    state = StateUpgrade;
    if (std::none_of(std::begin(upgradeButtons), std::end(upgradeButtons),
                     [](const Sprite* button) { return button != nullptr; })) {
        // Only an edited record has every allowance at its cap before the last level: the
        // level still counts, with nothing to choose, instead of waiting for ever.
        LevelUp(-1);
        ShowPushEnd();
    }
}

// Marks the touched row as pressed and puts the other buttons back to normal. A touch outside the
// rows on offer clears the selection, so the TouchEnded that follows does nothing.
bool StatusWindow::TouchBegan(engine::Touch* touch) {
    if (state != StateUpgrade || touch == nullptr) {
        return false;
    }
    const Vec2 p = touch->getLocationInView();
    selectedUpgrade = -1;
    for (int i = 0; i < kRowCount; ++i) {
        if (upgradeButtons[i] == nullptr) {
            continue;
        }
        const Rect area(40, 102 + kRowStep * i, 240, 48);
        if (area.containsPoint(p)) {
            upgradeButtons[i]->setTextureRect(kRaiseButtonPressedFrame);
            selectedUpgrade = i;
        } else {
            upgradeButtons[i]->setTextureRect(kRaiseButtonFrame);
        }
    }
    return selectedUpgrade >= 0;
}

// The release position is not looked at: the row chosen in TouchBegan counts wherever the finger
// lifts. While the window waits for its closing tap, a release anywhere closes it.
bool StatusWindow::TouchEnded(engine::Touch* touch) {
    if (state == StateWaitQuitTap) {
        state = StateQuit;
        return true;
    }
    if (state != StateUpgrade || selectedUpgrade < 0) {
        return false;
    }
    app->PlayEffectAsync("se09", false);
    // The record changes now, but the old numbers stay on screen until ShowPushEnd. Moving to
    // StateInitPush also keeps a second touch from raising another row for the same level.
    LevelUp(selectedUpgrade);
    state = StateInitPush;
    return true;
}

// Does not check the cap, so raisedRow must be a row that was offered a button, or -1 for none.
void StatusWindow::LevelUp(int raisedRow) {
    GameStatusInfo& status = settings->gameStatusInfo;
    if (raisedRow >= 0) {
        Allowance(raisedRow) += 1;
    }
    expShown = 0;
    status.exp = 0;
    status.level += 1;
    // Going from level 23 to 24 sets the allowances to 20 scallops and 6 of each item, so the row
    // picked at that step makes no difference.
    if (GetNextExp(status.level) < 0) {
        for (int i = 0; i < kRowCount; ++i) {
            Allowance(i) = AllowanceCap(i);
        }
    }
}

// Covers the chosen row with one pixel stretched to 240 by 48, so selectedUpgrade must still hold
// that row. ShowPushEnd follows after 0.6 seconds, or at once when the flash can't be made.
void StatusWindow::tickStateInitPush(float) {
    state = StatePush;
    Sprite* flash = MakeBatchSprite(windowBatch, kFlashFrame,
                                    WindowPoint(160, 176 + kRowStep * selectedUpgrade), 200);
    if (flash == nullptr) {
        ShowPushEnd();
        return;
    }
    flash->setScaleX(240.0f);
    flash->setScaleY(48.0f);
    flash->setOpacity(178);
    flash->runAction(engine::Sequence::create({
        engine::FadeTo::create(0.2f, 0),
        engine::DelayTime::create(0.4f),
        engine::CallFunc::create([this] { ShowPushEnd(); }),
        engine::RemoveSelf::create(),
    }));
}

// Clears away the choice, shows the new values and goes back for the remaining experience. The
// sprites must leave their parent before the list is emptied, since the list is what finds them
// again.
void StatusWindow::ShowPushEnd() {
    for (Sprite* sprite : upgradeSprites) {
        sprite->removeFromParent();
    }
    upgradeSprites.clear();
    upgradeDisplays.clear();
    // These pointers refer to sprites just removed; left in place, they would dangle and make
    // HasUpgradeButton report old buttons.
    std::fill(std::begin(upgradeButtons), std::end(upgradeButtons), nullptr);
    UpdateStateus();
    // The bar starts the new level empty (full at the last level), also when nothing is left.
    UpdateExpBar();
    state = StateInitAddExp;
}

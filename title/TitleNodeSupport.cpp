/*
 * Shows the five lendable items as sprites at fixed places and lets a tap choose one. A press
 * remembers the item, a release on the same item writes it to the settings and starts a timer, and
 * tick sends and saves the choice once the timer has run out. The item index ties it all together:
 * it is the place in kItemAt, the sprite's row in the texture and the supportItem value that is
 * stored and sent.
 */
#include "title/TitleNodeSupport.h"

#include <string>

#include "engine/graphics/Label.h"
#include "engine/graphics/Sprite.h"
#include "engine/graphics/SpriteBatchNode.h"
#include "net/SocketManager.h"
#include "savedata/CSettings.h"
#include "shell/AppBase.h"
#include "title/TitleShared.h"

namespace {

// Three places in the upper row and two below, centred between them. Reordering the entries
// changes which item appears where.
constexpr engine::Vec2 kItemAt[TitleNodeSupport::kItems] = {
    {80, 216}, {160, 216}, {240, 216}, {120, 288}, {200, 288}};

}  // namespace

TitleNodeSupport::TitleNodeSupport() {
    enableShowAd = true;
}

TitleNodeSupport* TitleNodeSupport::create() {
    return Finish(new TitleNodeSupport);
}

void TitleNodeSupport::Init() {
    TitleNodeBase::Init();
    settings = title::SharedSettings();
    panelBatch = engine::SpriteBatchNode::create("sea_otter2.png", 10);
    if (panelBatch != nullptr) {
        addChild(panelBatch, 1);
        AddUpdateNeedTexture(panelBatch->getTexture());
    }
    AddFrame(engine::Rect(704, 432, 320, 32), engine::Vec2(160, 32));
    title::AddFrame(panelBatch, engine::Rect(432, 16, 256, 336), engine::Vec2(160, 232));
    AppBase* app = title::SharedApp();
    const bool japanese = app != nullptr && app->IsLangJapanese();
    title::AddFrame(panelBatch, engine::Rect(104, japanese ? 576 : 464, 256, 112),
                    engine::Vec2(160, 120));
    for (int i = 0; i < kItems; ++i) {
        // The frames lie in one column 72 points apart: item 0 at y 664, item 4 at 664 + 4 * 72 =
        // 952.
        itemSprites[i] = title::AddFrame(
            panelBatch, engine::Rect(8, 664 + 72 * static_cast<float>(i), 64, 64), kItemAt[i]);
    }
    for (int i = 0; i < 3; ++i) {
        engine::Label* line = engine::Label::create(
            title::LocalizedText("SupportScreenText" + std::to_string(i)), "Arial", 12.0f,
            engine::Size(232, 56), engine::TextAlignment::Left,
            engine::VerticalTextAlignment::Center);
        if (line != nullptr) {
            line->setColor(engine::Color3B::Black);
            line->setPosition(title::ToLayer(engine::Vec2(160, 338 + 20 * static_cast<float>(i))));
            addChild(line, 2);
        }
    }
    // All five sprites exist from here on; this hides the ones not chosen.
    UpdateItem();
    schedule(&TitleNodeSupport::tick);
}

void TitleNodeSupport::UpdateItem() {
    // Without settings the first item is shown.
    const int chosen = settings != nullptr ? settings->avatarInfo.supportItem : 0;
    for (int i = 0; i < kItems; ++i) {
        if (itemSprites[i] != nullptr) {
            itemSprites[i]->setVisible(i == chosen);
        }
    }
}

bool TitleNodeSupport::ToucheBegan(const engine::TouchSet& touches) {
    AppBase* app = title::SharedApp();
    const engine::Vec2 g = title::LayerPoint(touches);
    // Every item is tested, shown or not, because the ones to choose from are the hidden ones.
    for (int i = 0; i < kItems && app != nullptr; ++i) {
        if (app->IsHit(itemSprites[i], g)) {
            pressedIndex = i;
            break;
        }
    }
    // Not consumed, so a drag that starts on an item can still turn the page.
    return false;
}

bool TitleNodeSupport::ToucheEnded(const engine::TouchSet& touches) {
    AppBase* app = title::SharedApp();
    if (app == nullptr || settings == nullptr || pressedIndex < 0 || pressedIndex >= kItems ||
        !app->IsHit(itemSprites[pressedIndex], title::LayerPoint(touches))) {
        return false;
    }
    app->PlayEffectAsync("se09", false);
    settings->avatarInfo.supportItem = pressedIndex;
    UpdateItem();
    // Each choice starts the two seconds again, so tapping through several items sends only the
    // last one.
    waitTimer = kSendDelay;
    return false;
}

void TitleNodeSupport::tick(float dt) {
    // Zero is the resting state, with nothing waiting to be sent.
    if (waitTimer <= 0.0f) {
        return;
    }
    waitTimer -= dt;
    if (waitTimer > 0.0f) {
        return;
    }
    waitTimer = 0.0f;
    if (settings == nullptr) {
        return;
    }
    if (AppBase* app = AppBase::GetInstance()) {
        if (SocketManager* manager = app->GetSocketManager()) {
            manager->SetSupportItem(settings->avatarInfo.supportItem);
        }
    }
    // Saved even when there is no socket manager to send through.
    settings->Save();
}

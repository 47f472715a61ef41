/*
 * Shows one offerable app as an icon with a message picture and turns a tap on either into a click
 * report and, after a short wait, a store page. The tick drives everything: PromoTapStates calls
 * Recommend until it succeeds, which fixes the app, its store link and the pictures for the
 * layer's lifetime. Touches count only in the idle state, so none is taken before the pictures
 * exist or while the store page is pending.
 */
#include "promo/RecommendLayer.h"

#include <cstdlib>
#include <vector>

#include "engine/core/Actions.h"
#include "engine/graphics/Sprite.h"
#include "promo/CAppInfoDownloadManager.h"
#include "promo/PromoShared.h"
#include "shell/AppBase.h"

namespace {

// The recommendation's screen type when a tap is reported to the game server.
constexpr int kScreenTypeRecommend = 1;
constexpr float kIconScale = 0.68f;
constexpr float kFadeIn = 0.1f;
const engine::Vec2 kShadowPoint(29, 29);
const engine::Vec2 kIconPoint(28, 28);
const engine::Vec2 kMessagePoint(88, 28);

}  // namespace

RecommendLayer::RecommendLayer() = default;

RecommendLayer* RecommendLayer::create() {
    auto* layer = new RecommendLayer;
    // Until autorelease the layer belongs to this function, so a failed init has to delete it
    // here.
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

bool RecommendLayer::init() {
    app = AppBase::GetInstance();
    return initWithColor(engine::Color4B(0, 0, 0, 0));
}

void RecommendLayer::tick(float dt) {
    // Until an app can be offered, look again every frame.
    states.Tick(
        dt, [this] { return Recommend(); },
        [this] {
            if (app != nullptr) {
                app->OpenAppStore(appId, storeUrl);
            }
        });
}

bool RecommendLayer::Recommend() {
    CAppInfoDownloadManager* manager = app != nullptr ? app->GetAppInfoDownloadManager() : nullptr;
    if (manager == nullptr) {
        return false;
    }
    std::vector<int> offerable;
    manager->GetEnableAppInfoIndex(offerable, -1);
    if (offerable.empty()) {
        // False keeps the build state, so the next tick asks the manager again and an icon that
        // finishes downloading later is still picked up.
        return false;
    }
    // The newest app (the list's last) half of the time, else any, the newest included.
    const int r = promo::RandomIndex(100);
    // The draw is 0 to 99, so 50 to 99 take the last entry directly. With four offerable apps the
    // last one comes up in 50% + 50% / 4 = 62.5% of cases.
    const int chosen = r > 49 ? offerable.back()
                              : offerable[promo::RandomIndex(static_cast<int>(offerable.size()))];
    // The values in offerable are positions in the manager's whole list. If entry 4 of five is
    // installed, the last offerable one is 3, which does not equal 4 and gets the ordinary
    // message.
    if (chosen == manager->GetAppInfoCount() - 1) {
        messageFile = kNewestMessage;
    } else {
        messageFile.clear();
        app->GetString("RecommendMsgFileName", messageFile);
    }

    std::string iconFile;
    manager->GetAppIconFileName(chosen, iconFile);
    manager->GetAppURL(chosen, storeUrl);
    std::string index;
    manager->GetAppInfo(chosen, index, appId);
    appIndex = promo::PlistInt(index);

    AddPicture(engine::Sprite::create("recommend_shadow.png"), kShadowPoint);
    engine::Sprite* icon = app->IsFileExist(iconFile) ? engine::Sprite::create(iconFile) : nullptr;
    if (icon != nullptr) {
        icon->setScale(kIconScale);
    }
    iconSprite = AddPicture(icon, kIconPoint);
    messageSprite = AddPicture(messageFile.empty() ? nullptr : engine::Sprite::create(messageFile),
                               kMessagePoint);
    return true;
}

engine::Sprite* RecommendLayer::AddPicture(engine::Sprite* sprite,
                                           const engine::Vec2& screenPoint) {
    if (sprite == nullptr) {
        return nullptr;
    }
    sprite->setPosition(promo::ToLayer(screenPoint));
    // Starting fully transparent keeps the picture from showing at full strength before the fade
    // begins.
    sprite->setOpacity(0);
    addChild(sprite);
    sprite->runAction(engine::FadeTo::create(kFadeIn, 255));
    return sprite;
}

void RecommendLayer::ToucheBegan(const engine::Vec2& screenPoint) {
    if (!states.IsIdle() || app == nullptr) {
        return;
    }
    const engine::Vec2 g = promo::ToLayer(screenPoint);
    if (app->IsHit(iconSprite, g)) {
        pressed = PressedIcon;
    }
    // Tested second, so the message wins where the two pictures overlap.
    if (app->IsHit(messageSprite, g)) {
        pressed = PressedMessage;
    }
}

void RecommendLayer::ToucheEnded(const engine::Vec2& screenPoint) {
    if (!states.IsIdle() || app == nullptr) {
        return;
    }
    const engine::Vec2 g = promo::ToLayer(screenPoint);
    // The release must land on the same picture as the press; sliding from the icon to the message
    // is no tap.
    const bool tapped = (pressed == PressedIcon && app->IsHit(iconSprite, g)) ||
                        (pressed == PressedMessage && app->IsHit(messageSprite, g));
    pressed = PressedNone;
    if (!tapped) {
        return;
    }
    app->PlayEffectAsync("se00", false);
    if (AppBase* game = AppBase::GetInstance()) {
        game->SendAppIconClick(kScreenTypeRecommend, appIndex);
    }
    // Leaving the idle state makes further taps ignored until the store has opened, so one tap
    // sends one report.
    states.StartStoreWait();
}

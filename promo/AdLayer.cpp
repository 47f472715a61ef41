/*
 * Runs a banner strip made of in-house pictures and the app's ad view. init chooses the pictures
 * and starts the frame update. SetShowAd sets a show state and fades the sprites; tick acts on
 * that state, asking the app for its ad view and later for a new ad. Touches work in pairs: a
 * press on the first banner is remembered, and a release on it reports the tap to the game server
 * and opens the app's web view.
 */
#include "promo/AdLayer.h"

#include "engine/core/Actions.h"
#include "engine/core/Director.h"
#include "engine/graphics/Sprite.h"
#include "net/SocketManager.h"
#include "promo/PromoShared.h"
#include "shell/AppBase.h"

namespace {

constexpr const char* kOfflineBanner = "my_ad_0_offline.png";
// The banner strip's screen type when a tap is reported to the game server.
constexpr int kScreenTypeBanner = 2;
constexpr float kSlideDepth = 50.0f;

}  // namespace

AdLayer::AdLayer() = default;

AdLayer* AdLayer::create() {
    auto* layer = new AdLayer;
    // Missing pictures do not fail init. A failed layer is deleted directly because autorelease
    // does not hold it yet.
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

bool AdLayer::init() {
    app = AppBase::GetInstance();
    // Read once here: it decides the picture, the sprites' visibility and their opacity, so a
    // later change of connection does not alter them.
    offline = app == nullptr || !app->IsInternetConnection();
    if (!initWithColor(engine::Color4B(0, 0, 0, 0))) {
        return false;
    }
    // One in-house banner in this game.
    const std::string name = offline ? std::string(kOfflineBanner) : PictureName("adFileName1");
    AddBanner(name);

    const std::string backName = PictureName("adBackFileName");
    for (size_t i = 0; i < banners.size() && !backName.empty(); ++i) {
        engine::Sprite* back = engine::Sprite::create(backName);
        if (back == nullptr) {
            continue;
        }
        back->setAnchorPoint(engine::Vec2(0.0f, 0.0f));
        back->setPosition(engine::Vec2(0.0f, 0.0f));
        back->setVisible(offline);
        // Each background sits just under its banner (-1 for the first, then 1, 3, ...).
        addChild(back, i == 0 ? -1 : static_cast<int>(2 * i - 1));
        backgrounds.pushBack(back);
    }
    schedule(&AdLayer::tick);
    return true;
}

std::string AdLayer::PictureName(const std::string& key) const {
    std::string text;
    if (app != nullptr) {
        app->GetString(key, text);
    }
    // A text equal to its key counts as no picture: if "adFileName1" comes back unchanged, the
    // result is empty and AddBanner adds nothing.
    return text == key ? std::string() : text;
}

void AdLayer::AddBanner(const std::string& name) {
    if (name.empty()) {
        return;
    }
    engine::Sprite* banner = engine::Sprite::create(name);
    if (banner == nullptr) {
        return;
    }
    const engine::Size win = engine::Director::getInstance()->getWinSize();
    banner->setAnchorPoint(engine::Vec2(0.5f, 0.0f));
    banner->setPosition(promo::ToLayer(engine::Vec2(win.width / 2, win.height)));
    banner->setVisible(offline);
    addChild(banner, 2);
    banners.pushBack(banner);
}

void AdLayer::SetShowAd(bool show) {
    showAd = show;
    uint8_t opacity = 0;
    if (show) {
        // Only a request: the next tick calls ShowAdView. Hiding reaches the app at once, and a
        // hide before that tick cancels the request.
        showState = ShowRequested;
        opacity = offline ? 255 : 0;
    } else {
        showState = ShowHidden;
        if (app != nullptr) {
            app->HideAdViewAnimate();
        }
    }
    for (engine::Sprite* sprite : banners) {
        // Ends a fade still running, which would otherwise work against the new one.
        sprite->stopAllActions();
        sprite->runAction(engine::FadeTo::create(kFade, opacity));
    }
    for (engine::Sprite* sprite : backgrounds) {
        sprite->stopAllActions();
        sprite->runAction(engine::FadeTo::create(kFade, opacity));
    }
}

void AdLayer::RotateBanner() {
    rotateTimer = 0.0f;
    // Needs at least one banner, or the remainder divides by zero; tick calls this only from two
    // up. With three banners, index 2 gives (2 + 1) % 3 = 0.
    currentBanner = (currentBanner + 1) % static_cast<int>(banners.size());
    const engine::Size win = engine::Director::getInstance()->getWinSize();
    // Above every starting order: two banners give 4, over the banners' 2 and the second
    // background's 1.
    const int front = 2 * static_cast<int>(banners.size());
    const engine::Vec2 below =
        promo::ToLayer(engine::Vec2(win.width / 2, win.height + kSlideDepth));
    const engine::Vec2 home = promo::ToLayer(engine::Vec2(win.width / 2, win.height));
    // The background goes in front first, so that its banner, moved after it, draws over it.
    if (currentBanner < static_cast<int>(backgrounds.size())) {
        engine::Sprite* back = backgrounds[currentBanner];
        // The background is anchored at its bottom-left corner: it slides by the same amount.
        reorderChild(back, front);
        back->setPosition(engine::Vec2(0.0f, -kSlideDepth));
        back->runAction(engine::MoveTo::create(kSlide, engine::Vec2(0.0f, 0.0f)));
    }
    engine::Sprite* banner = banners[currentBanner];
    reorderChild(banner, front);
    banner->setPosition(below);
    banner->runAction(engine::MoveTo::create(kSlide, home));
}

void AdLayer::tick(float dt) {
    // Comes before the hidden check, so banners keep rotating while the strip is hidden.
    if (banners.size() >= 2) {
        rotateTimer += dt;
        if (rotateTimer > kBannerRotation) {
            RotateBanner();
        }
    }
    if (showState == ShowHidden) {
        return;
    }
    if (showState == ShowRequested) {
        if (app != nullptr) {
            app->ShowAdView(true, 0.25f);
        }
        showState = ShowShown;
    }
    // Hiding stops this count without clearing it: 10 seconds shown, a pause and 5 more make 15.
    refreshTimer += dt;
    // A little under a frame of slack: dt summed in float falls just short of whole seconds.
    if (refreshTimer >= kNetworkRotation - 1e-4f) {
        refreshTimer = 0.0f;
        if (app != nullptr) {
            app->RotateAd();
        }
    }
}

void AdLayer::ToucheBegan(const engine::Vec2& screenPoint) {
    if (banners.empty() || app == nullptr) {
        return;
    }
    const engine::Vec2 g = promo::ToLayer(screenPoint);
    if (app->IsHit(banners[0], g) && app->IsInternetConnection()) {
        bannerPressed = true;
    }
}

void AdLayer::ToucheEnded(const engine::Vec2& screenPoint) {
    const bool pressed = bannerPressed;
    // Cleared before any return, so a press serves one release at most, wherever that lands.
    bannerPressed = false;
    if (!pressed || banners.empty() || app == nullptr) {
        return;
    }
    if (!app->IsHit(banners[0], promo::ToLayer(screenPoint))) {
        return;
    }
    if (AppBase* game = AppBase::GetInstance()) {
        if (SocketManager* sockets = game->GetSocketManager()) {
            sockets->SendAppIconClick(kScreenTypeBanner, 0);
        }
    }
    // Opens even when no tap was reported, as without a socket manager or an account.
    app->ShowMyAppWebView();
}

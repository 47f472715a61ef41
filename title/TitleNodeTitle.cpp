/*
 * Lays out the first page, turns touches into actions and runs a small state machine from the
 * tick. ToucheBegan notes the pressed button, ToucheMoved or TouchCancel may drop it, and
 * ToucheEnded acts on what is left. Options, how-to and tweet also set a state with which the next
 * two ticks hide the native ads and then show them again. While the avatar setting screen is open
 * it receives the touches instead, until CloseScreen removes it and gives the page its banner and
 * scrolling back.
 */
#include "title/TitleNodeTitle.h"

#include <cstdlib>
#include <string>

#include "engine/core/Director.h"
#include "engine/core/Ref.h"
#include "engine/core/Scene.h"
#include "engine/graphics/Sprite.h"
#include "savedata/CSettings.h"
#include "shell/AppBase.h"
#include "title/TitleHandOver.h"
#include "title/TitleScrollLayer.h"
#include "title/TitleShared.h"

namespace {

constexpr float kCheckAvatarDelay = 0.5f;
constexpr float kStartFade = 0.5f;
// A press on a button is dropped after this much horizontal travel.
constexpr float kPressSlop = 8.0f;
// Buttons shown but not usable without a connection.
constexpr uint8_t kDimmed = 76;
// The bottom row: screen y, the first slot's x from the right edge, the step leftwards.
constexpr float kButtonRowY = 24.0f;
constexpr float kButtonRowRight = 24.0f;
constexpr float kButtonStep = 40.0f;
// The icon ad's place and layout (passed through to the host).
constexpr engine::Vec2 kIconAdPoint{72, 38};

}  // namespace

TitleNodeTitle::TitleNodeTitle() {
    enableShowAd = true;
    showPageMark = false;
}

TitleNodeTitle* TitleNodeTitle::create() {
    return Finish(new TitleNodeTitle);
}

void TitleNodeTitle::Init() {
    TitleNodeBase::Init();
    AppBase* app = title::SharedApp();
    const float width = engine::Director::getInstance()->getWinSize().width;
    const bool japanese = app != nullptr && app->IsLangJapanese();

    AddFrame(japanese ? engine::Rect(376, 920, 320, 88) : engine::Rect(376, 760, 320, 88),
             engine::Vec2(width / 2, 340));
    AddFrame(engine::Rect(280, 400, 72, 24), engine::Vec2(width / 2, 286));
    AddFrame(japanese ? engine::Rect(356, 412, 320, 16) : engine::Rect(376, 1008, 320, 16),
             engine::Vec2(width / 2, 418));
    if (engine::Sprite* otter =
            AddFrame(engine::Rect(800, 80, 128, 128), engine::Vec2(width / 2, 244))) {
        otter->setScale(0.65f);
    }
    AddFrame(japanese ? engine::Rect(460, 844, 150, 76) : engine::Rect(460, 684, 150, 76),
             engine::Vec2(width / 2, 176));

    // The bottom row, from the right edge leftwards.
    const bool online = app != nullptr && app->IsInternetConnection();
    // With a width of 320 the slots sit at x 296, 256, 216 and 176. Without tweeting no slot is
    // used up for it, so the Facebook button moves to 216.
    float x = width - kButtonRowRight;
    optionsButton = AddFrame(engine::Rect(96, 0, 40, 40), engine::Vec2(x, kButtonRowY));
    x -= kButtonStep;
    howtoButton = AddFrame(engine::Rect(48, 0, 40, 40), engine::Vec2(x, kButtonRowY));
    x -= kButtonStep;
    if (app != nullptr && app->IsTweetAvailable()) {
        tweetButton = AddFrame(engine::Rect(0, 48, 40, 40), engine::Vec2(x, kButtonRowY));
        if (tweetButton != nullptr) {
            // The connection is looked at once, while the page is built. Press reads the opacity
            // back as the sign that a button is usable, and nothing in this class raises it later.
            tweetButton->setOpacity(online ? 255 : kDimmed);
        }
        x -= kButtonStep;
    }
    facebookButton = engine::Sprite::create("facebook_button.png");
    if (facebookButton != nullptr) {
        facebookButton->setPosition(title::ToLayer(engine::Vec2(x, kButtonRowY)));
        facebookButton->setOpacity(online ? 255 : kDimmed);
        addChild(facebookButton);
    }

    // Type 0 adds the recommend layer and type 1 the icon ad. With any other value the page has
    // neither, and iconAdId keeps its initial 0.
    switch (title::TitleAdType()) {
        case 0:
            recommendLayer = title::AddRecommendLayer(this);
            break;
        case 1:
            if (app != nullptr) {
                iconAdId = app->MakeIconAdView(0, kIconAdPoint, 2, false, 57, 24);
                app->ShowHideIconAdView(iconAdId, true);
            }
            break;
        default:
            break;
    }

    state = StateCheckAvatar;
    schedule(&TitleNodeTitle::tick);
}

bool TitleNodeTitle::IsEnableShowAd() {
    // The banner stays hidden until the nickname check is over.
    return state == StateCheckAvatar ? false : enableShowAd;
}

// The scroll layer calls this just before it passes on the release that turns the page, so lifting
// the finger after a swipe triggers no button.
void TitleNodeTitle::TouchCancel() {
    pressedButton = ButtonNone;
}

// --- touches --------------------------------------------------------------------------------

bool TitleNodeTitle::ToucheBegan(const engine::TouchSet& touches) {
    // An open sub screen takes the touch over completely, and its answer decides whether the touch
    // counts as consumed.
    if (subScreen != nullptr) {
        // The screen may close (and be removed) inside its own handler.
        engine::RefPtr<TitleNodeBase> hold(subScreen);
        return hold->ToucheBegan(touches);
    }
    Press(title::ScreenPoint(touches), title::LayerPoint(touches));
    // Never consumed: the scroller may still drag from any button.
    return false;
}

void TitleNodeTitle::Press(const engine::Vec2& p, const engine::Vec2& g) {
    if (recommendLayer != nullptr) {
        title::RecommendLayerToucheBegan(recommendLayer, p);
    }
    touchDown = p;
    pressedButton = ButtonNone;
    AppBase* app = title::SharedApp();
    // The start area is tested in screen points and the buttons in layer points, hence the two
    // parameters. The start area comes first, so it would win over a button that overlapped it.
    if (kStartArea.containsPoint(p)) {
        pressedButton = ButtonStart;
    } else if (app == nullptr) {
        return;
    } else if (app->IsHit(howtoButton, g)) {
        pressedButton = ButtonHowto;
    } else if (app->IsHit(optionsButton, g)) {
        pressedButton = ButtonOptions;
    } else if (tweetButton != nullptr && tweetButton->getOpacity() == 255 &&
               app->IsHit(tweetButton, g)) {
        pressedButton = ButtonTweet;
    } else if (facebookButton != nullptr && app->IsHit(facebookButton, g) &&
               facebookButton->getOpacity() == 255) {
        pressedButton = ButtonFacebook;
    }
}

bool TitleNodeTitle::ToucheMoved(const engine::TouchSet& touches) {
    if (subScreen != nullptr) {
        // The screen may close (and be removed) inside its own handler.
        engine::RefPtr<TitleNodeBase> hold(subScreen);
        return hold->ToucheMoved(touches);
    }
    // Only horizontal travel drops a press: the scroller may be about to take the finger.
    if (std::abs(title::ScreenPoint(touches).x - touchDown.x) >= kPressSlop) {
        // A press at x 100 lasts while x stays strictly between 92 and 108. Moving back does not
        // restore it, because only a new press sets the button.
        pressedButton = ButtonNone;
    }
    return false;
}

bool TitleNodeTitle::ToucheEnded(const engine::TouchSet& touches) {
    if (subScreen != nullptr) {
        // The screen may close (and be removed) inside its own handler.
        engine::RefPtr<TitleNodeBase> hold(subScreen);
        return hold->ToucheEnded(touches);
    }
    Release(title::ScreenPoint(touches));
    return false;
}

void TitleNodeTitle::Release(const engine::Vec2& p) {
    if (recommendLayer != nullptr) {
        title::RecommendLayerToucheEnded(recommendLayer, p);
    }
    // Taken and cleared first, so that a release uses the press up even when the method returns
    // early below.
    const int pressed = pressedButton;
    pressedButton = ButtonNone;
    AppBase* app = title::SharedApp();
    if (app == nullptr) {
        return;
    }
    engine::Director* director = engine::Director::getInstance();
    switch (pressed) {
        case ButtonStart:
            // Vertical travel does not drop a press, so the release point is tested as well: the
            // area spans y 140 to 396, and a finger that slid to y 400 starts nothing.
            if (!kStartArea.containsPoint(p)) {
                break;
            }
            app->PlayEffectAsync("se00", false);
            app->ShowAdView(false, 0.0f);
            // Destroyed rather than hidden, since replaceScene drops the title scene instead of
            // keeping it beneath the new one.
            app->DestroyIconAdView(iconAdId);
            if (engine::Scene* play = title::PlayScene()) {
                director->replaceScene(play, kStartFade);
            }
            break;
        case ButtonOptions:
            // Only the state changes here; the ads are hidden on the next tick. That tick has to
            // run before the pushed scene covers the title, because it also sets StateShowAd,
            // which brings the ads back on return.
            state = StateHideAd;
            app->PlayEffectAsync("se00", false);
            if (engine::Scene* options = title::OptionsScene()) {
                director->pushScene(options);
            }
            break;
        case ButtonHowto:
            state = StateHideAd;
            app->PlayEffectAsync("se00", false);
            if (engine::Scene* howto = title::HowtoScene()) {
                director->pushScene(howto);
            }
            break;
        case ButtonTweet: {
            state = StateHideAd;
            app->PlayEffectAsync("se00", false);
            std::string text;
            // Without settings the text stays empty and the post view opens all the same.
            if (CSettings* settings = app->GetSetting()) {
                settings->GetTweetText(text);
            }
            app->ShowNativePostTweetView(text, "");
            break;
        }
        case ButtonFacebook:
            // The state is left alone here, so unlike the cases above this one does not make the
            // page hide its ads.
            app->PlayEffectAsync("se00", false);
            app->ShowPostFacebookView(true);
            break;
        default:
            break;
    }
}

// --- page turns -----------------------------------------------------------------------------

void TitleNodeTitle::ScrollStart() {
    if (AppBase* app = title::SharedApp()) {
        app->ShowHideIconAdView(iconAdId, false);
    }
}

void TitleNodeTitle::ScrollEnd() {
    AppBase* app = title::SharedApp();
    // After a turn the current page rests at x 0 and the other one a screen width away, so the
    // icon ad comes back only when this page is in view.
    if (app != nullptr && getPositionX() == 0.0f) {
        app->ShowHideIconAdView(iconAdId, true);
    }
}

void TitleNodeTitle::CloseScreen(int) {
    // Must come before UpdateAdView below, which reads it through IsEnableShowAd to decide about
    // the banner.
    enableShowAd = true;
    if (subScreen != nullptr) {
        // The screen may be the caller, still inside its own touch handler. The reference held in
        // the touch methods keeps it alive until that handler returns.
        subScreen->removeFromParentAndCleanup(true);
        subScreen = nullptr;
    }
    if (parentLayer != nullptr) {
        parentLayer->SetEnableScroll(true);
        parentLayer->UpdateAdView();
        parentLayer->UpdateAvatarInfo();
    }
}

// --- frames ---------------------------------------------------------------------------------

void TitleNodeTitle::tick(float dt) {
    if (recommendLayer != nullptr) {
        title::RecommendLayerTick(recommendLayer, dt);
    }
    switch (state) {
        case StateCheckAvatar:
            tickStateCheckAvatar(dt);
            break;
        case StateHideAd:
            tickStateHideAd(dt);
            break;
        case StateShowAd:
            tickStateShowAd(dt);
            break;
        case StateIdle:
            break;
    }
}

void TitleNodeTitle::tickStateCheckAvatar(float dt) {
    // elapsed leaves 0 with the first frame that has a positive dt, so this runs at the start of
    // the wait and not on every frame.
    if (elapsed == 0.0f && parentLayer != nullptr) {
        parentLayer->UpdateAdView();  // the page wants no banner yet: it stays hidden
    }
    elapsed += dt;
    if (elapsed < kCheckAvatarDelay) {
        return;
    }
    AppBase* app = title::SharedApp();
    CSettings* settings = app != nullptr ? app->GetSetting() : nullptr;
    if (settings != nullptr && settings->avatarInfo.nickName.empty() &&
        settings->enableAvatarPrompt) {
        // Once per run.
        if (TitleNodeBase* screen = title::CreateAvatarSettingScreen(this)) {
            // Cleared only once a screen exists, so if none could be created a later title page
            // may still offer it.
            settings->enableAvatarPrompt = false;
            // The state turns idle below and then no longer holds the banner back, so this flag
            // has to do it until CloseScreen sets it again.
            enableShowAd = false;
            subScreen = screen;
            addChild(screen);
            if (parentLayer != nullptr) {
                parentLayer->SetEnableScroll(false);
                parentLayer->UpdateAdView();
            }
        }
    }
    if (app != nullptr) {
        app->ShowHideIconAdView(iconAdId, true);
    }
    state = StateIdle;
}

void TitleNodeTitle::tickStateHideAd(float) {
    if (AppBase* app = title::SharedApp()) {
        app->ShowAdView(false, 0.0f);
        app->ShowHideIconAdView(iconAdId, false);
    }
    // Nothing is waited for here: the ticks stop while another scene covers the title, and if none
    // does, the ads return on the very next tick.
    state = StateShowAd;
}

void TitleNodeTitle::tickStateShowAd(float) {
    // The first frame after a pushed screen was popped (the title's frames stop while covered).
    if (AppBase* app = title::SharedApp()) {
        app->ShowAdView(true, 0.0f);
        app->ShowHideIconAdView(iconAdId, true);
    }
    state = StateIdle;
}

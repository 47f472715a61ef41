#pragma once

#include "engine/core/Types.h"
#include "title/TitleNodeAvatarDelegate.h"
#include "title/TitleNodeBase.h"

namespace engine {
class Sprite;
}

class RecommendLayer;
class TitleScrollLayer;

// The first top-level page: the logo and the start area, the small buttons in the bottom-right
// corner (options, how-to, tweet, Facebook) and the cross-promotion the ad settings choose. Half a
// second into the title scene it offers a player without a nickname the avatar setting screen,
// once per run. It hides the native ads while another screen covers the title and shows them
// again when the player comes back.
class TitleNodeTitle : public TitleNodeBase, public TitleNodeAvatarDelegate {
public:
    enum State : int {
        StateIdle = 0,
        StateCheckAvatar = 1,
        StateHideAd = 2,
        StateShowAd = 3,
    };
    enum Button : int {
        ButtonNone = 0,
        ButtonStart = 1,
        ButtonOptions = 2,
        ButtonHowto = 3,
        ButtonTweet = 4,
        ButtonFacebook = 5,
    };

    static TitleNodeTitle* create();
    void setParentLayer(TitleScrollLayer* layer) { parentLayer = layer; }

    bool IsEnableShowAd() override;
    void TouchCancel() override;
    bool ToucheBegan(const engine::TouchSet& touches) override;
    bool ToucheMoved(const engine::TouchSet& touches) override;
    bool ToucheEnded(const engine::TouchSet& touches) override;
    void ScrollStart() override;
    void ScrollEnd() override;
    void Init() override;

    void CloseScreen(int result) override;
    void tick(float dt);

    State GetState() const { return state; }
    int GetPressedButton() const { return pressedButton; }
    int GetIconAdId() const { return iconAdId; }
    engine::Sprite* GetOptionsButton() const { return optionsButton; }
    engine::Sprite* GetHowtoButton() const { return howtoButton; }
    engine::Sprite* GetTweetButton() const { return tweetButton; }
    engine::Sprite* GetFacebookButton() const { return facebookButton; }
    TitleNodeBase* GetSubScreen() const { return subScreen; }

    // The start area, in screen points.
    static constexpr engine::Rect kStartArea{66, 140, 192, 256};

protected:
    TitleNodeTitle();

private:
    void Press(const engine::Vec2& screenPoint, const engine::Vec2& layerPoint);
    void Release(const engine::Vec2& screenPoint);
    void tickStateCheckAvatar(float dt);
    void tickStateHideAd(float dt);
    void tickStateShowAd(float dt);

    int pressedButton = ButtonNone;
    State state = StateIdle;
    int iconAdId = 0;
    float elapsed = 0.0f;
    engine::Vec2 touchDown;
    engine::Sprite* optionsButton = nullptr;
    engine::Sprite* howtoButton = nullptr;
    engine::Sprite* tweetButton = nullptr;  // null when tweeting is not available
    engine::Sprite* facebookButton = nullptr;
    TitleScrollLayer* parentLayer = nullptr;
    RecommendLayer* recommendLayer = nullptr;
    TitleNodeBase* subScreen = nullptr;  // the open avatar setting screen
};

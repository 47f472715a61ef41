#pragma once

#include <string>

#include "engine/core/LayerColor.h"
#include "engine/core/RefVector.h"
#include "engine/core/Types.h"

class AppBase;

namespace engine {
class Sprite;
}  // namespace engine

// The page scroller's banner strip: asks the host to show or hide its native banner, moves the ad
// mediation to its next network every 15 seconds while the banner is wanted, and holds the
// in-house banner that stands in while offline and takes taps on the strip (the maker's page).
// A transparent colour layer of window size; engine thread only.
class AdLayer : public engine::LayerColor {
public:
    enum ShowState : int {
        ShowHidden = 0,
        ShowRequested = 1,
        ShowShown = 2,
    };

    static constexpr float kNetworkRotation = 15.0f;  // seconds between ad network rotations
    static constexpr float kBannerRotation = 30.0f;   // seconds between in-house banners
    static constexpr float kFade = 0.15f;
    static constexpr float kSlide = 0.5f;

    static AdLayer* create();

    void SetShowAd(bool show);
    bool IsShowAd() const { return showAd; }
    // Screen points of touches in the bottom strip, passed on by the scroller.
    void ToucheBegan(const engine::Vec2& screenPoint);
    void ToucheEnded(const engine::Vec2& screenPoint);
    void tick(float dt);

    int GetShowState() const { return showState; }
    bool IsOffline() const { return offline; }
    const engine::RefVector<engine::Sprite>& GetBanners() const { return banners; }
    const engine::RefVector<engine::Sprite>& GetBackgrounds() const { return backgrounds; }
    int GetCurrentBanner() const { return currentBanner; }

protected:
    AdLayer();
    bool init() override;

private:
    // The host's text for key when it has a real one (not empty, not the key echoed back).
    std::string PictureName(const std::string& key) const;
    void AddBanner(const std::string& name);
    void RotateBanner();

    AppBase* app = nullptr;
    engine::RefVector<engine::Sprite> banners;
    engine::RefVector<engine::Sprite> backgrounds;
    float rotateTimer = 0.0f;
    float refreshTimer = 0.0f;
    bool showAd = false;
    bool offline = false;
    bool bannerPressed = false;
    int showState = ShowHidden;
    int currentBanner = 0;
};

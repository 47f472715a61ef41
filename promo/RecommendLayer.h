#pragma once

#include <string>

#include "engine/core/LayerColor.h"
#include "engine/core/Types.h"
#include "promo/PromoTapStates.h"

class AppBase;

namespace engine {
class Sprite;
}  // namespace engine

// The title page's recommendation of one of the maker's other apps: its icon and a message
// picture in the corner; a tap opens the app's store page a quarter of a second later. The newest
// app of the list is picked at least half of the time. Ticked and given touches by the title page.
// A transparent colour layer of window size; engine thread only.
class RecommendLayer : public engine::LayerColor {
public:
    enum State : int {
        StateIdle = PromoTapStates::StateIdle,
        StateInitWait = PromoTapStates::StateInitWait,  // waiting for an offerable app
        StateWaitSendCommand = PromoTapStates::StateWaitSendCommand,  // the store opens after it
    };
    enum Pressed : int { PressedNone = 0, PressedIcon = 1, PressedMessage = 2 };

    static constexpr float kWait = 0.25f;
    static constexpr const char* kNewestMessage = "recommend_msg_new.png";

    static RecommendLayer* create();

    void tick(float dt);
    // Screen points passed on by the title page; ignored unless idle.
    void ToucheBegan(const engine::Vec2& screenPoint);
    void ToucheEnded(const engine::Vec2& screenPoint);

    int GetState() const { return states.GetState(); }
    int GetAppIndex() const { return appIndex; }
    engine::Sprite* GetIconSprite() const { return iconSprite; }
    engine::Sprite* GetMessageSprite() const { return messageSprite; }
    // The picture the message sprite was made from.
    const std::string& GetMessageFile() const { return messageFile; }
    const std::string& GetStoreUrl() const { return storeUrl; }

protected:
    RecommendLayer();
    bool init() override;

private:
    // Picks and shows an app; false when none can be offered yet.
    bool Recommend();
    engine::Sprite* AddPicture(engine::Sprite* sprite, const engine::Vec2& screenPoint);

    AppBase* app = nullptr;
    PromoTapStates states{kWait, kWait};
    int pressed = PressedNone;
    int appIndex = 0;
    engine::Sprite* iconSprite = nullptr;     // child
    engine::Sprite* messageSprite = nullptr;  // child
    std::string storeUrl;
    std::string appId;
    std::string messageFile;
};

#pragma once

#include "title/TitleNodeBase.h"

class CSettings;

namespace engine {
class Sprite;
class SpriteBatchNode;
}  // namespace engine

// The support page: the item the player's avatar lends to other players. A tap selects one of
// five items; two seconds after the last selection the choice is sent to the game server and
// saved.
class TitleNodeSupport : public TitleNodeBase {
public:
    static constexpr int kItems = 5;
    static constexpr float kSendDelay = 2.0f;

    static TitleNodeSupport* create();

    bool ToucheBegan(const engine::TouchSet& touches) override;
    bool ToucheEnded(const engine::TouchSet& touches) override;
    void Init() override;

    // Only the chosen item's picture shows.
    void UpdateItem();
    void tick(float dt);

    engine::Sprite* GetItemSprite(int i) const { return itemSprites[i]; }
    float GetWaitTimer() const { return waitTimer; }

protected:
    TitleNodeSupport();

private:
    CSettings* settings = nullptr;
    engine::SpriteBatchNode* panelBatch = nullptr;
    engine::Sprite* itemSprites[kItems] = {};
    int pressedIndex = -1;
    float waitTimer = 0.0f;
};

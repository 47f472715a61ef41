#pragma once

#include "engine/core/Node.h"
#include "engine/core/Ref.h"
#include "engine/core/RefVector.h"
#include "engine/core/Types.h"
#include "engine/graphics/Sprite.h"

class AppBase;

// Anything that moves on the play field (scallops, sea otters). Owned by the play scene's object
// array; finished objects report IsWaitDelete and are dropped by the scene on its next pass.
class GameObjectBase : public engine::Ref {
public:
    // Removes the sprite and every option sprite from their parents.
    ~GameObjectBase() override;

    // The object is finished and may be dropped.
    virtual bool IsWaitDelete() = 0;
    // One frame of dt seconds.
    virtual void tick(float dt) = 0;

    int GetOptionSpriteCount() const { return static_cast<int>(optionSprites.size()); }
    engine::Node* GetOptionSprite(int index) const { return optionSprites.at(index); }
    engine::Sprite* GetSprite() const { return sprite.get(); }

    // Perspective scale at a layer point: u = screen y / 244, u^4 above screen y 244 and u^2
    // below it (1 at 244). Far objects (small screen y) are small.
    static float GetScale(const engine::Vec2& layerPoint);

protected:
    GameObjectBase();

    AppBase* app = nullptr;
    engine::RefPtr<engine::Sprite> sprite;
    engine::RefVector<engine::Node> optionSprites;
};

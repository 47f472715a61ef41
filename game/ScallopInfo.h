#pragma once

#include "engine/core/RefVector.h"
#include "engine/core/Types.h"
#include "engine/graphics/Sprite.h"
#include "engine/graphics/SpriteBatchNode.h"
#include "game/GameObjectBase.h"

// Scallop types; items 1-4 are numbered the same way everywhere.
enum ScallopType : int {
    ScallopTypeNormal = 0,
    ScallopTypeMachineGun = 1,
    ScallopTypeLaser = 2,
    ScallopTypeBomb = 3,
    ScallopTypeSniper = 4,
};

// A scallop: waits at the throwing spot, follows the finger while pulled back, flies away from
// the pull like a slingshot shot and vanishes at the end of its path or off the field. The scene
// tests flying ones (IsStateMove) against the otters.
class ScallopInfo : public GameObjectBase {
public:
    enum State : int {
        StateIdle = 0,
        StateInitPosSetting = 1,
        StateInitMove = 3,
        StateMove = 4,
        StateWaitDelete = 5,
    };

    // Constructed and Init'ed, autoreleased. Its sprites go to batchNode's parent.
    static ScallopInfo* create(engine::SpriteBatchNode* batchNode);
    ~ScallopInfo() override;

    // The resting scallop at the throwing spot, fading in.
    bool Init(engine::SpriteBatchNode* batchNode);
    // Shows the frame of `type` (type 4 shows the normal scallop); stores it only when `store`.
    void SetType(int type, bool store);
    // Begins a pull: guide dots and the dragged copy appear.
    void InitSettingPos();
    // The finger is at `p` (layer points); the first call after InitSettingPos records the start.
    void SetPos(const engine::Vec2& p);
    // Launches away from the pull towards `target`. With `start` the flight begins there and
    // reaches 5 x 248 points; otherwise 1.5 x 248 from the throwing spot.
    void SettingPosEnd(const engine::Vec2& target, float speed, bool playSound, float delay,
                       float scaleFactor, float opacityFactor, const engine::Vec2* start);
    void tick(float dt) override;
    bool IsStateMove() const { return state == StateMove; }
    bool IsWaitDelete() override { return state == StateWaitDelete; }
    // Caught by an otter: hidden and finished.
    void Destroy();
    // A cancelled pull: the dragged copy and the dots fade, then the scallop is finished.
    void DestroyFadeOut();
    // The drag sound, at most once per 0.05 s.
    void PlayMoveSound();

    int GetState() const { return state; }
    int GetType() const { return type; }
    const engine::Vec2& GetDragStart() const { return dragStart; }
    const engine::Vec2& GetRestPos() const { return restPos; }
    const engine::Vec2& GetEndPos() const { return endPos; }
    engine::Sprite* GetDragSprite() const { return dragSprite.get(); }
    int GetGuideDotCount() const { return static_cast<int>(guideDots.size()); }
    engine::Sprite* GetGuideDot(int i) const { return guideDots.at(i); }
    float GetDelay() const { return delay; }
    float GetScaleFactor() const { return scaleFactor; }
    float GetOpacityFactor() const { return opacityFactor; }

    static constexpr int kGuideDotCount = 6;
    // The flight path's unit length in points.
    static constexpr float kUnitLength = 248.0f;

private:
    ScallopInfo() = default;
    void tickStateInitMove(float dt);
    void tickStateMove(float dt);
    void FadeoutEnd();
    engine::Sprite* MakeSprite(const engine::Rect& frame, int zOrder);

    engine::SpriteBatchNode* batchNode = nullptr;  // the scene's; outlives its objects
    engine::RefPtr<engine::Sprite> dragSprite;
    engine::RefVector<engine::Sprite> guideDots;
    engine::Vec2 dragStart;
    engine::Vec2 lastDragPos;
    engine::Vec2 restPos;
    engine::Vec2 unitPos;
    engine::Vec2 endPos;
    int state = StateIdle;
    int type = ScallopTypeNormal;
    float delay = 0.0f;
    float progressMax = 0.0f;
    float progress = 0.0f;
    float moveSoundTimer = 0.0f;
    float speed = 1.0f;
    float scaleFactor = 1.0f;
    float opacityFactor = 1.0f;
    float dragDistance = 0.0f;
};

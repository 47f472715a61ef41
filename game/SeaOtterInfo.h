#pragma once

#include "engine/core/Types.h"
#include "engine/graphics/Sprite.h"
#include "engine/graphics/SpriteBatchNode.h"
#include "game/GameObjectBase.h"

// A sea otter: pops up, bobs or drifts for a while and dives away, unless a scallop reaches it
// while it is afloat. Far otters carry a target marker (the sniper's targets).
class SeaOtterInfo : public GameObjectBase {
public:
    enum State : int {
        StateIdle = 0,
        StateInitStart = 1,
        StateStartAnime = 2,
        StateInitHit = 3,
        StateHitAnime = 4,
        StateInitEnd = 5,
        StateEndAnime = 6,
        StateWaitNextHit = 7,
        StateWaitDelete = 8,
    };

    // moveKind: 0 stays, 1 bobs, 2 sways sideways, 3 drifts up and down while swaying.
    static SeaOtterInfo* create(engine::SpriteBatchNode* batchNode, const engine::Vec2& position,
                                int moveKind, int amplitude, int durationUnits);
    ~SeaOtterInfo() override;

    bool Init(engine::SpriteBatchNode* batchNode, const engine::Vec2& position, int moveKind,
              int amplitude, int durationUnits);
    void tick(float dt) override;
    bool IsWaitDelete() override { return state == StateWaitDelete; }
    // -1 when a scallop at `point` misses; otherwise 0 for dead centre, growing sideways.
    int GetHitRate(const engine::Vec2& point);
    // Caught a scallop of `scallopType`.
    void Hit(int scallopType);
    bool IsSniperTarget() const { return !optionSprites.empty(); }
    // Out of play at once (the sniper took it).
    void Destroy() { state = StateWaitDelete; }

    int GetState() const { return state; }
    int GetHitCount() const { return hitCount; }
    int GetMoveKind() const { return moveKind; }
    float GetTimer() const { return timer; }
    const engine::Vec2& GetHomePos() const { return homePos; }
    const engine::Vec2& GetAwayPos() const { return awayPos; }

    // Scale at or below which an otter is far enough to carry the marker.
    static constexpr float kSniperTargetScale = 0.075f;

private:
    SeaOtterInfo() = default;
    void tickStateIdle(float dt);
    void tickStateInitStart(float dt);
    void tickStateInitHit(float dt);
    void tickStateWaitNextHit(float dt);
    void tickStateInitEnd(float dt);
    void tickMove(float dt);
    void StartAnimeEnd();
    void HitAnimeEnd();
    void EndAnimeEnd();
    void FadeoutOptionSprite();
    engine::Sprite* MakeSprite(const engine::Rect& frame, const engine::Vec2& position);

    engine::SpriteBatchNode* batchNode = nullptr;  // the scene's; outlives its objects
    engine::RefPtr<engine::Sprite> caughtSprite;
    engine::Vec2 homePos;
    engine::Vec2 awayPos;
    engine::Vec2* moveFrom = &homePos;
    engine::Vec2* moveTo = &awayPos;
    int state = StateIdle;
    int moveKind = 0;
    int amplitude = 0;
    int durationUnits = 0;
    int lastHitType = 0;
    int direction = 1;
    int hitCount = 0;
    float phase = 0.0f;
    float timer = 0.0f;
    float legDuration = 0.0f;
    float legProgress = 0.0f;
    float phaseRemainder = 0.0f;
};

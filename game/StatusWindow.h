#pragma once

#include <memory>
#include <vector>

#include "engine/core/Node.h"
#include "engine/core/Ref.h"
#include "engine/core/RefVector.h"
#include "engine/core/Touch.h"
#include "engine/core/Types.h"
#include "engine/graphics/Label.h"
#include "engine/graphics/Sprite.h"
#include "engine/graphics/SpriteBatchNode.h"
#include "shell/TextureUpdateWrapper.h"

class AppBase;
class CSettings;
class ValueSprite;

// The player's avatar, nickname, level, experience bar and the five per-round allowances
// (scallops, machine gun, laser, bomb, sniper). After a round the owner queues the round's
// experience with AddExp, calls tick every frame and passes touches; each full bar is a level-up
// at which the player raises one allowance by one. The title's status page only displays it.
//
// Positions are screen points of the window (origin top left, 320 x 480); the owner places the
// window node itself. Level, experience and allowances are written into the player record as
// they change; the record is saved once no experience is left to add.
class StatusWindow : public engine::Node, public TextureUpdateWrapper {
public:
    enum State : int {
        StateIdle = 0,
        StateInitAddExp = 1,
        StateAddExp = 2,
        StateInitLevelUp = 3,
        StateLevelUp = 4,
        StateInitUpgrade = 5,
        StateUpgrade = 6,
        StateInitPush = 7,
        StatePush = 8,
        StateQuit = 9,
        StateWaitQuitTap = 10,
    };

    // The last level (shown as 25) and the allowance caps.
    static constexpr int kLastLevel = 24;
    static constexpr int kScallopCap = 20;
    static constexpr int kItemCap = 6;
    static constexpr int kRowCount = 5;

    // A new window, set up and autoreleased; null when set-up fails. Item texts are the title's
    // status page's captions next to the allowances.
    static StatusWindow* create(bool showItemTexts);
    ~StatusWindow() override;

    // Experience needed to go from level L to L + 1; -1 from the last level on.
    static int GetNextExp(int level);
    // The most row i's allowance can be raised to.
    static int AllowanceCap(int row);

    // Queues experience (nothing at the last level) and starts adding it.
    void AddExp(int amount);
    // One frame; the owner calls it.
    void tick(float dt);
    // The owner's touches (screen points). True when the window used the touch.
    bool TouchBegan(engine::Touch* touch);
    bool TouchEnded(engine::Touch* touch);
    // The player tapped to close after the experience was added.
    bool IsWaitQuit() const { return state == StateQuit; }
    // Everything is added; a tap closes.
    bool IsWaitQuitTap() const { return state == StateWaitQuitTap; }
    // Re-reads the avatar type and nickname (after the player changed them).
    void UpdateAvatarInfo();
    // The nickname, or a grey note while there is none.
    void ShowNickName();

    int GetState() const { return state; }
    int GetSelectedUpgrade() const { return selectedUpgrade; }
    int GetPendingExp() const { return pendingExp; }
    // Whether row i (0 scallops, 1-4 items) offers a raise button in the current choice.
    bool HasUpgradeButton(int row) const;
    engine::Sprite* GetExpBar() const { return expBar; }
    const ValueSprite* GetLevelDisplay() const { return levelDisplay; }
    // Row 0 scallops, 1-4 the items.
    const ValueSprite* GetAllowanceDisplay(int row) const;
    engine::Label* GetNickNameLabel() const { return nickNameLabel; }
    engine::Sprite* GetAvatarSprite() const { return avatarSprite; }
    bool IsLevelUpShown() const { return levelUpShown; }

    // End calls of the animations.
    void ShowLevelUpStart();
    void ShowLevelUpEnd();
    void ShowPushEnd();

private:
    StatusWindow();
    bool Init(bool showItemTexts);

    void tickStateInitAddExp(float dt);
    void tickStateAddExp(float dt);
    void tickStateInitLevelUp(float dt);
    void tickStateInitUpgrade(float dt);
    void tickStateInitPush(float dt);

    // The level rises, the experience starts again from 0, the row (or none: -1) is raised;
    // reaching the last level sets every allowance to its cap.
    void LevelUp(int raisedRow);
    // Level and the five allowances on their displays.
    void UpdateStateus();
    // The bar for the record's experience at the current level.
    void UpdateExpBar();
    void SetBarFraction(float fraction);
    // The record's allowance of row i.
    int& Allowance(int row);
    // A window point (origin top left) in the window node's space.
    static engine::Vec2 WindowPoint(float x, float y);

    AppBase* app = nullptr;
    CSettings* settings = nullptr;
    engine::SpriteBatchNode* windowBatch = nullptr;
    engine::SpriteBatchNode* bannerBatch = nullptr;
    engine::Sprite* avatarSprite = nullptr;
    engine::Sprite* expBar = nullptr;
    engine::Sprite* upgradeButtons[kRowCount] = {};
    engine::RefVector<engine::Sprite> upgradeSprites;
    std::vector<std::unique_ptr<ValueSprite>> statusDisplays;
    std::vector<std::unique_ptr<ValueSprite>> upgradeDisplays;
    bool showItemTexts = false;
    bool levelUpShown = false;
    int state = StateIdle;
    int pendingExp = 0;
    int expShown = 0;
    int segmentEnd = 0;
    int selectedUpgrade = -1;
    float barTime = 0.0f;
    float barDuration = 1.0f;
    ValueSprite* levelDisplay = nullptr;
    ValueSprite* scallopDisplay = nullptr;
    ValueSprite* machineGunDisplay = nullptr;
    ValueSprite* laserDisplay = nullptr;
    ValueSprite* bombDisplay = nullptr;
    ValueSprite* sniperDisplay = nullptr;
    engine::Label* nickNameLabel = nullptr;
};

#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/RefVector.h"
#include "engine/core/Scene.h"
#include "engine/core/Touch.h"
#include "engine/core/Types.h"
#include "engine/graphics/Label.h"
#include "engine/graphics/Sprite.h"
#include "engine/graphics/SpriteBatchNode.h"
#include "game/GameObjectBase.h"
#include "game/Replay.h"
#include "game/RoundRandom.h"
#include "game/ScallopInfo.h"
#include "game/SeaOtterInfo.h"
#include "game/SupportInfoCountUp.h"
#include "net/SocketManagerDelegate.h"
#include "savedata/SettingsInfo.h"
#include "shell/LayerBase.h"
#include "shell/MessageBoxView.h"
#include "shell/ValueSprite.h"

class AppBase;
class CSettings;
class StatusWindow;

// The play scene: the support screen before the round, the round itself (throwing, items,
// sniper mode, scoring, otters) and, after it, the round's end. One integer state selects the one
// handler the frame update runs and the handlers touches go to.
class GameMainLayer : public LayerBase,
                      public SocketManagerDelegate,
                      public MessageBoxViewDelegate {
public:
    enum State : int {
        StateNone = 0,  // before set-up; after the scene has been replaced
        StateWaitFadeIn = 1,
        StateInitSetSupport = 2,
        StateInitWaitSupportInfo = 3,
        StateWaitSupportInfo = 4,
        StateInitSupport = 5,
        StateWaitEndSupportInfo = 6,
        StateInitCountupSupport = 7,
        StateCountupSupport = 8,
        StateSupportShown = 9,  // OK button waits
        StateInitCloseSupport = 10,
        StateCloseSupport = 11,  // CloseSupportEnd moves on
        StateInitReady = 12,
        StateReady = 13,  // ReadyEnd moves on
        StatePlay = 14,
        StateMoveScallop = 15,
        StateInitSniper = 16,
        StateSniper = 17,
        StateInitSniperFire = 18,
        StateSniperFire = 19,  // SniperFireEnd moves on
        StateInitSniperFireHit = 20,
        StateSniperFireHit = 21,  // SniperFireHitEnd moves on
        StateInitSniperFireMiss = 22,
        StateSniperFireMiss = 23,
        StateInitEndSniper = 24,
        StateInitFinish = 25,
        StateFinishShown = 26,
        StateInitExp = 27,
        StateExp = 28,
        StateInitGetCountBonus = 30,
        StateGetCountBonus = 31,
        StateInitFadeToTitle = 32,
        StateFadeToTitle = 33,
    };

    // The working copy of the record's gameStatusInfo group (level, experience, scallops, the
    // four items); item i (1-4) is at kStatusItemBase + i.
    enum GameStatusIndex : int {
        kStatusItemBase = 2,
        kStatusCount = 7,
    };

    // A new scene holding a new play layer as its only child (null when set-up fails).
    static engine::Scene* scene();
    // A new play layer, set up and autoreleased; null when set-up fails.
    static GameMainLayer* create();
    ~GameMainLayer() override;

    // --- engine ---------------------------------------------------------------------------
    void update(float dt) override;
    void onTouchesBegan(const engine::TouchSet& touches) override;
    void onTouchesMoved(const engine::TouchSet& touches) override;
    void onTouchesEnded(const engine::TouchSet& touches) override;
    void onTouchesCancelled(const engine::TouchSet& touches) override;
    bool init() override;

    // --- callbacks ------------------------------------------------------------------------
    // The socket manager's answer to ReqSupport (engine thread): records the supporter and, while
    // the scene still waits for it (state 4), moves on to the support list.
    void OnRecvGameResSupport(const char* nickName, int avatarType) override;
    void OnClickButton(MessageBoxView* box, int button) override;

    // --- play -----------------------------------------------------------------------------
    // Scallops-left display, the four item counts and the icons (greyed at 0).
    void UpdateItemCount();
    // Selects item `type` (1-4), or deselects when it is already selected; 4 enters or leaves
    // sniper mode.
    void ChangeScallopType(int type, bool playSound);
    // Flying score digits at a layer point; they rise by 132 x height (height capped at 0.75).
    void AddScoreEffect(const engine::Vec2& position, int points, float height, int zOrder);
    // Draws what is lower on the screen in front.
    void UpdateSpriteZOrder();
    // The first otter that carries the sniper marker, or null.
    SeaOtterInfo* GetSniperTarget() const;

    // The play screen's words, one picture per language (AppBase::LocalizedPicture).
    static constexpr const char* kHudTextFile = "hud_text.png";
    // Name banner of item `type` (1-4) in kHudTextFile.
    static constexpr engine::Rect ItemNameFrame(int type) {
        return engine::Rect(0, 16.0f * static_cast<float>(type - 1), 224, 16);
    }
    static constexpr engine::Rect kSniperFireFrame{0, 64, 168, 70};
    static constexpr engine::Rect kSniperCaptionFrame{0, 134, 160, 16};
    // Just over the HUD's batch (z 511) and under the digits (512).
    static constexpr int kHudZ = 511;

    // --- read-outs (tests, the round's end) -----------------------------------------------
    int GetState() const { return state; }
    int GetScore() const { return score; }
    int GetHitCount() const { return hitCount; }
    int GetScallopsLeft() const { return scallopsLeft; }
    int GetScallopType() const { return scallopType; }
    int GetItemCount(int item) const { return gameStatus.at(kStatusItemBase + item); }
    const std::array<int, kStatusCount>& GetGameStatus() const { return gameStatus; }
    const engine::RefVector<GameObjectBase>& GetObjects() const { return objects; }
    ScallopInfo* GetCurrentScallop() const { return currentScallop.get(); }
    engine::Sprite* GetItemIcon(int item) const { return itemIcons.at(item - 1).get(); }
    engine::Sprite* GetItemCursor() const { return itemCursor.get(); }
    engine::Sprite* GetItemNameBanner() const { return itemNameBanner.get(); }
    engine::Sprite* GetOkButton() const { return okButton.get(); }
    engine::Sprite* GetSniperFireButton() const { return sniperFireButton.get(); }
    engine::Sprite* GetScopeSprite(int i) const;
    engine::Label* GetMessageLabel() const { return messageLabel.get(); }
    const std::vector<SupportInfo>& GetSupportEntries() const { return supportEntries; }
    const std::string& GetSupportNickName() const { return supportNickName; }
    int GetSupportAvatarType() const { return supportAvatarType; }
    const engine::RefVector<SupportInfoCountUp>& GetCountUps() const { return countUps; }
    ValueSprite* GetScoreDisplay() const { return scoreDisplay.get(); }
    // The round's play is over (state 25 reached).
    bool IsRoundOver() const { return roundOver; }

private:
    GameMainLayer();

    // Frame step by state (one handler per state).
    void tickState(float dt);
    void tickStateWaitFadeIn(float dt);
    // Support (before the round).
    void tickStateInitSetSupport(float dt);
    void tickStateInitWaitSupportInfo(float dt);
    void tickStateWaitSupportInfo(float dt);
    void tickStateInitSupport(float dt);
    void tickStateWaitEndSupportInfo(float dt);
    void tickStateInitCountupSupport(float dt);
    void tickStateCountupSupport(float dt);
    void tickStateInitCloseSupport(float dt);
    void ShowInitSupportEnd();
    void CloseSupportEnd();
    // An answer must never reach a destroyed scene: drops this scene's pending request.
    void CancelSupportRequest();
    // Play.
    void tickStateInitReady(float dt);
    void ReadyEnd();
    void tickStateMoveScallop(float dt);
    void tickGameObject(float dt);
    void tickPutScallopInfo(float dt);
    void SpawnSeaOtter(bool sniperTargetOnField);
    void ExplodeBomb(const engine::Vec2& p);
    ScallopInfo* MakeFollower(const engine::Vec2& dragStart);
    // Sniper.
    void tickStateInitSniper(float dt);
    void tickStateSniper(float dt);
    void tickStateInitSniperFire(float dt);
    void tickStateInitSniperFireHit(float dt);
    void tickStateInitSniperFireMiss(float dt);
    void tickStateSniperFireMiss(float dt);
    void tickStateInitEndSniper(float dt);
    void SniperFireEnd();
    void SniperFireHitEnd();
    void SniperFireMissAnimeEnd();
    // Round end (states 25-33): GameMainLayerRoundEnd.cpp.
    void tickStateInitFinish(float dt);

    // Touches, one at a time.
    void TouchBegan(engine::Touch* touch);
    void TouchMoved(engine::Touch* touch);
    void TouchEnded(engine::Touch* touch);
    void TouchBeganPlay(engine::Touch* touch);
    void TouchBeganSniper(engine::Touch* touch);
    void TouchEndedMoveScallop(engine::Touch* touch);
    void TouchEndedSupport(engine::Touch* touch);
    void PressOkButton(engine::Touch* touch);
    // The touch that pressed the OK button ends: true when it ends on the button; otherwise the
    // button shows `upFrame` again. Either way it is no longer pressed.
    bool ReleaseOkButton(engine::Touch* touch, const engine::Rect& upFrame);
    // Item icon taps shared by play and sniper mode.
    void TouchItemIcons(const engine::Vec2& point);

    // Set-up helpers.
    engine::SpriteBatchNode* AddBatch(const char* file, size_t capacity, int zOrder);
    engine::Sprite* AddSprite(engine::SpriteBatchNode* batch, const engine::Rect& frame,
                              const engine::Vec2& screenPoint, engine::Node* parent, int zOrder);
    engine::Label* MakeLabel(const std::string& text, float fontSize, const engine::Size& box,
                             const engine::Vec2& screenPoint);
    // A frame of the HUD's words in the player's language (AppBase::LocalizedPicture of
    // kHudTextFile), a child of the layer.
    engine::Sprite* AddHudText(const engine::Rect& frame, const engine::Vec2& screenPoint,
                               int zOrder);
    std::string LocalizedText(const std::string& key) const;
    // The counter of a support item type (0 is the scallop).
    int* CounterOfItem(int itemType);

    AppBase* app = nullptr;
    CSettings* settings = nullptr;
    engine::RefPtr<engine::SpriteBatchNode> backgroundBatch;
    engine::RefPtr<engine::SpriteBatchNode> objectBatch;
    engine::RefPtr<engine::SpriteBatchNode> scopeBatch;
    engine::RefPtr<engine::SpriteBatchNode> scopeFrameBatch;
    engine::RefPtr<engine::SpriteBatchNode> hudBatch;
    engine::RefPtr<engine::SpriteBatchNode> resultBatch;
    engine::RefPtr<engine::SpriteBatchNode> bonusBatch;
    engine::RefPtr<engine::SpriteBatchNode> digitBatch;
    std::array<engine::RefPtr<engine::Sprite>, 2> waveSprites;
    std::array<engine::RefPtr<engine::Sprite>, 4> itemIcons;
    engine::RefPtr<engine::Sprite> itemCursor;
    engine::RefPtr<engine::Sprite> itemNameBanner;
    engine::RefPtr<engine::Sprite> sniperFireButton;
    engine::RefPtr<engine::Sprite> okButton;
    engine::RefPtr<engine::Sprite> quitHint;
    engine::RefVector<engine::Sprite> scopeSprites;
    engine::RefVector<engine::Node> supportEntrySprites;
    engine::RefVector<engine::Node> overlaySprites;
    std::unique_ptr<ValueSprite> scoreDisplay;
    std::unique_ptr<ValueSprite> scallopsLeftDisplay;
    std::array<std::unique_ptr<ValueSprite>, 4> itemCountDisplays;
    engine::RefPtr<ScallopInfo> currentScallop;
    engine::RefPtr<engine::Label> messageLabel;
    engine::Touch* dragTouch = nullptr;  // compared only; the director keeps it alive
    engine::RefVector<GameObjectBase> objects;
    std::array<int, kStatusCount> gameStatus = {0, 0, 15, 1, 1, 1, 1};
    int state = StateNone;
    int supportAvatarType = -1;
    int pressedButton = 0;
    int score = 0;
    int hitCount = 0;
    int scallopsLeft = 15;
    int scallopType = ScallopTypeNormal;
    int iconAdId = 0;
    unsigned sniperSoundId = 0;
    bool supportShowing = false;
    bool roundOver = false;
    bool supportRequested = false;
    float bgmVolume = 1.0f;
    float timer = 0.0f;
    // Seconds the support status line keeps a failure text on screen before the list replaces it.
    float messageHold = 0.0f;
    float putTimer = 0.0f;
    float sniperClockRemainder = 0.0f;
    float sniperTargetTimer = 0.0f;
    float sniperPhase = 0.0f;
    float sniperSpeedPhase = 1.0f;
    StatusWindow* statusWindow = nullptr;
    engine::RefPtr<SeaOtterInfo> sniperTarget;
    std::string supportNickName;
    std::vector<SupportInfo> supportEntries;
    engine::RefVector<SupportInfoCountUp> countUps;
    MessageBoxView* messageBox = nullptr;

    // ---- round end, states 25-33 (GameMainLayerRoundEnd.cpp) ----
public:
    // Rank of a round's score: 0 below 1000, one more per 1000 points, 5 from 5000 on.
    static int RankOfScore(int roundScore);
    // Ends the round at once with this result: state 25 runs on the next frame (tests, demos).
    void StartRoundEnd(int roundScore, int roundHitCount);
    StatusWindow* GetStatusWindow() const { return statusWindow; }
    MessageBoxView* GetMessageBox() const { return messageBox; }
    engine::Sprite* GetQuitHint() const { return quitHint.get(); }
    int GetIconAdId() const { return iconAdId; }

private:
    void tickStateInitExp(float dt);
    void tickStateExp(float dt);
    void tickStateInitGetCountBonus(float dt);
    void tickStateInitFadeToTitle(float dt);
    void PlayEffect14();
    void FinishEnd();
    void StateInitGetCountBonusEnd();
    // Touches of states 26, 28 and 31.
    void TouchEndedFinish(engine::Touch* touch);
    void TouchBeganExp(engine::Touch* touch);
    void TouchEndedExp(engine::Touch* touch);
    void TouchEndedCountBonus(engine::Touch* touch);
    // The status window was closed: the bonus screen, or straight back to the title.
    void LeaveExp();
    void OpenMessageBox(int type, const char* textKey, int zOrder);
    void CloseMessageBox();
    void ReplaceWithTitle();
    // ---- end of round end ----

    // ---- replays (GameMainLayerReplay.cpp) ----
public:
    // A scene whose play layer plays `replay` (kept by the caller for the scene's life): the
    // record it reads must already hold the replay's start (ReplayPlayer writes it), the
    // connection answers, the support answer, frame times and touches come from the replay, and
    // the round's end stays on this scene instead of going to the title.
    static engine::Scene* sceneForReplay(const Replay* replay);
    // Whether new rounds record themselves (on by default; the benchmark compares).
    static void SetRecordingEnabled(bool on);
    // Told of each round that reaches its end while recording (by default: ReplayStore keeps
    // it in <data>/replays/). Empty restores the default.
    static void SetFinishedRoundHandler(std::function<void(const Replay&)> handler);
    // Told after each frame of a round, with the frames it has run (screenshots of one frame).
    static void SetFrameHandler(std::function<void(uint32_t frames)> handler);

    // Frames the round has run (its updates until its end).
    uint32_t GetFrame() const { return frame; }
    // The digest of the round's state: scallops, otters, items, score and the state machine.
    uint64_t Digest() const;
    const std::vector<Replay::FrameDigest>& GetFrameDigests() const { return frameDigests; }
    // The round reached its end (the hand-over to the title).
    bool IsReplayFinished() const { return replayFinished; }
    uint64_t GetFinalDigest() const { return finalDigest; }
    // The recording so far (null when not recording): a round that fails can still be saved.
    const Replay* GetRecording() const { return recording.get(); }
    uint64_t GetRandomSeed() const { return random.GetSeed(); }
    // Playback: the support answer as it reached the round.
    void DeliverReplayAnswer(const Replay::Event& answer);
    // Playback: run at the start of each of the round's frames (the input that came during it).
    void SetFrameStartHandler(std::function<void()> handler) { frameStart = std::move(handler); }
    void onBackKey() override;

private:
    // The connection, as the round saw it: recorded answer by answer, played back in order.
    bool IsOnline();
    bool HasSupportChannel();
    void RecordTouches(Replay::EventKind kind, const engine::TouchSet& touches);
    void FinishReplay();
    Replay::Event NewEvent(Replay::EventKind kind) const;
    // Seeds the round's generator (from the replay, else from the process's) and, when
    // recording, notes what the round reads from the record.
    void StartReplay();
    static void NotifyFrame(uint32_t frames);
    // Recording: notes how the round's pictures are sampled; playback: samples them so.
    void MatchReplayLook();

    const Replay* playback = nullptr;
    std::unique_ptr<Replay> recording;
    RoundRandom random;
    uint32_t frame = 0;
    uint64_t lastUpdateStep = UINT64_MAX;  // the director's frame of the round's last update
    std::function<void()> frameStart;
    size_t onlineAnswer = 0;  // playback: the next recorded connection answer
    bool replayFinished = false;
    uint64_t finalDigest = 0;
    std::vector<Replay::FrameDigest> frameDigests;
    // ---- end of replays ----
};

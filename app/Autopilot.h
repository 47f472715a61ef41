#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/Types.h"

class GameMainLayer;
class StorageNotice;
class TitleLayer;

// Plays one session of the game as a new player would, by touches at screen points: the title,
// the first-run nickname prompt (typing a nickname, so that the server gets an account), the start,
// the support screen, a round of real flicks at the otters, the result, the experience window
// (taking a raise when a level is gained), the bonus after the first round, back to the title and
// once round its ring of pages with the right arrow. A screenshot of each screen is saved into a
// folder. It runs from its own per-frame update on the engine's scheduler and ends the director
// when the session is over.
//
// States, one method each: waiting for a screen, acting on it, then the next.
class Autopilot : public engine::Ref {
public:
    struct Options {
        std::string shotsDir;  // screenshots "<n>-<screen>.png"; none when empty
        // Saves the frame just drawn as PNG (the runner's renderer); null: no screenshots.
        std::function<bool(const std::string& path)> saveFrame;
        // Told of each step in plain words ("title", "round: 12 flicks, score 3400", ...).
        std::function<void(const std::string& line)> report;
        std::string nickname = "Otter";  // typed into the first-run prompt (8 characters at most)
        float screenLimit = 60.0f;       // game seconds a screen may take before the session fails
        bool endDirector = true;         // end the director when done (the runner); tests keep it
        // An item (1 machine gun, 2 laser, 3 bomb, 4 sniper) used once, before the first flick;
        // the sniper fires one shot when it can and leaves. 0: none.
        int item = 0;
    };

    enum State : int {
        StateWaitTitle = 0,
        StateTapStart = 1,
        StateNickname = 12,
        StateWaitPlay = 2,
        StatePlay = 3,
        StateFlick = 4,
        StateResult = 5,
        StateExperience = 6,
        StateBonus = 7,
        StateWaitTitleAgain = 8,
        StateTour = 9,
        StateDone = 10,
        StateFailed = 11,
    };

    // Autoreleased; scheduled on the director at once.
    static Autopilot* create(const Options& options);
    ~Autopilot() override;

    void update(float dt);

    State GetState() const { return state_; }
    bool IsOver() const { return state_ == StateDone || state_ == StateFailed; }
    bool Succeeded() const { return state_ == StateDone; }
    const std::string& GetFailure() const { return failure_; }
    int GetFlicks() const { return flicks_; }
    int GetScore() const { return score_; }
    // Support entries the round started with.
    int GetSupporters() const { return supporters_; }
    const std::vector<std::string>& GetShots() const { return shots_; }
    // Every screen the session passed, in order, with or without screenshots ("title", "play",
    // "level-up", "experience", "bonus", ...).
    const std::vector<std::string>& GetScreens() const { return screens_; }

private:
    explicit Autopilot(const Options& options);

    void tickStateWaitTitle(float dt);
    void tickStateTapStart(float dt);
    void tickStateNickname(float dt);
    void tickStateWaitPlay(float dt);
    void tickStatePlay(float dt);
    void tickStateFlick(float dt);
    void tickStateResult(float dt);
    void tickStateExperience(float dt);
    void tickStateBonus(float dt);
    void tickStateWaitTitleAgain(float dt);
    void tickStateTour(float dt);

    void Enter(State next);
    void Fail(const std::string& why);
    void Finish();
    void Shot(const std::string& name);
    void Report(const std::string& line);
    void Tap(const engine::Vec2& screenPoint);
    // The screen point to pull the scallop back to so that it flies at an otter (or straight up).
    engine::Vec2 AimPoint() const;
    static TitleLayer* RunningTitle();
    static GameMainLayer* RunningPlay();

    Options options_;
    State state_ = StateWaitTitle;
    float stateTime_ = 0.0f;  // game seconds in the current state
    int flickStep_ = 0;
    int nicknameStep_ = 0;
    engine::Vec2 flickEnd_;
    int flicks_ = 0;
    int score_ = 0;
    int supporters_ = 0;
    int shotNumber_ = 0;
    int pagesSeen_ = 0;
    const void* titlePage_ = nullptr;  // the page the tour started from (compared, never used)
    // The storage notice last reported, held so that a later one never shares its address.
    engine::RefPtr<StorageNotice> noticeSeen_;
    bool noticeShot_ = false;  // ... and its screenshot taken
    bool supportShot_ = false;
    float countUpTime_ = 0.0f;
    bool playShot_ = false;
    bool itemUsed_ = false;
    bool sniperFired_ = false;
    bool levelUpShot_ = false;
    std::string failure_;
    std::vector<std::string> shots_;
    std::vector<std::string> screens_;
};

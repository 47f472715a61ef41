#pragma once

#include <optional>

#include "engine/platform/Application.h"
#include "shell/AppBase.h"

class SocketManager;

// The game's application object: the three lifecycle handlers the engine calls. One instance a
// process (the library's renderer start entry or the desktop runner makes it).
class GameApp : public AppBase, public engine::Application {
public:
    GameApp();
    ~GameApp() override;

    // The running application as a GameApp; null when none runs.
    static GameApp* GetInstance();

    // Design screen 320 x 480 (show-all), 60 frames a second, random generator seeded and
    // "Init Random = %d" logged, player record loaded, texture update manager made, socket
    // manager made, launch scene run.
    bool applicationDidFinishLaunching() override;
    // Effects stop, animation stops, and playing music pauses (remembered for the foreground).
    void applicationDidEnterBackground() override;
    // Animation starts, remembered music resumes, the texture refresh is marked, rollover reset.
    void applicationWillEnterForeground() override;
    // During a round the close button asks the quit question (false: the game goes on until the
    // player answers); elsewhere, and when the question is already open, it closes at once.
    bool applicationShouldClose() override;

    // The game server's requests (made by the launch handler; null before).
    SocketManager* GetSocketManager() const { return socketManager_; }
    // Sends the round's score; scores above kMaxSentScore are not sent at all.
    void SendScore(int score);
    static constexpr int kMaxSentScore = 999999;
    // Reports a tap on a promoted app's icon (screen type 0: apps page, 1: recommendation).
    void SendAppIconClick(int screenType, int appNo);

    // When the running scene's child with tag 1 is the title layer: its TouchCancel.
    void TouchCancel();

    // Seeds the launch with this value instead of the time (the desktop runner's --seed).
    void SetRandomSeed(std::optional<long> seed) { randomSeed_ = seed; }
    // The value the launch logged ("Init Random = %d").
    int GetInitRandom() const { return initRandom_; }

private:
    // One reference of ours, released with the application.
    SocketManager* socketManager_ = nullptr;
    std::optional<long> randomSeed_;
    int initRandom_ = -1;
};

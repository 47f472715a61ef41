#pragma once

#include <memory>
#include <optional>

#include "engine/platform/Application.h"
#include "shell/AppBase.h"

class PromoTitleHooks;

// The game's application object and the composition root: it makes the app-wide managers, runs
// the launch scene and fills the hand-overs to the screens above the shell (the title scene, the
// promotion managers and hooks). Only the two programs (the desktop runner and the JNI library)
// and tests of the whole game link it; screens reach the application as AppBase. One instance a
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

    // TitleLayer::scene().
    engine::Scene* CreateTitleScene() override;
    // The running scene plays a round (GameMainLayer) that is not over yet.
    bool IsRoundInProgress() override;
    // The ad mediation, then the app-info download.
    void TickAppManagers(float dt) override;

    // Hands the title the promotion library's pieces (the launch does; so may a test that runs
    // the title without the launch scene).
    void InstallTitlePromotion();

    // When the running scene's child with tag 1 is the title layer: its TouchCancel.
    void TouchCancel();

    // Seeds the launch with this value instead of the time (the desktop runner's --seed).
    void SetRandomSeed(std::optional<long> seed) { randomSeed_ = seed; }
    // The value the launch logged ("Init Random = %d").
    int GetInitRandom() const { return initRandom_; }

protected:
    void RotateAdMediation(AdRotation how) override;

private:
    std::unique_ptr<PromoTitleHooks> titlePromotion_;
    std::optional<long> randomSeed_;
    int initRandom_ = -1;
};

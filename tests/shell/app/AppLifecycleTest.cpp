// GameApp's background and foreground handlers, and the JNI entry points' application side.

#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Director.h"
#include "engine/core/NotificationCenter.h"
#include "engine/core/Ref.h"
#include "engine/services/FileUtils.h"
#include "net/CPacketScoreSendScore.h"
#include "net/PacketFactory.h"
#include "net/SocketManager.h"
#include "promo/AdMediationManager.h"
#include "promo/CAppInfoDownloadManager.h"
#include "savedata/CSettings.h"
#include "shell/AppLog.h"
#include "shell/GameAppJni.h"
#include "shell/LaunchLayer.h"
#include "shell/Native.h"
#include "shell/TextureUpdateManager.h"
#include "shell/jni/JniHooks.h"
#include "tests/shell/app/ShellAppFixture.h"
#include "tests/support/ScriptedPeer.h"
#include "tests/support/TempFolder.h"
#include "title/PromoHooks.h"
#include "title/TitleNodeBase.h"

namespace shell_app_test {
namespace {

using ShellAppLifecycle = ShellAppTest;

TEST_F(ShellAppLifecycle, BackgroundWithoutMusicStartsNoneOnReturn) {
    GameApp& app = Launch();
    app.PlayEffect("se01", true);
    // Clearing after launch and the effect means the counts below cover only leaving and
    // returning.
    audio_->clearCalls();

    app.enterBackground();
    EXPECT_EQ(audio_->count("stopAllEffects"), 1u);
    EXPECT_TRUE(audio_->loopingEffects().empty());
    EXPECT_FALSE(engine::Director::getInstance()->isAnimating());
    EXPECT_EQ(audio_->count("pauseMusic"), 0u);

    app.enterForeground();
    EXPECT_TRUE(engine::Director::getInstance()->isAnimating());
    EXPECT_EQ(audio_->count("resumeMusic"), 0u);
    EXPECT_EQ(audio_->count("playMusic"), 0u);
    EXPECT_FALSE(audio_->isMusicPlaying());
    // A texture update is left pending on return even when there is no music to bring back.
    EXPECT_TRUE(app.GetTextureUpdateManager()->IsUpdatePending());
}

TEST_F(ShellAppLifecycle, MusicPlayingWhenLeavingResumesWithoutAskingTheSettingAgain) {
    GameApp& app = Launch();
    app.PlayBackgroundMusic("bgm1", true);
    // Whether music comes back depends on its state at the moment of leaving, so the test stops
    // here if the track isn't playing.
    ASSERT_TRUE(audio_->isMusicPlaying());

    app.enterBackground();
    EXPECT_TRUE(audio_->isMusicPaused());
    // Turned off while away: the track that was playing still comes back.
    app.GetSetting()->settingMusic = false;
    app.enterForeground();
    EXPECT_TRUE(audio_->isMusicPlaying());

    // Paused by the game before leaving: not playing, so it stays paused.
    app.PauseBackgroundMusic(true);
    app.enterBackground();
    app.enterForeground();
    EXPECT_TRUE(audio_->isMusicPaused());
}

TEST_F(ShellAppLifecycle, ScoresAboveTheLimitAreNotSent) {
    ScriptedPeer server;
    // Host and port are set before Launch, so the app finds the test peer whether it reads them at
    // launch or when sending.
    host_.settings["GameServerHost"] = "127.0.0.1";
    host_.settings["GameServerPort"] = std::to_string(server.Port());
    GameApp& app = Launch();
    ASSERT_NE(app.GetSocketManager(), nullptr);

    // 1000000 and 999999 sit on either side of the limit. The refused score goes first, because
    // once a connection is under way an idle socket manager could no longer be expected.
    app.SendScore(1000000);
    EXPECT_TRUE(app.GetSocketManager()->IsStateIdle());
    EXPECT_FALSE(server.Accept(200));

    app.SendScore(999999);
    // The manager leaves idle inside SendScore itself, before a frame has been stepped.
    EXPECT_FALSE(app.GetSocketManager()->IsStateIdle());
    ASSERT_TRUE(server.Accept());
    ASSERT_TRUE(server.SendPacket({0, 0, 0, 1, 0, 0, 0, 1}));  // the server's greeting
    std::optional<ScriptedPeer::Bytes> packet;
    // Short frames, so the launch screen stays where it is while the network works.
    for (int i = 0; i < 200 && !packet; ++i) {
        // At most 200 frames of 0.001 add up to 0.2 of game time. The bound turns a packet that
        // doesn't arrive into a failed assertion instead of a hang.
        director_.step(0.001f);
        packet = server.ReadPacket(10);
    }
    ASSERT_TRUE(packet.has_value());
    auto parsed = ParsePacket(packet->data(), packet->size());
    // The cast gives null both for a failed parse and for another packet type, so one assertion
    // covers both. The pointer refers to the object owned by parsed.
    auto* score = dynamic_cast<CPacketScoreSendScore*>(parsed.get());
    ASSERT_NE(score, nullptr);
    EXPECT_EQ(score->GetScore(), 999999);
}

// What the host answers for its asset and files folders, and what the file utilities use after.
TEST_F(ShellAppLifecycle, HostFoldersAreUsedOnlyWhenAbsolute) {
    engine::FileUtils* files = engine::FileUtils::getInstance();
    // Taken as copies, because the cases change both values. They serve as the baseline for
    // comparison and for restoring afterwards.
    const std::vector<std::string> searchPaths = files->getSearchPaths();
    const std::string fallback = files->getWritablePath();
    testing_support::TempFolder assets("st-host-assets");
    testing_support::TempFolder own("st-host-files");
    // TempFolder paths end with '/'. Dropping the last character turns "/tmp/x/" into "/tmp/x",
    // the form that needs its slash added.
    const std::string assetsDir = assets.path().substr(0, assets.path().size() - 1);
    const std::string ownDir = own.path().substr(0, own.path().size() - 1);
    // An unset optional leaves the key out of the host's settings, while "" is stored as an empty
    // answer.
    struct Case {
        const char* name;
        std::optional<std::string> resource;
        std::optional<std::string> writable;
        bool assetsUsed;  // taken as absolute folders ending with '/'
        bool ownUsed;
        std::vector<std::string> log;
    };
    // Absent and empty answers are ignored silently, while a relative path logs one line. The last
    // case shows that the two folders are judged separately: a rejected files folder doesn't stop
    // the asset folder from being used.
    const Case cases[] = {
        {"no answer", std::nullopt, std::nullopt, false, false, {}},
        {"empty answers", "", "", false, false, {}},
        {"absolute, no trailing slash", assetsDir, ownDir, true, true, {}},
        {"absolute with trailing slash", assets.path(), own.path(), true, true, {}},
        {"relative",
         "assets",
         "files/",
         false,
         false,
         {"ResourcePath \"assets\" from the host is not absolute: ignored",
          "WritablePath \"files/\" from the host is not absolute: ignored"}},
        {"each on its own",
         assetsDir,
         "./files",
         true,
         false,
         {"WritablePath \"./files\" from the host is not absolute: ignored"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the previous case's answers, which would otherwise stand in for an optional left
        // unset here.
        host_.settings.clear();
        if (c.resource) {
            host_.settings[setting::kResourcePath] = *c.resource;
        }
        if (c.writable) {
            host_.settings[setting::kWritablePath] = *c.writable;
        }
        std::vector<std::string> lines;
        // The sink holds a reference to lines, which ends with this pass, so it is replaced right
        // after UseHostFolders.
        SetAppLogSink([&](const std::string& line) { lines.push_back(line); });
        UseHostFolders();
        SetAppLogSink([](const std::string&) {});

        std::vector<std::string> wantPaths = searchPaths;
        if (c.assetsUsed) {
            // The host's folder goes after the existing search paths, so those are still searched
            // first.
            wantPaths.push_back(assets.path());
        }
        EXPECT_EQ(files->getSearchPaths(), wantPaths);
        EXPECT_EQ(files->getWritablePath(), c.ownUsed ? own.path() : fallback);
        EXPECT_EQ(lines, c.log);
        // Without this, accepted folders would pile up and the next case would start from the
        // wrong baseline. A failed EXPECT doesn't leave the function, so the restore still runs.
        files->setSearchPaths(searchPaths);
        files->setWritablePath(fallback);
    }
}

TEST_F(ShellAppLifecycle, RendererStartCreatesOneAppThenReloadsAndPostsOnLaterCalls) {
    // The host's files folder is set before the app reads its record there.
    testing_support::TempFolder own("st-host-files");
    host_.settings[setting::kWritablePath] = own.path();
    InstallGameAppJniHooks();
    JniHooks& hooks = GetJniHooks();
    ASSERT_TRUE(hooks.rendererStart);

    hooks.rendererStart(640, 960);
    GameApp* app = JniGameApp();
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(GameApp::GetInstance(), app);
    EXPECT_TRUE(app->isLaunched());
    EXPECT_NE(app->GetSetting(), nullptr);
    EXPECT_TRUE(engine::FileUtils::getInstance()->isFileExist(own.path() + "UserDefault.xml"));
    engine::Scene* launch = engine::Director::getInstance()->getRunningScene();
    ASSERT_NE(launch, nullptr);

    int posted = 0;
    engine::NotificationCenter::getInstance().addObserver(this, engine::kEventComeToForeground,
                                                          [&](engine::Ref*) { ++posted; });
    hooks.rendererStart(640, 960);
    EXPECT_EQ(JniGameApp(), app);
    EXPECT_EQ(engine::Director::getInstance()->getRunningScene(), launch);
    EXPECT_EQ(posted, 1);

    // Frames, pause and resume reach the app; the host's exit ends the director.
    hooks.renderFrame();
    hooks.pause();
    EXPECT_FALSE(engine::Director::getInstance()->isAnimating());
    hooks.resume();
    EXPECT_TRUE(engine::Director::getInstance()->isAnimating());
    EXPECT_TRUE(hooks.backKey());
    EXPECT_EQ(host_.callsOf("ShowQuitMessageBox").size(), 1u);
    hooks.exitDirector();
    director_.step();  // the host's exit runs on the engine thread
    EXPECT_TRUE(engine::Director::getInstance()->isEnded());

    engine::NotificationCenter::getInstance().removeAllObservers(this);
    engine::Director::reset();
    ResetJniGameAppForTests();
    hooks = JniHooks{};
}

TEST_F(ShellAppLifecycle, LaunchStartsThePromotionAndTheHostRotatesAdsOnlyOnline) {
    host_.online = false;  // no download: the managers read the (empty) cache
    InstallGameAppJniHooks();
    JniHooks& hooks = GetJniHooks();
    hooks.rendererStart(640, 960);
    GameApp* app = JniGameApp();
    ASSERT_NE(app, nullptr);
    AdMediationManager* ads = app->GetAdMediationManager();
    EXPECT_EQ(ads->GetState(), AdMediationManager::StateSettingDownload);
    EXPECT_EQ(app->GetAppInfoDownloadManager()->GetState(), CAppInfoDownloadManager::StateInit);
    // The title's promotion pieces are there.
    ASSERT_NE(app->GetPromoHooks(), nullptr);
    engine::RefPtr<TitleNodeBase> appsPage(
        app->GetPromoHooks()->AsPage(app->GetPromoHooks()->CreateAppsPage(212)));
    EXPECT_NE(appsPage, nullptr);

    // The title scene the launch screen hands over to ticks both managers through to their ends.
    director_.stepFor(2.0f);
    EXPECT_EQ(ads->GetState(), AdMediationManager::StateIdle);
    EXPECT_TRUE(app->GetAppInfoDownloadManager()->IsStateIdle());
    EXPECT_EQ(host_.callsOf("SelectViewAd").size(), 1u);

    ASSERT_TRUE(hooks.rotateAd);
    hooks.rotateAd();  // offline: nothing
    director_.step();
    EXPECT_EQ(ads->GetState(), AdMediationManager::StateIdle);
    host_.online = true;
    hooks.rotateAd();
    // Not on the host's thread: at the next frame, which also ticks the mediation (past the only
    // network, back to the first after a wait).
    EXPECT_EQ(ads->GetState(), AdMediationManager::StateIdle);
    director_.step();
    EXPECT_EQ(ads->GetState(), AdMediationManager::StateSelectAd);
    EXPECT_EQ(ads->GetCurrentAd(), 0);

    engine::Director::reset();
    ResetJniGameAppForTests();
    hooks = JniHooks{};
}

// The activity calls NativeCallRotateAd and NativeCallExit from its own threads while the engine
// draws frames; the work waits for the engine thread (ThreadSanitizer runs this suite).
using ShellHostThreads = ShellAppTest;

TEST_F(ShellHostThreads, RotateAdAndExitFromAnotherThreadRunAtTheNextFrame) {
    host_.online = false;  // the managers read the (empty) cache
    InstallGameAppJniHooks();
    JniHooks& hooks = GetJniHooks();
    hooks.rendererStart(640, 960);
    GameApp* app = JniGameApp();
    ASSERT_NE(app, nullptr);
    director_.stepFor(2.0f);  // the ad settings and app lists are through
    AdMediationManager* ads = app->GetAdMediationManager();
    ASSERT_EQ(ads->GetState(), AdMediationManager::StateIdle);
    host_.online = true;

    std::atomic<bool> done{false};
    std::thread hostThread([&] {
        hooks.rotateAd();
        done.store(true);
    });
    // Frames go on meanwhile, ticking the ad mediation the rotation changes.
    while (!done.load()) {
        director_.step();
        EXPECT_FALSE(engine::Director::getInstance()->isEnded());
    }
    hostThread.join();
    director_.step();
    EXPECT_EQ(ads->GetState(), AdMediationManager::StateSelectAd);  // the rotation arrived

    std::thread exitThread([&] { hooks.exitDirector(); });
    exitThread.join();
    EXPECT_FALSE(engine::Director::getInstance()->isEnded());
    director_.step();
    EXPECT_TRUE(engine::Director::getInstance()->isEnded());

    engine::Director::reset();
    ResetJniGameAppForTests();
    hooks = JniHooks{};
}

}  // namespace
}  // namespace shell_app_test

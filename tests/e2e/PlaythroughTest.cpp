// The whole game as a player gets it, on the headless director with the off-screen renderer: a
// first launch whose autopilot session plays a round against a game server, the title pages, the
// options and how-to screens, a second launch that keeps everything, and an offline launch. Run
// against the server's code in this process, the scallop-server program, and the independent
// Python server. Screens are saved into $ST_SCREENSHOT_DIR when set.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <tuple>

#include "engine/services/AtomicFile.h"

#include "app/Autopilot.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/graphics/Sprite.h"
#include "engine/graphics/TextureCache.h"
#include "engine/platform/EditBox.h"
#include "engine/services/FileUtils.h"
#include "engine/services/HttpClient.h"
#include "engine/services/RecordingAudioBackend.h"
#include "engine/services/UserDefault.h"
#include "game/GameMainLayer.h"
#include "game/HowtoLayer.h"
#include "game/OptionLayer.h"
#include "game/Replay.h"
#include "game/ReplayPlayer.h"
#include "game/StatusWindow.h"
#include "net/CEncryptDataUtil.h"
#include "net/SocketManager.h"
#include "promo/AdLayer.h"
#include "promo/TitleNodeApps.h"
#include "savedata/CSettings.h"
#include "server/AccountStore.h"
#include "shell/AppLog.h"
#include "tests/e2e/IndependentServer.h"
#include "tests/server/ServerTestUtil.h"
#include "tests/support/GameAppHarness.h"
#include "tests/support/GameFonts.h"
#include "tests/support/ReferenceServer.h"
#include "tests/support/ServerProgram.h"
#include "tests/support/StaticHttpServer.h"
#include "title/AvatarRankingInfo.h"
#include "title/TitleLayer.h"
#include "title/TitleNodeAvatar.h"
#include "title/TitleNodeAvatarFriendID.h"
#include "title/TitleNodeAvatarIdle.h"
#include "title/TitleNodeAvatarMessage.h"
#include "title/TitleNodeAvatarRanking.h"
#include "title/TitleNodeCollectionBase.h"
#include "title/TitleNodeLog.h"
#include "title/TitleNodeRanking.h"
#include "title/TitleNodeTitle.h"
#include "title/TitleScrollLayer.h"

namespace {

[[maybe_unused]] const bool gameFonts = testing_support::UseGameFonts();

enum class ServerKind { Reference, Program, Independent };

const char* ServerName(ServerKind kind) {
    return kind == ServerKind::Reference ? "ReferenceServer"
           : kind == ServerKind::Program ? "ServerProgram"
                                         : "IndependentServer";
}

// The game server a playthrough talks to, and what it knows of a player: the server's code in
// this process, the scallop-server program the test starts, or the test suite's own Python server.
class ServerUnderTest {
public:
    explicit ServerUnderTest(ServerKind kind) {
        if (kind == ServerKind::Reference) {
            reference_ = std::make_unique<ReferenceServer>();
        } else if (kind == ServerKind::Program) {
            program_ = std::make_unique<ServerProgram>(SCALLOP_SERVER_PATH,
                                                       std::vector<std::string>{"--threads", "2"});
        } else {
            independent_ = std::make_unique<IndependentServer>();
        }
    }
    bool Started() const {
        return reference_ ? reference_->Started()
               : program_ ? program_->Started()
                          : independent_->Started();
    }
    int Port() const {
        return reference_ ? reference_->Port() : program_ ? program_->Port() : independent_->Port();
    }
    void Configure(RecordingHost& host) const {
        host.settings["GameServerHost"] = "127.0.0.1";
        host.settings["GameServerPort"] = std::to_string(Port());
        if (independent_) {
            host.settings["NetScrambleTable"] = independent_->TableHex();
            // The test's own connections (the second player) scramble with the same table.
            CEncryptDataUtil::SetProcessTableHex(independent_->TableHex());
        }
    }
    // The best score the server holds for the friend ID.
    std::optional<int> BestScore(const std::string& friendID) const {
        if (!independent_) {
            AccountStore store;
            const std::string& db =
                reference_ ? reference_->DatabasePath() : program_->DatabasePath();
            if (!store.Open(db, 1, nullptr)) {
                return std::nullopt;
            }
            const auto profile = store.FindByFriendID(friendID);
            return profile ? profile->bestScore : std::nullopt;
        }
        // {"accountID": ..., "friendID": "ID", "nickName": ..., "avatarType": n, "score": n, ...}
        const std::string state = independent_->State();
        const size_t at = state.find("\"friendID\": \"" + friendID + "\"");
        const size_t score = state.find("\"score\": ", at);
        if (at == std::string::npos || score == std::string::npos) {
            return std::nullopt;
        }
        return std::atoi(state.c_str() + score + 9);
    }

private:
    std::unique_ptr<ReferenceServer> reference_;
    std::unique_ptr<ServerProgram> program_;
    std::unique_ptr<IndependentServer> independent_;
};

class E2ePlaythrough : public ::testing::TestWithParam<ServerKind>,
                       protected testing_support::GameAppHarness {
protected:
    E2ePlaythrough() : server_(GetParam()) {
        SetAppLogSink([](const std::string&) {});
        testing_support::LoadEnglishStrings(host_, true);
        server_.Configure(host_);
        // The ad settings, app lists and icons over HTTP, as the game's download hosts serve them.
        files_.serveFolder("/tallgrass/ad_info/", testing_support::AssetsDir() + "/server/ad_info");
        files_.serveFolder("/tallgrass/app_info/",
                           testing_support::AssetsDir() + "/server/app_info");
        const std::string files = "127.0.0.1:" + std::to_string(files_.port());
        host_.settings["AdInfoHost"] = files;
        host_.settings["AppInfoHost"] = files;
        host_.cachesPath = folders_.cache();
        UseOffscreenRenderer();
        if (const char* dir = std::getenv("ST_SCREENSHOT_DIR")) {
            shotsDir_ = std::string(dir) + "/playthrough-" + ServerName(GetParam());
            std::filesystem::create_directories(shotsDir_);
        }
    }
    ~E2ePlaythrough() override {
        engine::HttpClient::destroyInstance();
        SetAppLogSink(nullptr);
        CEncryptDataUtil::SetProcessTable(CEncryptDataUtil::BuiltInTable());
    }

    // A launch of the game as the platform makes it: the application object, its launch handler
    // and the launch scene. A second call is the player starting the game again; with a writable
    // folder, another player (the record in that folder) starts it on the same machine.
    void Launch(bool online, const std::string& writable = "") {
        if (app_) {
            engine::Director::reset();
            engine::Director::getInstance()->setRenderer(renderer_.get());
            app_.reset();
            engine::UserDefault::destroyInstance();
            engine::TextureCache::destroyInstance();
        }
        if (!writable.empty()) {
            engine::FileUtils::getInstance()->setWritablePath(writable);
        }
        host_.online = online;
        app_ = std::make_unique<GameApp>();
        app_->SetRandomSeed(7);
        ASSERT_TRUE(app_->launch());
    }
    CSettings& Record() { return *app_->GetSetting(); }

    // Frames of 1/60 s until pred() holds; while a request is out the network gets a millisecond
    // of real time a frame. The real-time limit only stops a hang: a sanitizer build on a loaded
    // machine takes well over a minute for a whole session.
    bool StepUntil(const std::function<bool()>& pred) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(240);
        while (!pred()) {
            if (std::chrono::steady_clock::now() > limit) {
                return false;
            }
            director_.step();
            SocketManager* sockets = app_ ? app_->GetSocketManager() : nullptr;
            if (waitForDownloads_ || (sockets != nullptr && !sockets->IsStateIdle())) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        return true;
    }
    void Settle(float seconds = 1.0f) { director_.stepFor(seconds); }

    // One autopilot session from the launch scene back to the title.
    engine::RefPtr<Autopilot> Session(const std::string& name,
                                      const std::string& nickname = "Otter") {
        Autopilot::Options options;
        options.endDirector = false;
        options.nickname = nickname;
        if (!shotsDir_.empty()) {
            options.shotsDir = shotsDir_ + "/" + name;
            std::filesystem::create_directories(options.shotsDir);
        }
        engine::SdlRenderer* renderer = renderer_.get();
        options.saveFrame = [renderer](const std::string& path) {
            return renderer->saveFrame(path);
        };
        engine::RefPtr<Autopilot> pilot(Autopilot::create(options));
        EXPECT_TRUE(StepUntil([&] { return pilot->IsOver(); }));
        EXPECT_TRUE(pilot->Succeeded()) << pilot->GetFailure();
        return pilot;
    }
    void Shot(const std::string& name) {
        director_.step();
        if (!shotsDir_.empty()) {
            renderer_->saveFrame(shotsDir_ + "/" + name + ".png");
        }
    }

    TitleLayer* Title() const {
        engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
        return scene ? dynamic_cast<TitleLayer*>(scene->getChildByTag(TitleLayer::kTag)) : nullptr;
    }
    template <class T>
    static T* Find(engine::Node* node) {
        if (auto* found = dynamic_cast<T*>(node)) {
            return found;
        }
        for (engine::Node* child : node->getChildren()) {
            if (T* found = Find<T>(child)) {
                return found;
            }
        }
        return nullptr;
    }
    static engine::Vec2 ScreenPoint(const engine::Node* node) {
        return engine::Director::getInstance()->convertToUI(
            node->getParent()->convertToWorldSpace(node->getPosition()));
    }

    // Screen points of the avatar screens (their window's top-left corner is (0, 56)).
    static engine::Vec2 AvatarPoint(float x, float y) { return engine::Vec2(x, 56 + y); }
    void TapAt(const engine::Vec2& p) {
        director_.tap(1, p.x, p.y);
        director_.step();
    }

    // On the avatar page, as a player: the friend-ID screen, the friend's ID typed, the message
    // closed; the friend ranking with both players; the friend's row deleted.
    void AddAndDeleteFriend(TitleNodeAvatarIdle* idle, const std::string& prefix) {
        ASSERT_NE(idle, nullptr);
        ASSERT_TRUE(StepUntil([&] { return app_->GetSocketManager()->IsStateIdle(); }));
        TapAt(AvatarPoint(160, 216));  // add a friend ID
        auto* screen = dynamic_cast<TitleNodeAvatarFriendID*>(idle->GetSubScreen());
        ASSERT_NE(screen, nullptr);
        engine::EditBox* box = engine::EditBox::editing();
        ASSERT_NE(box, nullptr) << "the friend ID field takes the typing";
        box->insertText(friend_.friendID);
        box->pressReturn();
        ASSERT_TRUE(StepUntil([&] { return screen->GetMessage() != nullptr; }));
        EXPECT_EQ(screen->GetMessage()->GetText(), "Otto is now your friend!");
        Shot(prefix + "-friend-added");
        TapAt(engine::Vec2(160, 240));  // the message closes the screen
        Settle(0.3f);
        EXPECT_EQ(idle->GetSubScreen(), nullptr);
        EXPECT_EQ(Record().avatarInfo.rankingFriendIDs, std::vector<std::string>{friend_.friendID});

        TapAt(AvatarPoint(160, 152));  // the friend ranking
        auto* ranking = dynamic_cast<TitleNodeAvatarRanking*>(idle->GetSubScreen());
        ASSERT_NE(ranking, nullptr);
        ASSERT_TRUE(StepUntil([&] { return ranking->GetRowSprite(1) != nullptr; }));
        ASSERT_EQ(ranking->GetRows().size(), 2u);
        Shot(prefix + "-friend-ranking");
        const int friendRow = ranking->GetRows()[0]->nickName == "Otto" ? 0 : 1;
        TapAt(AvatarPoint(160, 64 + 32.0f * friendRow));  // the friend's row: delete?
        ASSERT_NE(ranking->GetSubScreen(), nullptr);
        Shot(prefix + "-friend-delete");
        TapAt(AvatarPoint(160, 216));  // done
        EXPECT_EQ(ranking->GetRows().size(), 1u);
        EXPECT_TRUE(Record().avatarInfo.rankingFriendIDs.empty());
        TapAt(AvatarPoint(296, 24));  // OK closes the friend ranking
        Settle(0.3f);
        EXPECT_EQ(idle->GetSubScreen(), nullptr);
        friendDone_ = true;
    }

    // Round the ring of title pages with the right arrow, back to the title page; checks the play
    // log on the way. Returns the pages seen.
    int TourTitlePages(const std::string& prefix) {
        TitleScrollLayer* scroller = Title()->GetScrollLayer();
        TitleNodeBase* titlePage = scroller->GetCurrentPage();
        int pages = 0;
        appsPageSeen_ = false;
        do {
            director_.tap(1, 304, 240);
            Settle();
            ++pages;
            Shot(prefix + "-page-" + std::to_string(pages));
            TitleNodeBase* leaf = scroller->GetCurrentPage();
            // Collections (the pages, the achievements) hold the page on screen.
            while (auto* collection = dynamic_cast<TitleNodeCollectionBase*>(leaf)) {
                leaf = collection->GetCurrentSubPage();
            }
            if (auto* log = dynamic_cast<TitleNodeLog*>(leaf)) {
                logPageSeen_ = true;
                EXPECT_EQ(log->GetRowCount(),
                          std::min<int>(Record().historyInfo.size(), TitleNodeLog::kMaxRows));
            }
            if (auto* ranking = dynamic_cast<TitleNodeRanking*>(leaf)) {
                rankingPageSeen_ = true;
                EXPECT_TRUE(StepUntil([&] { return ranking->GetOwnLine() != nullptr; }))
                    << "the ranking shows the player's own row";
                // The row the server sent for the player carries the best round's score.
                const auto& rows = Record().scoreRankingInfo;
                const auto own = std::find_if(rows.begin(), rows.end(), [&](const auto& row) {
                    return row.friendID == Record().avatarInfo.friendID;
                });
                EXPECT_NE(own, rows.end());
                if (own != rows.end()) {
                    EXPECT_EQ(own->score, Record().highScore);
                    EXPECT_EQ(own->nickName, Record().avatarInfo.nickName);
                }
                Shot(prefix + "-ranking");
            }
            if (auto* avatar = dynamic_cast<TitleNodeAvatar*>(leaf)) {
                if (!friend_.friendID.empty()) {
                    AddAndDeleteFriend(avatar->GetIdleScreen(), prefix);
                }
            }
            if (auto* apps = dynamic_cast<TitleNodeApps*>(leaf)) {
                appsPageSeen_ = true;
                waitForDownloads_ = true;
                EXPECT_TRUE(StepUntil([&] { return apps->GetSlotIcon(0) != nullptr; }))
                    << "the apps page shows the downloaded icons";
                waitForDownloads_ = false;
                Shot(prefix + "-apps");
            }
        } while (scroller->GetCurrentPage() != titlePage && pages < 20);
        return pages;
    }

    ServerUnderTest server_;
    testing_support::StaticHttpServer files_;
    std::string shotsDir_;
    bool waitForDownloads_ = false;  // HTTP transfers under way: give them real time
    bool appsPageSeen_ = false;
    bool logPageSeen_ = false;
    bool rankingPageSeen_ = false;
    bool friendDone_ = false;
    Player friend_;  // the second player, made by the test on the server
};

TEST_P(E2ePlaythrough, FirstLaunchSecondLaunchAndOffline) {
    ASSERT_TRUE(server_.Started());

    // A second player, on the server before the first launch.
    friend_ = MakeAccount(server_.Port());
    ASSERT_FALSE(friend_.friendID.empty());
    SetAvatar(server_.Port(), friend_, "Otto", 5);
    SendScore(server_.Port(), friend_, 900);
    CPacketAvatarSetSupportItem lend;  // the friend lends a laser to players who start a round
    lend.Create(friend_.accountID.c_str(), 2);
    ASSERT_TRUE(Tell(server_.Port(), lend));

    // First launch: a whole session against the server.
    Launch(true);
    engine::RefPtr<Autopilot> first = Session("first-launch");
    const std::vector<std::string> expected = {"nickname-prompt", "nickname", "title",
                                               "support",         "play",     "result",
                                               "experience",      "bonus",    "title-again"};
    const std::vector<std::string>& screens = first->GetScreens();
    ASSERT_GT(screens.size(), expected.size()) << "and the title pages after";
    std::vector<std::string> passed;  // a level-up comes between result and experience
    std::copy_if(screens.begin(), screens.begin() + expected.size() + 1, std::back_inserter(passed),
                 [](const std::string& s) { return s != "level-up"; });
    passed.resize(expected.size());
    EXPECT_EQ(passed, expected);
    if (!shotsDir_.empty()) {
        EXPECT_EQ(first->GetShots().size(), screens.size());
    }
    EXPECT_GE(first->GetSupporters(), 1) << "support at the round's start, from the server";
    EXPECT_GT(first->GetFlicks(), 0);
    EXPECT_GT(first->GetScore(), 0) << "real flicks hit otters";
    EXPECT_EQ(Record().playCount, 1);
    EXPECT_EQ(Record().highScore, first->GetScore());
    // The first-run prompt made the account; the round's score reached the server.
    EXPECT_EQ(Record().avatarInfo.nickName, "Otter");
    ASSERT_FALSE(Record().avatarInfo.accountID.empty());
    ASSERT_TRUE(StepUntil([&] {
        return server_.BestScore(Record().avatarInfo.friendID) == first->GetScore();
    })) << "the score reaches the server";

    // The title pages, then options (sound off) and how-to, from the title page.
    ASSERT_NE(Title(), nullptr);
    EXPECT_GE(TourTitlePages("first"), 2);
    EXPECT_TRUE(logPageSeen_);
    EXPECT_TRUE(rankingPageSeen_);
    EXPECT_TRUE(friendDone_);
    EXPECT_TRUE(appsPageSeen_);
    // The ad strip: the in-house banner over its background on the pages that show ads.
    AdLayer* strip = Find<AdLayer>(engine::Director::getInstance()->getRunningScene());
    ASSERT_NE(strip, nullptr);
    EXPECT_FALSE(strip->GetBanners().empty());
    auto* titlePage = dynamic_cast<TitleNodeTitle*>(Title()->GetScrollLayer()->GetCurrentPage());
    ASSERT_NE(titlePage, nullptr);
    const engine::Vec2 options = ScreenPoint(titlePage->GetOptionsButton());
    director_.tap(1, options.x, options.y);
    Settle();
    engine::Scene* running = engine::Director::getInstance()->getRunningScene();
    ASSERT_NE(Find<OptionLayer>(running), nullptr);
    director_.tap(1, 232, 124);  // sound
    Shot("options");
    EXPECT_FALSE(Record().settingSound);
    director_.tap(1, 16, 16);  // the close corner
    Settle();
    ASSERT_NE(Title(), nullptr);
    const engine::Vec2 howto = ScreenPoint(titlePage->GetHowtoButton());
    director_.tap(1, howto.x, howto.y);
    Settle();
    ASSERT_NE(Find<HowtoLayer>(engine::Director::getInstance()->getRunningScene()), nullptr);
    Shot("howto");
    director_.tap(1, 16, 16);
    Settle();
    ASSERT_NE(Title(), nullptr);

    // Second launch: everything kept; a second round adds to it (no bonus at two rounds). The
    // player is one point short of the next level, so the round's experience brings its choice
    // whatever the first round scored.
    const int level = Record().gameStatusInfo.level;
    Record().gameStatusInfo.exp = StatusWindow::GetNextExp(level) - 1;
    Record().Save();
    Launch(true);
    EXPECT_EQ(Record().gameStatusInfo.exp, StatusWindow::GetNextExp(level) - 1);
    EXPECT_EQ(Record().playCount, 1);
    EXPECT_EQ(Record().highScore, first->GetScore());
    EXPECT_FALSE(Record().settingSound) << "options are kept";
    const size_t effects = host_.callsOf("PlayEffectAsync").size() + audio_->count("playEffect");
    engine::RefPtr<Autopilot> second = Session("second-launch");
    EXPECT_EQ(host_.callsOf("PlayEffectAsync").size() + audio_->count("playEffect"), effects)
        << "sound off: a whole round without one effect";
    EXPECT_EQ(Record().playCount, 2);
    EXPECT_EQ(Record().highScore, std::max(first->GetScore(), second->GetScore()));
    // The level-up choice came, and each level raised one allowance.
    const std::vector<std::string>& again = second->GetScreens();
    EXPECT_NE(std::find(again.begin(), again.end(), "level-up"), again.end());
    const GameStatusInfo& status = Record().gameStatusInfo;
    const GameStatusInfo fresh;
    EXPECT_GT(status.level, level);
    EXPECT_EQ(status.scallopCount + status.itemMachineGun + status.itemLaser + status.itemBomb +
                  status.itemSniper,
              fresh.scallopCount + fresh.itemMachineGun + fresh.itemLaser + fresh.itemBomb +
                  fresh.itemSniper + status.level)
        << "one raise per level";

    // Offline, sound back on: the game plays all the same, with its effects.
    Record().settingSound = true;
    Record().Save();
    Launch(false);
    EXPECT_TRUE(Record().settingSound);
    engine::RefPtr<Autopilot> offline = Session("offline");
    EXPECT_GT(host_.callsOf("PlayEffectAsync").size() + audio_->count("playEffect"), effects);
    EXPECT_EQ(Record().playCount, 3);
}

// Two players on one server, each with a record of its own: the second one's round start gets
// the first one's item (a stranger's, not a friend's), and once both have played each sees the
// other in the ranking, once.
TEST_P(E2ePlaythrough, TwoPlayersOnOneServer) {
    ASSERT_TRUE(server_.Started());
    const std::string folderA = folders_.writable();
    testing_support::TempFolder folderB("st-writable-b");

    // Kai lends the bomb: the item the page shows from the first launch on.
    Launch(true);
    Record().avatarInfo.supportItem = 3;
    const engine::RefPtr<Autopilot> kai = Session("player-a", "Kai");
    const std::string kaiID = Record().avatarInfo.friendID;
    ASSERT_FALSE(kaiID.empty());
    ASSERT_TRUE(StepUntil([&] { return server_.BestScore(kaiID) == kai->GetScore(); }));

    // Mika's first round starts with Kai's bomb.
    Launch(true, folderB.path());
    EXPECT_TRUE(Record().avatarInfo.friendID.empty()) << "a record of its own";
    const engine::RefPtr<Autopilot> mika = Session("player-b", "Mika");
    const std::string mikaID = Record().avatarInfo.friendID;
    ASSERT_FALSE(mikaID.empty());
    EXPECT_NE(mikaID, kaiID);
    EXPECT_GE(mika->GetSupporters(), 1);
    const auto& log = Record().historyInfo;
    EXPECT_NE(std::find_if(
                  log.begin(), log.end(),
                  [](const HistoryInfo& h) { return h.nickName == "Kai" && h.supportItem == 3; }),
              log.end())
        << "Kai's item at Mika's round start";
    ASSERT_TRUE(StepUntil([&] { return server_.BestScore(mikaID) == mika->GetScore(); }));

    // Each launches again and finds both in the ranking, each once.
    for (const auto& [folder, own, other] :
         {std::tuple(folderB.path(), mikaID, kaiID), std::tuple(folderA, kaiID, mikaID)}) {
        SCOPED_TRACE(own);
        Launch(true, folder);
        ASSERT_EQ(Record().avatarInfo.friendID, own);
        ASSERT_TRUE(StepUntil([&] { return Title() != nullptr; }));
        Settle();
        rankingPageSeen_ = false;
        TourTitlePages(own == kaiID ? "a-again" : "b-again");
        EXPECT_TRUE(rankingPageSeen_);
        const auto& rows = Record().scoreRankingInfo;
        const auto count = [&](const std::string& id) {
            return std::count_if(rows.begin(), rows.end(),
                                 [&](const ScoreRankingInfo& r) { return r.friendID == id; });
        };
        EXPECT_EQ(count(own), 1);
        EXPECT_EQ(count(other), 1);
        EXPECT_EQ(rows.size(), 2u);
    }
}

INSTANTIATE_TEST_SUITE_P(Servers, E2ePlaythrough,
                         ::testing::Values(ServerKind::Reference, ServerKind::Program,
                                           ServerKind::Independent),
                         [](const auto& info) { return ServerName(info.param); });

// Random play: taps, flicks, drags, second fingers, cancels, the back key and relaunches in any
// screen, against the in-process server. Nothing may crash, the round's and the record's numbers
// stay in range, and a screen is always running.
class E2eRandomPlay : public E2ePlaythrough {
protected:
    struct Gesture {
        int id = 0;
        engine::Vec2 from, to;
        int frames = 0;
        int at = 0;
        bool cancel = false;
    };

    void CheckRecord() {
        const GameStatusInfo& status = Record().gameStatusInfo;
        EXPECT_GE(status.level, 0);
        EXPECT_GE(status.exp, 0);
        const int allowances[] = {status.scallopCount, status.itemMachineGun, status.itemLaser,
                                  status.itemBomb, status.itemSniper};
        for (int row = 0; row < StatusWindow::kRowCount; ++row) {
            EXPECT_GE(allowances[row], 0) << row;
            EXPECT_LE(allowances[row], StatusWindow::AllowanceCap(row)) << row;
        }
        EXPECT_GE(Record().playCount, 0);
        EXPECT_GE(Record().highScore, 0);
    }

    // The round a failure happened in: the one being played, else the last one finished.
    // Written to the test's output folder and named in the failure, for --replay.
    struct FailingRoundReplay {
        E2eRandomPlay* test;
        std::string name;
        ~FailingRoundReplay() {
            if (!::testing::Test::HasFailure()) {
                return;
            }
            const Replay* round = nullptr;
            engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
            if (GameMainLayer* play = scene != nullptr ? Find<GameMainLayer>(scene) : nullptr) {
                round = play->GetRecording();
            }
            if (round == nullptr && test->lastRound_) {
                round = &*test->lastRound_;
            }
            if (round == nullptr) {
                return;
            }
            const char* dir = std::getenv("ST_TEST_OUTPUT_DIR");
            const std::string folder = dir != nullptr ? dir : ST_E2E_OUTPUT_DIR;
            std::filesystem::create_directories(folder);
            const std::string path = folder + "/" + name + ".replay";
            if (engine::writeFileAtomically(path, round->Serialize())) {
                ADD_FAILURE() << "the failing round's replay: " << path
                              << " (scallop-toss --replay " << path << " [--check])";
            }
        }
    };

    std::optional<Replay> lastRound_;
};

TEST_P(E2eRandomPlay, AnyInputInAnyScreenKeepsTheGameWhole) {
    ASSERT_TRUE(server_.Started());
    // A player past the first-run nickname prompt (a random player cannot type one).
    Launch(true);
    ASSERT_TRUE(Session("random-first")->Succeeded());
    // ST_RANDOM_PLAY_SEEDS=n plays seeds 1..n (3 by default).
    const char* seedsSetting = std::getenv("ST_RANDOM_PLAY_SEEDS");
    const unsigned seeds = seedsSetting != nullptr ? std::max(1, std::atoi(seedsSetting)) : 3;
    for (unsigned seed = 1; seed <= seeds; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        auto chance = [&](double p) { return std::uniform_real_distribution<>(0, 1)(random) < p; };
        auto point = [&] {
            return engine::Vec2(std::uniform_real_distribution<float>(0, 320)(random),
                                std::uniform_real_distribution<float>(0, 480)(random));
        };
        Launch(true);
        lastRound_.reset();
        GameMainLayer::SetFinishedRoundHandler([this](const Replay& r) { lastRound_ = r; });
        FailingRoundReplay failing{this, "random-play-seed-" + std::to_string(seed)};
        std::vector<Gesture> gestures;
        int nextId = 1;
        int playFrames = 0;
        for (int frame = 0; frame < 10000; ++frame) {
            if (gestures.size() < 2 && chance(0.06)) {
                Gesture g;
                g.id = nextId++;
                if (chance(0.5)) {  // a flick from the scallop's spot, mostly downwards
                    g.from =
                        engine::Vec2(160 + std::uniform_real_distribution<float>(-25, 25)(random),
                                     410 + std::uniform_real_distribution<float>(-20, 20)(random));
                    g.to = g.from +
                           engine::Vec2(std::uniform_real_distribution<float>(-60, 60)(random),
                                        std::uniform_real_distribution<float>(-20, 70)(random));
                } else {
                    g.from = point();
                    g.to = chance(0.5) ? g.from : point();
                }
                g.frames = 1 + static_cast<int>(random() % 24);
                g.cancel = chance(0.05);
                director_.touchBegin(g.id, g.from.x, g.from.y);
                gestures.push_back(g);
            }
            for (auto it = gestures.begin(); it != gestures.end();) {
                const float t = static_cast<float>(++it->at) / static_cast<float>(it->frames);
                const engine::Vec2 at = it->from + (it->to - it->from) * std::min(t, 1.0f);
                if (it->at < it->frames) {
                    director_.touchMove(it->id, at.x, at.y);
                    ++it;
                    continue;
                }
                if (it->cancel) {
                    director_.touchCancel(it->id, at.x, at.y);
                } else {
                    director_.touchEnd(it->id, at.x, at.y);
                }
                it = gestures.erase(it);
            }
            if (chance(0.002)) {
                director_.backKey();
            }
            director_.step();
            engine::Director* director = engine::Director::getInstance();
            if (engine::Scene* scene = director->getRunningScene()) {
                if (GameMainLayer* play = Find<GameMainLayer>(scene)) {
                    ASSERT_GE(play->GetScallopsLeft(), 0) << "frame " << frame;
                    ++playFrames;
                }
            }
            // The quit question answered yes ends the director: the player starts the game again.
            // Now and then the game is started again anyway, with or without the network.
            if (director->isEnded() || chance(0.0003)) {
                gestures.clear();
                CheckRecord();
                Launch(chance(0.7));
                continue;
            }
            ASSERT_NE(director->getRunningScene(), nullptr) << "frame " << frame;
        }
        for (const Gesture& g : gestures) {
            director_.touchEnd(g.id, g.to.x, g.to.y);
        }
        director_.stepFor(1.0f);
        CheckRecord();
        // The last round finished plays back alike: random fingers, cancels, the back key and
        // the server's answer included.
        if (lastRound_) {
            const ReplayPlayer::Verdict verdict = ReplayPlayer::Run(*lastRound_, &Record());
            EXPECT_TRUE(verdict.same) << verdict.message;
        }
        GameMainLayer::SetFinishedRoundHandler(nullptr);
        RecordProperty("rounds_seed_" + std::to_string(seed), Record().playCount);
        RecordProperty("play_frames_seed_" + std::to_string(seed), playFrames);
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, E2eRandomPlay, ::testing::Values(ServerKind::Reference),
                         [](const auto&) { return "InProcessServer"; });

}  // namespace

/*
 * Takes a test round from making the application to reading its outcome. MakeApp and StartScene
 * set it up, SkipToPlay waits until a scallop can be thrown, the touch helpers throw it, and the
 * remaining helpers search the layer's objects for the result. Launch and OpenScene are the other
 * way in, with a real GameApp and a game server. layer_ is a bare pointer set by StartScene or
 * OpenScene, and the helpers that read the objects need one of them to have run.
 */
#include "tests/game/GameFixture.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <map>
#include <thread>

#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "savedata/CSettings.h"

using engine::Vec2;

GameSceneTest::GameSceneTest() {
    testing_support::LoadEnglishStrings(host_, false);
}

void GameSceneTest::MakeApp(long seed) {
    if (app_ && engine::Director::getInstance()->getRunningScene() != nullptr) {
        // A running round refers to its application: it goes before the application does.
        director_.run(engine::Scene::create());
        director_.step(1.0f / 60);
    }
    // Seeded before the application is made, so numbers drawn while making it repeat as well.
    srand48(seed);
    app_ = std::make_unique<testing_support::TestGameApp>();
}

CSettings& GameSceneTest::Record() {
    return *app_->GetSetting();
}

GameMainLayer* GameSceneTest::StartScene() {
    if (!app_) {
        MakeApp();
    }
    engine::Scene* scene = GameMainLayer::scene();
    if (scene == nullptr) {
        return nullptr;
    }
    // The cast is unchecked: it relies on the game layer being the scene's first child.
    layer_ = static_cast<GameMainLayer*>(scene->getChildren().front());
    director_.run(scene);
    return layer_;
}

bool GameSceneTest::StepUntil(const std::function<bool()>& pred, float seconds) {
    return director_.stepUntil(pred, seconds);
}

// A failed ASSERT leaves only this function, and the calling test runs on.
void GameSceneTest::SkipToPlay() {
    host_.online = false;
    if (layer_ == nullptr) {
        ASSERT_NE(StartScene(), nullptr);
    }
    // Waits for the OK button to be fully opaque, or for a state already past the support screen.
    // The >= depends on the order of the state values.
    ASSERT_TRUE(StepUntil(
        [&] {
            return (layer_->GetState() == GameMainLayer::StateSupportShown &&
                    layer_->GetOkButton()->getOpacity() == 255) ||
                   layer_->GetState() >= GameMainLayer::StateInitReady;
        },
        10.0f));
    if (layer_->GetState() == GameMainLayer::StateSupportShown) {
        director_.tap(1, 160, 400);
    }
    ASSERT_TRUE(StepUntil(
        [&] {
            return layer_->GetState() == GameMainLayer::StatePlay &&
                   layer_->GetCurrentScallop() != nullptr;
        },
        10.0f));
}

Vec2 GameSceneTest::ToScreen(const Vec2& p) {
    return engine::Director::getInstance()->convertToUI(p);
}

Vec2 GameSceneTest::ToLayer(const Vec2& p) {
    return engine::Director::getInstance()->convertToGL(p);
}

// The finger goes the opposite way from the target. For a target straight above the spot and a
// pull of 60, it lets go at screen point (160, 426). The target must not be the spot itself, as
// the direction is divided by its length. No frame runs after the release, so the caller sees the
// state right after it.
void GameSceneTest::ThrowAt(const Vec2& targetLayer, float pull) {
    const Vec2 spot(160, 366);
    const Vec2 rest = ToLayer(spot);
    Vec2 d = targetLayer - rest;
    d = d / d.length();
    const Vec2 release = ToScreen(rest - d * pull);
    director_.touchBegin(7, spot.x, spot.y);
    director_.step(kFrame);
    director_.touchMove(7, (spot.x + release.x) / 2, (spot.y + release.y) / 2);
    director_.step(kFrame);
    director_.touchMove(7, release.x, release.y);
    director_.step(kFrame);
    director_.touchEnd(7, release.x, release.y);
}

void GameSceneTest::PullAndRelease(float length) {
    director_.touchBegin(7, 160, 366);
    director_.step(kFrame);
    director_.touchMove(7, 160, 366 + length);
    director_.step(kFrame);
    director_.touchEnd(7, 160, 366 + length);
}

// The pointers hold no reference: a caller that steps on and still needs an otter must keep it in
// a RefPtr.
std::vector<SeaOtterInfo*> GameSceneTest::AfloatOtters(
    const std::function<bool(SeaOtterInfo*)>& pred) const {
    std::vector<SeaOtterInfo*> out;
    for (GameObjectBase* object : layer_->GetObjects()) {
        auto* otter = dynamic_cast<SeaOtterInfo*>(object);
        if (otter != nullptr && otter->GetState() == SeaOtterInfo::StateIdle && pred(otter)) {
            out.push_back(otter);
        }
    }
    return out;
}

SeaOtterInfo* GameSceneTest::ClearTarget(const std::function<bool(SeaOtterInfo*)>& pred) const {
    const Vec2 rest = ToLayer(Vec2(160, 366));
    for (SeaOtterInfo* target : AfloatOtters(pred)) {
        const Vec2 t = target->GetSprite()->getPosition();
        const Vec2 d = t - rest;
        const float len = d.length();
        bool clear = true;
        for (GameObjectBase* object : layer_->GetObjects()) {
            auto* other = dynamic_cast<SeaOtterInfo*>(object);
            if (other == nullptr || other == target) {
                continue;
            }
            // Not hittable before the throw arrives, or never again.
            const int st = other->GetState();
            if ((st == SeaOtterInfo::StateInitStart && other->GetTimer() > 0.8f) ||
                st == SeaOtterInfo::StateWaitDelete || st == SeaOtterInfo::StateEndAnime) {
                continue;
            }
            // Distance from the other otter to the segment spot -> target, with room for its
            // hit radius and its drift.
            const Vec2 o = other->GetSprite()->getPosition();
            // Where along the throw the other otter is nearest, from 0 at the spot to 1 at the
            // target. With the spot at (0, 0), the target at (0, 200) and the other at (30, 100),
            // this is 0.5 and the gap is 30.
            const float along = std::clamp((o - rest).dot(d) / (len * len), 0.0f, 1.0f);
            const float gap = (o - (rest + d * along)).length();
            const float s = GameObjectBase::GetScale(o);
            const Vec2 drift = other->GetAwayPos() - other->GetHomePos();
            float reach = 56.0f * s + 4.0f;
            // At scale 0.2 the reach starts at 15.2, so a gap of 30 is clear. With move kind 2 and
            // a sideways drift of 100 it grows to 35.2, and the same otter blocks the way.
            switch (other->GetMoveKind()) {
                case 1:
                    reach += std::fabs(drift.y) * s;
                    break;
                case 2:
                    reach += std::fabs(drift.x) * s;
                    break;
                case 3:
                    reach += 64.0f * s + std::fabs(drift.y);
                    break;
                default:
                    break;
            }
            if (gap < reach) {
                clear = false;
                break;
            }
        }
        if (clear) {
            return target;
        }
    }
    return nullptr;
}

int GameSceneTest::ScallopsInState(int scallopState) const {
    int n = 0;
    for (GameObjectBase* object : layer_->GetObjects()) {
        auto* scallop = dynamic_cast<ScallopInfo*>(object);
        if (scallop != nullptr && scallop->GetState() == scallopState) {
            ++n;
        }
    }
    return n;
}

std::vector<std::string> GameSceneTest::EffectsPlayed() const {
    std::vector<std::string> out;
    for (const RecordingHost::Call& call : host_.callsOf("PlayEffectAsync")) {
        out.push_back(call.args.at(1));
    }
    return out;
}

// The fraction is cut off, not rounded: a scale of 0.075 gives 92.5, hence 92 points. Scales of 1
// and more still give 1 point.
int GameSceneTest::PointsForScale(float k) {
    if (k <= 0.05f) {
        return 100;
    }
    return std::clamp(static_cast<int>(100.0f - 100.0f * k), 1, 100);
}

GameSceneTest::HitWatch GameSceneTest::WatchHits(const std::function<bool()>& done, float seconds) {
    HitWatch watch;
    std::map<SeaOtterInfo*, int> counts;
    std::vector<engine::RefPtr<SeaOtterInfo>> seen;  // kept alive so pointers stay unique
    auto scan = [&] {
        for (GameObjectBase* object : layer_->GetObjects()) {
            auto* otter = dynamic_cast<SeaOtterInfo*>(object);
            if (otter == nullptr) {
                continue;
            }
            auto it = counts.find(otter);
            if (it == counts.end()) {
                // An otter's first sighting only sets its baseline, so hits from before the watch
                // are not reported.
                counts[otter] = otter->GetHitCount();
                seen.emplace_back(otter);
            } else if (otter->GetHitCount() > it->second) {
                // One entry per hit: a count that goes from 0 to 5 within a frame gives five
                // catches.
                for (int i = it->second; i < otter->GetHitCount(); ++i) {
                    watch.catches.push_back({otter, otter->GetSprite()->getScale()});
                }
                it->second = otter->GetHitCount();
            }
        }
    };
    scan();
    // The scan runs before done(), so a catch in the very frame that ends the watch is still
    // recorded. Running out of time is a normal end too.
    StepUntil(
        [&] {
            scan();
            return done();
        },
        seconds);
    return watch;
}

void GameSceneTest::Launch(int port, long seed) {
    host_.settings["GameServerHost"] = "127.0.0.1";
    host_.settings["GameServerPort"] = std::to_string(port);
    auto* app = new GameApp();
    app->SetRandomSeed(seed);
    // app_ takes ownership before the first ASSERT can return, while the local pointer still gives
    // access to the GameApp methods.
    app_.reset(app);
    ASSERT_TRUE(app->launch());
    ASSERT_NE(app->GetSocketManager(), nullptr);
}

void GameSceneTest::OpenScene() {
    engine::Scene* scene = GameMainLayer::scene();
    ASSERT_NE(scene, nullptr);
    layer_ = static_cast<GameMainLayer*>(scene->getChildren().front());
    engine::Director::getInstance()->replaceScene(scene);
    director_.step(kFrame);
    ASSERT_EQ(engine::Director::getInstance()->getRunningScene(), scene);
}

// Each pass runs a frame of zero length, so the round stands still while the network works. The
// deadline uses the steady clock, which changes to the system time do not move.
bool GameSceneTest::WaitForNetwork(const std::function<bool()>& pred, double wallSeconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(wallSeconds);
    while (std::chrono::steady_clock::now() < end) {
        director_.step(0.0f);
        if (pred()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // A last look, for a condition that came true during the final sleep.
    return pred();
}

#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Types.h"
#include "game/GameMainLayer.h"
#include "tests/support/GameAppHarness.h"

// A play scene on the headless director, with a recording host (English texts from the assets),
// a recording audio backend, temporary folders and a fresh record. Rounds are driven by touches
// at screen points and steps of dt.
class GameSceneTest : public ::testing::Test, protected testing_support::GameAppHarness {
protected:
    static constexpr float kFrame = testing_support::HeadlessDirector::kFrame;

    GameSceneTest();

    // Seeds the generator, makes the application object and, unless `prepare` changes nothing
    // further, leaves the record as a fresh install has it.
    void MakeApp(long seed = 1);
    CSettings& Record();
    // The application as the launch makes it (with the real socket manager), the game server at
    // 127.0.0.1:`port`; then OpenScene replaces the launch scene with a play scene.
    void Launch(int port, long seed = 3);
    void OpenScene();
    // Frames of no game time until pred() holds, for at most `wallSeconds` of real time: the
    // socket manager's frame update takes in what the server sent meanwhile.
    bool WaitForNetwork(const std::function<bool()>& pred, double wallSeconds = 5.0);
    // Runs a new play scene.
    GameMainLayer* StartScene();
    GameMainLayer* layer() const { return layer_; }

    // Steps frames until pred() holds (true) or `seconds` of game time have passed (false).
    bool StepUntil(const std::function<bool()>& pred, float seconds);
    void StepFor(float seconds) { director_.stepFor(seconds); }
    // Offline, no friends: the support screen shows, the OK button is tapped, the ready banner
    // runs; returns once play waits with a scallop at the spot.
    void SkipToPlay();

    // Pulls the waiting scallop back from the spot and lets go so that it flies towards
    // `targetLayer` (layer points); `pull` is the length of the pull in points.
    void ThrowAt(const engine::Vec2& targetLayer, float pull = 60.0f);
    // A touch that begins on the waiting scallop and ends `length` points below it.
    void PullAndRelease(float length);

    // Afloat otters (state 0) matching pred.
    std::vector<SeaOtterInfo*> AfloatOtters(const std::function<bool(SeaOtterInfo*)>& pred) const;
    // An afloat otter that a throw from the spot reaches before any other otter (the straight
    // line from the spot passes no other otter), matching pred; null when none.
    SeaOtterInfo* ClearTarget(const std::function<bool(SeaOtterInfo*)>& pred) const;
    // Catches seen while stepping until done() or the time is up: which otter caught a scallop
    // and its scale at that moment.
    struct HitWatch {
        struct Catch {
            SeaOtterInfo* otter;
            float scale;
        };
        std::vector<Catch> catches;
    };
    HitWatch WatchHits(const std::function<bool()>& done, float seconds);
    // Scallops in objects in the given state.
    int ScallopsInState(int scallopState) const;
    // Effect files played through the host, in order ("se01.ogg", ...).
    std::vector<std::string> EffectsPlayed() const;

    static engine::Vec2 ToScreen(const engine::Vec2& layerPoint);
    static engine::Vec2 ToLayer(const engine::Vec2& screenPoint);
    // Points of a catch by an otter of perspective scale k.
    static int PointsForScale(float k);

    GameMainLayer* layer_ = nullptr;
};

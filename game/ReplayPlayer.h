#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/Scene.h"
#include "engine/core/Touch.h"
#include "game/Replay.h"

class CSettings;
class GameMainLayer;

// Plays a replay on the running director: the record gets the replay's start, the play scene
// replaces whatever runs, and each StepFrame hands the layer the events due before that frame and
// steps the director by the frame's recorded time.
class ReplayPlayer {
public:
    struct Verdict {
        bool same = false;
        int64_t firstDifferentFrame = -1;  // the first digest's frame that differs; -1: none
        std::string message;
    };

    // False with a reason: a replay from another build, or a scene that cannot be made.
    bool Start(const Replay& replay, CSettings* record, std::string* error);

    // One recorded frame; false when none is left (the events after the last one delivered).
    bool StepFrame();
    bool IsAtEnd() const { return atEnd; }
    uint32_t GetFrame() const { return frame; }
    uint32_t GetFrameCount() const { return static_cast<uint32_t>(replay.dts.size()); }
    // The time of the next recorded frame (0 at the end).
    float NextFrameTime() const;
    GameMainLayer* GetLayer() const { return layer; }

    // Compares what the round came to with what the replay says (at the end).
    Verdict Check() const;

    // The whole replay headless on the running director.
    static Verdict Run(const Replay& replay, CSettings* record);

    // The record's support list as the replay holds it (at the start, and with the answer).
    static void RestoreSupport(const std::vector<Replay::Support>& support, CSettings* record);

private:
    // The events due before frame frame_ runs (duringFrame: those that come inside it).
    void DeliverEventsDue(bool duringFrame);
    void DeliverTouches(const Replay::Event& event);

    Replay replay;
    engine::RefPtr<engine::Scene> scene;
    GameMainLayer* layer = nullptr;  // kept by scene
    std::map<int, engine::RefPtr<engine::Touch>> touches;
    size_t nextEvent = 0;
    uint32_t frame = 0;
    bool atEnd = false;
};

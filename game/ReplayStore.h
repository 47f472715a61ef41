#pragma once

#include <string>

class Replay;

// The replays kept beside the save: <data>/replays/round-NNNNNN.replay for the last kKept rounds
// and best.replay for the best score, each written whole or not at all.
class ReplayStore {
public:
    static constexpr int kKept = 10;

    // <writable path>/replays
    static std::string Folder();
    // Writes the round, drops rounds beyond the last kKept, and replaces best.replay when this
    // score beats it. False (and a line on the log) when it could not be written.
    static bool Keep(const Replay& replay);
    static bool Keep(const Replay& replay, const std::string& folder);
};

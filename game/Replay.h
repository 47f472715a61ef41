#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One round as a file: what it read at its start, what reached it while it ran (frame times,
// touches, the back key, the support answer) and what it came to (score, state digests).
// A versioned line-based text (see game/README.md): the header lines stay readable, so the diff
// of a re-recorded file shows the changed score.
class Replay {
public:
    static constexpr int kFormatVersion = 1;
    static constexpr int kDigestInterval = 60;  // a digest after every 60th frame

    struct Friend {  // a ranking friend as the round sees it: its cached name, if any
        bool cached = false;
        int avatarType = 0;
        std::string nickName;
    };
    struct Support {  // one entry of the record's support list
        int avatarType = 0;
        int score = 0;
        int item = 0;
        std::string nickName;
    };
    struct Start {                               // the record's values the round reads
        int status[7] = {0, 0, 15, 1, 1, 1, 1};  // level, exp, scallops, the four items
        int highScore = 0;
        int playCount = 0;
        int scallopCount = 0;
        int scoreTop3[3] = {0, 0, 0};
        int getRank[6] = {0, 0, 0, 0, 0, 0};
        int avatarType = 0;
        std::string nickName;
        // Each answer the round got to "is there a connection?", in order ('0'/'1').
        std::string online;
        // How the round's pictures were sampled when it began, one character each in the order
        // of GameMainLayer's picture list: 'n' nearest, 'l' linear, '-' not loaded. The screens
        // before a round set this, and the same round looks the same only with the same.
        std::string look;
        // A socket manager took the support request (else none was made).
        bool supportChannel = false;
        std::vector<Friend> friends;
        std::vector<Support> support;
    };
    enum class EventKind : char {
        Began = 'b',
        Moved = 'm',
        Ended = 'e',
        Cancelled = 'c',
        BackKey = 'k',
        Answer = 'a',  // the support answer: nickName/avatarType, the support list after it
    };
    struct TouchPoint {
        int id = 0;
        float x = 0;  // screen points
        float y = 0;
    };
    struct Event {
        uint32_t frame = 0;  // frames the round had run when it arrived
        // It came during the frame `frame` itself, after that frame's actions and before the
        // round's update (a player that touches from its own update); else between frames.
        bool duringFrame = false;
        EventKind kind = EventKind::Began;
        std::vector<TouchPoint> touches;
        bool answered = false;  // Answer: a name came with it
        int avatarType = -1;
        std::string nickName;
        std::vector<Support> support;
    };
    struct FrameDigest {
        uint32_t frame = 0;  // after this frame (0-based) ran
        uint64_t digest = 0;
    };

    // What this build writes into "build"; a replay naming another is refused.
    static const char* BuildVersion();
    static const char* Architecture();

    std::string build = BuildVersion();
    std::string arch = Architecture();
    uint64_t seed = 0;
    Start start;
    std::vector<float> dts;  // one per frame
    std::vector<Event> events;
    std::vector<FrameDigest> digests;
    bool finished = false;  // the round reached its end (score and digest hold)
    int score = 0;
    int hitCount = 0;
    uint64_t finalDigest = 0;

    std::string Serialize() const;
    // False with a reason for a text that is not a whole replay of a known format version.
    // The build is read, not judged: see IsFromThisBuild.
    static bool Parse(const std::string& text, Replay* out, std::string* error);
    bool IsFromThisBuild() const { return build == BuildVersion(); }
};

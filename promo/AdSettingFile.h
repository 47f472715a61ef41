#pragma once

#include <optional>
#include <string>
#include <vector>

namespace engine {
class PlistValue;
}  // namespace engine

// The ad settings file as read, before anything of it reaches the ad mediation. The file comes
// over plain HTTP and is cached: every count in it is bounded, and a file outside the bounds is
// refused whole, so one bad download cannot take memory or time at every later launch.
struct AdSettingFile {
    // Entries in "root" or in "popupAd".
    static constexpr int kMaxEntries = 256;
    // A network's "index", either sign (a negative one is tolerated as out of range).
    static constexpr int kMaxIndex = 1000;
    // Entries of either weighted table: the sum of the "rate" values that go into it.
    static constexpr int kMaxTable = 10000;

    bool hasNetworks = false;  // "root" has at least one entry
    std::vector<std::string> funcs;
    std::vector<int> rotationTable;
    bool hasPopups = false;  // "popupAd" has at least one entry
    std::vector<int> popupTable;
    std::optional<int> titleAdType;
    std::optional<bool> enableGameFeat;
    std::optional<bool> enableIMobileIconAd;
    std::optional<int> timeAdRefreshTime;
    std::optional<bool> enableRotateAdRandom;
    std::optional<int> resumePopupAdRate;

    // Reads the top-level dictionary. False, with why set to a line for the log, when a count is
    // out of bounds; out is then unspecified.
    static bool Read(const engine::PlistValue& root, AdSettingFile& out, std::string& why);
};

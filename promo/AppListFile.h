#pragma once

#include <string>
#include <vector>

namespace engine {
class PlistValue;
}  // namespace engine

// One app of a downloaded app list, as read.
struct AppListEntry {
    int groupType = 0;
    std::string index;
    std::string appId;
    std::string md5;
};

// An app list file as read, before it reaches the app-info manager. The list comes over plain
// HTTP and is cached, and each entry costs icon requests at every launch: a list longer than the
// bound is refused whole.
struct AppListFile {
    // Entries of one list's "root".
    static constexpr int kMaxEntries = 256;

    // Appends the usable entries of the top-level dictionary's "root" to out: an entry without
    // "index", "app_id_android" or "md5_normal", or whose index is not a safe file name, is
    // skipped. False, with why set to a line for the log, when the list is too long; out is then
    // unchanged.
    static bool Read(const engine::PlistValue& root, std::vector<AppListEntry>& out,
                     std::string& why);
};

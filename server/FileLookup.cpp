/*
 * Resolves links and ".." in both root and target, then accepts the target only if root is its
 * leading part.
 */
#include "server/FileLookup.h"

#include <algorithm>
#include <system_error>

namespace fs = std::filesystem;

fs::path FileUnder(const fs::path& root, const std::string& relative) {
    std::error_code ec;
    const fs::path base = fs::canonical(root, ec);
    if (ec || relative.empty() || relative.find('\0') != std::string::npos) {
        return {};
    }
    // relative_path drops a leading slash, with which the join would discard base.
    const fs::path target = fs::weakly_canonical(base / fs::path(relative).relative_path(), ec);
    if (ec) {
        return {};
    }
    // Compares whole components, so /srv/files2 does not count as below /srv/files.
    const auto mismatch = std::mismatch(base.begin(), base.end(), target.begin(), target.end());
    if (mismatch.first != base.end() || !fs::is_regular_file(target, ec)) {
        return {};
    }
    return target;
}

#pragma once

#include <string>
#include <string_view>

namespace engine {

// Replaces the file at path with data so that a crash or a failed write at any moment leaves
// either the old file or the new one, whole: the data goes to path + ".tmp" in the same folder,
// is fsynced, renamed over path, and the folder is fsynced. On failure the temporary file is
// removed, the old file is untouched, and the result is false.
bool writeFileAtomically(const std::string& path, std::string_view data);

}  // namespace engine

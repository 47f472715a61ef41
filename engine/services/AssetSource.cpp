/*
 * Checks resource names part by part, using the text alone.
 */
#include "engine/services/AssetSource.h"

namespace engine {

bool AssetSource::isPlainName(const std::string& name) {
    if (name.empty() || name.front() == '/' || name.find('\\') != std::string::npos ||
        name.find('\0') != std::string::npos) {
        return false;
    }
    size_t start = 0;
    // The <= lets a trailing slash produce one last empty part: for "a/" start becomes 2, the
    // length is 0 and the name is refused.
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos) {
            end = name.size();
        }
        const size_t length = end - start;
        if (length == 0 || (length == 1 && name[start] == '.') ||
            (length == 2 && name.compare(start, 2, "..") == 0)) {
            return false;
        }
        start = end + 1;
    }
    return true;
}

}  // namespace engine

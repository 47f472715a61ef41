#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/services/PlistValue.h"

namespace engine {

// Reads XML property lists (dict, array, string, integer, real, true, false, date, data) into a
// PlistValue tree. Anything damaged (not well-formed XML, an unknown element, a dictionary key
// without a value, nesting deeper than kMaxDepth, a binary plist) gives nothing.
class PlistReader {
public:
    static constexpr int kMaxDepth = 256;

    static std::optional<PlistValue> parse(std::string_view xml);
    // The file is resolved through FileUtils (a resource name or an absolute path).
    static std::optional<PlistValue> readFile(const std::string& path);
    // As readFile, and only when the top-level value is a dictionary.
    static std::optional<PlistValue> readDictionary(const std::string& path);
};

}  // namespace engine

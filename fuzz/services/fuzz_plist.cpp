#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/services/PlistReader.h"

namespace {

// Walks the whole tree, as the settings loaders do, so every node is touched.
size_t walk(const engine::PlistValue& v) {
    size_t n = v.text().size() + v.keys().size();
    for (const engine::PlistValue& child : v.items()) {
        n += walk(child);
    }
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::optional<engine::PlistValue> tree =
        engine::PlistReader::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    if (tree) {
        volatile size_t sink = walk(*tree);
        (void)sink;
    }
    return 0;
}

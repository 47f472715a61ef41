/*
 * Checks StringTable's parser against a second, simpler reading of the same format.
 * FuzzStringTable gives the raw input to both, then compares the number of entries and looks up
 * each expected key. A difference aborts through FUZZ_CHECK.
 */
#include "fuzz/app/AppFuzzBodies.h"

#include <map>
#include <string>

#include "app/StringTable.h"
#include "fuzz/FuzzInput.h"

namespace {

// The file format, stated independently: key TAB text a line; "\n", "\t" and "\\" in the text;
// '#' lines, empty lines and lines without a key and TAB skipped; BOM and CR ends tolerated.
std::map<std::string, std::string> Expected(std::string text) {
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) {
        text.erase(0, 3);
    }
    std::map<std::string, std::string> entries;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string line = text.substr(start, end - start);
        // When the last line has no newline, end is the text's size, so start passes it and the
        // loop ends.
        start = end + 1;
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        const size_t tab = line.find('\t');
        if (line.empty() || line[0] == '#' || tab == std::string::npos || tab == 0) {
            continue;
        }
        std::string value;
        for (size_t i = tab + 1; i < line.size(); ++i) {
            // A backslash at the end of a line sees NUL here and is kept as it is.
            const char next = i + 1 < line.size() ? line[i + 1] : '\0';
            if (line[i] == '\\' && (next == 'n' || next == 't' || next == '\\')) {
                value += next == 'n' ? '\n' : next == 't' ? '\t' : '\\';
                // Skips the second character of the pair, so two backslashes followed by n give
                // one backslash and a plain n, not a line break.
                ++i;
            } else {
                value += line[i];
            }
        }
        entries[line.substr(0, tab)] = value;
    }
    return entries;
}

}  // namespace

void FuzzStringTable(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const StringTable table = StringTable::parse(text);
    const std::map<std::string, std::string> expected = Expected(text);
    // Equal sizes rule out extra keys in the table, which the loop below would not notice.
    FUZZ_CHECK(table.size() == expected.size());
    for (const auto& [key, value] : expected) {
        const std::optional<std::string> found = table.find(key);
        FUZZ_CHECK(found && *found == value);
    }
}

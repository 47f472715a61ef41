/*
 * Reads lines of keys and texts into a map and answers lookups from it. parse builds a new table
 * from text in memory; loadFile reads a whole file and replaces the current table, so entries
 * added with set before a load are lost. An absent key gives nullopt, which tells it apart from a
 * key whose text is empty.
 */
#include "app/StringTable.h"

#include <fstream>
#include <sstream>

namespace {

std::string Unescape(const std::string& raw) {
    std::string out;
    out.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\\' && i + 1 < raw.size()) {
            const char next = raw[i + 1];
            if (next == 'n') {
                out += '\n';
                ++i;
                continue;
            }
            if (next == 't') {
                out += '\t';
                ++i;
                continue;
            }
            // Taking both characters at once keeps an escaped backslash from joining the next
            // letter: two backslashes and an n give one backslash and an n.
            if (next == '\\') {
                out += '\\';
                ++i;
                continue;
            }
        }
        out += raw[i];
    }
    return out;
}

}  // namespace

StringTable StringTable::parse(const std::string& fileText) {
    StringTable table;
    std::size_t start = 0;
    if (fileText.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        start = 3;
    }
    while (start < fileText.size()) {
        std::size_t end = fileText.find('\n', start);
        if (end == std::string::npos) {
            end = fileText.size();
        }
        std::string line = fileText.substr(start, end - start);
        // Without a final line break this lands one past the size, which ends the loop.
        start = end + 1;
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.empty() || line[0] == '#') {
            continue;
        }
        const std::size_t tab = line.find('\t');
        if (tab == std::string::npos || tab == 0) {
            continue;
        }
        // Only the first TAB splits; later ones stay in the text.
        table.entries_[line.substr(0, tab)] = Unescape(line.substr(tab + 1));
    }
    return table;
}

bool StringTable::loadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        entries_.clear();
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    *this = parse(text.str());
    return true;
}

std::optional<std::string> StringTable::find(const std::string& key) const {
    auto it = entries_.find(key);
    if (it == entries_.end()) {
        return std::nullopt;
    }
    return it->second;
}

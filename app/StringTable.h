#pragma once

#include <map>
#include <optional>
#include <string>

// The desktop's localized texts: one file per language (assets/strings/<lang>.txt), one entry a
// line as key, TAB, text. In the text "\n" is a line break, "\t" a tab and "\\" a backslash; any
// other backslash stays as written. Empty lines and lines starting with '#' are skipped, as are
// lines without a TAB. A UTF-8 byte-order mark and CR line ends are tolerated. A later line for the
// same key replaces an earlier one.
class StringTable {
public:
    static StringTable parse(const std::string& fileText);
    // False when the file cannot be read (the table is then left empty).
    bool loadFile(const std::string& path);

    std::optional<std::string> find(const std::string& key) const;
    void set(const std::string& key, std::string text) { entries_[key] = std::move(text); }
    std::size_t size() const { return entries_.size(); }

private:
    std::map<std::string, std::string> entries_;
};

/*
 * Feeds StringTable one text that holds the odd cases of the format and looks up each key, then
 * checks what a failed load leaves behind.
 */
#include "app/StringTable.h"

#include <gtest/gtest.h>

namespace {

TEST(AppStringTable, ParsesKeysTabsAndEscapes) {
    // The byte-order mark is a literal of its own because the A of "AppNo" would otherwise be read
    // as part of the last hex escape.
    const StringTable table = StringTable::parse(
        "\xEF\xBB\xBF"  // byte-order mark
        "AppNo\t7\n"
        "# a comment\tnot an entry\n"
        "\n"
        "twoLines\tfirst\\nsecond\n"
        "tabbed\ta\\tb\r\n"
        "slashes\tC:\\\\x \\q \\\n"
        "withTab\tleft\tright\n"
        "noTabLine\n"
        "\torphan text\n"
        "empty\t\n"
        "dup\told\n"
        "dup\tnew\n"
        "ja\tラッコ\\nを投げる\n"
        "last\tno newline at end");
    struct Row {
        const char* key;
        std::optional<std::string> text;
    };
    // Only the first tab separates, so "withTab" keeps its second one. Unknown escapes and a
    // backslash at the line's end stay as they are, and the later "dup" wins.
    const Row rows[] = {
        {"AppNo", "7"},
        {"# a comment", std::nullopt},
        {"twoLines", "first\nsecond"},
        {"tabbed", "a\tb"},
        {"slashes", "C:\\x \\q \\"},
        {"withTab", "left\tright"},
        {"noTabLine", std::nullopt},
        {"", std::nullopt},
        {"empty", ""},
        {"dup", "new"},
        {"ja", "ラッコ\nを投げる"},
        {"last", "no newline at end"},
        {"missing", std::nullopt},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(table.find(row.key), row.text) << row.key;
    }
}

TEST(AppStringTable, UnreadableFileLeavesTheTableEmpty) {
    // Starts with an entry, so a size of 0 proves that the failed load cleared the table.
    StringTable table = StringTable::parse("a\tb\n");
    EXPECT_FALSE(table.loadFile("/nonexistent/strings/en.txt"));
    EXPECT_EQ(table.size(), 0u);
}

}  // namespace

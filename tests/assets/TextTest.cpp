// Localized texts against the catalogue: both tables hold every key with the placeholders its
// screen fills, file-name texts name pictures that exist, and settings stay out of the tables.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/assets/Catalogue.h"

namespace assets_test {
namespace {

// The tests that loop over this array look at each language in turn, so a name added here needs
// its own strings/<name>.txt.
const char* kLanguages[] = {"en", "ja"};

// The path is built from the language, so "en" reads strings/en.txt. The map keeps one text per
// key, so a repeated key shows only through dups; callers that don't check for repeats pass
// nullptr.
std::map<std::string, std::string> Table(const char* lang, std::vector<std::string>* dups) {
    return ReadStringTable(AssetPath(std::string("strings/") + lang + ".txt"), dups);
}

TEST(AssetsTexts, EveryCataloguedKeyIsInBothTablesWithItsPlaceholders) {
    auto texts = ReadTexts();
    ASSERT_FALSE(texts.empty());
    for (const char* lang : kLanguages) {
        std::vector<std::string> dups;
        auto table = Table(lang, &dups);
        EXPECT_TRUE(dups.empty()) << lang << ": key listed twice: " << dups.front();
        std::set<std::string> catalogued;
        // Gathers the catalogue's keys during the first pass, so that the loop after it can look
        // the other way, from table to catalogue.
        for (const auto& t : texts) {
            catalogued.insert(t.key);
            SCOPED_TRACE(std::string(lang) + " " + t.key);
            auto it = table.find(t.key);
            // ASSERT rather than EXPECT because the iterator is dereferenced next; a missing key
            // therefore ends the whole test, the remaining language included.
            ASSERT_NE(it, table.end()) << "missing";
            EXPECT_FALSE(it->second.empty());
            // Both "-" and "file" stand for a text without placeholders; any other value, such as
            // "%s%d", is compared as it is, order included.
            std::string want =
                t.placeholders == "-" || t.placeholders == "file" ? "" : t.placeholders;
            EXPECT_EQ(Placeholders(it->second), want) << "text: " << it->second;
            if (t.placeholders == "file") {
                std::ifstream file(AssetPath(it->second), std::ios::binary);
                EXPECT_TRUE(file.good()) << "names " << it->second << ", which is not in assets/";
            }
        }
        for (const auto& [key, text] : table) {
            EXPECT_TRUE(catalogued.count(key)) << lang << ": " << key << " is not catalogued";
        }
    }
}

TEST(AssetsTexts, FixedTextsHaveTheirMeaning) {
    auto en = Table("en", nullptr);
    auto ja = Table("ja", nullptr);
    EXPECT_EQ(en["langCode"], "1");
    EXPECT_EQ(ja["langCode"], "0");
    for (auto* table : {&en, &ja}) {
        EXPECT_EQ((*table)["AppNo"].find_first_not_of("0123456789"), std::string::npos);
        // Searching backwards from position 0 can match only at the very start, so this is a
        // prefix test.
        EXPECT_EQ((*table)["AppURLFormatGoogle"].rfind("https://", 0), 0u);
        // Host-answered settings keep their defaults: they are not localized texts.
        for (const char* setting : {"GameServerHost", "GameServerPort", "AdInfoHost", "AppInfoHost",
                                    "NetScrambleTable", "SaveScrambleTable"}) {
            // Uses count because operator[] would add the key it is asked about.
            EXPECT_EQ(table->count(setting), 0u) << setting;
        }
    }
}

TEST(AssetsTexts, PlaceholdersAreReadInOrder) {
    // "%%" is a literal percent sign and yields nothing, so "%d%%" gives just "%d", while an
    // unknown conversion or a lone "%" at the end gives "%?".
    struct Case {
        const char* format;
        const char* want;
    } cases[] = {{"%s & %d", "%s%d"}, {"100%% sure", ""},    {"%d%%", "%d"},
                 {"%x", "%?"},        {"ends with %", "%?"}, {"no placeholder", ""}};
    for (const auto& c : cases) {
        EXPECT_EQ(Placeholders(c.format), c.want) << c.format;
    }
}

TEST(AssetsTexts, EscapesAreUndone) {
    auto table = Table("en", nullptr);
    for (const auto& [key, text] : table) {
        // The pattern is two characters, a backslash and an n, which is how an escape left undone
        // would look.
        EXPECT_EQ(text.find("\\n"), std::string::npos) << key;
    }
    EXPECT_NE(table["ReviewRequestMessage"].find('\n'), std::string::npos);
}

}  // namespace
}  // namespace assets_test

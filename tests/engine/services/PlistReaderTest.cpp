/*
 * Checks the plist reader on files with a known listing, on a walk through nested containers, on
 * malformed text and on input it should tolerate. flatten() turns a parsed tree into one line per
 * node and expectedLines() loads the listing stored beside the plist, so whole trees compare as
 * sorted lists of strings. The parse and read calls return optionals, and the malformed cases
 * expect an empty one.
 */
#include "engine/services/PlistReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "engine/services/FileUtils.h"
#include "tests/support/TempFolder.h"

namespace {

using engine::FileUtils;
using engine::PlistReader;
using engine::PlistValue;

// File names are appended directly, so the configured folder must end in a slash.
std::string dataDir() {
    return ST_SERVICES_TEST_DATA;
}

// The same listing as make_plists.py writes: one line per leaf and per container.
void flatten(const PlistValue& v, const std::string& path, std::vector<std::string>& out) {
    // A dictionary with key "a" holding an array of one text "x" gives, from an empty path, "{}1",
    // "/a[]1" and "/a/0=x". The counts make empty containers visible, which have no leaves to
    // list.
    switch (v.type()) {
        case PlistValue::Type::Dict:
            out.push_back(path + "{}" + std::to_string(v.size()));
            for (size_t i = 0; i < v.size(); ++i) {
                // keys()[i] and at(i) belong to the same entry, so both are walked with one index.
                flatten(v.at(i), path + "/" + v.keys()[i], out);
            }
            break;
        case PlistValue::Type::Array:
            out.push_back(path + "[]" + std::to_string(v.size()));
            for (size_t i = 0; i < v.size(); ++i) {
                flatten(v.at(i), path + "/" + std::to_string(i), out);
            }
            break;
        case PlistValue::Type::Text:
            out.push_back(path + "=" + v.text());
            break;
    }
}

std::vector<std::string> expectedLines(const std::string& name) {
    std::istringstream in(FileUtils::getInstance()->getFileData(dataDir() + name + ".expected"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

TEST(EngineServicesPlist, ReadsWhatPythonPlistlibWrites) {
    for (const char* name : {"ad_settings", "app_list", "mixed"}) {
        std::optional<PlistValue> tree = PlistReader::readDictionary(dataDir() + name + ".plist");
        ASSERT_TRUE(tree) << name;
        std::vector<std::string> lines;
        flatten(*tree, "", lines);
        // Sorting makes the order of dictionary keys irrelevant. The expected lines are compared
        // as read, so their file must already be in this byte order.
        std::sort(lines.begin(), lines.end());
        std::vector<std::string> expected = expectedLines(name);
        // A listing that is missing or empty should stop the test here, with the file's name,
        // rather than show up as a long mismatch.
        ASSERT_FALSE(expected.empty()) << name;
        EXPECT_EQ(lines, expected) << name;
    }
}

TEST(EngineServicesPlist, WalkedAsTheSettingsLoadersDo) {
    std::optional<PlistValue> ads = PlistReader::readDictionary(dataDir() + "ad_settings.plist");
    ASSERT_TRUE(ads);
    const PlistValue* root = ads->find("root");
    ASSERT_TRUE(root && root->isArray());
    // Placeholders keep both lists as long as the array, so position i describes entry i in each,
    // and "absent" stays distinct from a stored "0".
    std::vector<std::string> funcs, enables;
    for (const PlistValue& entry : root->items()) {
        const std::string* func = entry.findText("func");
        funcs.push_back(func ? *func : "?");
        const std::string* enable = entry.findText("enable");
        enables.push_back(enable ? *enable : "absent");
    }
    EXPECT_EQ(funcs, (std::vector<std::string>{"performEventNend", "performEventAdMob",
                                               "performEventIMobile", "duplicateIndex"}));
    EXPECT_EQ(enables, (std::vector<std::string>{"1", "absent", "0", "absent"}));
    ASSERT_TRUE(ads->findText("resumePopupAdRate"));
    EXPECT_EQ(*ads->findText("resumePopupAdRate"), "-15");
    // Wrong kinds answer empty rather than fail.
    EXPECT_EQ(ads->findText("root"), nullptr);
    // find() looks up dictionary keys; on an array it gives null even though the entries inside
    // have that key.
    EXPECT_EQ(root->find("func"), nullptr);
    EXPECT_EQ(root->text(), "");
    EXPECT_EQ(ads->findText("missing"), nullptr);
}

TEST(EngineServicesPlist, DamagedInputGivesNothing) {
    // Opens the plist element without closing it; the cases add the end tag themselves, so leaving
    // it out is how one of them is cut short.
    const std::string wrap = "<?xml version=\"1.0\"?><plist version=\"1.0\">";
    const std::string damaged[] = {
        "",
        "garbage",
        "bplist00\x01\x02",
        wrap + "<dict><key>a</key><string>b</string>",                       // cut short
        wrap + "<dict><key>a</key></dict></plist>",                          // key without value
        wrap + "<dict><string>a</string><string>b</string></dict></plist>",  // value without key
        wrap + "<dict><key>a</key><widget/></dict></plist>",                 // unknown element
        wrap + "<array><string>a<b/></string></array></plist>",  // element inside a leaf
        wrap + "<array>loose text</array></plist>",
        wrap + "</plist>",                // no value
        wrap + "<dict/><dict/></plist>",  // two values
        wrap + "<true>yes</true></plist>",
        wrap + std::string(300, '<') + "</plist>",
    };
    for (const std::string& text : damaged) {
        EXPECT_FALSE(PlistReader::parse(text)) << text;
    }
    // Nesting deeper than the limit is refused, not a stack overflow.
    std::string deep;
    // The tags are balanced, 100000 opened and 100000 closed, so depth is the sole reason left to
    // refuse this text.
    for (int i = 0; i < 100000; ++i) {
        deep += "<array>";
    }
    for (int i = 0; i < 100000; ++i) {
        deep += "</array>";
    }
    EXPECT_FALSE(PlistReader::parse(wrap + deep + "</plist>"));

    testing_support::TempFolder dir;
    EXPECT_FALSE(PlistReader::readFile(dir.path() + "missing.plist"));
    // The same file is accepted by readFile() and refused by readDictionary(), which also requires
    // a dictionary at the top.
    std::string arrayFile = dir.writeFile("top-array.plist", wrap + "<array/></plist>");
    EXPECT_TRUE(PlistReader::readFile(arrayFile));
    EXPECT_FALSE(PlistReader::readDictionary(arrayFile));
}

TEST(EngineServicesPlist, LenientWhereTheFormatIsPlain) {
    // A bare top-level value, comments, CDATA, and a repeated key whose last value wins.
    std::optional<PlistValue> v = PlistReader::parse(
        "<dict><!-- note --><key>a</key><string>1</string>"
        "<key>b</key><string><![CDATA[<raw>]]></string>"
        "<key>a</key><integer> 2 </integer></dict>");
    ASSERT_TRUE(v);
    // The repeated "a" replaces its value instead of adding an entry, hence 2 and not 3. The
    // spaces around the integer are trimmed, so " 2 " reads as "2".
    ASSERT_EQ(v->size(), 2u);
    EXPECT_EQ(*v->findText("a"), "2");
    EXPECT_EQ(*v->findText("b"), "<raw>");
}

}  // namespace

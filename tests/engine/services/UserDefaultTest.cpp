/*
 * Tests a key-value store that keeps its values in an XML file: the text it writes, its typed
 * reads, and what happens to the file when things go wrong. The text is compared byte for byte
 * with what pugixml saves for the same values. The other tests go through the shared store in
 * temporary folders, dropping and recreating it so that values come from the file and not from
 * memory. Values reach the disk on flush, so a test that wants them back after a drop must flush
 * first.
 */
#include "engine/services/UserDefault.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <random>
#include <sstream>

#include <pugixml.hpp>

#include "engine/services/FileUtils.h"
#include "tests/support/TempFolder.h"

namespace {

using engine::FileUtils;
using engine::UserDefault;

// The file text as a pugixml document saves it, which the store's own writer must match.
std::string PugixmlText(const std::map<std::string, std::string>& values) {
    // The order of declaration, root, entries and attributes is part of the expected text. The map
    // hands out its keys sorted, so both writers see the same entry order. Values pass as C
    // strings, so the callers use texts without a NUL.
    pugi::xml_document doc;
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "utf-8";
    pugi::xml_node root = doc.append_child("userDefault");
    for (const auto& [key, value] : values) {
        pugi::xml_node entry = root.append_child("entry");
        entry.append_attribute("key") = key.c_str();
        entry.append_attribute("value") = value.c_str();
    }
    std::ostringstream out;
    doc.save(out, "  ", pugi::format_indent, pugi::encoding_utf8);
    return out.str();
}

// Equal texts, or the first place where they part (the whole texts are too long to print).
::testing::AssertionResult SameText(const std::string& ours, const std::string& reference) {
    // With both ends given, mismatch stops at the end of the shorter text. Both sizes must
    // therefore be tested: "ab" against "abc" stops at 2, the end of the first text but not of the
    // second.
    const size_t at =
        std::mismatch(ours.begin(), ours.end(), reference.begin(), reference.end()).first -
        ours.begin();
    if (at == ours.size() && at == reference.size()) {
        return ::testing::AssertionSuccess();
    }
    // Starts up to 40 bytes before the difference: a mismatch at byte 100 prints bytes 60 to 139
    // of both texts. The start never exceeds either length, so substr cannot throw.
    const size_t from = at < 40 ? 0 : at - 40;
    return ::testing::AssertionFailure()
           << "texts part at byte " << at << ": ours \"" << ours.substr(from, 80)
           << "\", pugixml's \"" << reference.substr(from, 80) << '"';
}

TEST(EngineServicesUserDefaultText, SameBytesAsPugixmlForEveryByteValue) {
    std::map<std::string, std::string> values;
    // The empty map is compared by itself first, as a root without entries is a form of its own.
    EXPECT_TRUE(SameText(UserDefault::serialize(values), PugixmlText(values)));
    // Starts at 1 because a NUL would cut the text on the pugixml side. For '<' the value is
    // "a<<<z", a run inside plain letters, and the lone byte is also tried as both key and value.
    for (int c = 1; c < 256; ++c) {
        const std::string text = "a" + std::string(1, char(c)) + std::string(2, char(c)) + "z";
        values["k" + text] = text;
        values[std::string(1, char(c))] = std::string(1, char(c));
    }
    values["empty"] = "";
    // Each byte value at each place of runs long enough to be scanned a word at a time.
    for (int c = 1; c < 256; ++c) {
        // Places 0 to 16 cover two whole 8-byte words and the first byte after them, and the
        // 19-byte text leaves ordinary letters behind even the last place.
        for (size_t at = 0; at < 17; ++at) {
            std::string text(19, 'x');
            text[at] = char(c);
            values["w" + std::to_string(c) + "_" + std::to_string(at)] = text;
        }
    }
    // The fixed seed gives the same 200 texts on every run, so a failure repeats. Lengths run from
    // 0 to 39 and bytes from 1 to 255.
    std::mt19937 rng(17);
    for (int i = 0; i < 200; ++i) {
        std::string text(rng() % 40, '\0');
        for (char& b : text) {
            b = char(1 + rng() % 255);
        }
        values["r" + std::to_string(i)] = text;
    }
    const std::string ours = UserDefault::serialize(values);
    EXPECT_TRUE(SameText(ours, PugixmlText(values)));
    // Matching pugixml proves the writer; reading the text back proves that the store's own parser
    // undoes every escape in it.
    std::map<std::string, std::string> back;
    ASSERT_TRUE(UserDefault::parse(ours, back));
    EXPECT_EQ(back, values);
}

class EngineServicesUserDefault : public ::testing::Test {
protected:
    void TearDown() override {
        // The next test gets its own folders, so a store left alive here would carry this test's
        // values and path into it.
        UserDefault::destroyInstance();
        FileUtils::destroyInstance();
    }
    // Looks the instance up on each call, so it follows a drop. A reference kept from before
    // reopened() must not be used afterwards.
    UserDefault& store() { return *UserDefault::getInstance(); }
    // Drops the shared store so the next use reads the file afresh.
    UserDefault& reopened() {
        // Nothing is flushed here, so changes made since the last flush are lost.
        UserDefault::destroyInstance();
        return store();
    }
    std::string fileText() { return FileUtils::getInstance()->getFileData(path()); }
    std::string path() { return folders.writable() + "UserDefault.xml"; }

    testing_support::TempWritableFolders folders;
};

TEST_F(EngineServicesUserDefault, EveryTypeRoundTripsExactlyThroughTheFile) {
    const int ints[] = {0, -1, 1, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()};
    // Values that a short decimal form would spoil: negative zero, the largest float, the smallest
    // subnormal and 2^24 + 1, which the literal itself already rounds to 16777216.
    const float floats[] = {0.1f, -0.0f, 3.4028235e38f, 1e-45f, 16777217.0f, -2.5f};
    const double doubles[] = {0.1,     1.0 / 3.0,
                              5e-324,  1.7976931348623157e308,
                              -1e-300, std::numeric_limits<double>::infinity()};
    const std::string strings[] = {"",
                                   "plain",
                                   "  leading and trailing  ",
                                   "<tag attr=\"v\">&amp; 'q' ]]>",
                                   "line\r\nbreak\ttab\rcr\n",
                                   "\x01\x1f control",
                                   "\xe3\x81\x93\xe3\x82\x93\xe3\x81\xab\xe3\x81\xa1\xe3\x81\xaf",
                                   "0A1BFF00"};
    for (size_t i = 0; i < std::size(ints); ++i) {
        store().setIntegerForKey("i" + std::to_string(i), ints[i]);
    }
    for (size_t i = 0; i < std::size(floats); ++i) {
        store().setFloatForKey("f" + std::to_string(i), floats[i]);
    }
    for (size_t i = 0; i < std::size(doubles); ++i) {
        store().setDoubleForKey("d" + std::to_string(i), doubles[i]);
    }
    for (size_t i = 0; i < std::size(strings); ++i) {
        store().setStringForKey("s" + std::to_string(i), strings[i]);
    }
    // Keys are texts too: any characters, not only XML names.
    store().setStringForKey("_0123ABCD_ key <&>", "odd key");
    // Kept out of the table because a NaN has no single bit pattern to compare; it is checked with
    // isnan below.
    store().setDoubleForKey("nan", std::nan(""));
    ASSERT_TRUE(store().flush());
    ASSERT_EQ(store().getXMLFilePath(), path());

    UserDefault& back = reopened();
    // The defaults passed in these loops, 42 and "default", are not among the stored values, so an
    // entry lost on the way cannot pass for a correct one.
    for (size_t i = 0; i < std::size(ints); ++i) {
        EXPECT_EQ(back.getIntegerForKey("i" + std::to_string(i), 42), ints[i]) << i;
    }
    for (size_t i = 0; i < std::size(floats); ++i) {
        float got = back.getFloatForKey("f" + std::to_string(i), 42.0f);
        // Compares the bits, since -0.0f == 0.0f holds and a lost sign would go unnoticed.
        EXPECT_EQ(std::memcmp(&got, &floats[i], sizeof got), 0) << i << ": " << got;
    }
    for (size_t i = 0; i < std::size(doubles); ++i) {
        double got = back.getDoubleForKey("d" + std::to_string(i), 42.0);
        EXPECT_EQ(std::memcmp(&got, &doubles[i], sizeof got), 0) << i << ": " << got;
    }
    for (size_t i = 0; i < std::size(strings); ++i) {
        EXPECT_EQ(back.getStringForKey("s" + std::to_string(i), "default"), strings[i]) << i;
    }
    EXPECT_EQ(back.getStringForKey("_0123ABCD_ key <&>"), "odd key");
    EXPECT_TRUE(std::isnan(back.getDoubleForKey("nan")));
}

TEST_F(EngineServicesUserDefault, DefaultsForMissingOrMistypedValues) {
    store().setStringForKey("word", "abc");
    store().setStringForKey("big", "3000000000");
    store().setStringForKey("half", "1.5");
    store().setStringForKey("padded", " 7");
    store().setIntegerForKey("seven", 7);
    store().setStringForKey("empty", "");
    // A number must fill the whole text and fit the type. "3000000000" is above the largest int,
    // 2147483647, so it reads as the default there but as 3e9 for a double; "1.5" is not cut to 1,
    // and " 7" is refused because of its space.
    struct Case {
        const char* key;
        int asInt;
        double asDouble;
    } cases[] = {
        {"missing", -5, -5.0}, {"word", -5, -5.0}, {"big", -5, 3e9},    {"half", -5, 1.5},
        {"padded", -5, -5.0},  {"seven", 7, 7.0},  {"empty", -5, -5.0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(store().getIntegerForKey(c.key, -5), c.asInt) << c.key;
        EXPECT_EQ(store().getDoubleForKey(c.key, -5.0), c.asDouble) << c.key;
    }
    EXPECT_EQ(store().getStringForKey("missing", "dflt"), "dflt");
    // A stored empty text is a value for string reads, so it wins over the default, although the
    // number reads above treat it as no number.
    EXPECT_EQ(store().getStringForKey("empty", "dflt"), "");
    EXPECT_EQ(store().getStringForKey("seven"), "7");
    store().deleteValueForKey("seven");
    EXPECT_EQ(store().getIntegerForKey("seven", -1), -1);
}

TEST_F(EngineServicesUserDefault, OnlyFlushedValuesSurviveDroppingTheInstance) {
    EXPECT_FALSE(FileUtils::getInstance()->isFileExist(path()));
    store().setIntegerForKey("kept", 1);
    ASSERT_TRUE(store().flush());
    // Changed in memory after the flush: one new key and one overwritten, and both changes must be
    // gone after the reopen.
    store().setIntegerForKey("lost", 2);
    store().setIntegerForKey("kept", 3);
    UserDefault& back = reopened();
    EXPECT_EQ(back.getIntegerForKey("kept"), 1);
    EXPECT_EQ(back.getIntegerForKey("lost", -1), -1);
    // The file replaced behind the store's back (as the host's copy does) is what the next
    // instance sees.
    UserDefault other(folders.cache() + "other.xml");
    other.setStringForKey("from", "host copy");
    ASSERT_TRUE(other.flush());
    // The finished file takes the place of the shared store's file in one step, while the running
    // store still holds its old values.
    ASSERT_EQ(std::rename(other.getXMLFilePath().c_str(), path().c_str()), 0);
    EXPECT_EQ(reopened().getStringForKey("from"), "host copy");
    // The replacement is taken as a whole: the old file's key is gone, not merged in.
    EXPECT_EQ(store().getIntegerForKey("kept", -1), -1);
}

TEST_F(EngineServicesUserDefault, DamagedFileReadsAsEmptyAndIsReplacedByTheNextFlush) {
    const std::string damaged[] = {
        "",
        "not xml at all",
        std::string("\x00\xff\xfe binary", 10),
        "<?xml version=\"1.0\"?><userDefault><entry key=\"a\" value=\"1\"/>",  // cut short
        "<?xml version=\"1.0\"?><other><entry key=\"a\" value=\"1\"/></other>",
        "<userDefault><entry key=\"a\"/></userDefault>",
        "<userDefault><entry key=\"a\" value=\"&bogus;\"/></userDefault>",
    };
    // Several of these texts do hold a readable a="1", so the -9 expected below shows that a
    // damaged file is dropped entirely and not read up to the damage.
    for (const std::string& text : damaged) {
        testing_support::TempFolder scratch;
        scratch.writeFile("UserDefault.xml", text);
        // The path changes before the old store is dropped, so the next use of store() opens the
        // damaged file in the new folder.
        FileUtils::getInstance()->setWritablePath(scratch.path());
        UserDefault::destroyInstance();
        EXPECT_EQ(store().getIntegerForKey("a", -9), -9) << text;
        store().setIntegerForKey("b", 2);
        ASSERT_TRUE(store().flush());
        EXPECT_EQ(reopened().getIntegerForKey("b"), 2) << text;
        UserDefault::destroyInstance();
    }
}

TEST_F(EngineServicesUserDefault, InterruptedWritesLeaveTheOldFileWhole) {
    store().setStringForKey("name", "old");
    ASSERT_TRUE(store().flush());
    const std::string oldText = fileText();

    // A crash after writing the temporary file but before the rename leaves it beside the file.
    {
        FILE* f = std::fopen((path() + ".tmp").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("<userDefault><entry key=\"name\" value=\"half-wri", f);
        std::fclose(f);
    }
    EXPECT_EQ(reopened().getStringForKey("name"), "old");

    // A write that fails before the rename (the file size limit is hit) reports failure and
    // leaves the old file as it was. Run in a child so the limit stays there.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Going past the file size limit raises SIGXFSZ, which ends the process by default.
        // Ignored, it lets the write fail with an error that flush can report.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{64, 64};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        UserDefault& s = *UserDefault::getInstance();
        // 4096 letters cannot fit into 64 bytes. The exit code is 0 when flush reports the
        // failure, and _exit leaves without running the cleanup the child inherited from the test
        // program.
        s.setStringForKey("name", std::string(4096, 'n'));
        ::_exit(s.flush() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "flush claimed success past the size limit";
    EXPECT_EQ(fileText(), oldText);
    // The failed flush leaves no temporary file behind, and the half-written one planted above
    // under the same name is gone too.
    EXPECT_FALSE(FileUtils::getInstance()->isFileExist(path() + ".tmp"));
    EXPECT_EQ(reopened().getStringForKey("name"), "old");

    // A flush into a folder that is gone fails quietly.
    UserDefault nowhere(folders.cache() + "no/such/folder/UserDefault.xml");
    nowhere.setIntegerForKey("a", 1);
    EXPECT_FALSE(nowhere.flush());
}

}  // namespace

// A handle writes its own key as long as it holds, and after any key went or the store was
// dropped it finds (or makes) its entry again instead of writing where the old one was.
TEST_F(EngineServicesUserDefault, HandlesWriteTheirKeyAcrossDeletesAndNewStores) {
    // Both handles start unbound; the first write through each ties it to its key.
    UserDefault::Handle a;
    UserDefault::Handle b;
    store().setStringForKey("a", "1", a);
    store().setIntegerForKey("b", 2, b);
    store().setStringForKey("a", "3", a);
    EXPECT_EQ(store().getStringForKey("a"), "3");
    // Removing one entry may move others, so the handle for "b" must notice this deletion as well,
    // which its next write checks.
    store().deleteValueForKey("a");  // the handle's own entry
    store().setStringForKey("a", "4", a);
    store().setIntegerForKey("b", 5, b);
    EXPECT_EQ(store().getStringForKey("a"), "4");
    EXPECT_EQ(store().getIntegerForKey("b"), 5);
    // The length of 9 passes the NUL and "seven" along; the stored value ends after "six".
    store().setStringForKey("a", std::string("six\0seven", 9), a);  // cut at the NUL, as ever
    EXPECT_EQ(store().getStringForKey("a"), "six");
    ASSERT_TRUE(store().flush());
    UserDefault::destroyInstance();
    // This handle was bound in the store just dropped, so it must look its key up in the new one.
    store().setIntegerForKey("b", 8, b);
    EXPECT_EQ(store().getIntegerForKey("b"), 8);
    EXPECT_EQ(store().getStringForKey("a"), "six");
    // Two entries show that the handle found the "b" read from the file and did not add a second
    // one.
    EXPECT_EQ(store().entries().size(), 2u);
}

/*
 * Pins down the stored form of saved keys and values: hashed key names, integers and text XORed
 * with a one-byte key, and the 256-entry table that a key index selects that byte from. Fixed
 * expected values guard the format itself, while the round trips check that decoding undoes
 * encoding. The tests share no state, so they can run in any order.
 */
#include <string>

#include <gtest/gtest.h>

#include "savedata/StoredForm.h"

namespace {

using namespace savedata;

TEST(SavedataStoredForm, DigestKeyIsUnderscoredUpperHexMD5) {
    EXPECT_EQ(DigestKey(""), "_D41D8CD98F00B204E9800998ECF8427E_");
    EXPECT_EQ(DigestKey("abc"), "_900150983CD24FB0D6963F7D28E17F72_");
    // 32 hex digits and two underscores, whatever the length of the name.
    EXPECT_EQ(DigestKey("playCount").size(), 34u);
}

// The key byte is repeated across all four bytes, so 0x12345678 with key 0xFF becomes 0xEDCBA987.
// Applying the same key twice gives the value back.
TEST(SavedataStoredForm, IntegerScrambleXorsEveryByte) {
    EXPECT_EQ(ScrambleInt(0, 0x5A), int32_t(0x5A5A5A5A));
    EXPECT_EQ(ScrambleInt(-1, 0x5A), int32_t(0xA5A5A5A5));
    EXPECT_EQ(ScrambleInt(0x12345678, 0xFF), int32_t(0xEDCBA987));
    for (int32_t v : {0, 1, -1, 2147483647, -2147483647 - 1}) {
        EXPECT_EQ(ScrambleInt(ScrambleInt(v, 0xC3), 0xC3), v);
    }
    EXPECT_EQ(IntPlainForm(-1), "-1");
}

TEST(SavedataStoredForm, TextScrambleIsTwoUpperHexDigitsPerByte) {
    const struct {
        std::string plain;
        uint8_t key;
        std::string stored;
    } cases[] = {
        {"", 0x12, ""},
        {"A", 0x00, "41"},
        {"A", 0x01, "40"},
        {"\xE3\x81\x82", 0x0F, "EC8E8D"},  // a three-byte UTF-8 character
        {"\x7F\x80\xFF", 0xFF, "807F00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ScrambleText(c.plain, c.key), c.stored);
        // Starting from a non-empty text proves that decoding "" really clears the output.
        std::string back = "untouched";
        ASSERT_TRUE(UnscrambleText(c.stored, c.key, back));
        EXPECT_EQ(back, c.plain);
    }
}

TEST(SavedataStoredForm, TextDecodingEdges) {
    const struct {
        std::string stored;
        bool ok;
        std::string plain;
    } cases[] = {
        {"414", true, "A"},          // odd last digit ignored
        {"4142004344", true, "AB"},  // ends at the first zero byte
        {"6162", true, "ab"},        // lower-case digits read as well
        {"4G", false, ""},          {"41 2", false, ""},
    };
    for (const auto& c : cases) {
        std::string out = "untouched";
        EXPECT_EQ(UnscrambleText(c.stored, 0, out), c.ok) << c.stored;
        // A refused text must leave the output as it was, even when valid digits came before the
        // bad one, as in "4G".
        EXPECT_EQ(out, c.ok ? c.plain : "untouched") << c.stored;
    }
    std::string raw;
    EXPECT_TRUE(UnscrambleBytes("00410042", 0, 4, raw));
    // The explicit length keeps the zero bytes: unlike UnscrambleText, UnscrambleBytes does not
    // stop at them. Six digits cannot fill four bytes, so the next call fails.
    EXPECT_EQ(raw, std::string("\0A\0B", 4));
    EXPECT_FALSE(UnscrambleBytes("004100", 0, 4, raw));
}

TEST(SavedataStoredForm, ScrambleByteRefusesKeyIndicesOutsideTheTable) {
    const ScrambleTable& table = BuiltInSaveScrambleTable();
    EXPECT_EQ(ScrambleByte(table, 0), table[0]);
    EXPECT_EQ(ScrambleByte(table, 255), table[255]);
    for (int index : {-1, 256, 300, 2147483647, -2147483647 - 1}) {
        EXPECT_FALSE(ScrambleByte(table, index).has_value()) << index;
    }
}

TEST(SavedataStoredForm, ScrambleTableSetting) {
    const ScrambleTable& builtIn = BuiltInSaveScrambleTable();
    const std::string hex = ScrambleTableToHex(builtIn);
    ASSERT_EQ(hex.size(), 512u);
    for (uint8_t b : builtIn) {
        EXPECT_NE(b, 0) << "a zero byte would store values in the clear";
    }
    EXPECT_EQ(SaveScrambleTableFromSetting(""), builtIn);
    EXPECT_EQ(SaveScrambleTableFromSetting(hex), builtIn);

    ScrambleTable mine{};
    for (size_t i = 0; i < mine.size(); ++i) {
        // Runs from 255 down to 0. The final zero makes it differ from the built-in table, which
        // was just checked to have none.
        mine[i] = uint8_t(255 - i);
    }
    std::string lower = ScrambleTableToHex(mine);
    for (char& c : lower) {
        c = char(std::tolower(static_cast<unsigned char>(c)));
    }
    EXPECT_EQ(SaveScrambleTableFromSetting(lower), mine);
    // Not exactly 512 digits: the built-in table.
    EXPECT_EQ(SaveScrambleTableFromSetting(lower.substr(2)), builtIn);
    EXPECT_EQ(SaveScrambleTableFromSetting(lower + "00"), builtIn);
    // Still 512 characters long, so here the non-hex digits alone cause the fallback.
    EXPECT_EQ(SaveScrambleTableFromSetting("zz" + lower.substr(2)), builtIn);
}

}  // namespace

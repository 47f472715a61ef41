/*
 * Checks the conversions between UTF-8 and UTF-16 in both directions, with malformed input
 * replaced by U+FFFD and the text around it kept.
 */
#include "shell/JniStrings.h"

#include <gtest/gtest.h>

namespace {

struct Utf8Case {
    const char* name;
    std::string utf8;
    std::u16string utf16;
};

class ShellJniStrings : public ::testing::TestWithParam<Utf8Case> {};

void PrintTo(const Utf8Case& c, std::ostream* os) {
    *os << c.name;
}

TEST_P(ShellJniStrings, DecodesUtf8ToUtf16) {
    EXPECT_EQ(Utf8ToUtf16(GetParam().utf8), GetParam().utf16);
}

// The number of replacements matters too: the overlong C0 AF gives two, one per byte, while ED A0
// 80 and F4 90 80 80 give one for the whole sequence, as does the cut-off E3 83.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShellJniStrings,
    ::testing::Values(Utf8Case{"Ascii", "abc", u"abc"}, Utf8Case{"Japanese", "ラッコ", u"ラッコ"},
                      Utf8Case{"AboveBmpBecomesSurrogatePair", "\xF0\x9F\xA6\xA6", u"\xD83E\xDDA6"},
                      Utf8Case{"EmbeddedNulKept", std::string("a\0b", 3),
                               std::u16string(u"a\0b", 3)},
                      Utf8Case{"LoneContinuationByte", "a\x80z", u"a\xFFFDz"},
                      Utf8Case{"OverlongSlash", "\xC0\xAF", u"\xFFFD\xFFFD"},
                      Utf8Case{"EncodedSurrogate", "\xED\xA0\x80", u"\xFFFD"},
                      Utf8Case{"AboveMaximum", "\xF4\x90\x80\x80", u"\xFFFD"},
                      Utf8Case{"CutShort", "x\xE3\x83", u"x\xFFFD"}),
    [](const ::testing::TestParamInfo<Utf8Case>& info) { return info.param.name; });

TEST(ShellJniStringsEncode, Utf16ToUtf8RoundTripsAndReplacesLoneSurrogates) {
    EXPECT_EQ(Utf16ToUtf8(u"ラッコ \xD83E\xDDA6"), "ラッコ 🦦");
    EXPECT_EQ(Utf16ToUtf8(std::u16string(u"a\0b", 3)), std::string("a\0b", 3));
    // A high surrogate with no low one after it becomes EF BF BD, and the x that follows is not
    // swallowed.
    EXPECT_EQ(Utf16ToUtf8(u"\xD83Ex"), "\xEF\xBF\xBDx");
    EXPECT_EQ(Utf16ToUtf8(u"x\xDDA6"), "x\xEF\xBF\xBD");
}

}  // namespace

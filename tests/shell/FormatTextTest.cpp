/*
 * Runs FormatText over a table of cases and compares each result with the exact expected text.
 */
#include "shell/FormatText.h"

#include <gtest/gtest.h>

namespace {

// The name becomes the last part of the test's name, so it must be unique and use only letters,
// digits and underscores.
struct FormatCase {
    const char* name;
    std::string format;
    std::vector<FormatArg> args;
    std::string expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// FormatCase.
void PrintTo(const FormatCase& c, std::ostream* os) {
    *os << '"' << c.format << '"';
}

class ShellFormatText : public ::testing::TestWithParam<FormatCase> {};

TEST_P(ShellFormatText, FillsOnlyPlainPlaceholders) {
    const FormatCase& c = GetParam();
    EXPECT_EQ(FormatText(c.format, c.args), c.expected);
}

// KindsInterchange gives text to %d and a number to %s: the argument's own type decides how it is
// printed, not the letter. In PercentBeforePlaceholder the leading %% becomes one percent sign,
// the d after it is plain text, and 3 goes to the later %d.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShellFormatText,
    ::testing::Values(
        FormatCase{"InOrder", "%s scored %d points", {"Kai", 1200}, "Kai scored 1200 points"},
        FormatCase{"Percent", "100%% sure, %d%%", {7}, "100% sure, 7%"},
        FormatCase{"MissingArgumentStaysLiteral", "%s and %s", {"one"}, "one and %s"},
        FormatCase{"ExtraArgumentsIgnored", "only %d", {1, 2, "three"}, "only 1"},
        FormatCase{"NoPlaceholders", "plain text", {5}, "plain text"},
        FormatCase{"KindsInterchange", "%d/%s", {"x", 42}, "x/42"},
        FormatCase{"NegativeNumber", "%d", {-15}, "-15"},
        FormatCase{"WideNumbers",
                   "%d %d",
                   {std::size_t{4000000000u}, 9000000000LL},
                   "4000000000 9000000000"},
        // Anything printf would interpret beyond %d and %s is copied, never executed.
        FormatCase{"NoPrintfConversions", "%n%x%p%5d%-s%1$s", {1, 2}, "%n%x%p%5d%-s%1$s"},
        FormatCase{"TrailingPercent", "50%", {}, "50%"},
        FormatCase{"PercentBeforePlaceholder", "%%d %d", {3}, "%d 3"},
        FormatCase{"ArgumentTextNotReinterpreted", "[%s]", {"%d%s%%"}, "[%d%s%%]"},
        FormatCase{"Utf8Kept", "%sさんが%d点", {"ラッコ", 9}, "ラッコさんが9点"},
        FormatCase{"EmptyFormat", "", {1}, ""},
        FormatCase{"NullText", "<%s>", {static_cast<const char*>(nullptr)}, "<>"}),
    [](const ::testing::TestParamInfo<FormatCase>& info) { return info.param.name; });

}  // namespace

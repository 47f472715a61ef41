/*
 * Checks the shell's text conversion and formatting against independent models written here. Each
 * entry point shapes the raw bytes into input, runs the shell function and compares the outcome
 * with the helpers: FuzzUtf16Texts relies on IsUtf8, IsUtf16 and Repaired, FuzzFormatText on
 * SplitAtZeros and Expected. The helpers call none of the functions under test, so an error there
 * cannot agree with itself. The code here keeps no state between calls.
 */
#include "fuzz/shell/ShellFuzzBodies.h"

#include <string>
#include <vector>

#include "fuzz/FuzzInput.h"
#include "shell/FormatText.h"
#include "shell/JniStrings.h"

namespace {

std::vector<std::string> SplitAtZeros(const std::string& bytes) {
    // Starting with one empty part keeps the result from ever being empty, so parts[0] can be read
    // even for empty input. Zeros in a row give empty parts: a, 0, 0, b splits into "a", "" and
    // "b".
    std::vector<std::string> parts(1);
    for (char c : bytes) {
        if (c == '\0') {
            parts.emplace_back();
        } else {
            parts.back() += c;
        }
    }
    return parts;
}

// The contract, stated independently: "%%" is '%'; "%d" or "%s" takes the next argument while
// there is one; any other '%' is itself.
std::string Expected(const std::string& format, const std::vector<std::string>& texts) {
    std::string out;
    size_t next = 0;
    size_t i = 0;
    while (i < format.size()) {
        // At the last character the pair is one character long, so a trailing '%' is copied as it
        // is. The format "%d%%%s" with the single text "7" gives 7, then %, then a literal %s:
        // "7%%s".
        const std::string pair = format.substr(i, 2);
        if (pair == "%%") {
            out += '%';
            i += 2;
        } else if ((pair == "%d" || pair == "%s") && next < texts.size()) {
            out += texts[next++];
            i += 2;
        } else {
            out += format[i++];
        }
    }
    return out;
}

// Well-formed UTF-8, stated from the table of well-formed byte sequences (no overlong forms, no
// surrogates, nothing above U+10FFFF).
bool IsUtf8(const std::string& text) {
    size_t i = 0;
    auto in = [&](size_t at, unsigned low, unsigned high) {
        // Positions past the end fail the test, so a truncated sequence is rejected without a
        // length check of its own.
        if (at >= text.size()) {
            return false;
        }
        const unsigned b = static_cast<unsigned char>(text[at]);
        return b >= low && b <= high;
    };
    while (i < text.size()) {
        const unsigned b = static_cast<unsigned char>(text[i]);
        // Stays 0 for a byte that cannot lead a sequence (0x80 to 0xC1, 0xF5 and up). The narrowed
        // second bytes carry the special rules: 0xE0 and 0xF0 shut out overlong forms, 0xED
        // surrogates, and 0xF4 anything above U+10FFFF.
        size_t n = 0;
        if (b <= 0x7F) {
            n = 1;
        } else if (b >= 0xC2 && b <= 0xDF) {
            n = in(i + 1, 0x80, 0xBF) ? 2 : 0;
        } else if (b == 0xE0) {
            n = in(i + 1, 0xA0, 0xBF) && in(i + 2, 0x80, 0xBF) ? 3 : 0;
        } else if ((b >= 0xE1 && b <= 0xEC) || b == 0xEE || b == 0xEF) {
            n = in(i + 1, 0x80, 0xBF) && in(i + 2, 0x80, 0xBF) ? 3 : 0;
        } else if (b == 0xED) {
            n = in(i + 1, 0x80, 0x9F) && in(i + 2, 0x80, 0xBF) ? 3 : 0;
        } else if (b == 0xF0) {
            n = in(i + 1, 0x90, 0xBF) && in(i + 2, 0x80, 0xBF) && in(i + 3, 0x80, 0xBF) ? 4 : 0;
        } else if (b >= 0xF1 && b <= 0xF3) {
            n = in(i + 1, 0x80, 0xBF) && in(i + 2, 0x80, 0xBF) && in(i + 3, 0x80, 0xBF) ? 4 : 0;
        } else if (b == 0xF4) {
            n = in(i + 1, 0x80, 0x8F) && in(i + 2, 0x80, 0xBF) && in(i + 3, 0x80, 0xBF) ? 4 : 0;
        }
        if (n == 0) {
            return false;
        }
        i += n;
    }
    return true;
}

// Well-formed UTF-16: every surrogate in a high-low pair.
bool IsUtf16(const std::u16string& units) {
    for (size_t i = 0; i < units.size(); ++i) {
        if (units[i] >= 0xD800 && units[i] <= 0xDBFF && i + 1 < units.size() &&
            units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            // Steps over the low half, which the next round would otherwise take for an unpaired
            // surrogate.
            ++i;
        } else if (units[i] >= 0xD800 && units[i] <= 0xDFFF) {
            return false;
        }
    }
    return true;
}

// The units with every unpaired surrogate replaced by U+FFFD.
std::u16string Repaired(const std::u16string& units) {
    std::u16string out = units;
    for (size_t i = 0; i < out.size(); ++i) {
        if (out[i] >= 0xD800 && out[i] <= 0xDBFF && i + 1 < out.size() && out[i + 1] >= 0xDC00 &&
            out[i + 1] <= 0xDFFF) {
            ++i;
        } else if (out[i] >= 0xD800 && out[i] <= 0xDFFF) {
            // One unit replaces one unit, so the length is unchanged: D800 D800 DC00 becomes FFFD
            // D800 DC00.
            out[i] = 0xFFFD;
        }
    }
    return out;
}

}  // namespace

void FuzzUtf16Texts(const uint8_t* data, size_t size) {
    if (size == 0) {
        return;
    }
    if (data[0] % 2 == 0) {
        const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
        const std::u16string units = Utf8ToUtf16(text);
        FUZZ_CHECK(IsUtf16(units));
        FUZZ_CHECK(units.size() <= text.size());  // never more units than bytes
        const std::string back = Utf16ToUtf8(units);
        FUZZ_CHECK(IsUtf8(back));
        if (IsUtf8(text)) {
            FUZZ_CHECK(back == text);
        } else {
            FUZZ_CHECK(units.find(u'\xFFFD') != std::u16string::npos);
        }
        FUZZ_CHECK(Utf8ToUtf16(back) == units);
    } else {
        std::u16string units;
        // An odd byte left at the end is ignored, because a unit needs two.
        for (size_t i = 1; i + 1 < size; i += 2) {
            units += static_cast<char16_t>(data[i] | data[i + 1] << 8);
        }
        const std::string text = Utf16ToUtf8(units);
        FUZZ_CHECK(IsUtf8(text));
        FUZZ_CHECK(Utf8ToUtf16(text) == Repaired(units));
    }
}

void FuzzFormatText(const uint8_t* data, size_t size) {
    const std::vector<std::string> parts =
        SplitAtZeros(std::string(reinterpret_cast<const char*>(data), size));
    const std::string& format = parts[0];
    std::vector<FormatArg> args;
    std::vector<std::string> texts;
    for (size_t i = 1; i < parts.size(); ++i) {
        const std::string& p = parts[i];
        // At most nine digits follow the '#', so the value fits and stoll cannot throw. "#007"
        // becomes the number 7 and is expected as "7"; a lone "#" stays text.
        const bool number = p.size() > 1 && p.size() <= 10 && p[0] == '#' &&
                            p.find_first_not_of("0123456789", 1) == std::string::npos;
        if (number) {
            const long long value = std::stoll(p.substr(1));
            args.emplace_back(value);
            texts.push_back(std::to_string(value));
        } else {
            args.emplace_back(p);
            texts.push_back(p);
        }
    }
    FUZZ_CHECK(FormatText(format, args) == Expected(format, texts));
}

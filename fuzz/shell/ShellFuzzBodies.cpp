/*
 * Checks FormatText against a second, simple formatter. The input is split at zero bytes into a
 * format and its arguments; args holds them as FormatText takes them and texts as Expected prints
 * them, so both must grow together.
 */
#include "fuzz/shell/ShellFuzzBodies.h"

#include <string>
#include <vector>

#include "fuzz/FuzzInput.h"
#include "shell/FormatText.h"

namespace {

std::vector<std::string> SplitAtZeros(const std::string& bytes) {
    // Starts with one part, so parts[0] exists even for empty input.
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
        // At the last character this is one character long and matches no pair, so a closing % is
        // copied.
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

}  // namespace

void FuzzFormatText(const uint8_t* data, size_t size) {
    const std::vector<std::string> parts =
        SplitAtZeros(std::string(reinterpret_cast<const char*>(data), size));
    const std::string& format = parts[0];
    std::vector<FormatArg> args;
    std::vector<std::string> texts;
    for (size_t i = 1; i < parts.size(); ++i) {
        const std::string& p = parts[i];
        // At most nine digits follow the '#', so stoll cannot overflow. #007 becomes 7 and is
        // expected as 7; a lone # stays text.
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

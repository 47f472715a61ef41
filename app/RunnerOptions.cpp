/*
 * Checks command-line text before the program acts on it. The validators follow CLI11's
 * convention: an empty string accepts the value, other text is the reason shown to the user. They
 * test the text and leave it unchanged. The server check runs the same parser that later yields
 * the host and port, so both agree on what an address is; no host is looked up here.
 */
#include "app/RunnerOptions.h"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace {

// Plain ASCII ranges, so the answer does not depend on the locale and the bytes of a UTF-8 letter
// are refused.
bool IsHostChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '-' || c == '_';
}

// A whole decimal number in [low, high], nothing else around it.
std::optional<long> WholeNumber(const std::string& text, long low, long high) {
    // Twelve digits fit a 64-bit long, so strtol cannot overflow there. Leading zeros count
    // towards the length.
    if (text.empty() || text.size() > 12) {
        return std::nullopt;
    }
    for (char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
    }
    const long value = std::strtol(text.c_str(), nullptr, 10);
    if (value < low || value > high) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

std::optional<ServerAddress> ParseServerAddress(const std::string& text, std::string* error) {
    auto fail = [error](const std::string& why) -> std::optional<ServerAddress> {
        if (error != nullptr) {
            *error = why;
        }
        return std::nullopt;
    };
    ServerAddress address;
    std::string rest;
    if (!text.empty() && text[0] == '[') {
        const std::size_t close = text.find(']');
        // A bracket closing at index 1 means "[]", an empty host.
        if (close == std::string::npos || close == 1) {
            return fail("an IPv6 host is written [ADDRESS] or [ADDRESS]:PORT");
        }
        // The brackets are dropped: "[::1]:80" closes at index 4, so the host is "::1" and rest is
        // ":80".
        address.host = text.substr(1, close - 1);
        for (char c : address.host) {
            const bool hex =
                (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
            if (!hex && c != ':' && c != '.') {
                return fail("an IPv6 host holds only hexadecimal digits, ':' and '.'");
            }
        }
        rest = text.substr(close + 1);
        if (!rest.empty() && rest[0] != ':') {
            return fail("expected HOST or HOST:PORT");
        }
    } else {
        // The first colon splits, so an IPv6 address without brackets fails: "fe80::1" gives the
        // host "fe80" and the port text ":1".
        const std::size_t colon = text.find(':');
        address.host = text.substr(0, colon);
        rest = colon == std::string::npos ? "" : text.substr(colon);
        if (address.host.empty()) {
            return fail("expected HOST or HOST:PORT, with a host name or address before the ':'");
        }
        for (char c : address.host) {
            if (!IsHostChar(c)) {
                return fail("a host name holds only letters, digits, '.', '-' and '_'");
            }
        }
    }
    if (!rest.empty()) {
        // A colon with nothing after it leaves an empty port text, which is refused; without a
        // colon the default port stays.
        const auto port = WholeNumber(rest.substr(1), 1, 65535);
        if (!port) {
            return fail("the port must be a whole number from 1 to 65535, not \"" + rest.substr(1) +
                        "\"");
        }
        address.port = static_cast<int>(*port);
    }
    return address;
}

CLI::Validator WholeNumberFrom(long low, long high) {
    const std::string range = std::to_string(low) + " to " + std::to_string(high);
    return CLI::Validator(
        [low, high, range](std::string& value) -> std::string {
            if (WholeNumber(value, low, high)) {
                return "";
            }
            return "must be a whole number from " + range + ", not \"" + value + "\"";
        },
        "NUMBER " + range);
}

CLI::Validator OneOf(std::initializer_list<const char*> words) {
    std::vector<std::string> list(words.begin(), words.end());
    std::string joined;
    for (std::size_t i = 0; i < list.size(); ++i) {
        // Joins three words as "a, b or c" and two as "a or b".
        joined += (i == 0 ? "" : i + 1 == list.size() ? " or " : ", ") + list[i];
    }
    return CLI::Validator(
        [list, joined](std::string& value) -> std::string {
            for (const std::string& word : list) {
                if (value == word) {
                    return "";
                }
            }
            return "must be " + joined + ", not \"" + value + "\"";
        },
        joined);
}

CLI::Validator ServerAddressCheck() {
    return CLI::Validator(
        [](std::string& value) -> std::string {
            if (value == "local") {
                return "";
            }
            std::string error;
            return ParseServerAddress(value, &error) ? "" : error;
        },
        "HOST[:PORT]");
}

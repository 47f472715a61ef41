#include "fuzz/app/AppFuzzBodies.h"

#include <CLI/CLI.hpp>

#include <cctype>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "app/DesktopHostOptions.h"
#include "app/RunnerOptions.h"
#include "app/StringTable.h"
#include "fuzz/FuzzInput.h"

namespace {

// The file format, stated independently: key TAB text a line; "\n", "\t" and "\\" in the text;
// '#' lines, empty lines and lines without a key and TAB skipped; BOM and CR ends tolerated.
std::map<std::string, std::string> Expected(std::string text) {
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) {
        text.erase(0, 3);
    }
    std::map<std::string, std::string> entries;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string line = text.substr(start, end - start);
        // When the last line has no newline, end is the text's size, so start passes it and the
        // loop ends.
        start = end + 1;
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        const size_t tab = line.find('\t');
        if (line.empty() || line[0] == '#' || tab == std::string::npos || tab == 0) {
            continue;
        }
        std::string value;
        for (size_t i = tab + 1; i < line.size(); ++i) {
            // A backslash at the end of a line sees NUL here and is kept as it is.
            const char next = i + 1 < line.size() ? line[i + 1] : '\0';
            if (line[i] == '\\' && (next == 'n' || next == 't' || next == '\\')) {
                value += next == 'n' ? '\n' : next == 't' ? '\t' : '\\';
                // Skips the second character of the pair, so two backslashes followed by n give
                // one backslash and a plain n, not a line break.
                ++i;
            } else {
                value += line[i];
            }
        }
        entries[line.substr(0, tab)] = value;
    }
    return entries;
}

bool HostChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '-' || c == '_';
}

// What an accepted address must be: a host the resolver is given as it is (plain name characters,
// or an IPv6 literal's), a port in range; and written back it reads the same.
void CheckAddress(const std::string& text) {
    std::string error;
    const std::optional<ServerAddress> address = ParseServerAddress(text, &error);
    if (!address) {
        FUZZ_CHECK(!error.empty());
        return;
    }
    FUZZ_CHECK(!address->host.empty());
    FUZZ_CHECK(address->port >= 1 && address->port <= 65535);
    const bool bracketed = text[0] == '[';
    for (const char c : address->host) {
        FUZZ_CHECK(bracketed
                       ? (std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.')
                       : HostChar(c));
    }
    const std::string written = (bracketed ? "[" + address->host + "]" : address->host) + ":" +
                                std::to_string(address->port);
    const std::optional<ServerAddress> again = ParseServerAddress(written, nullptr);
    FUZZ_CHECK(again && again->host == address->host && again->port == address->port);
}

// The values one argument gives a list option: the command-line library reads "[a,b]" as the
// list a, b (and so on inside), so "--set [K=V]" sets K to V.
std::vector<std::string> Expanded(const std::string& arg) {
    if (arg.size() < 2 || arg.front() != '[' || arg.back() != ']') {
        return {arg};
    }
    std::vector<std::string> out;
    std::string inner = arg.substr(1, arg.size() - 2);
    size_t start = 0;
    while (start <= inner.size()) {
        size_t comma = inner.find(',', start);
        if (comma == std::string::npos) {
            comma = inner.size();
        }
        const std::string part = inner.substr(start, comma - start);
        if (!part.empty()) {
            for (std::string& item : Expanded(part)) {
                out.push_back(std::move(item));
            }
        }
        start = comma + 1;
    }
    return out;
}

}  // namespace

void FuzzRunnerOptions(const uint8_t* data, size_t size) {
    std::vector<std::string> args = {"scallop-toss"};
    std::string current;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            args.push_back(current);
            current.clear();
        } else {
            current += static_cast<char>(data[i]);
        }
    }
    args.push_back(current);
    for (size_t i = 1; i < args.size(); ++i) {
        CheckAddress(args[i]);
    }

    CLI::App cli("fuzz");
    DesktopHostOptions options;
    AddDesktopHostOptions(cli, options);
    std::string server = "local";
    cli.add_option("--server", server)->check(ServerAddressCheck());
    // CLI11 takes the arguments after the program's name, last first.
    std::vector<std::string> reversed(args.rbegin(), args.rend() - 1);
    try {
        cli.parse(reversed);
    } catch (const CLI::Error&) {
        return;  // refused in words, as the runner does
    }
    if (server != "local") {
        FUZZ_CHECK(ParseServerAddress(server, nullptr).has_value());
    }
    for (const auto& [key, value] : options.settings) {
        FUZZ_CHECK(!key.empty() && key.find('=') == std::string::npos);
        const std::string pair = key + "=" + value;
        bool given = false;
        for (const std::string& arg : args) {
            // "--set=K=V", or any argument taken whole as a value ("--set --set=V" sets the key
            // "--set"), each maybe in the list form.
            for (const std::string& item : Expanded(arg)) {
                given |= item == pair;
            }
            if (arg.rfind("--set=", 0) == 0) {
                for (const std::string& item : Expanded(arg.substr(6))) {
                    given |= item == pair;
                }
            }
        }
        if (!given) {
            std::fprintf(stderr, "--set gave [%s]=[%s]\n", key.c_str(), value.c_str());
        }
        FUZZ_CHECK(given);
    }
}

void FuzzStringTable(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const StringTable table = StringTable::parse(text);
    const std::map<std::string, std::string> expected = Expected(text);
    // Equal sizes rule out extra keys in the table, which the loop below would not notice.
    FUZZ_CHECK(table.size() == expected.size());
    for (const auto& [key, value] : expected) {
        const std::optional<std::string> found = table.find(key);
        FUZZ_CHECK(found && *found == value);
    }
}

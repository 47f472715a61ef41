/*
 * Checks how the runner reads its command-line values: server addresses directly through
 * ParseServerAddress, and the flag checks through a small CLI11 app that ParseError builds anew
 * for each case. Both tests walk tables of inputs that mix accepted and refused values. The
 * messages are compared word for word, so a change in wording has to be made here too.
 */
#include "app/RunnerOptions.h"

#include <gtest/gtest.h>

#include <CLI/CLI.hpp>

#include <vector>

namespace {

TEST(AppRunnerOptions, ServerAddresses) {
    struct Row {
        const char* text;
        const char* host;  // null: refused
        int port;
    };
    // Without a port the result is 10002. Brackets set an IPv6 address apart from its port and are
    // dropped from the host, so "[::1]:10003" gives "::1" and 10003. The ports 0 and 65536 lie
    // just outside the accepted range, and 65535 is its last value.
    const Row rows[] = {
        {"example.org", "example.org", 10002},
        {"10.0.0.5:4000", "10.0.0.5", 4000},
        {"game-1.local:65535", "game-1.local", 65535},
        {"[::1]:10003", "::1", 10003},
        {"[fe80::1]", "fe80::1", 10002},
        {"", nullptr, 0},
        {":10002", nullptr, 0},
        {"host:0", nullptr, 0},
        {"host:65536", nullptr, 0},
        {"host:", nullptr, 0},
        {"host:12x", nullptr, 0},
        {"host:-1", nullptr, 0},
        {"bad host", nullptr, 0},
        {"a/b", nullptr, 0},
        {"[::1", nullptr, 0},
        {"[::1]x", nullptr, 0},
        {"[]:1", nullptr, 0},
    };
    for (const Row& row : rows) {
        std::string error;
        const auto address = ParseServerAddress(row.text, &error);
        if (row.host == nullptr) {
            EXPECT_FALSE(address) << row.text;
            // A refusal has to come with a reason, since the error text is what the caller can
            // show.
            EXPECT_FALSE(error.empty()) << row.text;
            continue;
        }
        ASSERT_TRUE(address) << row.text << ": " << error;
        EXPECT_EQ(address->host, row.host);
        EXPECT_EQ(address->port, row.port);
    }
}

// The message a player reads for a bad flag value: plain words, no long range numbers.
std::string ParseError(const std::vector<std::string>& args) {
    CLI::App cli;
    int frames = 0;
    std::string start = "launch";
    std::string server = "local";
    cli.add_option("--frames", frames)->check(WholeNumberFrom(1, 100000000));
    cli.add_option("--start", start)->check(OneOf({"launch", "play", "title"}));
    cli.add_option("--server", server)->check(ServerAddressCheck());
    // CLI11 takes a vector of arguments last first, so {"--frames", "0"} is passed as {"0",
    // "--frames"}.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
        cli.parse(reversed);
    } catch (const CLI::ParseError& e) {
        return e.what();
    }
    return "";
}

TEST(AppRunnerOptions, FlagErrorsInPlainWords) {
    struct Row {
        std::vector<std::string> args;
        const char* message;  // "" : accepted
    };
    // The value with twenty nines is too large for an int, yet it must give the same sentence as
    // "0" or "ten". A bad port is reported by itself: "h:0" quotes only the "0".
    const Row rows[] = {
        {{"--frames", "0"}, "--frames: must be a whole number from 1 to 100000000, not \"0\""},
        {{"--frames", "-3"}, "--frames: must be a whole number from 1 to 100000000, not \"-3\""},
        {{"--frames", "ten"}, "--frames: must be a whole number from 1 to 100000000, not \"ten\""},
        {{"--frames", "1e3"}, "--frames: must be a whole number from 1 to 100000000, not \"1e3\""},
        {{"--frames", "99999999999999999999"},
         "--frames: must be a whole number from 1 to 100000000, not \"99999999999999999999\""},
        {{"--frames", "120"}, ""},
        {{"--start", "menu"}, "--start: must be launch, play or title, not \"menu\""},
        {{"--server", "local"}, ""},
        {{"--server", "10.0.0.5:4000"}, ""},
        {{"--server", "h:0"},
         "--server: the port must be a whole number from 1 to 65535, not \"0\""},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(ParseError(row.args), row.message) << row.args[0] << " " << row.args[1];
    }
}

}  // namespace

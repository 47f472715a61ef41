#pragma once

#include <optional>
#include <string>

namespace CLI {
class App;
class Validator;
}  // namespace CLI

// A game server address given on the command line: "HOST" or "HOST:PORT" (IPv6 in brackets).
struct ServerAddress {
    std::string host;
    int port = 10002;
};

// Parses "HOST[:PORT]": a host of letters, digits, '.', '-' and '_' (or "[v6]"), a port from 1
// to 65535. Null with a reason in plain words when the text is not one.
std::optional<ServerAddress> ParseServerAddress(const std::string& text, std::string* error);

// Flag checks whose failures read as plain words ("--frames: must be a whole number from 1 to
// 1000000, not 0") instead of a range that ends in a 300-digit number.
CLI::Validator WholeNumberFrom(long low, long high);
CLI::Validator OneOf(std::initializer_list<const char*> words);
CLI::Validator ServerAddressCheck();

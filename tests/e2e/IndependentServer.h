#pragma once

#include <sys/types.h>

#include <string>

// The Python game server of tests/e2e (independent_server.py) as a child process on a loopback
// port it picks, with a fresh random scramble table the client must be given. Its accounts are
// readable as JSON in StatePath(). Ends when the object goes (its standard input closes).
class IndependentServer {
public:
    IndependentServer();
    ~IndependentServer();
    IndependentServer(const IndependentServer&) = delete;
    IndependentServer& operator=(const IndependentServer&) = delete;

    bool Started() const { return port_ > 0; }
    int Port() const { return port_; }
    // 512 hexadecimal digits: the "NetScrambleTable" setting for the client.
    const std::string& TableHex() const { return tableHex_; }
    const std::string& StatePath() const { return statePath_; }
    // The state file's text (empty when unreadable).
    std::string State() const;

private:
    pid_t pid_ = -1;
    int stdinFd_ = -1;
    int port_ = 0;
    std::string folder_;
    std::string tableHex_;
    std::string statePath_;
};

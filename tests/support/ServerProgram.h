#pragma once

#include <sys/types.h>

#include <cstdio>
#include <string>
#include <vector>

// Runs a program with args; its pid (-1 on failure) and a stream of its standard output.
pid_t SpawnProgram(const std::vector<std::string>& args, FILE** out);

// The scallop-server program itself, started by a test on free loopback ports (no HTTP), with a
// fresh SQLite file in a temporary folder unless args name a --db. Stopped with SIGTERM by Stop
// or the destructor.
class ServerProgram {
public:
    ServerProgram(const std::string& program, std::vector<std::string> args);
    ~ServerProgram();
    ServerProgram(const ServerProgram&) = delete;
    ServerProgram& operator=(const ServerProgram&) = delete;

    bool Started() const { return port_ > 0; }
    int Port() const { return port_; }
    // The SQLite file it was given (empty when args named a --db).
    const std::string& DatabasePath() const { return database_; }
    // SIGTERM, then waits: true when it ended by itself with status 0.
    bool Stop();

private:
    std::string folder_;
    std::string database_;
    pid_t pid_ = -1;
    FILE* out_ = nullptr;
    int port_ = 0;
};

#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "server/GameServer.h"
#include "tests/support/TestDatabase.h"

// A reference game server for a test: loopback, ephemeral ports, a fresh database (a SQLite file
// in a temporary folder, or a PostgreSQL database when asked for and ST_TEST_POSTGRES_URL is
// set). Started by the constructor, stopped (and its folder and database removed) by the
// destructor.
class ReferenceServer {
public:
    struct Options {
        double idleTimeoutSeconds = 15.0;
        double requestTimeoutSeconds = 30.0;
        int maxRequestBytes = 4096;
        int maxConnectionsPerAddress = 0;  // every test peer is on 127.0.0.1: no limit unless asked
        int threads = 4;
        bool http = false;
        std::string filesDir;  // for http
        TestDatabase::Kind database = TestDatabase::Kind::Sqlite;
    };
    ReferenceServer() : ReferenceServer(Options()) {}
    explicit ReferenceServer(const Options& options);
    ~ReferenceServer();

    bool Started() const { return started_; }
    // A PostgreSQL server was asked for and none is configured: the test should skip.
    bool Unavailable() const { return !database_->Ready(); }
    const std::string& Problem() const { return database_->Problem(); }
    const TestDatabase& Database() const { return *database_; }
    int Port() const { return server_->Port(); }
    int HttpPort() const { return server_->HttpPort(); }
    GameServer& Server() { return *server_; }
    const std::string& DatabasePath() const { return database_->Target(); }
    const std::filesystem::path& Folder() const { return folder_; }

private:
    std::filesystem::path folder_;
    std::unique_ptr<TestDatabase> database_;
    std::unique_ptr<GameServer> server_;
    bool started_ = false;
};

// A blocking protocol client for server tests: one connection, frames in and out, time limits.
class ProtocolConnection {
public:
    using Bytes = std::vector<unsigned char>;

    explicit ProtocolConnection(int port);
    ~ProtocolConnection();
    ProtocolConnection(const ProtocolConnection&) = delete;
    ProtocolConnection& operator=(const ProtocolConnection&) = delete;

    bool Connected() const { return fd_ >= 0; }
    bool SendBytes(const Bytes& bytes);
    bool SendPacket(const Bytes& packet);
    // One frame's unscrambled payload (none on time-out, close or bad frame).
    std::optional<Bytes> ReadPacket(int timeoutMs = 5000);
    // True when the server closes the connection within the time (no more bytes arrive).
    bool WaitClosed(int timeoutMs = 5000);

    // Greeting, request, answer (none for a one-way request), then the server's close.
    static std::optional<Bytes> Exchange(int port, const Bytes& request, bool expectAnswer = true);

private:
    int fd_ = -1;
};

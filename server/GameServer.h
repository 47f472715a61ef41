#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "net/CEncryptDataUtil.h"

// Options of one server instance (the program's flags; tests and the desktop runner fill them).
struct GameServerOptions {
    std::string listenAddress = "127.0.0.1";
    int port = 10002;                     // 0: any free port (see GameServer::Port)
    int httpPort = 10080;                 // 0: any free port; -1: no HTTP
    std::string filesDir;                 // holds ad_info/ and app_info/; empty: no files
    std::string databasePath;             // SQLite file; created when missing
    int threads = 0;                      // loops of the game protocol; 0: one per core
    double idleTimeoutSeconds = 15.0;     // silence that ends a connection
    double requestTimeoutSeconds = 30.0;  // a connection's whole life, however busy its peer
    int maxRequestBytes = 4096;           // largest request packet on the game port
    int maxConnectionsPerAddress = 128;   // open connections of one peer address; 0: no limit
    std::optional<CEncryptDataUtil::Table> scrambleTable;  // default: the process table

    // The loops `threads` asks for: a request's database work runs on its loop, so by default
    // every core has one (with four on a larger machine, the store's share of each request held
    // the server to a fraction of what its sockets could carry).
    int LoopCount() const;
};

// The reference game server: the framed TCP protocol (greeting, one request, its answer, close)
// on Asio worker threads with its state in SQLite, plus static files over plain HTTP.
class GameServer {
public:
    explicit GameServer(GameServerOptions options);
    ~GameServer();  // stops
    GameServer(const GameServer&) = delete;
    GameServer& operator=(const GameServer&) = delete;

    // Opens the database, binds both ports and starts serving. False (with a reason) on failure.
    bool Start(std::string* error = nullptr);
    void Stop();

    int Port() const;                 // the bound game port
    int HttpPort() const;             // the bound HTTP port, or -1
    uint64_t AcceptFailures() const;  // accepts that failed (out of descriptors, aborted, ...)
    uint64_t RefusedPeers() const;    // connections closed at once: their address had its share

    class Impl;

private:
    std::unique_ptr<Impl> impl_;
};

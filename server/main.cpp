/*
 * Runs the game server as one foreground process: options come from the command line or a config
 * file, the scramble table is decoded, the server starts, and the main thread then only waits for
 * a stop signal. The signal mask must be set before Start, because threads inherit it when they
 * are created. The exit code is 0 after a requested stop, 1 when Start fails and 2 when the table
 * cannot be parsed; a parse error ends the process earlier with CLI11's own code.
 */
#include <pthread.h>

#include <csignal>
#include <cstdio>
#include <string>

#include <CLI/CLI.hpp>

#include "net/CEncryptDataUtil.h"
#include "server/GameServer.h"

int main(int argc, char** argv) {
    GameServerOptions options;
    // Set before the options are bound, because capture_default_str copies the value a variable
    // holds at that moment into the help text.
    options.databasePath = "scallop-server.sqlite3";
    options.filesDir = ST_DEFAULT_FILES_DIR;
    std::string table;

    CLI::App app{
        "Scallop Toss reference game server: the framed TCP game protocol and static "
        "HTTP files, state in SQLite or PostgreSQL."};
    app.add_option("--listen", options.listenAddress, "Address to listen on (both protocols)")
        ->capture_default_str();
    app.add_option("--port", options.port, "Game protocol TCP port (0: any free port)")
        ->capture_default_str();
    app.add_option("--http-port", options.httpPort, "HTTP port (0: any free port, -1: no HTTP)")
        ->capture_default_str();
    app.add_option("--files", options.filesDir,
                   "Folder served over HTTP: its ad_info/ and app_info/ under /tallgrass/")
        ->capture_default_str();
    app.add_option("--db", options.databasePath,
                   "SQLite database file (created when missing), or a postgresql:// URL "
                   "(several servers may share one PostgreSQL database)")
        ->capture_default_str();
    app.add_option("--threads", options.threads,
                   "Loops of the game protocol, one thread each (0: one per core)")
        ->capture_default_str()
        ->check(CLI::Range(0, 256));
    app.add_option("--idle-timeout", options.idleTimeoutSeconds,
                   "Seconds a silent connection stays open")
        ->capture_default_str()
        ->check(CLI::PositiveNumber);
    app.add_option("--request-timeout", options.requestTimeoutSeconds,
                   "Seconds a connection may take for its one request, however busy its peer")
        ->capture_default_str()
        ->check(CLI::PositiveNumber);
    app.add_option("--max-request-bytes", options.maxRequestBytes,
                   "Largest request packet a game connection may send (its frame's payload); a "
                   "header announcing more closes the connection")
        ->capture_default_str()
        ->check(CLI::Range(64, 1 << 20));
    app.add_option("--max-connections-per-address", options.maxConnectionsPerAddress,
                   "Open connections one peer address may hold, both ports together (0: no "
                   "limit); more are closed at once")
        ->capture_default_str()
        ->check(CLI::NonNegativeNumber);
    app.add_option("--scramble-table", table,
                   "Frame scramble table as 512 hex digits (default: the built-in table)");
    app.set_config("--config", "",
                   "Read options from this file: one `flag = value` a line, the flag without its "
                   "leading --; the command line takes precedence");
    // A misspelt key must not leave its value at the default unnoticed.
    app.allow_config_extras(CLI::config_extras_mode::error);
    // The macro returns from main on a parse error and also for --help, so nothing below runs in
    // either case.
    CLI11_PARSE(app, argc, argv);

    // Two digits make a byte, so 512 digits give 256 bytes. The option is stored only once the
    // whole text has parsed.
    if (!table.empty()) {
        CEncryptDataUtil::Table parsed{};
        if (!CEncryptDataUtil::ParseTableHex(table, parsed)) {
            std::fprintf(stderr, "scallop-server: --scramble-table needs 512 hex digits\n");
            return 2;
        }
        options.scrambleTable = parsed;
    }

    // SIGINT and SIGTERM are taken by sigwait below: blocked in every thread, before any starts.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // Writing to a socket whose peer has closed it then fails with EPIPE instead of ending the
    // process.
    std::signal(SIGPIPE, SIG_IGN);

    GameServer server(options);
    std::string error;
    if (!server.Start(&error)) {
        std::fprintf(stderr, "scallop-server: %s\n", error.c_str());
        return 1;
    }
    // Port() is asked rather than options.port, since with 0 the real port is known only after
    // Start.
    std::printf("scallop-server: game protocol on %s:%d", options.listenAddress.c_str(),
                server.Port());
    if (server.HttpPort() > 0) {
        std::printf(", HTTP on %s:%d", options.listenAddress.c_str(), server.HttpPort());
    }
    std::printf("\n");
    // Stdout to a pipe or file is buffered in blocks, so without the flush the line could stay
    // unseen while sigwait blocks.
    std::fflush(stdout);

    int received = 0;
    // Either signal leads to the same stop. Both stay blocked afterwards, so a second Ctrl+C
    // during Stop is left pending and does not cut it short.
    sigwait(&stopSignals, &received);
    server.Stop();
    return 0;
}

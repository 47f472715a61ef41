/*
 * Gives a test its own database. For SQLite the constructor only picks a file path; for PostgreSQL
 * it creates a randomly named database through serverUrl_ and derives target_, the URL the test's
 * own queries use. If that fails, target_ stays empty and problem_ holds the reason.
 */
#include "tests/support/TestDatabase.h"

#include <libpq-fe.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>

namespace {

std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Runs one command on a fresh connection; the error text, or empty on success.
std::string RunCommand(const std::string& url, const std::string& sql) {
    PGconn* c = PQconnectdb(url.c_str());
    std::string error;
    if (PQstatus(c) != CONNECTION_OK) {
        error = PQerrorMessage(c);
    } else {
        PGresult* r = PQexec(c, sql.c_str());
        if (PQresultStatus(r) != PGRES_COMMAND_OK && PQresultStatus(r) != PGRES_TUPLES_OK) {
            error = PQerrorMessage(c);
        }
        PQclear(r);
    }
    // PQfinish is due even after a failed connection, and it frees the message, hence the copy in
    // error.
    PQfinish(c);
    return error;
}

}  // namespace

// Swaps the database in the URL and keeps the query: after the scheme, h/a?x=1 with name b becomes
// h/b?x=1.
std::string TestDatabase::WithDatabase(const std::string& url, const std::string& name) {
    const size_t authority = url.find("://");
    if (authority == std::string::npos) {
        return url;
    }
    const size_t query = url.find('?', authority + 3);
    const size_t slash = url.find('/', authority + 3);
    // A slash after the '?' belongs to the query, so h?o=/tmp has no path and becomes h/b?o=/tmp.
    if (slash == std::string::npos || (query != std::string::npos && slash > query)) {
        std::string out = url;
        out.insert(query == std::string::npos ? out.size() : query, "/" + name);
        return out;
    }
    const size_t end = query == std::string::npos ? url.size() : query;
    return url.substr(0, slash + 1) + name + url.substr(end);
}

TestDatabase::TestDatabase(Kind kind, const std::filesystem::path& folder) : kind_(kind) {
    if (kind == Kind::Sqlite) {
        target_ = (folder / "server.sqlite3").string();
        return;
    }
    const char* url = std::getenv("ST_TEST_POSTGRES_URL");
    if (url == nullptr || *url == '\0') {
        problem_ =
            "ST_TEST_POSTGRES_URL is not set: the PostgreSQL cases are skipped (scripts/"
            "with-postgres runs a command with a throwaway server)";
        return;
    }
    std::random_device rd;
    static const char kHex[] = "0123456789abcdef";
    name_ = "st_test_";
    // 16 digits of 4 random bits keep concurrent runs apart, and lowercase names need no quoting
    // in SQL.
    for (int i = 0; i < 16; ++i) {
        name_ += kHex[rd() & 15];
    }
    serverUrl_ = url;
    problem_ = RunCommand(serverUrl_, "CREATE DATABASE " + name_);
    if (problem_.empty()) {
        target_ = WithDatabase(serverUrl_, name_);
    } else {
        // An empty name_ tells the destructor there is nothing to drop.
        name_.clear();
    }
}

TestDatabase::~TestDatabase() {
    if (!name_.empty()) {
        // Goes through serverUrl_ because PostgreSQL refuses to drop the database a session is
        // connected to; FORCE ends sessions still open on it.
        RunCommand(serverUrl_, "DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
    }
}

std::string TestDatabase::StoredText() const {
    if (kind_ == Kind::Sqlite) {
        // Recent commits may still be only in the -wal file; a missing one reads as empty.
        return FileBytes(target_) + FileBytes(target_ + "-wal");
    }
    std::string text;
    PGconn* c = PQconnectdb(target_.c_str());
    for (const char* table : {"accounts", "app_icon_clicks", "score_buckets"}) {
        // Casting the row alias t to text covers every column without naming them.
        PGresult* r = PQexec(c, (std::string("SELECT t::text FROM ") + table + " t").c_str());
        for (int i = 0; i < PQntuples(r); ++i) {
            text += PQgetvalue(r, i, 0);
            text += '\n';
        }
        PQclear(r);
    }
    PQfinish(c);
    return text;
}

bool TestDatabase::Command(const std::string& sql) const {
    return kind_ == Kind::Postgres && RunCommand(target_, sql).empty();
}

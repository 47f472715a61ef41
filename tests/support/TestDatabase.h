#pragma once

#include <filesystem>
#include <string>

// The database of one test: a SQLite file in a folder, or a fresh database on the PostgreSQL
// server that ST_TEST_POSTGRES_URL names (scripts/with-postgres starts one), dropped at the end.
class TestDatabase {
public:
    enum class Kind { Sqlite, Postgres };

    TestDatabase(Kind kind, const std::filesystem::path& folder);
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    Kind GetKind() const { return kind_; }
    bool Ready() const { return !target_.empty(); }
    // Why the database is not ready (PostgreSQL without ST_TEST_POSTGRES_URL, or an error).
    const std::string& Problem() const { return problem_; }
    // What --db takes: the file's path or the database's URL.
    const std::string& Target() const { return target_; }
    // Everything stored, as bytes (the SQLite file and its journal) or as the rows' text: a
    // secret that is stored in the clear shows up in it.
    std::string StoredText() const;
    // Runs one SQL command on the PostgreSQL database; false on an error.
    bool Command(const std::string& sql) const;

    static const char* Name(Kind kind) { return kind == Kind::Sqlite ? "SQLite" : "PostgreSQL"; }
    // The URL of another database on the server of url.
    static std::string WithDatabase(const std::string& url, const std::string& name);

private:
    Kind kind_;
    std::string target_;
    std::string problem_;
    std::string serverUrl_;
    std::string name_;
};

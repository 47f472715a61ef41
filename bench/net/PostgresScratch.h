/*
 * Creates a randomly named database in the constructor, builds a URL that points at it, and drops
 * it in the destructor if the creation worked. Each SQL command runs on its own short connection
 * to the URL given at construction, not to the new database. Url() is filled in even when the
 * creation failed, so callers test Ok() first.
 */
#pragma once

#include <libpq-fe.h>

#include <cstdio>
#include <random>
#include <string>

// A fresh database on the PostgreSQL server of url (created and later dropped by this program).
class PostgresScratch {
public:
    explicit PostgresScratch(const std::string& url) : server_(url) {
        std::random_device rd;
        name_ = "st_load_";
        for (int i = 0; i < 12; ++i) {
            name_ += "0123456789abcdef"[rd() & 15];
        }
        ok_ = Command("CREATE DATABASE " + name_);
        const size_t authority = url.find("://") + 3;
        const size_t query = url.find('?', authority);
        const size_t slash = url.find('/', authority);
        // A slash behind the question mark belongs to a parameter, not to the path. The name then
        // goes in front of the query: h?host=/tmp becomes h/NAME?host=/tmp.
        if (slash == std::string::npos || (query != std::string::npos && slash > query)) {
            url_ = url;
            url_.insert(query == std::string::npos ? url_.size() : query, "/" + name_);
        } else {
            url_ = url.substr(0, slash + 1) + name_ +
                   (query == std::string::npos ? "" : url.substr(query));
        }
    }
    ~PostgresScratch() {
        if (ok_) {
            Command("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
        }
    }
    bool Ok() const { return ok_; }
    const std::string& Url() const { return url_; }

private:
    bool Command(const std::string& sql) {
        PGconn* c = PQconnectdb(server_.c_str());
        bool ok = PQstatus(c) == CONNECTION_OK;
        if (ok) {
            PGresult* r = PQexec(c, sql.c_str());
            ok = PQresultStatus(r) == PGRES_COMMAND_OK;
            PQclear(r);
        }
        if (!ok) {
            std::fprintf(stderr, "postgres scratch: %s", PQerrorMessage(c));
        }
        PQfinish(c);
        return ok;
    }
    std::string server_, name_, url_;
    bool ok_ = false;
};

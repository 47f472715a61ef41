#include <libpq-fe.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <map>
#include <random>
#include <set>

#include "server/AccountBackend.h"
#include "server/ConnectionPool.h"

namespace {

// Shards per counter row above the exact scores: writers pick one at random, so two servers'
// new bests rarely wait for the same row; a reader sums at most this many rows per slot. The
// exact scores' rows are spread over hundreds of scores already and are read most (up to 63 of
// them per rank), so they keep one shard.
constexpr int kShards = 8;

// The count tree's shape, written into the RaiseBest and Expect statements below.
static_assert(AccountBackend::kCountLevels == 4 && AccountBackend::kCountFanoutBits == 6,
              "the count tree bounds of the statements");

int ShardOf(int level, int shard) {
    return level == 0 ? 0 : shard;
}

enum StatementId {
    StInsertAccount,
    StFindAccount,
    StFindFriend,
    StSetAvatar,
    StSetItem,
    StRaiseBest,
    StCountAdd,
    StClick,
    StClickCount,
    StTop,
    StMe,
    StHigherThan,
    StCountEqual,
    StEqualEarlier,
    StEqualLater,
    StTotal,
    StPlace,
    StAboveSame,
    StAboveHigher,
    StBelowSame,
    StBelowLower,
    StMaxId,
    StSupportFrom,
    StSupportBefore,
    StReserveOrders,
    StCount
};

// Every statement, prepared once per connection; inputs are always bound parameters.
const char* const kSql[StCount] = {
    // A friend ID or digest already taken inserts nothing, without aborting anything.
    "INSERT INTO accounts(account_hash, friend_id, os_type, created_at) VALUES($1, $2, $3, $4) "
    "ON CONFLICT DO NOTHING RETURNING id",
    "SELECT id FROM accounts WHERE account_hash = $1",
    "SELECT id, friend_id, nickname, avatar_type, support_item, best_score FROM accounts "
    "WHERE friend_id = $1",
    "UPDATE accounts SET nickname = $1, avatar_type = $2 WHERE id = $3",
    "UPDATE accounts SET support_item = $1 WHERE id = $2",
    // RaiseBest in one statement ($1 the account, $2 the score, $3 the shard of the upper
    // levels): the account's row is locked first (o), so two servers raising one best take
    // turns and the second sees the first's score; the update is conditional besides (u); the
    // player then moves on each level of the count tree where its slot changed (m, 64 slots a
    // level), the rows taken in (level, slot) order as every writer takes them.
    "WITH o AS (SELECT best_score AS old FROM accounts WHERE id = $1 FOR UPDATE), "
    "u AS (UPDATE accounts SET best_score = $2::integer, best_seq = nextval('score_seq') FROM o "
    "WHERE accounts.id = $1 AND (o.old IS NULL OR o.old < $2::integer) RETURNING o.old), "
    "m AS (SELECT v.level, v.slot, v.delta FROM u CROSS JOIN LATERAL (VALUES "
    "(0, u.old, -1), (0, $2::integer, 1), (1, u.old >> 6, -1), (1, $2::integer >> 6, 1), "
    "(2, u.old >> 12, -1), (2, $2::integer >> 12, 1), (3, u.old >> 18, -1), "
    "(3, $2::integer >> 18, 1)) AS v(level, slot, delta) "
    "WHERE (u.old IS NULL AND v.delta = 1) OR "
    "(u.old IS NOT NULL AND u.old >> (6 * v.level) <> $2::integer >> (6 * v.level))) "
    "INSERT INTO score_counts(level, slot, shard, n) "
    "SELECT level, slot, CASE WHEN level = 0 THEN 0 ELSE $3::integer END, delta FROM m "
    "ORDER BY level, slot "
    "ON CONFLICT(level, slot, shard) DO UPDATE SET n = score_counts.n + excluded.n",
    "INSERT INTO score_counts(level, slot, shard, n) VALUES($1, $2, $3, $4) "
    "ON CONFLICT(level, slot, shard) DO UPDATE SET n = score_counts.n + excluded.n",
    "INSERT INTO app_icon_clicks(screen_type, app_no, os_type, clicks) VALUES($1, $2, $3, 1) "
    "ON CONFLICT(screen_type, app_no, os_type) DO UPDATE SET clicks = app_icon_clicks.clicks + 1",
    "SELECT clicks FROM app_icon_clicks WHERE screen_type = $1 AND app_no = $2 AND os_type = $3",
    "SELECT id, friend_id, nickname, avatar_type, support_item, best_score FROM accounts "
    "WHERE best_score IS NOT NULL ORDER BY best_score DESC, best_seq ASC LIMIT $1",
    "SELECT id, friend_id, nickname, avatar_type, support_item, best_score, best_seq "
    "FROM accounts WHERE id = $1 AND best_score IS NOT NULL",
    // Players above a score: on each level of the count tree the slots above the score's
    // among its siblings (see AccountBackend); one round trip.
    "SELECT (SELECT COALESCE(SUM(n), 0) FROM score_counts WHERE level = 0 AND slot > $1 AND "
    "slot < $2) + (SELECT COALESCE(SUM(n), 0) FROM score_counts WHERE level = 1 AND slot > $3 AND "
    "slot < $4) + (SELECT COALESCE(SUM(n), 0) FROM score_counts WHERE level = 2 AND slot > $5 AND "
    "slot < $6) + (SELECT COALESCE(SUM(n), 0) FROM score_counts WHERE level = 3 AND slot > $7)",
    "SELECT COALESCE(SUM(n), 0) FROM score_counts WHERE level = 0 AND slot = $1",
    "SELECT COUNT(*) FROM (SELECT 1 FROM accounts WHERE best_score = $1 AND best_seq < $2 "
    "LIMIT $3) AS capped",
    "SELECT COUNT(*) FROM (SELECT 1 FROM accounts WHERE best_score = $1 AND best_seq > $2 "
    "LIMIT $3) AS capped",
    "SELECT COALESCE(SUM(n), 0) FROM score_counts WHERE level = 3",
    // PlaceOf: the five counts above in one round trip ($1-$7 as HigherThan's, $8 the score,
    // $9 the order, $10 the cap).
    "SELECT (SELECT COALESCE(SUM(n), 0) FROM score_counts WHERE level = 3), "
    "(SELECT COALESCE(SUM(n), 0) FROM score_counts WHERE level = 0 AND slot > $1 AND slot < $2) + "
    "(SELECT COALESCE(SUM(n), 0) FROM score_counts WHERE level = 1 AND slot > $3 AND slot < $4) + "
    "(SELECT COALESCE(SUM(n), 0) FROM score_counts WHERE level = 2 AND slot > $5 AND slot < $6) + "
    "(SELECT COALESCE(SUM(n), 0) FROM score_counts WHERE level = 3 AND slot > $7), "
    "(SELECT COALESCE(SUM(n), 0) FROM score_counts WHERE level = 0 AND slot = $8), "
    "(SELECT COUNT(*) FROM (SELECT 1 FROM accounts WHERE best_score = $8 AND best_seq < $9 "
    "LIMIT $10) AS e), "
    "(SELECT COUNT(*) FROM (SELECT 1 FROM accounts WHERE best_score = $8 AND best_seq > $9 "
    "LIMIT $10) AS l)",
    "SELECT id, friend_id, nickname, avatar_type, support_item, best_score FROM accounts "
    "WHERE best_score = $1 AND best_seq < $2 ORDER BY best_seq DESC LIMIT $3",
    "SELECT id, friend_id, nickname, avatar_type, support_item, best_score FROM accounts "
    "WHERE best_score > $1 ORDER BY best_score ASC, best_seq DESC LIMIT $2",
    "SELECT id, friend_id, nickname, avatar_type, support_item, best_score FROM accounts "
    "WHERE best_score = $1 AND best_seq > $2 ORDER BY best_seq ASC LIMIT $3",
    "SELECT id, friend_id, nickname, avatar_type, support_item, best_score FROM accounts "
    "WHERE best_score < $1 ORDER BY best_score DESC, best_seq ASC LIMIT $2",
    "SELECT MAX(id) FROM accounts",
    "SELECT id, friend_id, nickname, avatar_type, support_item, best_score FROM accounts "
    "WHERE id >= $1 AND id <> $2 AND nickname <> '' ORDER BY id LIMIT $3",
    "SELECT id, friend_id, nickname, avatar_type, support_item, best_score FROM accounts "
    "WHERE id < $1 AND id <> $2 AND nickname <> '' ORDER BY id LIMIT $3",
    // $1 values of the score order for an import, increasing.
    "SELECT nextval('score_seq') FROM generate_series(1, $1) ORDER BY 1",
};

// Expect: what a ranking reads, in one statement (one snapshot) and one round trip, as rows
// tagged by part: 0 the top {top}, 1 the player ($1) with its place (total, higher, equal, and
// the equal ones before and after it counted up to {cap}), then its neighbours: 2 up to {above}
// earlier ones of its score (AboveSame), 3 up to {above} higher ones with the count of their
// score (AboveHigher, only when the earlier ones are fewer), 4 up to {below} later ones of its
// score (BelowSame), 5 up to {below} lower ones (BelowLower, only when the later ones are fewer).
// Each part's rows come with the best's order, so their ranking order does not rest on the
// order of the union. The count tree's bounds are HigherThan's, worked out here from the
// player's best (64 slots a level).
//
// The limits are written into the text (from our own numbers, never from a request), which makes
// the database's generic plan as good as a custom one: with them as parameters it planned each
// run again (a third of the statement's time), its generic plan guessing at the limits.
constexpr const char* kExpectSql =
    "WITH me AS (SELECT id, friend_id, nickname, avatar_type, support_item, best_score, best_seq "
    "FROM accounts WHERE id = $1 AND best_score IS NOT NULL), "
    "place AS (SELECT me.*, "
    "(SELECT COUNT(*) FROM (SELECT 1 FROM accounts a WHERE a.best_score = me.best_score AND "
    "a.best_seq < me.best_seq LIMIT {cap}) e) AS earlier, "
    "(SELECT COUNT(*) FROM (SELECT 1 FROM accounts a WHERE a.best_score = me.best_score AND "
    "a.best_seq > me.best_seq LIMIT {cap}) l) AS later FROM me) "
    "SELECT 0, t.*, NULL::bigint, NULL::bigint, NULL::bigint, NULL::bigint, NULL::bigint FROM "
    "(SELECT id, friend_id, nickname, avatar_type, support_item, best_score, best_seq FROM "
    "accounts WHERE best_score IS NOT NULL ORDER BY best_score DESC, best_seq ASC LIMIT {top}) t "
    "UNION ALL SELECT 1, p.id, p.friend_id, p.nickname, p.avatar_type, p.support_item, "
    "p.best_score, p.best_seq, "
    "(SELECT COALESCE(SUM(n), 0) FROM score_counts WHERE level = 3), "
    "(SELECT COALESCE(SUM(n), 0) FROM score_counts WHERE level = 0 AND slot > p.best_score AND "
    "slot < ((p.best_score >> 6) + 1) << 6) + "
    "(SELECT COALESCE(SUM(n), 0) FROM score_counts WHERE level = 1 AND "
    "slot > p.best_score >> 6 AND slot < ((p.best_score >> 12) + 1) << 6) + "
    "(SELECT COALESCE(SUM(n), 0) FROM score_counts WHERE level = 2 AND "
    "slot > p.best_score >> 12 AND slot < ((p.best_score >> 18) + 1) << 6) + "
    "(SELECT COALESCE(SUM(n), 0) FROM score_counts WHERE level = 3 AND "
    "slot > p.best_score >> 18), "
    "(SELECT COALESCE(SUM(n), 0) FROM score_counts WHERE level = 0 AND slot = p.best_score), "
    "p.earlier, p.later FROM place p "
    "UNION ALL SELECT 2, x.*, NULL, NULL, NULL, NULL, NULL FROM place p CROSS JOIN LATERAL "
    "(SELECT id, friend_id, nickname, avatar_type, support_item, best_score, best_seq FROM "
    "accounts a WHERE a.best_score = p.best_score AND a.best_seq < p.best_seq "
    "ORDER BY a.best_seq DESC LIMIT {above}) x "
    "UNION ALL SELECT 3, x.*, (SELECT COALESCE(SUM(n), 0) FROM score_counts WHERE level = 0 AND "
    "slot = x.best_score), NULL, NULL, NULL, NULL FROM place p CROSS JOIN LATERAL "
    "(SELECT id, friend_id, nickname, avatar_type, support_item, best_score, best_seq FROM "
    "accounts a WHERE p.earlier < {above} AND a.best_score > p.best_score "
    "ORDER BY a.best_score ASC, a.best_seq DESC LIMIT {above}) x "
    "UNION ALL SELECT 4, x.*, NULL, NULL, NULL, NULL, NULL FROM place p CROSS JOIN LATERAL "
    "(SELECT id, friend_id, nickname, avatar_type, support_item, best_score, best_seq FROM "
    "accounts a WHERE a.best_score = p.best_score AND a.best_seq > p.best_seq "
    "ORDER BY a.best_seq ASC LIMIT {below}) x "
    "UNION ALL SELECT 5, x.*, NULL, NULL, NULL, NULL, NULL FROM place p CROSS JOIN LATERAL "
    "(SELECT id, friend_id, nickname, avatar_type, support_item, best_score, best_seq FROM "
    "accounts a WHERE p.later < {below} AND a.best_score < p.best_score "
    "ORDER BY a.best_score DESC, a.best_seq ASC LIMIT {below}) x";

// An import's rows go in through COPY, as text.
constexpr const char* kImportCopy =
    "COPY accounts(account_hash, friend_id, os_type, nickname, avatar_type, support_item, "
    "best_score, best_seq, created_at) FROM STDIN";

// Appends one text field of COPY's text format.
void AppendCopyText(std::string& out, const std::string& text) {
    for (const char ch : text) {
        switch (ch) {
            case '\\':
                out += "\\\\";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += ch;
        }
    }
}

// The same tables as the SQLite file. The score order comes from a sequence, which concurrent
// servers share without a lock.
const char* const kSchema[] = {
    "CREATE TABLE IF NOT EXISTS accounts ("
    " id BIGSERIAL PRIMARY KEY,"
    " account_hash BYTEA NOT NULL UNIQUE,"  // SHA-256 of the account ID
    " friend_id TEXT NOT NULL UNIQUE,"
    " os_type INTEGER NOT NULL,"
    " nickname TEXT NOT NULL DEFAULT '',"
    " avatar_type INTEGER NOT NULL DEFAULT 0,"
    " support_item INTEGER NOT NULL DEFAULT 0,"
    " best_score INTEGER,"
    " best_seq BIGINT,"
    " created_at BIGINT NOT NULL)",
    "CREATE INDEX IF NOT EXISTS accounts_by_best ON accounts(best_score DESC, best_seq ASC)",
    "CREATE TABLE IF NOT EXISTS app_icon_clicks ("
    " screen_type INTEGER NOT NULL, app_no INTEGER NOT NULL, os_type INTEGER NOT NULL,"
    " clicks BIGINT NOT NULL, PRIMARY KEY(screen_type, app_no, os_type))",
    "CREATE SEQUENCE IF NOT EXISTS score_seq",
};

// The count tree (AccountBackend), made and filled from the accounts once, when a database
// first meets this version; from then on every writer keeps it.
const char* const kCountSchema[] = {
    "CREATE TABLE score_counts (level INTEGER NOT NULL, slot INTEGER NOT NULL,"
    " shard INTEGER NOT NULL, n BIGINT NOT NULL, PRIMARY KEY(level, slot, shard))",
    "INSERT INTO score_counts(level, slot, shard, n) SELECT 0, best_score, 0, COUNT(*) "
    "FROM accounts WHERE best_score IS NOT NULL GROUP BY best_score",
    "INSERT INTO score_counts(level, slot, shard, n) SELECT 1, slot >> 6, 0, SUM(n) "
    "FROM score_counts WHERE level = 0 GROUP BY slot >> 6",
    "INSERT INTO score_counts(level, slot, shard, n) SELECT 2, slot >> 6, 0, SUM(n) "
    "FROM score_counts WHERE level = 1 GROUP BY slot >> 6",
    "INSERT INTO score_counts(level, slot, shard, n) SELECT 3, slot >> 6, 0, SUM(n) "
    "FROM score_counts WHERE level = 2 GROUP BY slot >> 6",
    // The fixed buckets of earlier versions, whose last bucket was counted row by row.
    "DROP TABLE IF EXISTS score_buckets",
    "DROP TABLE IF EXISTS score_bucket_groups",
};

// Key of the advisory lock under which a server creates the schema, so that servers starting
// together do not race on CREATE ... IF NOT EXISTS.
constexpr const char* kSchemaLock = "SELECT pg_advisory_xact_lock(7106277)";

// Bound parameters of one statement: integers and text as text, digests as binary.
class Params {
public:
    // Sent as decimal text; the server converts it to the type it inferred for the parameter when
    // the statement was prepared.
    Params& Int(int64_t v) { return Add(std::to_string(v), 0); }
    Params& Text(const std::string& v) { return Add(v, 0); }
    // Format 1 is binary, where libpq goes by the length given, so zero bytes inside a digest
    // survive. Text parameters end at their first zero byte instead.
    Params& Bytes(const void* data, size_t n) {
        return Add(std::string(static_cast<const char*>(data), n), 1);
    }
    // Pushes an empty placeholder value so that the three vectors stay the same length; Fill turns
    // the flag into the null pointer that libpq reads as SQL NULL.
    Params& Null() {
        values_.emplace_back();
        nulls_.push_back(true);
        formats_.push_back(0);
        return *this;
    }
    int Count() const { return static_cast<int>(values_.size()); }
    // The pointers lead into values_, so this object must stay alive and unchanged until the
    // statement has been executed. Entries are appended, which is why the caller starts with empty
    // vectors.
    void Fill(std::vector<const char*>& ptrs, std::vector<int>& lengths) const {
        for (size_t i = 0; i < values_.size(); ++i) {
            ptrs.push_back(nulls_[i] ? nullptr : values_[i].data());
            lengths.push_back(static_cast<int>(values_[i].size()));
        }
    }
    const int* Formats() const { return formats_.data(); }

private:
    // Parameters are numbered by call order: the first call binds $1, the second $2, and so on.
    Params& Add(std::string v, int format) {
        values_.push_back(std::move(v));
        nulls_.push_back(false);
        formats_.push_back(format);
        return *this;
    }
    std::vector<std::string> values_;
    std::vector<bool> nulls_;
    std::vector<int> formats_;
};

// One result; cleared when it goes.
class Result {
public:
    explicit Result(PGresult* r) : r_(r) {}
    Result(Result&& o) noexcept : r_(o.r_) { o.r_ = nullptr; }
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;
    Result& operator=(Result&&) = delete;
    ~Result() { PQclear(r_); }
    ExecStatusType Status() const { return PQresultStatus(r_); }
    bool Ok() const {
        const ExecStatusType s = PQresultStatus(r_);
        return s == PGRES_TUPLES_OK || s == PGRES_COMMAND_OK;
    }
    // A deadlock or serialization failure: the transaction may be tried again.
    bool Retryable() const {
        const char* state = r_ ? PQresultErrorField(r_, PG_DIAG_SQLSTATE) : nullptr;
        return state && (std::strcmp(state, "40001") == 0 || std::strcmp(state, "40P01") == 0);
    }
    int Rows() const { return Ok() ? PQntuples(r_) : 0; }
    int64_t Changed() const { return Ok() ? std::strtoll(PQcmdTuples(r_), nullptr, 10) : 0; }
    bool IsNull(int row, int col) const { return PQgetisnull(r_, row, col) != 0; }
    int64_t Int(int row, int col) const {
        return std::strtoll(PQgetvalue(r_, row, col), nullptr, 10);
    }
    std::string Text(int row, int col) const {
        return std::string(PQgetvalue(r_, row, col),
                           static_cast<size_t>(PQgetlength(r_, row, col)));
    }
    int64_t Count() const { return Rows() > 0 && !IsNull(0, 0) ? Int(0, 0) : 0; }
    // The profile in the six columns from `first` on (id, friend ID, nickname, avatar, item,
    // best).
    AccountStore::Profile ProfileAt(int row, int first) const {
        AccountStore::Profile p;
        p.rowId = Int(row, first);
        p.friendID = Text(row, first + 1);
        p.nickName = Text(row, first + 2);
        p.avatarType = static_cast<int>(Int(row, first + 3));
        p.supportItem = static_cast<int>(Int(row, first + 4));
        if (!IsNull(row, first + 5)) {
            p.bestScore = static_cast<int>(Int(row, first + 5));
        }
        return p;
    }
    std::vector<AccountStore::Profile> Profiles() const {
        std::vector<AccountStore::Profile> out;
        for (int i = 0; i < Rows(); ++i) {
            out.push_back(ProfileAt(i, 0));
        }
        return out;
    }

private:
    PGresult* r_;
};

struct Connection {
    PGconn* conn = nullptr;
    // While this is set, Run does not reconnect. The earlier statements of the transaction would
    // be lost with the old session, and the repeated one would take effect alone on the new one.
    bool inTransaction = false;
    ~Connection() { PQfinish(conn); }

    Result Exec(const char* sql) { return Result(PQexec(conn, sql)); }
    // Runs a prepared statement. Outside a transaction, a statement that failed because the
    // database dropped the connection (a restart, a killed backend) runs once more on a new one.
    Result Run(StatementId id, const Params& p = Params()) {
        const std::string name = "st" + std::to_string(static_cast<int>(id));
        Result r = RunOnce(name, p);
        if (!r.Ok() && !inTransaction && Reconnect()) {
            return RunOnce(name, p);
        }
        return r;
    }
    bool Prepare(std::string* error) {
        for (int i = 0; i < StCount; ++i) {
            const std::string name = "st" + std::to_string(i);
            Result r(PQprepare(conn, name.c_str(), kSql[i], 0, nullptr));
            if (!r.Ok()) {
                if (error) {
                    *error = PQerrorMessage(conn);
                }
                return false;
            }
        }
        return true;
    }
    // A dropped connection is opened again, with its statements; false when it was not dropped
    // or cannot be opened again.
    bool Reconnect() {
        if (PQstatus(conn) != CONNECTION_BAD) {
            return false;
        }
        PQreset(conn);
        expectPrepared_.clear();
        return PQstatus(conn) == CONNECTION_OK && Prepare(nullptr);
    }

    // Runs body (returning false on a failure) in one transaction; tries it again a few times
    // when the database gave up on it for a deadlock or a serialization failure, or dropped the
    // connection.
    template <class Body>
    bool Transaction(const char* begin, Body body) {
        // Body may run up to five times, so whatever it accumulates must start afresh inside it,
        // as the bucket map in Import does. It must also return false once a statement has failed:
        // PostgreSQL answers COMMIT in an aborted transaction with a rollback and no error, which
        // would pass for success here.
        for (int attempt = 0; attempt < 5; ++attempt) {
            bool retry = false;
            inTransaction = true;
            bool ok = Exec(begin).Ok() && body(retry);
            ok = ok && Exec("COMMIT").Ok();
            inTransaction = false;
            if (ok) {
                return true;
            }
            // Tried before ROLLBACK because a new session has no transaction to undo. A dropped
            // connection leads to another attempt whatever body put in retry.
            if (Reconnect()) {
                continue;
            }
            // Needed before giving up as well as before a retry: until the rollback, the session
            // refuses further statements, including those of the next borrower.
            Exec("ROLLBACK");
            if (!retry) {
                return false;
            }
        }
        return false;
    }

    // Runs the Expect statement with these limits for the player rowId, prepared on first use
    // (a server asks with the same limits every time).
    Result RunExpect(const AccountBackend::RankingReader::Reads& reads) {
        const int64_t limits[] = {reads.top, reads.cap, reads.above, reads.below};
        std::string name = "expect";
        for (const int64_t limit : limits) {
            name += "_" + std::to_string(limit);
        }
        if (expectPrepared_.count(name) == 0) {
            std::string sql = kExpectSql;
            const char* const markers[] = {"{top}", "{cap}", "{above}", "{below}"};
            for (size_t i = 0; i < std::size(markers); ++i) {
                const std::string marker = markers[i];
                const std::string value = std::to_string(std::max<int64_t>(0, limits[i]));
                for (size_t at = sql.find(marker); at != std::string::npos;
                     at = sql.find(marker, at + value.size())) {
                    sql.replace(at, marker.size(), value);
                }
            }
            Result prepared(PQprepare(conn, name.c_str(), sql.c_str(), 0, nullptr));
            if (!prepared.Ok()) {
                return prepared;
            }
            expectPrepared_.insert(name);
        }
        return RunOnce(name, Params().Int(reads.rowId));
    }

private:
    Result RunOnce(const std::string& name, const Params& p) {
        std::vector<const char*> ptrs;
        std::vector<int> lengths;
        p.Fill(ptrs, lengths);
        return Result(PQexecPrepared(conn, name.c_str(), p.Count(), ptrs.data(), lengths.data(),
                                     p.Formats(), 0));
    }

    std::set<std::string> expectPrepared_;  // on this session: gone with a reset
};

// Ranking reads. After Expect, the reads it named come from its one statement; any other read
// runs a statement of its own, and Statements() tells how many ran, so that a body that took
// more than one outside a transaction can be run again inside one.
class PostgresRankingReader : public AccountBackend::RankingReader {
public:
    explicit PostgresRankingReader(Connection& c) : c_(c) {}

    int Statements() const { return statements_; }
    bool Failed() const { return failed_; }

    void Expect(const Reads& reads) override {
        ++statements_;
        const Result r = c_.RunExpect(reads);
        failed_ = failed_ || !r.Ok();
        if (!r.Ok()) {
            return;  // every read runs its own statement
        }
        Expected e;
        e.reads = reads;
        // Rows of each part with their best's order, put in ranking order (nearest first).
        std::vector<std::pair<int64_t, Profile>> parts[6];
        for (int i = 0; i < r.Rows(); ++i) {
            const int64_t part = r.Int(i, 0);
            if (part < 0 || part > 5) {
                continue;
            }
            Profile p = r.ProfileAt(i, 1);
            const int64_t seq = r.Int(i, 7);
            if (part == 1) {
                e.me = Self{p, seq};
                e.place = Place{r.Int(i, 8), r.Int(i, 9), r.Int(i, 10), r.Int(i, 11), r.Int(i, 12)};
            } else {
                if (part == 3 && p.bestScore) {
                    e.equalAbove[*p.bestScore] = r.Int(i, 8);
                }
                parts[part].emplace_back(seq, std::move(p));
            }
        }
        // Higher bests first; among equal ones, earlier before later (reversed where the part
        // goes upward from the player).
        auto rankingOrder = [](const std::pair<int64_t, Profile>& a,
                               const std::pair<int64_t, Profile>& b) {
            if (a.second.bestScore != b.second.bestScore) {
                return a.second.bestScore > b.second.bestScore;
            }
            return a.first < b.first;
        };
        for (auto& rows : parts) {
            std::sort(rows.begin(), rows.end(), rankingOrder);
        }
        std::reverse(parts[2].begin(), parts[2].end());
        std::reverse(parts[3].begin(), parts[3].end());
        auto profiles = [](std::vector<std::pair<int64_t, Profile>>& rows) {
            std::vector<Profile> out;
            for (auto& row : rows) {
                out.push_back(std::move(row.second));
            }
            return out;
        };
        e.topRows = profiles(parts[0]);
        e.aboveSame = profiles(parts[2]);
        e.aboveHigher = profiles(parts[3]);
        e.belowSame = profiles(parts[4]);
        e.belowLower = profiles(parts[5]);
        expected_ = std::move(e);
    }

    std::vector<Profile> Top(int n) override {
        if (expected_ && n <= expected_->reads.top) {
            return Prefix(expected_->topRows, n);
        }
        return Run(StTop, Params().Int(n)).Profiles();
    }
    std::optional<Self> Me(int64_t rowId) override {
        if (expected_ && rowId == expected_->reads.rowId) {
            return expected_->me;
        }
        const Result r = Run(StMe, Params().Int(rowId));
        if (r.Rows() == 0) {
            return std::nullopt;
        }
        return Self{r.Profiles()[0], r.Int(0, 6)};
    }
    int64_t HigherThan(int64_t score) override {
        if (IsPlayersScore(score)) {
            return expected_->place.higher;
        }
        if (expected_ && expected_->me) {
            // A score among the fetched neighbours: every player between it and the player's
            // is among them too.
            const Expected& e = *expected_;
            const int64_t best = *e.me->profile.bestScore;
            auto between = [&](const std::vector<Profile>& rows, int64_t low, int64_t high) {
                return std::count_if(rows.begin(), rows.end(), [&](const Profile& p) {
                    return *p.bestScore > low && *p.bestScore < high;
                });
            };
            const auto equal = e.equalAbove.find(score);
            if (equal != e.equalAbove.end()) {
                return e.place.higher - between(e.aboveHigher, best, score) - equal->second;
            }
            if (score < best &&
                std::any_of(e.belowLower.begin(), e.belowLower.end(),
                            [&](const Profile& p) { return *p.bestScore == score; })) {
                return e.place.higher + e.place.equal + between(e.belowLower, score, best);
            }
        }
        return Run(StHigherThan, HigherThanBounds(score)).Count();
    }
    int64_t CountEqual(int64_t score) override {
        if (IsPlayersScore(score)) {
            return expected_->place.equal;
        }
        if (expected_ && expected_->equalAbove.count(score) != 0) {
            return expected_->equalAbove.at(score);
        }
        return Run(StCountEqual, Params().Int(score)).Count();
    }
    Place PlaceOf(int64_t score, int64_t seq, int64_t cap) override {
        if (IsPlayer(score, seq) && cap <= expected_->reads.cap) {
            Place place = expected_->place;
            place.earlier = std::min(place.earlier, cap);
            place.later = std::min(place.later, cap);
            return place;
        }
        Params p = HigherThanBounds(score);
        p.Int(score).Int(seq).Int(cap);
        const Result r = Run(StPlace, p);
        if (r.Rows() != 1) {
            return Place{};
        }
        return Place{r.Int(0, 0), r.Int(0, 1), r.Int(0, 2), r.Int(0, 3), r.Int(0, 4)};
    }
    int64_t EqualEarlier(int64_t score, int64_t seq, int64_t cap) override {
        if (IsPlayer(score, seq) && cap <= expected_->reads.cap) {
            return std::min(expected_->place.earlier, cap);
        }
        return Run(StEqualEarlier, Params().Int(score).Int(seq).Int(cap)).Count();
    }
    int64_t EqualLater(int64_t score, int64_t seq, int64_t cap) override {
        if (IsPlayer(score, seq) && cap <= expected_->reads.cap) {
            return std::min(expected_->place.later, cap);
        }
        return Run(StEqualLater, Params().Int(score).Int(seq).Int(cap)).Count();
    }
    int64_t Total() override {
        if (expected_ && expected_->me) {
            return expected_->place.total;
        }
        return Run(StTotal).Count();
    }
    std::vector<Profile> AboveSame(int64_t score, int64_t seq, int64_t n) override {
        if (IsPlayer(score, seq) && n <= expected_->reads.above) {
            return Prefix(expected_->aboveSame, n);
        }
        return Run(StAboveSame, Params().Int(score).Int(seq).Int(n)).Profiles();
    }
    std::vector<Profile> AboveHigher(int64_t score, int64_t n) override {
        if (IsPlayersScore(score) && expected_->HasAboveHigher() && n <= expected_->reads.above) {
            return Prefix(expected_->aboveHigher, n);
        }
        return Run(StAboveHigher, Params().Int(score).Int(n)).Profiles();
    }
    std::vector<Profile> BelowSame(int64_t score, int64_t seq, int64_t n) override {
        if (IsPlayer(score, seq) && n <= expected_->reads.below) {
            return Prefix(expected_->belowSame, n);
        }
        return Run(StBelowSame, Params().Int(score).Int(seq).Int(n)).Profiles();
    }
    std::vector<Profile> BelowLower(int64_t score, int64_t n) override {
        if (IsPlayersScore(score) && expected_->HasBelowLower() && n <= expected_->reads.below) {
            return Prefix(expected_->belowLower, n);
        }
        return Run(StBelowLower, Params().Int(score).Int(n)).Profiles();
    }

private:
    struct Expected {
        Reads reads;
        std::optional<Self> me;
        Place place;
        std::vector<Profile> topRows, aboveSame, aboveHigher, belowSame, belowLower;
        std::map<int64_t, int64_t> equalAbove;  // players per score of aboveHigher's rows
        // The higher (lower) neighbours are fetched only when the equal ones do not fill the
        // rows above (below); the counts are capped above both.
        bool HasAboveHigher() const { return me && place.earlier < reads.above; }
        bool HasBelowLower() const { return me && place.later < reads.below; }
    };

    Result Run(StatementId id, const Params& p = Params()) {
        ++statements_;
        Result r = c_.Run(id, p);
        failed_ = failed_ || !r.Ok();
        return r;
    }
    // HigherThan's parameters: the sibling bounds of score on each level of the count tree.
    static Params HigherThanBounds(int64_t score) {
        Params p;
        for (int level = 0; level < AccountBackend::kCountLevels - 1; ++level) {
            p.Int(AccountBackend::SiblingLow(score, level))
                .Int(AccountBackend::SiblingHigh(score, level));
        }
        p.Int(AccountBackend::SiblingLow(score, AccountBackend::kCountLevels - 1));
        return p;
    }
    bool IsPlayersScore(int64_t score) const {
        return expected_ && expected_->me && score == *expected_->me->profile.bestScore;
    }
    bool IsPlayer(int64_t score, int64_t seq) const {
        return IsPlayersScore(score) && seq == expected_->me->seq;
    }
    static std::vector<Profile> Prefix(const std::vector<Profile>& rows, int64_t n) {
        const auto count = static_cast<size_t>(std::clamp<int64_t>(n, 0, rows.size()));
        return std::vector<Profile>(rows.begin(),
                                    rows.begin() + static_cast<std::ptrdiff_t>(count));
    }

    Connection& c_;
    std::optional<Expected> expected_;
    int statements_ = 0;
    bool failed_ = false;
};

// A PostgreSQL database that several servers may share: every change is a single statement or
// one transaction, and nothing is kept in the server between requests.
class PostgresBackend : public AccountBackend {
public:
    // All or nothing: a failure on any connection empties the pool again. The schema is created on
    // the first connection before its statements are prepared, because preparing needs the tables.
    bool Open(const std::string& url, int connections, std::string* error) override {
        for (int i = 0; i < connections; ++i) {
            auto c = std::make_unique<Connection>();
            c->conn = PQconnectdb(url.c_str());
            if (PQstatus(c->conn) != CONNECTION_OK) {
                if (error) {
                    *error = PQerrorMessage(c->conn);
                }
                pool_.Clear();
                return false;
            }
            // Silences server notices, which libpq prints to stderr by default; CREATE ... IF NOT
            // EXISTS sends one for each object that is already there.
            PQsetNoticeProcessor(
                c->conn, [](void*, const char*) {}, nullptr);
            if (i == 0 && !CreateSchema(*c, error)) {
                pool_.Clear();
                return false;
            }
            if (!c->Prepare(error)) {
                pool_.Clear();
                return false;
            }
            pool_.Add(std::move(c));
        }
        return true;
    }

    // RETURNING yields a row only when one was inserted. A successful statement with no row thus
    // means that the digest or the friend ID is taken, without telling which.
    Insert InsertAccount(const Digest& digest, const std::string& friendID, int osType,
                         int64_t createdAt) override {
        auto c = Borrow();
        const Result r = c->Run(
            StInsertAccount,
            Params().Bytes(digest.data(), digest.size()).Text(friendID).Int(osType).Int(createdAt));
        if (!r.Ok()) {
            return Insert::Failed;
        }
        return r.Rows() == 1 ? Insert::Done : Insert::Taken;
    }

    // A failed query looks the same as an unknown digest here, as Rows() is 0 for both.
    std::optional<int64_t> FindAccount(const Digest& digest) override {
        auto c = Borrow();
        const Result r = c->Run(StFindAccount, Params().Bytes(digest.data(), digest.size()));
        if (r.Rows() == 0) {
            return std::nullopt;
        }
        return r.Int(0, 0);
    }

    std::optional<Profile> FindByFriendID(const std::string& friendID) override {
        auto c = Borrow();
        auto rows = c->Run(StFindFriend, Params().Text(friendID)).Profiles();
        if (rows.empty()) {
            return std::nullopt;
        }
        return rows[0];
    }

    // True means that the statement ran, not that an account with this row ID exists. The row ID
    // is bound last, as $3, unlike its place in the signature.
    bool SetAvatar(int64_t rowId, const std::string& nickName, int avatarType) override {
        auto c = Borrow();
        return c->Run(StSetAvatar, Params().Text(nickName).Int(avatarType).Int(rowId)).Ok();
    }

    bool SetSupportItem(int64_t rowId, int item) override {
        auto c = Borrow();
        return c->Run(StSetItem, Params().Int(item).Int(rowId)).Ok();
    }

    // One statement, one round trip (see StRaiseBest); a deadlock or serialization failure
    // runs it again.
    bool RaiseBest(int64_t rowId, int score) override {
        auto c = Borrow();
        for (int attempt = 0; attempt < 5; ++attempt) {
            const Result r = c->Run(StRaiseBest, Params().Int(rowId).Int(score).Int(RandomShard()));
            if (r.Ok() || !r.Retryable()) {
                return r.Ok();
            }
        }
        return false;
    }

    bool RecordAppIconClick(int screenType, int appNo, int osType) override {
        auto c = Borrow();
        // The addition happens in the database within one statement, so clicks arriving through
        // several servers at once are all counted.
        return c->Run(StClick, Params().Int(screenType).Int(appNo).Int(osType)).Ok();
    }

    int64_t AppIconClicks(int screenType, int appNo, int osType) override {
        auto c = Borrow();
        return c->Run(StClickCount, Params().Int(screenType).Int(appNo).Int(osType)).Count();
    }

    bool ReadRanking(const std::function<void(RankingReader&)>& body) override {
        auto c = Borrow();
        {
            // A body whose reads all came from one statement read one snapshot already.
            PostgresRankingReader reader(*c);
            body(reader);
            if (reader.Statements() <= 1) {
                return !reader.Failed();
            }
        }
        // Otherwise again, in one snapshot for every count and row, whatever other servers
        // write meanwhile.
        const char* begin = "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY";
        if (!c->Exec(begin).Ok() && !(c->Reconnect() && c->Exec(begin).Ok())) {
            c->Exec("ROLLBACK");
            return false;
        }
        c->inTransaction = true;
        PostgresRankingReader reader(*c);
        body(reader);
        c->inTransaction = false;
        c->Exec("COMMIT");
        return true;
    }

    // 0 when there are no accounts, since MAX then gives NULL.
    int64_t MaxRowId() override {
        auto c = Borrow();
        return c->Run(StMaxId).Count();
    }

    // Reads upwards from the given ID, then wraps round to the lowest IDs. With eligible IDs 1 to
    // 5, from 4 and count 3, the first query gives 4 and 5, and the second, asked for one more,
    // gives 1. The two ID ranges do not overlap, so nobody appears twice. Fewer rows come back
    // when too few accounts have a nickname.
    std::vector<Profile> SupportRows(int64_t from, int64_t excludeRowId, int count) override {
        auto c = Borrow();
        std::vector<Profile> out =
            c->Run(StSupportFrom, Params().Int(from).Int(excludeRowId).Int(count)).Profiles();
        if (static_cast<int>(out.size()) < count) {
            const int more = count - static_cast<int>(out.size());
            for (Profile& p :
                 c->Run(StSupportBefore, Params().Int(from).Int(excludeRowId).Int(more))
                     .Profiles()) {
                out.push_back(std::move(p));
            }
        }
        return out;
    }

    bool Import(const std::vector<AccountStore::ImportRow>& rows,
                const std::vector<Digest>& digests) override {
        auto c = Borrow();
        const bool imported = c->Transaction("BEGIN", [&](bool& retry) {
            const int64_t scored = std::count_if(rows.begin(), rows.end(), [](const auto& row) {
                return row.bestScore.has_value();
            });
            const Result orders = c->Run(StReserveOrders, Params().Int(scored));
            if (orders.Rows() != scored) {
                retry = orders.Retryable();
                return false;
            }
            if (c->Exec(kImportCopy).Status() != PGRES_COPY_IN) {
                return false;
            }
            static const char kHex[] = "0123456789abcdef";
            const std::string createdAt = std::to_string(std::time(nullptr));
            std::map<std::pair<int, int64_t>, int64_t> counts;
            std::string chunk;
            int nextOrder = 0;
            bool sent = true;
            for (size_t i = 0; i < rows.size() && sent; ++i) {
                const AccountStore::ImportRow& row = rows[i];
                chunk += "\\\\x";  // bytea in hex, its backslash escaped for COPY
                for (const uint8_t b : digests[i]) {
                    chunk += kHex[b >> 4];
                    chunk += kHex[b & 15];
                }
                chunk += '\t';
                AppendCopyText(chunk, row.friendID);
                chunk += "\t1\t";
                AppendCopyText(chunk, row.nickName);
                chunk += '\t' + std::to_string(row.avatarType) + '\t' +
                         std::to_string(row.supportItem) + '\t';
                if (row.bestScore) {
                    chunk += std::to_string(*row.bestScore) + '\t' + orders.Text(nextOrder++, 0);
                    for (const auto& m : CountMoves(-1, *row.bestScore)) {
                        ++counts[{m.level, m.slot}];
                    }
                } else {
                    chunk += "\\N\t\\N";
                }
                chunk += '\t' + createdAt + '\n';
                if (chunk.size() >= (1 << 20) || i + 1 == rows.size()) {
                    sent =
                        PQputCopyData(c->conn, chunk.data(), static_cast<int>(chunk.size())) == 1;
                    chunk.clear();
                }
            }
            if (PQputCopyEnd(c->conn, sent ? nullptr : "import stopped") != 1) {
                return false;
            }
            bool copied = true;
            for (PGresult* r = PQgetResult(c->conn); r; r = PQgetResult(c->conn)) {
                const Result result(r);
                copied = copied && result.Ok();
                retry = retry || result.Retryable();
            }
            if (!copied || !sent) {
                return false;
            }
            // The counts grow by what was added: other servers may be counting meanwhile.
            const int shard = RandomShard();
            for (const auto& [key, n] : counts) {
                if (!Add(*c, key.first, key.second, ShardOf(key.first, shard), n, retry)) {
                    return false;
                }
            }
            return true;
        });
        // The planner's statistics of a table that just grew by a bulk load: without them it
        // keeps the plans of a small table (whole scans) until autovacuum gets round to it. The
        // vacuum marks the new pages all-visible, so that counting equal scores reads the index
        // alone rather than each row's page too.
        if (imported && rows.size() >= 10000) {
            c->Exec("VACUUM (ANALYZE) accounts");
            c->Exec("ANALYZE score_counts");
        }
        return imported;
    }

private:
    static int RandomShard() {
        thread_local std::mt19937 rng{std::random_device{}()};
        return static_cast<int>(rng() % kShards);
    }

    static bool Add(Connection& c, int level, int64_t slot, int shard, int64_t n, bool& retry) {
        const Result r = c.Run(StCountAdd, Params().Int(level).Int(slot).Int(shard).Int(n));
        retry = !r.Ok() && r.Retryable();
        return r.Ok();
    }

    static bool CreateSchema(Connection& c, std::string* error) {
        const bool ok = c.Transaction("BEGIN", [&](bool&) {
            if (!c.Exec(kSchemaLock).Ok()) {
                return false;
            }
            for (const char* sql : kSchema) {
                if (!c.Exec(sql).Ok()) {
                    return false;
                }
            }
            const Result counted = c.Exec("SELECT to_regclass('score_counts') IS NOT NULL");
            if (counted.Rows() != 1) {
                return false;
            }
            if (counted.Text(0, 0) == "t") {
                return true;
            }
            for (const char* sql : kCountSchema) {
                if (!c.Exec(sql).Ok()) {
                    return false;
                }
            }
            return true;
        });
        if (!ok && error) {
            *error = PQerrorMessage(c.conn);
        }
        return ok;
    }

    ConnectionPool<Connection>::Lease Borrow() {
        auto c = pool_.Borrow();
        // Costs no round trip while the connection is up. If the database is still away, the
        // statement that follows fails and the calling method reports it in its own way.
        c->Reconnect();  // one that failed earlier and could not be opened again then
        return c;
    }

    ConnectionPool<Connection> pool_;
};

}  // namespace

// The one entry point from outside, as everything else sits in the unnamed namespace. The pool is
// empty until Open succeeds, so Open must come before any other call.
std::unique_ptr<AccountBackend> NewPostgresBackend() {
    return std::make_unique<PostgresBackend>();
}

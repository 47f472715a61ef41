#include <sqlite3.h>

#include <condition_variable>
#include <ctime>
#include <map>
#include <mutex>
#include <thread>

#include "server/AccountBackend.h"
#include "server/ConnectionPool.h"

namespace {

enum StatementId {
    StInsertAccount,
    StFindAccount,
    StFindFriend,
    StSetAvatar,
    StSetItem,
    StBeginWrite,
    StBeginRead,
    StCommit,
    StRollback,
    StNextSeq,
    StSubmitScore,
    StClick,
    StClickCount,
    StTop,
    StMe,
    StHigherThan,
    StCountEqual,
    StEqualEarlier,
    StEqualLater,
    StTotal,
    StAboveSame,
    StAboveHigher,
    StBelowSame,
    StBelowLower,
    StBestOf,
    StCountAdd,
    StRecountClear,
    StRecountScores,
    StRecountLevel,
    StMaxId,
    StSupportFrom,
    StSupportBefore,
    StImport,
    StCount
};

// Every statement the store runs; inputs are always bound, never pasted into the text.
const char* const kSql[StCount] = {
    "INSERT INTO accounts(account_hash, friend_id, os_type, created_at) VALUES(?1, ?2, ?3, ?4)",
    "SELECT id FROM accounts WHERE account_hash = ?1",
    "SELECT id, friend_id, nickname, avatar_type, support_item, best_score FROM accounts "
    "WHERE friend_id = ?1",
    "UPDATE accounts SET nickname = ?1, avatar_type = ?2 WHERE id = ?3",
    "UPDATE accounts SET support_item = ?1 WHERE id = ?2",
    "BEGIN IMMEDIATE",
    "BEGIN DEFERRED",
    "COMMIT",
    "ROLLBACK",
    "UPDATE meta SET value = value + 1 WHERE key = 'score_seq' RETURNING value",
    "UPDATE accounts SET best_score = ?1, best_seq = ?2 "
    "WHERE id = ?3 AND (best_score IS NULL OR best_score < ?1)",
    "INSERT INTO app_icon_clicks(screen_type, app_no, os_type, clicks) VALUES(?1, ?2, ?3, 1) "
    "ON CONFLICT(screen_type, app_no, os_type) DO UPDATE SET clicks = clicks + 1",
    "SELECT clicks FROM app_icon_clicks WHERE screen_type = ?1 AND app_no = ?2 AND os_type = ?3",
    "SELECT id, friend_id, nickname, avatar_type, support_item, best_score FROM accounts "
    "WHERE best_score IS NOT NULL ORDER BY best_score DESC, best_seq ASC LIMIT ?1",
    "SELECT id, friend_id, nickname, avatar_type, support_item, best_score, best_seq "
    "FROM accounts WHERE id = ?1 AND best_score IS NOT NULL",
    // Players above a score, in one statement: on each level of the count tree the slots above
    // the score's among its siblings (at most 63 each; see AccountBackend).
    "SELECT (SELECT COALESCE(SUM(n), 0) FROM score_counts WHERE level = 0 AND slot > ?1 AND "
    "slot < ?2) + (SELECT COALESCE(SUM(n), 0) FROM score_counts WHERE level = 1 AND slot > ?3 AND "
    "slot < ?4) + (SELECT COALESCE(SUM(n), 0) FROM score_counts WHERE level = 2 AND slot > ?5 AND "
    "slot < ?6) + (SELECT COALESCE(SUM(n), 0) FROM score_counts WHERE level = 3 AND slot > ?7)",
    "SELECT COALESCE(SUM(n), 0) FROM score_counts WHERE level = 0 AND slot = ?1",
    "SELECT COUNT(*) FROM (SELECT 1 FROM accounts WHERE best_score = ?1 AND best_seq < ?2 "
    "LIMIT ?3)",
    "SELECT COUNT(*) FROM (SELECT 1 FROM accounts WHERE best_score = ?1 AND best_seq > ?2 "
    "LIMIT ?3)",
    "SELECT COALESCE(SUM(n), 0) FROM score_counts WHERE level = 3",
    // Neighbours in ranking order, nearest first (the index serves each as one range).
    "SELECT id, friend_id, nickname, avatar_type, support_item, best_score FROM accounts "
    "WHERE best_score = ?1 AND best_seq < ?2 ORDER BY best_seq DESC LIMIT ?3",
    "SELECT id, friend_id, nickname, avatar_type, support_item, best_score FROM accounts "
    "WHERE best_score > ?1 ORDER BY best_score ASC, best_seq DESC LIMIT ?2",
    "SELECT id, friend_id, nickname, avatar_type, support_item, best_score FROM accounts "
    "WHERE best_score = ?1 AND best_seq > ?2 ORDER BY best_seq ASC LIMIT ?3",
    "SELECT id, friend_id, nickname, avatar_type, support_item, best_score FROM accounts "
    "WHERE best_score < ?1 ORDER BY best_score DESC, best_seq ASC LIMIT ?2",
    "SELECT best_score FROM accounts WHERE id = ?1",
    "INSERT INTO score_counts(level, slot, shard, n) VALUES(?1, ?2, 0, ?3) "
    "ON CONFLICT(level, slot, shard) DO UPDATE SET n = n + excluded.n",
    "DELETE FROM score_counts",
    "INSERT INTO score_counts(level, slot, shard, n) SELECT 0, best_score, 0, COUNT(*) "
    "FROM accounts WHERE best_score IS NOT NULL GROUP BY best_score",
    "INSERT INTO score_counts(level, slot, shard, n) SELECT ?1, slot >> 6, 0, SUM(n) "
    "FROM score_counts WHERE level = ?1 - 1 GROUP BY slot >> 6",
    "SELECT MAX(id) FROM accounts",
    "SELECT id, friend_id, nickname, avatar_type, support_item, best_score FROM accounts "
    "WHERE id >= ?1 AND id <> ?2 AND nickname <> '' ORDER BY id LIMIT ?3",
    "SELECT id, friend_id, nickname, avatar_type, support_item, best_score FROM accounts "
    "WHERE id < ?1 AND id <> ?2 AND nickname <> '' ORDER BY id LIMIT ?3",
    "INSERT INTO accounts(account_hash, friend_id, os_type, nickname, avatar_type, support_item, "
    "best_score, best_seq, created_at) VALUES(?1, ?2, 1, ?3, ?4, ?5, ?6, ?7, ?8)",
};

const char* const kSchema[] = {
    "PRAGMA journal_mode = WAL",
    "PRAGMA synchronous = NORMAL",
    // Pages read through a mapping rather than a read() per page, and a larger cache per
    // connection. Ten million accounts make a file of about 2 GB whose index pages a ranking
    // reads at random; the mapping covers what SQLite allows (its default ceiling is 2 GB).
    "PRAGMA mmap_size = 2147418112",
    "PRAGMA cache_size = -16384",
    "CREATE TABLE IF NOT EXISTS accounts ("
    " id INTEGER PRIMARY KEY,"
    " account_hash BLOB NOT NULL UNIQUE,"  // SHA-256 of the account ID
    " friend_id TEXT NOT NULL UNIQUE,"
    " os_type INTEGER NOT NULL,"
    " nickname TEXT NOT NULL DEFAULT '',"
    " avatar_type INTEGER NOT NULL DEFAULT 0,"
    " support_item INTEGER NOT NULL DEFAULT 0,"
    " best_score INTEGER,"  // null: never scored, not ranked
    " best_seq INTEGER,"    // order in which bests were reached: ties go to the earlier
    " created_at INTEGER NOT NULL)",
    "CREATE INDEX IF NOT EXISTS accounts_by_best ON accounts(best_score DESC, best_seq ASC)",
    "CREATE TABLE IF NOT EXISTS app_icon_clicks ("
    " screen_type INTEGER NOT NULL, app_no INTEGER NOT NULL, os_type INTEGER NOT NULL,"
    " clicks INTEGER NOT NULL, PRIMARY KEY(screen_type, app_no, os_type))",
    "CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value INTEGER NOT NULL)",
    // Ranked players per best score and per range of scores (AccountBackend: the count tree).
    ("CREATE TABLE IF NOT EXISTS score_counts (level INTEGER NOT NULL, slot INTEGER NOT NULL,"
     " shard INTEGER NOT NULL, n INTEGER NOT NULL, PRIMARY KEY(level, slot, shard)) WITHOUT ROWID"),
    // The fixed buckets of earlier versions, whose last bucket was counted row by row.
    "DROP TABLE IF EXISTS score_buckets",
    "DROP TABLE IF EXISTS score_bucket_groups",
    "INSERT OR IGNORE INTO meta(key, value) VALUES('score_seq', 0)",
};

// Runs one bound statement; resets it when done.
class Query {
public:
    explicit Query(sqlite3_stmt* s) : s_(s) {}
    // A copy would reset and unbind the same statement a second time, possibly while the other
    // object was still reading it.
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;
    // SQLite refuses new bindings on a statement that has been stepped and not reset, so the next
    // user of this statement depends on the reset. It also ends the statement's hold on its read
    // snapshot.
    ~Query() {
        sqlite3_reset(s_);
        sqlite3_clear_bindings(s_);
    }
    // Parameter numbers start at 1, while the column numbers taken by Int, IsNull and Text start
    // at 0.
    Query& Bind(int i, int64_t v) {
        sqlite3_bind_int64(s_, i, v);
        return *this;
    }
    // SQLITE_TRANSIENT makes SQLite copy the bytes at once, so v may be a temporary that is gone
    // before the statement is stepped.
    Query& Bind(int i, const std::string& v) {
        sqlite3_bind_text(s_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Query& BindBlob(int i, const void* data, size_t n) {
        sqlite3_bind_blob(s_, i, data, static_cast<int>(n), SQLITE_TRANSIENT);
        return *this;
    }
    Query& BindNull(int i) {
        sqlite3_bind_null(s_, i);
        return *this;
    }
    // True while a row is ready. The end of the rows and an error both give false.
    bool Row() { return sqlite3_step(s_) == SQLITE_ROW; }
    // Steps past any rows, as from RETURNING, until the statement ends, so SQLITE_DONE means that
    // it ran to completion and anything else is an error code.
    int Run() {
        int rc = sqlite3_step(s_);
        while (rc == SQLITE_ROW) {
            rc = sqlite3_step(s_);
        }
        return rc;
    }
    int64_t Int(int c) const { return sqlite3_column_int64(s_, c); }
    bool IsNull(int c) const { return sqlite3_column_type(s_, c) == SQLITE_NULL; }
    // The text is fetched before its length because sqlite3_column_text may convert the value, and
    // the byte count has to describe the converted form. SQL null becomes an empty string.
    std::string Text(int c) const {
        const unsigned char* t = sqlite3_column_text(s_, c);
        return t ? std::string(reinterpret_cast<const char*>(t),
                               static_cast<size_t>(sqlite3_column_bytes(s_, c)))
                 : std::string();
    }

private:
    sqlite3_stmt* s_;
};

// Relies on the column order shared by the profile statements: id, friend_id, nickname,
// avatar_type, support_item, best_score. StMe adds best_seq after them, which Me reads itself.
AccountStore::Profile ReadProfile(const Query& q) {
    AccountStore::Profile p;
    p.rowId = q.Int(0);
    p.friendID = q.Text(1);
    p.nickName = q.Text(2);
    p.avatarType = static_cast<int>(q.Int(3));
    p.supportItem = static_cast<int>(q.Int(4));
    // A null score leaves bestScore unset, which keeps a player who never scored apart from one
    // whose best is 0.
    if (!q.IsNull(5)) {
        p.bestScore = static_cast<int>(q.Int(5));
    }
    return p;
}

struct Connection {
    sqlite3* db = nullptr;
    sqlite3_stmt* st[StCount] = {};
    // Statements go first: sqlite3_close refuses to close a connection that still has any. Both
    // calls accept null, so a connection that failed halfway through opening can be destroyed too.
    ~Connection() {
        for (sqlite3_stmt* s : st) {
            sqlite3_finalize(s);
        }
        sqlite3_close(db);
    }
    // There is one statement per ID, so two live Query objects with the same ID would rebind and
    // reset each other. Nested use, as in RaiseBest, needs different IDs.
    Query Q(StatementId id) { return Query(st[id]); }

    // Runs body (returning false on a failure) as one BEGIN IMMEDIATE ... COMMIT; rolls back and
    // gives the database's message in error when a step fails.
    template <class Body>
    bool Write(Body body, std::string* error = nullptr) {
        bool ok = Q(StBeginWrite).Run() == SQLITE_DONE;
        ok = ok && body();
        if (ok && Q(StCommit).Run() == SQLITE_DONE) {
            return true;
        }
        if (error) {
            *error = sqlite3_errmsg(db);
        }
        Q(StRollback).Run();
        return false;
    }
    // Recounts the count tree from the accounts: the exact scores from the best-score index,
    // each level above from the one below.
    bool RecountScores() {
        if (Q(StRecountClear).Run() != SQLITE_DONE || Q(StRecountScores).Run() != SQLITE_DONE) {
            return false;
        }
        for (int level = 1; level < AccountBackend::kCountLevels; ++level) {
            if (Q(StRecountLevel).Bind(1, level).Run() != SQLITE_DONE) {
                return false;
            }
        }
        return true;
    }
    bool AddCount(int level, int64_t slot, int64_t n) {
        return Q(StCountAdd).Bind(1, level).Bind(2, slot).Bind(3, n).Run() == SQLITE_DONE;
    }
    // Moves a player from the slots of its old best to those of its new one.
    bool MoveCounts(std::optional<int64_t> oldScore, int64_t newScore) {
        for (const auto& m : AccountBackend::CountMoves(oldScore ? *oldScore : -1, newScore)) {
            if (!AddCount(m.level, m.slot, m.delta)) {
                return false;
            }
        }
        return true;
    }
};

// Bind returns an lvalue reference, hence the std::move at the callers. Nothing is moved: the
// temporary Query lives until the caller's full expression ends, and its statement is reset after
// the rows have been copied.
std::vector<AccountStore::Profile> ReadRows(Query&& q) {
    std::vector<AccountStore::Profile> rows;
    while (q.Row()) {
        rows.push_back(ReadProfile(q));
    }
    return rows;
}

// Gives 0 when there is no row, as for an icon that has no clicks yet.
int64_t CountOf(Query&& q) {
    return q.Row() ? q.Int(0) : 0;
}

class SqliteRankingReader : public AccountBackend::RankingReader {
public:
    explicit SqliteRankingReader(Connection& c) : c_(c) {}
    std::vector<Profile> Top(int n) override { return ReadRows(std::move(c_.Q(StTop).Bind(1, n))); }
    std::optional<Self> Me(int64_t rowId) override {
        Query me = c_.Q(StMe);
        me.Bind(1, rowId);
        if (!me.Row()) {
            return std::nullopt;
        }
        return Self{ReadProfile(me), me.Int(6)};
    }
    int64_t HigherThan(int64_t score) override {
        Query q = c_.Q(StHigherThan);
        for (int level = 0; level < AccountBackend::kCountLevels - 1; ++level) {
            q.Bind(2 * level + 1, AccountBackend::SiblingLow(score, level))
                .Bind(2 * level + 2, AccountBackend::SiblingHigh(score, level));
        }
        q.Bind(7, AccountBackend::SiblingLow(score, AccountBackend::kCountLevels - 1));
        return CountOf(std::move(q));
    }
    int64_t CountEqual(int64_t score) override {
        return CountOf(std::move(c_.Q(StCountEqual).Bind(1, score)));
    }
    int64_t EqualEarlier(int64_t score, int64_t seq, int64_t cap) override {
        return CountOf(std::move(c_.Q(StEqualEarlier).Bind(1, score).Bind(2, seq).Bind(3, cap)));
    }
    int64_t EqualLater(int64_t score, int64_t seq, int64_t cap) override {
        return CountOf(std::move(c_.Q(StEqualLater).Bind(1, score).Bind(2, seq).Bind(3, cap)));
    }
    int64_t Total() override { return CountOf(c_.Q(StTotal)); }
    std::vector<Profile> AboveSame(int64_t score, int64_t seq, int64_t n) override {
        return ReadRows(std::move(c_.Q(StAboveSame).Bind(1, score).Bind(2, seq).Bind(3, n)));
    }
    std::vector<Profile> AboveHigher(int64_t score, int64_t n) override {
        return ReadRows(std::move(c_.Q(StAboveHigher).Bind(1, score).Bind(2, n)));
    }
    std::vector<Profile> BelowSame(int64_t score, int64_t seq, int64_t n) override {
        return ReadRows(std::move(c_.Q(StBelowSame).Bind(1, score).Bind(2, seq).Bind(3, n)));
    }
    std::vector<Profile> BelowLower(int64_t score, int64_t n) override {
        return ReadRows(std::move(c_.Q(StBelowLower).Bind(1, score).Bind(2, n)));
    }

private:
    Connection& c_;
};

std::unique_ptr<Connection> OpenConnection(const std::string& path, std::string* error) {
    // SQLite's memory statistics take one process-wide mutex on every allocation, which every
    // connection then waits on; they must be switched off before the library starts.
    static std::once_flag configured;
    std::call_once(configured, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
    auto c = std::make_unique<Connection>();
    // Has to run while c is alive, because the message belongs to the database handle. A failed
    // open usually still sets a handle, so the fixed text serves only when there is none.
    auto failed = [&] {
        if (error) {
            *error = c->db ? sqlite3_errmsg(c->db) : "cannot open database";
        }
        return nullptr;
    };
    // NOMUTEX leaves out SQLite's own locking, so one connection must not be used by two threads
    // at once. Borrowing from the pool and the checkpoint thread's own connection keep to that.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(path.c_str(), &c->db, flags, nullptr) != SQLITE_OK) {
        return failed();
    }
    // Set before the schema runs, so that its statements also wait up to ten seconds for a lock
    // held elsewhere.
    sqlite3_busy_timeout(c->db, 10000);
    for (const char* sql : kSchema) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(c->db, sql, -1, &s, nullptr) != SQLITE_OK) {
            return failed();
        }
        int rc = sqlite3_step(s);
        while (rc == SQLITE_ROW) {
            rc = sqlite3_step(s);
        }
        // Finalized before rc is looked at, so that the failure path does not leave the statement
        // behind.
        sqlite3_finalize(s);
        if (rc != SQLITE_DONE) {
            return failed();
        }
    }
    // Must follow the schema, since preparing a statement fails when its tables do not exist yet.
    // If one fails, the destructor finalizes those already prepared.
    for (int i = 0; i < StCount; ++i) {
        if (sqlite3_prepare_v3(c->db, kSql[i], -1, SQLITE_PREPARE_PERSISTENT, &c->st[i], nullptr) !=
            SQLITE_OK) {
            return failed();
        }
    }
    return c;
}

// One server's own SQLite file (WAL, synchronous=NORMAL).
class SqliteBackend : public AccountBackend {
public:
    ~SqliteBackend() override {
        {
            // The flag is set under the mutex so that it cannot fall between the thread's check
            // and its sleep, where the notification would be lost.
            const std::lock_guard<std::mutex> l(checkpointMutex_);
            stopping_ = true;
        }
        checkpointWanted_.notify_one();
        // No thread exists when Open failed or was not called. Otherwise it must be joined here,
        // before the connection and the mutex it uses are destroyed.
        if (checkpointer_.joinable()) {
            checkpointer_.join();
        }
    }

    bool Open(const std::string& path, int connections, std::string* error) override {
        // Checkpoints run on a thread of their own: done by the committing connection (SQLite's
        // default) they put a copy of the log and an fsync into a request's time, which was the
        // tail of the score latencies.
        checkpointConnection_ = OpenConnection(path, error);
        if (!checkpointConnection_) {
            return false;
        }
        for (int i = 0; i < connections; ++i) {
            auto c = OpenConnection(path, error);
            if (!c) {
                pool_.Clear();
                return false;
            }
            sqlite3_wal_autocheckpoint(c->db, 0);
            sqlite3_wal_hook(c->db, &SqliteBackend::OnCommit, this);
            // The file belongs to this server alone: recount the score counts from the accounts
            // at start, so they always match them.
            if (i == 0 && !c->Write([&] { return c->RecountScores(); }, error)) {
                pool_.Clear();
                return false;
            }
            pool_.Add(std::move(c));
        }
        checkpointer_ = std::thread([this] { Checkpoints(); });
        return true;
    }

    Insert InsertAccount(const Digest& digest, const std::string& friendID, int osType,
                         int64_t createdAt) override {
        auto c = pool_.Borrow();
        // Writers take the connection first and this lock second. Keeping that order everywhere
        // avoids two writers each waiting for what the other holds.
        const std::lock_guard<std::mutex> one(writes_);
        Query q = c->Q(StInsertAccount);
        q.BindBlob(1, digest.data(), digest.size())
            .Bind(2, friendID)
            .Bind(3, osType)
            .Bind(4, createdAt);
        const int rc = q.Run();
        if (rc == SQLITE_DONE) {
            return Insert::Done;
        }
        // Taken covers a duplicate of either the account hash or the friend ID, without telling
        // which. The comparison relies on primary result codes, SQLite's default; with extended
        // codes switched on, rc would be a more specific value.
        return rc == SQLITE_CONSTRAINT ? Insert::Taken : Insert::Failed;
    }

    // Lookups skip writes_ because in WAL mode readers work beside a writer.
    std::optional<int64_t> FindAccount(const Digest& digest) override {
        auto c = pool_.Borrow();
        Query q = c->Q(StFindAccount);
        q.BindBlob(1, digest.data(), digest.size());
        if (!q.Row()) {
            return std::nullopt;
        }
        return q.Int(0);
    }

    std::optional<Profile> FindByFriendID(const std::string& friendID) override {
        auto c = pool_.Borrow();
        Query q = c->Q(StFindFriend);
        q.Bind(1, friendID);
        if (!q.Row()) {
            return std::nullopt;
        }
        return ReadProfile(q);
    }

    // True means that the statement ran, also when no account has this row ID.
    bool SetAvatar(int64_t rowId, const std::string& nickName, int avatarType) override {
        auto c = pool_.Borrow();
        const std::lock_guard<std::mutex> one(writes_);
        return c->Q(StSetAvatar).Bind(1, nickName).Bind(2, avatarType).Bind(3, rowId).Run() ==
               SQLITE_DONE;
    }

    bool SetSupportItem(int64_t rowId, int item) override {
        auto c = pool_.Borrow();
        const std::lock_guard<std::mutex> one(writes_);
        return c->Q(StSetItem).Bind(1, item).Bind(2, rowId).Run() == SQLITE_DONE;
    }

    // BEGIN IMMEDIATE takes the write lock first, so the best read is the one that is replaced.
    bool RaiseBest(int64_t rowId, int score) override {
        auto c = pool_.Borrow();
        const std::lock_guard<std::mutex> one(writes_);
        return c->Write([&] {
            std::optional<int64_t> old;
            {
                Query q = c->Q(StBestOf);
                q.Bind(1, rowId);
                if (!q.Row()) {
                    return true;  // no such account: nothing to change
                }
                if (!q.IsNull(0)) {
                    old = q.Int(0);
                }
            }
            if (old && *old >= score) {
                return true;  // not a new best
            }
            Query seq = c->Q(StNextSeq);
            if (!seq.Row()) {
                return false;
            }
            const int64_t order = seq.Int(0);
            seq.Run();
            if (c->Q(StSubmitScore).Bind(1, score).Bind(2, order).Bind(3, rowId).Run() !=
                SQLITE_DONE) {
                return false;
            }
            // Counts move only when the row changed.
            return sqlite3_changes(c->db) == 0 || c->MoveCounts(old, score);
        });
    }

    // The first click on a combination inserts a row with count 1, and later ones add 1 to it.
    bool RecordAppIconClick(int screenType, int appNo, int osType) override {
        auto c = pool_.Borrow();
        const std::lock_guard<std::mutex> one(writes_);
        return c->Q(StClick).Bind(1, screenType).Bind(2, appNo).Bind(3, osType).Run() ==
               SQLITE_DONE;
    }

    int64_t AppIconClicks(int screenType, int appNo, int osType) override {
        auto c = pool_.Borrow();
        return CountOf(
            std::move(c->Q(StClickCount).Bind(1, screenType).Bind(2, appNo).Bind(3, osType)));
    }

    bool ReadRanking(const std::function<void(RankingReader&)>& body) override {
        auto c = pool_.Borrow();
        // One read transaction: every count and row comes from the same snapshot.
        if (c->Q(StBeginRead).Run() != SQLITE_DONE) {
            return false;
        }
        SqliteRankingReader reader(*c);
        // The deferred BEGIN takes its snapshot at the body's first read, not before.
        body(reader);
        // Ends the snapshot. While it is held, checkpoints cannot copy pages newer than it.
        c->Q(StCommit).Run();
        return true;
    }

    int64_t MaxRowId() override {
        auto c = pool_.Borrow();
        Query q = c->Q(StMaxId);
        // MAX over an empty table gives one row holding null, so the null test is what turns no
        // accounts into 0.
        return q.Row() && !q.IsNull(0) ? q.Int(0) : 0;
    }

    // Wraps around the ID range. With named accounts 1 to 9, from 8, excluding 9 and count 3, the
    // first query gives 8 and the second 1 and 2. The ranges do not overlap, so no row appears
    // twice. Accounts without a nickname are passed over, and fewer than count rows may come back.
    std::vector<Profile> SupportRows(int64_t from, int64_t excludeRowId, int count) override {
        auto c = pool_.Borrow();
        std::vector<Profile> out = ReadRows(
            std::move(c->Q(StSupportFrom).Bind(1, from).Bind(2, excludeRowId).Bind(3, count)));
        if (static_cast<int>(out.size()) < count) {
            std::vector<Profile> more =
                ReadRows(std::move(c->Q(StSupportBefore)
                                       .Bind(1, from)
                                       .Bind(2, excludeRowId)
                                       .Bind(3, count - static_cast<int>(out.size()))));
            out.insert(out.end(), more.begin(), more.end());
        }
        return out;
    }

    bool Import(const std::vector<AccountStore::ImportRow>& rows,
                const std::vector<Digest>& digests) override {
        auto c = pool_.Borrow();
        const std::lock_guard<std::mutex> one(writes_);
        return c->Write([&] {
            int64_t order = 0;
            std::map<std::pair<int, int64_t>, int64_t> counts;
            for (size_t i = 0; i < rows.size(); ++i) {
                const AccountStore::ImportRow& row = rows[i];
                Query q = c->Q(StImport);
                q.BindBlob(1, digests[i].data(), digests[i].size())
                    .Bind(2, row.friendID)
                    .Bind(3, row.nickName)
                    .Bind(4, row.avatarType)
                    .Bind(5, row.supportItem);
                if (row.bestScore) {
                    Query seq = c->Q(StNextSeq);
                    order = seq.Row() ? seq.Int(0) : order + 1;
                    seq.Run();
                    q.Bind(6, *row.bestScore).Bind(7, order);
                    for (const auto& m : CountMoves(-1, *row.bestScore)) {
                        ++counts[{m.level, m.slot}];
                    }
                } else {
                    q.BindNull(6).BindNull(7);
                }
                q.Bind(8, static_cast<int64_t>(std::time(nullptr)));
                if (q.Run() != SQLITE_DONE) {
                    return false;
                }
            }
            // The counts grow by what was added (a recount per batch would read every account).
            for (const auto& [key, n] : counts) {
                if (!c->AddCount(key.first, key.second, n)) {
                    return false;
                }
            }
            return true;
        });
    }

private:
    static constexpr int kCheckpointPages = 1000;  // SQLite's own default threshold

    // Runs on the committing thread, so it only raises a flag. pages is the current length of the
    // log, and self is the pointer given to sqlite3_wal_hook. Another return value than SQLITE_OK
    // would be reported as an error of the commit.
    static int OnCommit(void* self, sqlite3*, const char*, int pages) {
        if (pages >= kCheckpointPages) {
            auto* backend = static_cast<SqliteBackend*>(self);
            {
                const std::lock_guard<std::mutex> l(backend->checkpointMutex_);
                backend->checkpointDue_ = true;
            }
            backend->checkpointWanted_.notify_one();
        }
        return SQLITE_OK;
    }

    void Checkpoints() {
        std::unique_lock<std::mutex> l(checkpointMutex_);
        for (;;) {
            checkpointWanted_.wait(l, [this] { return checkpointDue_ || stopping_; });
            // Stopping wins over a due checkpoint, so shutdown does not wait for one more copy.
            if (stopping_) {
                return;
            }
            // Cleared before the work, so a commit during the checkpoint sets it again and causes
            // another round. Requests that arrive before the thread wakes merge into one.
            checkpointDue_ = false;
            // Released during the copy, or a commit calling OnCommit would wait for the whole
            // checkpoint.
            l.unlock();
            // Passive: copies what no reader still needs, never waits for or blocks a writer.
            sqlite3_wal_checkpoint_v2(checkpointConnection_->db, nullptr, SQLITE_CHECKPOINT_PASSIVE,
                                      nullptr, nullptr);
            l.lock();
        }
    }

    ConnectionPool<Connection> pool_;
    // SQLite takes one writer at a time; waiting here queues this server's writers in order,
    // where SQLite's busy handler would put each to sleep for growing intervals (tens of
    // milliseconds at the tail). Other processes on the file still meet the busy timeout.
    std::mutex writes_;
    // Kept out of the pool, so a checkpoint does not take a connection away from requests.
    std::unique_ptr<Connection> checkpointConnection_;
    std::mutex checkpointMutex_;
    std::condition_variable checkpointWanted_;
    // Both flags are read and written under checkpointMutex_.
    bool checkpointDue_ = false;
    bool stopping_ = false;
    std::thread checkpointer_;
};

}  // namespace

// The new backend has no connections yet; Open has to succeed before it is used.
std::unique_ptr<AccountBackend> NewSqliteBackend() {
    return std::make_unique<SqliteBackend>();
}

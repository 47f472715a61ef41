#include "server/AccountStore.h"

#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <random>

#include "server/Sha256.h"

namespace {

constexpr int64_t kBucketWidth = 1000;  // points of best score per row of score_buckets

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
    StBucketsAbove,
    StHigherInBucket,
    StEqualEarlier,
    StTotal,
    StAboveSame,
    StAboveHigher,
    StBelowSame,
    StBelowLower,
    StBestOf,
    StBucketAdd,
    StRebuildBucketsClear,
    StRebuildBucketsFill,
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
    // Players above a score: whole buckets above its bucket, then the rest of its bucket.
    "SELECT COALESCE(SUM(n), 0) FROM score_buckets WHERE bucket > ?1",
    "SELECT COUNT(*) FROM accounts WHERE best_score > ?1 AND best_score < ?2",
    "SELECT COUNT(*) FROM accounts WHERE best_score = ?1 AND best_seq < ?2",
    "SELECT COALESCE(SUM(n), 0) FROM score_buckets",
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
    "INSERT INTO score_buckets(bucket, n) VALUES(?1, ?2) "
    "ON CONFLICT(bucket) DO UPDATE SET n = n + excluded.n",
    "DELETE FROM score_buckets",
    "INSERT INTO score_buckets(bucket, n) SELECT best_score / 1000, COUNT(*) FROM accounts "
    "WHERE best_score IS NOT NULL GROUP BY best_score / 1000",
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
    // Ranked players per 1000 points of best score, so that counting the players above a score
    // reads at most a thousand rows instead of every account.
    "CREATE TABLE IF NOT EXISTS score_buckets (bucket INTEGER PRIMARY KEY, n INTEGER NOT NULL)",
    "INSERT OR IGNORE INTO meta(key, value) VALUES('score_seq', 0)",
};

// Runs one bound statement; resets it when done.
class Query {
public:
    explicit Query(sqlite3_stmt* s) : s_(s) {}
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;
    ~Query() {
        sqlite3_reset(s_);
        sqlite3_clear_bindings(s_);
    }
    Query& Bind(int i, int64_t v) {
        sqlite3_bind_int64(s_, i, v);
        return *this;
    }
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
    bool Row() { return sqlite3_step(s_) == SQLITE_ROW; }
    int Run() {
        int rc = sqlite3_step(s_);
        while (rc == SQLITE_ROW) {
            rc = sqlite3_step(s_);
        }
        return rc;
    }
    int64_t Int(int c) const { return sqlite3_column_int64(s_, c); }
    bool IsNull(int c) const { return sqlite3_column_type(s_, c) == SQLITE_NULL; }
    std::string Text(int c) const {
        const unsigned char* t = sqlite3_column_text(s_, c);
        return t ? std::string(reinterpret_cast<const char*>(t),
                               static_cast<size_t>(sqlite3_column_bytes(s_, c)))
                 : std::string();
    }

private:
    sqlite3_stmt* s_;
};

bool RandomBytes(void* out, size_t n) {
    unsigned char* p = static_cast<unsigned char*>(out);
    while (n > 0) {
        const ssize_t got = getrandom(p, n, 0);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        p += got;
        n -= static_cast<size_t>(got);
    }
    return true;
}

AccountStore::Profile ReadProfile(const Query& q) {
    AccountStore::Profile p;
    p.rowId = q.Int(0);
    p.friendID = q.Text(1);
    p.nickName = q.Text(2);
    p.avatarType = static_cast<int>(q.Int(3));
    p.supportItem = static_cast<int>(q.Int(4));
    if (!q.IsNull(5)) {
        p.bestScore = static_cast<int>(q.Int(5));
    }
    return p;
}

}  // namespace

struct AccountStore::Connection {
    sqlite3* db = nullptr;
    sqlite3_stmt* st[StCount] = {};
    ~Connection() {
        for (sqlite3_stmt* s : st) {
            sqlite3_finalize(s);
        }
        sqlite3_close(db);
    }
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
    // Recounts the score buckets from the accounts.
    bool RecountBuckets() {
        return Q(StRebuildBucketsClear).Run() == SQLITE_DONE &&
               Q(StRebuildBucketsFill).Run() == SQLITE_DONE;
    }
};

class AccountStore::Lease {
public:
    Lease(AccountStore& store, Connection* c) : store_(store), c_(c) {}
    ~Lease() {
        std::lock_guard<std::mutex> l(store_.poolMutex_);
        store_.idle_.push_back(c_);
        store_.poolReady_.notify_one();
    }
    Connection* operator->() const { return c_; }

private:
    AccountStore& store_;
    Connection* c_;
};

AccountStore::AccountStore() = default;
AccountStore::~AccountStore() = default;

std::unique_ptr<AccountStore::Connection> AccountStore::OpenConnection(const std::string& path,
                                                                       std::string* error) {
    auto c = std::make_unique<Connection>();
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(path.c_str(), &c->db, flags, nullptr) != SQLITE_OK) {
        if (error) {
            *error = c->db ? sqlite3_errmsg(c->db) : "cannot open database";
        }
        return nullptr;
    }
    sqlite3_busy_timeout(c->db, 10000);
    for (const char* sql : kSchema) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(c->db, sql, -1, &s, nullptr) != SQLITE_OK) {
            if (error) {
                *error = sqlite3_errmsg(c->db);
            }
            return nullptr;
        }
        int rc = sqlite3_step(s);
        while (rc == SQLITE_ROW) {
            rc = sqlite3_step(s);
        }
        sqlite3_finalize(s);
        if (rc != SQLITE_DONE) {
            if (error) {
                *error = sqlite3_errmsg(c->db);
            }
            return nullptr;
        }
    }
    for (int i = 0; i < StCount; ++i) {
        if (sqlite3_prepare_v3(c->db, kSql[i], -1, SQLITE_PREPARE_PERSISTENT, &c->st[i], nullptr) !=
            SQLITE_OK) {
            if (error) {
                *error = sqlite3_errmsg(c->db);
            }
            return nullptr;
        }
    }
    return c;
}

bool AccountStore::Open(const std::string& path, int connections, std::string* error) {
    std::lock_guard<std::mutex> l(poolMutex_);
    if (!owned_.empty()) {
        if (error) {
            *error = "already open";
        }
        return false;
    }
    for (int i = 0; i < std::max(1, connections); ++i) {
        auto c = OpenConnection(path, error);
        if (!c) {
            idle_.clear();
            owned_.clear();
            return false;
        }
        if (i == 0) {
            // Recount the score buckets from the accounts, so they always match them.
            if (!c->Write([&] { return c->RecountBuckets(); }, error)) {
                idle_.clear();
                owned_.clear();
                return false;
            }
        }
        idle_.push_back(c.get());
        owned_.push_back(std::move(c));
    }
    return true;
}

AccountStore::Lease AccountStore::Borrow() {
    std::unique_lock<std::mutex> l(poolMutex_);
    poolReady_.wait(l, [this] { return !idle_.empty(); });
    Connection* c = idle_.back();
    idle_.pop_back();
    return Lease(*this, c);
}

std::string AccountStore::RandomAccountID() {
    unsigned char raw[16];
    if (!RandomBytes(raw, sizeof(raw))) {
        return std::string();
    }
    static const char kHex[] = "0123456789abcdef";
    std::string id;
    for (unsigned char b : raw) {
        id += kHex[b >> 4];
        id += kHex[b & 15];
    }
    return id;
}

std::string AccountStore::RandomFriendID() {
    unsigned char raw[8];
    if (!RandomBytes(raw, sizeof(raw))) {
        return std::string();
    }
    std::string id;
    for (unsigned char b : raw) {
        id += FriendIDAlphabet()[b & 31];  // 32 letters: every one equally likely
    }
    return id;
}

std::optional<AccountStore::NewAccount> AccountStore::CreateAccount(int osType) {
    Lease c = Borrow();
    for (int attempt = 0; attempt < 16; ++attempt) {
        NewAccount a{RandomAccountID(), RandomFriendID()};
        if (a.accountID.empty() || a.friendID.empty()) {
            return std::nullopt;
        }
        const auto digest = Sha256(a.accountID);
        Query q = c->Q(StInsertAccount);
        q.BindBlob(1, digest.data(), digest.size())
            .Bind(2, a.friendID)
            .Bind(3, osType)
            .Bind(4, static_cast<int64_t>(std::time(nullptr)));
        const int rc = q.Run();
        if (rc == SQLITE_DONE) {
            return a;
        }
        if (rc != SQLITE_CONSTRAINT) {
            return std::nullopt;
        }
        // A friend ID (or, never in practice, an account ID) already taken: draw again.
    }
    return std::nullopt;
}

std::optional<int64_t> AccountStore::FindAccount(const std::string& accountID) {
    if (accountID.empty()) {
        return std::nullopt;
    }
    const auto digest = Sha256(accountID);
    Lease c = Borrow();
    Query q = c->Q(StFindAccount);
    q.BindBlob(1, digest.data(), digest.size());
    if (!q.Row()) {
        return std::nullopt;
    }
    return q.Int(0);
}

std::optional<AccountStore::Profile> AccountStore::FindByFriendID(const std::string& friendID) {
    if (friendID.empty()) {
        return std::nullopt;
    }
    Lease c = Borrow();
    Query q = c->Q(StFindFriend);
    q.Bind(1, friendID);
    if (!q.Row()) {
        return std::nullopt;
    }
    return ReadProfile(q);
}

bool AccountStore::SetAvatar(int64_t rowId, const std::string& nickName, int avatarType) {
    Lease c = Borrow();
    Query q = c->Q(StSetAvatar);
    q.Bind(1, nickName).Bind(2, avatarType).Bind(3, rowId);
    return q.Run() == SQLITE_DONE;
}

bool AccountStore::SetSupportItem(int64_t rowId, int item) {
    Lease c = Borrow();
    Query q = c->Q(StSetItem);
    q.Bind(1, item).Bind(2, rowId);
    return q.Run() == SQLITE_DONE;
}

bool AccountStore::SubmitScore(int64_t rowId, int score) {
    Lease c = Borrow();
    return c->Write([&] {
        bool ok = false;
        std::optional<int64_t> old;
        bool found = false;
        {
            Query q = c->Q(StBestOf);
            q.Bind(1, rowId);
            if (q.Row()) {
                found = true;
                if (!q.IsNull(0)) {
                    old = q.Int(0);
                }
            }
        }
        if (found && old && *old >= score) {
            ok = true;  // not a new best: nothing to change
        } else if (found) {
            Query seq = c->Q(StNextSeq);
            if (seq.Row()) {
                const int64_t order = seq.Int(0);
                seq.Run();
                ok = c->Q(StSubmitScore).Bind(1, score).Bind(2, order).Bind(3, rowId).Run() ==
                     SQLITE_DONE;
                if (ok && old) {
                    ok = c->Q(StBucketAdd).Bind(1, *old / kBucketWidth).Bind(2, -1).Run() ==
                         SQLITE_DONE;
                }
                if (ok) {
                    ok = c->Q(StBucketAdd).Bind(1, score / kBucketWidth).Bind(2, 1).Run() ==
                         SQLITE_DONE;
                }
            }
        }
        return ok;
    });
}

bool AccountStore::RecordAppIconClick(int screenType, int appNo, int osType) {
    Lease c = Borrow();
    Query q = c->Q(StClick);
    q.Bind(1, screenType).Bind(2, appNo).Bind(3, osType);
    return q.Run() == SQLITE_DONE;
}

int64_t AccountStore::AppIconClicks(int screenType, int appNo, int osType) {
    Lease c = Borrow();
    Query q = c->Q(StClickCount);
    q.Bind(1, screenType).Bind(2, appNo).Bind(3, osType);
    return q.Row() ? q.Int(0) : 0;
}

std::vector<AccountStore::RankedEntry> AccountStore::Ranking(std::optional<int64_t> rowId, int top,
                                                             int around) {
    std::vector<RankedEntry> out;
    Lease c = Borrow();
    // One read transaction: every count and row comes from the same snapshot.
    if (c->Q(StBeginRead).Run() != SQLITE_DONE) {
        return out;
    }
    auto countOf = [](Query&& q) { return q.Row() ? q.Int(0) : 0; };
    auto readRows = [](Query&& q) {
        std::vector<Profile> rows;
        while (q.Row()) {
            rows.push_back(ReadProfile(q));
        }
        return rows;
    };
    // Players with a best score above `score`.
    auto higherThan = [&](int64_t score) {
        const int64_t bucket = score / kBucketWidth;
        return countOf(std::move(c->Q(StBucketsAbove).Bind(1, bucket))) +
               countOf(std::move(
                   c->Q(StHigherInBucket).Bind(1, score).Bind(2, (bucket + 1) * kBucketWidth)));
    };
    // Consecutive rows in ranking order from global position `start`: a row with the score of
    // the row before it shares its rank; any other is 1 + the players above it, which for all
    // but the first row is its position + 1.
    auto addRows = [&](std::vector<Profile>& rows, int64_t start) {
        for (size_t i = 0; i < rows.size(); ++i) {
            RankedEntry e{std::move(rows[i]), 0};
            if (i == 0) {
                e.rank = static_cast<int>(start == 0 ? 1 : 1 + higherThan(*e.profile.bestScore));
            } else if (out.back().profile.bestScore == e.profile.bestScore) {
                e.rank = out.back().rank;
            } else {
                e.rank = static_cast<int>(start + static_cast<int64_t>(i) + 1);
            }
            out.push_back(std::move(e));
        }
    };
    {
        std::vector<Profile> rows = readRows(std::move(c->Q(StTop).Bind(1, top)));
        addRows(rows, 0);
    }
    std::optional<Profile> self;
    std::optional<int64_t> best, order;
    if (rowId) {
        Query me = c->Q(StMe);
        me.Bind(1, *rowId);
        if (me.Row()) {
            self = ReadProfile(me);
            best = me.Int(5);
            order = me.Int(6);
        }
    }
    if (best && around > 0) {
        const int64_t position =
            higherThan(*best) +
            countOf(std::move(c->Q(StEqualEarlier).Bind(1, *best).Bind(2, *order)));
        const int64_t total = countOf(c->Q(StTotal));
        // The window keeps the player at the fifth place of ten where it can, and stays inside
        // the ranking at both ends.
        const int64_t before = (around - 1) / 2;
        const int64_t start =
            std::max<int64_t>(0, std::min<int64_t>(position - before, total - around));
        const int64_t wantAbove = position - start;
        const int64_t wantBelow = std::min<int64_t>(around - 1 - wantAbove, total - position - 1);
        // Nearest first on both sides: equal scores reached earlier/later, then the other scores.
        std::vector<Profile> above = readRows(
            std::move(c->Q(StAboveSame).Bind(1, *best).Bind(2, *order).Bind(3, wantAbove)));
        if (static_cast<int64_t>(above.size()) < wantAbove) {
            std::vector<Profile> more =
                readRows(std::move(c->Q(StAboveHigher)
                                       .Bind(1, *best)
                                       .Bind(2, wantAbove - static_cast<int64_t>(above.size()))));
            above.insert(above.end(), std::make_move_iterator(more.begin()),
                         std::make_move_iterator(more.end()));
        }
        std::vector<Profile> window(std::make_move_iterator(above.rbegin()),
                                    std::make_move_iterator(above.rend()));
        window.push_back(std::move(*self));
        if (wantBelow > 0) {
            std::vector<Profile> below = readRows(
                std::move(c->Q(StBelowSame).Bind(1, *best).Bind(2, *order).Bind(3, wantBelow)));
            if (static_cast<int64_t>(below.size()) < wantBelow) {
                std::vector<Profile> more = readRows(
                    std::move(c->Q(StBelowLower)
                                  .Bind(1, *best)
                                  .Bind(2, wantBelow - static_cast<int64_t>(below.size()))));
                below.insert(below.end(), std::make_move_iterator(more.begin()),
                             std::make_move_iterator(more.end()));
            }
            window.insert(window.end(), std::make_move_iterator(below.begin()),
                          std::make_move_iterator(below.end()));
        }
        addRows(window, start);
    }
    c->Q(StCommit).Run();
    return out;
}

std::vector<AccountStore::Profile> AccountStore::SupportCandidates(int64_t excludeRowId,
                                                                   int count) {
    std::vector<Profile> out;
    Lease c = Borrow();
    int64_t maxId = 0;
    {
        Query q = c->Q(StMaxId);
        if (q.Row() && !q.IsNull(0)) {
            maxId = q.Int(0);
        }
    }
    if (maxId <= 0 || count <= 0) {
        return out;
    }
    uint64_t r = 0;
    RandomBytes(&r, sizeof(r));
    const int64_t from = 1 + static_cast<int64_t>(r % static_cast<uint64_t>(maxId));
    {
        Query q = c->Q(StSupportFrom);
        q.Bind(1, from).Bind(2, excludeRowId).Bind(3, count);
        while (q.Row()) {
            out.push_back(ReadProfile(q));
        }
    }
    if (static_cast<int>(out.size()) < count) {
        Query q = c->Q(StSupportBefore);
        q.Bind(1, from).Bind(2, excludeRowId).Bind(3, count - static_cast<int>(out.size()));
        while (q.Row()) {
            out.push_back(ReadProfile(q));
        }
    }
    return out;
}

bool AccountStore::Import(const std::vector<ImportRow>& rows) {
    Lease c = Borrow();
    return c->Write([&] {
        int64_t order = 0;
        for (const ImportRow& row : rows) {
            const auto digest = Sha256(row.accountID);
            Query q = c->Q(StImport);
            q.BindBlob(1, digest.data(), digest.size())
                .Bind(2, row.friendID)
                .Bind(3, row.nickName)
                .Bind(4, row.avatarType)
                .Bind(5, row.supportItem);
            if (row.bestScore) {
                Query seq = c->Q(StNextSeq);
                order = seq.Row() ? seq.Int(0) : order + 1;
                seq.Run();
                q.Bind(6, *row.bestScore).Bind(7, order);
            } else {
                q.BindNull(6).BindNull(7);
            }
            q.Bind(8, static_cast<int64_t>(std::time(nullptr)));
            if (q.Run() != SQLITE_DONE) {
                return false;
            }
        }
        return c->RecountBuckets();
    });
}

#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "server/AccountStore.h"

// What AccountStore needs of a database, one implementation per database (SQLite, PostgreSQL).
// Private to the store: the ID drawing, the digests and the ranking-window maths stay above it.
// Every call is thread-safe; each borrows a pooled connection with its prepared statements.
class AccountBackend {
public:
    using Digest = std::array<uint8_t, 32>;  // SHA-256 of an account ID
    using Profile = AccountStore::Profile;

    // Both databases count best scores in the same buckets, so their tables read alike.
    static constexpr int64_t kBucketWidth = 1000;  // points of best score per row of score_buckets
    static constexpr int64_t kGroupWidth = 32;     // buckets per row of score_bucket_groups

    // The ranking reads of one snapshot (ReadRanking): every count and row from the same state.
    class RankingReader {
    public:
        using Profile = AccountStore::Profile;
        virtual ~RankingReader() = default;
        struct Self {
            Profile profile;
            int64_t seq = 0;  // order in which the best was reached
        };
        virtual std::vector<Profile> Top(int n) = 0;
        virtual std::optional<Self> Me(int64_t rowId) = 0;  // none when unknown or unscored
        virtual int64_t HigherThan(int64_t score) = 0;      // players with a higher best
        virtual int64_t EqualEarlier(int64_t score, int64_t seq) = 0;
        virtual int64_t Total() = 0;  // ranked players
        // Neighbours in ranking order, nearest first.
        virtual std::vector<Profile> AboveSame(int64_t score, int64_t seq, int64_t n) = 0;
        virtual std::vector<Profile> AboveHigher(int64_t score, int64_t n) = 0;
        virtual std::vector<Profile> BelowSame(int64_t score, int64_t seq, int64_t n) = 0;
        virtual std::vector<Profile> BelowLower(int64_t score, int64_t n) = 0;
    };

    enum class Insert { Done, Taken, Failed };  // Taken: the friend ID or digest exists

    virtual ~AccountBackend() = default;

    virtual bool Open(const std::string& target, int connections, std::string* error) = 0;
    virtual Insert InsertAccount(const Digest& digest, const std::string& friendID, int osType,
                                 int64_t createdAt) = 0;
    virtual std::optional<int64_t> FindAccount(const Digest& digest) = 0;
    virtual std::optional<Profile> FindByFriendID(const std::string& friendID) = 0;
    virtual bool SetAvatar(int64_t rowId, const std::string& nickName, int avatarType) = 0;
    virtual bool SetSupportItem(int64_t rowId, int item) = 0;
    // Stores score as the new best only when it beats the stored one, atomically (a concurrent
    // lower score never replaces a higher one), and moves the score buckets when it did.
    virtual bool RaiseBest(int64_t rowId, int score) = 0;
    virtual bool RecordAppIconClick(int screenType, int appNo, int osType) = 0;
    virtual int64_t AppIconClicks(int screenType, int appNo, int osType) = 0;
    // Runs body in one read-only snapshot; false when the snapshot could not be taken.
    virtual bool ReadRanking(const std::function<void(RankingReader&)>& body) = 0;
    virtual int64_t MaxRowId() = 0;
    // Up to count players with a nickname, other than excludeRowId, by row from `from` on,
    // continuing from the first row.
    virtual std::vector<Profile> SupportRows(int64_t from, int64_t excludeRowId, int count) = 0;
    // Bulk insert in one transaction; bests get increasing order in row order.
    virtual bool Import(const std::vector<AccountStore::ImportRow>& rows,
                        const std::vector<Digest>& digests) = 0;
};

std::unique_ptr<AccountBackend> NewSqliteBackend();
std::unique_ptr<AccountBackend> NewPostgresBackend();

#pragma once

#include <algorithm>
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

    // Ranked players are counted per best score in score_counts, a tree of four levels: level 0
    // has a row per exact score, each level above one per 64 slots of the level below (scores
    // are below 2^20, so level 3 has at most 4 slots). Players above a score are the slots above
    // it among its siblings on each level: at most 63 x 3 + 3 slots however many players there
    // are, which is what makes a rank cost the same at 10M accounts as at 1k. A new best moves
    // the player on each level where its slot changed. Each (level, slot) is split in shards
    // that writers pick at random (several on PostgreSQL, where servers write concurrently), so
    // hot counters such as the upper levels do not serialise every writer; readers sum them.
    static constexpr int kCountLevels = 4;
    static constexpr int kCountFanoutBits = 6;
    static constexpr int64_t kMaxScore = 999999;

    struct CountMove {
        int level;
        int64_t slot;
        int delta;
    };
    // The counter changes of a best going from old (negative: unranked) to now, in (level,
    // slot) order, so that concurrent writers lock rows in one order.
    static std::vector<CountMove> CountMoves(int64_t old, int64_t now) {
        std::vector<CountMove> moves;
        for (int level = 0; level < kCountLevels; ++level) {
            const int shift = level * kCountFanoutBits;
            const int64_t to = now >> shift;
            if (old >= 0 && (old >> shift) == to) {
                continue;
            }
            if (old >= 0) {
                moves.push_back({level, old >> shift, -1});
            }
            moves.push_back({level, to, 1});
        }
        std::sort(moves.begin(), moves.end(), [](const CountMove& a, const CountMove& b) {
            return a.level != b.level ? a.level < b.level : a.slot < b.slot;
        });
        return moves;
    }
    // Bounds of "players above score" on one level: slots in (low, high) for levels below the
    // top, slots above low on the top level.
    static int64_t SiblingLow(int64_t score, int level) {
        return score >> (level * kCountFanoutBits);
    }
    static int64_t SiblingHigh(int64_t score, int level) {
        return ((SiblingLow(score, level) >> kCountFanoutBits) + 1) << kCountFanoutBits;
    }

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
        virtual int64_t CountEqual(int64_t score) = 0;      // players with this best
        // Players with this best reached before / after seq, counted up to cap (an index range
        // of at most cap rows).
        virtual int64_t EqualEarlier(int64_t score, int64_t seq, int64_t cap) = 0;
        virtual int64_t EqualLater(int64_t score, int64_t seq, int64_t cap) = 0;
        virtual int64_t Total() = 0;  // ranked players
        // A player's place: every count above at once (one round trip where the database is
        // remote); earlier and later are capped as in EqualEarlier/EqualLater.
        struct Place {
            int64_t total = 0, higher = 0, equal = 0, earlier = 0, later = 0;
        };
        virtual Place PlaceOf(int64_t score, int64_t seq, int64_t cap) {
            return Place{Total(), HigherThan(score), CountEqual(score),
                         EqualEarlier(score, seq, cap), EqualLater(score, seq, cap)};
        }
        // Neighbours in ranking order, nearest first.
        virtual std::vector<Profile> AboveSame(int64_t score, int64_t seq, int64_t n) = 0;
        virtual std::vector<Profile> AboveHigher(int64_t score, int64_t n) = 0;
        virtual std::vector<Profile> BelowSame(int64_t score, int64_t seq, int64_t n) = 0;
        virtual std::vector<Profile> BelowLower(int64_t score, int64_t n) = 0;
        // The reads of a ranking, told ahead (Expect) so that a remote database can fetch
        // them all in one round trip. The reads return the same either way.
        struct Reads {
            int64_t rowId = 0;  // Me(rowId)
            int top = 0;        // Top(top)
            int64_t cap = 0;    // the player's PlaceOf, equal scores counted up to cap
            int64_t above = 0;  // at most this many neighbours above (AboveSame, AboveHigher)
            int64_t below = 0;  // and below (BelowSame, BelowLower)
        };
        virtual void Expect(const Reads& reads) { (void)reads; }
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
    // Runs body in one read-only snapshot; false when the snapshot could not be taken. Body may
    // run more than once (each run starts afresh): only the last run's reads form the snapshot.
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

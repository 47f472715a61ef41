#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class AccountBackend;

// The server's state: accounts with their public profile and best score, and app-icon click
// counts, in a SQLite file (one server) or a PostgreSQL database (several servers may share it).
// Account IDs are stored only as SHA-256 digests. Thread-safe: each call borrows one of a pool of
// connections, each with its own prepared statements.
class AccountStore {
public:
    struct NewAccount {
        std::string accountID;  // secret: goes to its owner only
        std::string friendID;
    };
    struct Profile {
        int64_t rowId = 0;
        std::string friendID;
        std::string nickName;
        int avatarType = 0;
        int supportItem = 0;
        std::optional<int> bestScore;
    };
    struct RankedEntry {
        Profile profile;
        int rank = 0;  // 1 + players with a higher best score
    };
    struct ImportRow {
        std::string accountID;
        std::string friendID;
        std::string nickName;
        int avatarType = 0;
        int supportItem = 0;
        std::optional<int> bestScore;
    };

    AccountStore();
    ~AccountStore();
    AccountStore(const AccountStore&) = delete;
    AccountStore& operator=(const AccountStore&) = delete;

    // Opens (creating the schema if needed) with `connections` pooled connections: a
    // "postgresql://" (or "postgres://") URL names a PostgreSQL database, anything else a SQLite
    // file.
    bool Open(const std::string& database, int connections, std::string* error);
    static bool IsPostgresUrl(const std::string& database);

    // A new account with a fresh random account ID and a unique friend ID.
    std::optional<NewAccount> CreateAccount(int osType);
    // The account's row, or none for an unknown account ID.
    std::optional<int64_t> FindAccount(const std::string& accountID);
    // Friend IDs match without regard to case (ASCII letters; they are stored in capitals).
    std::optional<Profile> FindByFriendID(const std::string& friendID);
    static std::string CanonicalFriendID(std::string friendID);

    bool SetAvatar(int64_t rowId, const std::string& nickName, int avatarType);
    bool SetSupportItem(int64_t rowId, int item);
    // Keeps the score only when it beats the stored best (ties keep the earlier one).
    bool SubmitScore(int64_t rowId, int score);
    bool RecordAppIconClick(int screenType, int appNo, int osType);
    int64_t AppIconClicks(int screenType, int appNo, int osType);

    // Top `top` players by best score (earlier best first on ties); then, when rowId has a score,
    // up to `around` players around its position from below the top block on (nobody twice; the
    // player among them unless it is in the top block).
    std::vector<RankedEntry> Ranking(std::optional<int64_t> rowId, int top, int around);
    // Up to `count` players with a nickname other than excludeRowId, from a random place.
    std::vector<Profile> SupportCandidates(int64_t excludeRowId, int count);

    // Bulk insert in one transaction (fixtures and benchmarks). Bests get increasing order.
    bool Import(const std::vector<ImportRow>& rows);

    static std::string RandomAccountID();
    static std::string RandomFriendID();
    static const char* FriendIDAlphabet() { return "ABCDEFGHJKLMNPQRSTUVWXYZ23456789"; }

private:
    std::unique_ptr<AccountBackend> backend_;
};

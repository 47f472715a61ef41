#include "server/AccountStore.h"

#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <iterator>
#include <utility>

#include "server/AccountBackend.h"
#include "server/Sha256.h"

namespace {

// getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop goes on
// until the buffer is full. On false the buffer may be partly filled.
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

}  // namespace

// Defined here, where AccountBackend is a complete type: the unique_ptr in the header cannot
// delete it otherwise.
AccountStore::AccountStore() = default;
AccountStore::~AccountStore() = default;

bool AccountStore::IsPostgresUrl(const std::string& database) {
    // A search backwards from position 0 can match only at the start, so this is a prefix test.
    return database.rfind("postgresql://", 0) == 0 || database.rfind("postgres://", 0) == 0;
}

bool AccountStore::Open(const std::string& database, int connections, std::string* error) {
    if (backend_) {
        if (error) {
            *error = "already open";
        }
        return false;
    }
    auto backend = IsPostgresUrl(database) ? NewPostgresBackend() : NewSqliteBackend();
    if (!backend->Open(database, std::max(1, connections), error)) {
        return false;
    }
    // Kept only once it has opened, so after a failure the store is still closed and Open may be
    // called again.
    backend_ = std::move(backend);
    return true;
}

std::string AccountStore::RandomAccountID() {
    // 128 random bits, written as 32 lower-case digits. An empty string reports that no random
    // bytes could be had.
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
        // Eight letters of five bits each give 2^40 IDs, few enough that CreateAccount must expect
        // a clash.
        id += FriendIDAlphabet()[b & 31];  // 32 letters: every one equally likely
    }
    return id;
}

std::optional<AccountStore::NewAccount> AccountStore::CreateAccount(int osType) {
    if (!backend_) {
        return std::nullopt;
    }
    // The backend's insert decides whether an ID is free, so two servers drawing the same one
    // cannot both get it. The limit ends the loop if every draw is taken.
    for (int attempt = 0; attempt < 16; ++attempt) {
        NewAccount a{RandomAccountID(), RandomFriendID()};
        if (a.accountID.empty() || a.friendID.empty()) {
            return std::nullopt;
        }
        switch (backend_->InsertAccount(Sha256(a.accountID), a.friendID, osType,
                                        static_cast<int64_t>(std::time(nullptr)))) {
            case AccountBackend::Insert::Done:
                // The one place the plain account ID leaves the store; the database has only its
                // digest.
                return a;
            case AccountBackend::Insert::Failed:
                return std::nullopt;
            case AccountBackend::Insert::Taken:
                break;  // a friend ID (or, never in practice, an account ID) taken: draw again
        }
    }
    return std::nullopt;
}

std::optional<int64_t> AccountStore::FindAccount(const std::string& accountID) {
    if (accountID.empty() || !backend_) {
        return std::nullopt;
    }
    return backend_->FindAccount(Sha256(accountID));
}

std::string AccountStore::CanonicalFriendID(std::string friendID) {
    for (char& c : friendID) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return friendID;
}

std::optional<AccountStore::Profile> AccountStore::FindByFriendID(const std::string& friendID) {
    if (friendID.empty() || !backend_) {
        return std::nullopt;
    }
    // Stored IDs are all capitals, so the unique index on the ID serves the folded lookup.
    return backend_->FindByFriendID(CanonicalFriendID(friendID));
}

bool AccountStore::SetAvatar(int64_t rowId, const std::string& nickName, int avatarType) {
    // An unopened store reports false here, as in the next three calls.
    return backend_ && backend_->SetAvatar(rowId, nickName, avatarType);
}

bool AccountStore::SetSupportItem(int64_t rowId, int item) {
    return backend_ && backend_->SetSupportItem(rowId, item);
}

bool AccountStore::SubmitScore(int64_t rowId, int score) {
    return backend_ && backend_->RaiseBest(rowId, score);
}

bool AccountStore::RecordAppIconClick(int screenType, int appNo, int osType) {
    return backend_ && backend_->RecordAppIconClick(screenType, appNo, osType);
}

int64_t AccountStore::AppIconClicks(int screenType, int appNo, int osType) {
    // Zero stands for an unopened store as well as for no clicks.
    return backend_ ? backend_->AppIconClicks(screenType, appNo, osType) : 0;
}

std::vector<AccountStore::RankedEntry> AccountStore::Ranking(std::optional<int64_t> rowId, int top,
                                                             int around) {
    std::vector<RankedEntry> out;
    if (!backend_) {
        return out;
    }
    backend_->ReadRanking([&](AccountBackend::RankingReader& r) {
        out.clear();
        // Consecutive rows in ranking order from global position `start` (when known): a row
        // with the score of the row before it shares its rank; any other is 1 + the players above
        // it, which for all but a block's first row is its position + 1, or (position unknown)
        // the rank before plus the players on the score before (one counter read).
        std::optional<std::pair<int64_t, int64_t>> counted;  // a score and its HigherThan
        auto higherThan = [&](int64_t score) {
            if (!counted || counted->first != score) {
                counted = std::make_pair(score, r.HigherThan(score));
            }
            return counted->second;
        };
        auto addRows = [&](std::vector<Profile>& rows, std::optional<int64_t> start) {
            for (size_t i = 0; i < rows.size(); ++i) {
                RankedEntry e{std::move(rows[i]), 0};
                const int64_t score = *e.profile.bestScore;
                if (i == 0) {
                    e.rank = static_cast<int>(start == 0 ? 1 : 1 + higherThan(score));
                } else if (out.back().profile.bestScore == e.profile.bestScore) {
                    e.rank = out.back().rank;
                } else if (start) {
                    e.rank = static_cast<int>(*start + static_cast<int64_t>(i) + 1);
                } else {
                    e.rank = static_cast<int>(out.back().rank +
                                              r.CountEqual(*out.back().profile.bestScore));
                }
                out.push_back(std::move(e));
            }
        };
        // At most what the window below reads: equal scores counted up to its cap; up to
        // around - 1 rows above the player (the whole window but the player, at the bottom of
        // the ranking); below, up to the rest of the top block and a window after it.
        if (rowId && around > 0) {
            r.Expect({*rowId, top, static_cast<int64_t>(around) + std::max(0, top) + 1,
                      static_cast<int64_t>(around) - 1,
                      static_cast<int64_t>(around) + std::max(0, top) - 1});
        }
        {
            std::vector<Profile> rows = r.Top(top);
            addRows(rows, 0);
        }
        std::optional<AccountBackend::RankingReader::Self> self;
        if (rowId) {
            self = r.Me(*rowId);
        }
        if (!self || around <= 0) {
            return;
        }
        const int64_t best = *self->profile.bestScore;
        const int64_t order = self->seq;
        // The player's place among players of its score is counted only up to `cap`, from the
        // nearer end: tens of thousands share a real score. A player with `cap` or more equal
        // scores on both sides is far from both ends, where the place itself is not needed.
        const int64_t topCount = static_cast<int64_t>(out.size());
        const int64_t cap = around + topCount + 1;
        const auto place = r.PlaceOf(best, order, cap);
        const int64_t total = place.total;
        const int64_t higher = place.higher;
        counted = std::make_pair(best, higher);
        // The window lies below the top block, so nobody is listed twice: it keeps the player at
        // the fifth place of ten where it can, and stays inside the ranking at both ends.
        const int64_t size = std::min<int64_t>(around, total - topCount);
        if (size <= 0) {
            return;
        }
        const int64_t before = (around - 1) / 2;
        std::optional<int64_t> earlier;
        if (place.earlier < cap) {
            earlier = place.earlier;
        } else if (place.later < cap) {
            earlier = place.equal - 1 - place.later;
        }
        int64_t wantAbove = before;
        int64_t wantBelow = around - 1 - before;
        bool inTop = false;
        int64_t skip = 0;
        std::optional<int64_t> start;
        if (earlier) {
            const int64_t position = higher + *earlier;
            start = std::max(topCount, std::min<int64_t>(position - before, total - size));
            inTop = position < *start;
            skip = *start - position - 1;
            wantAbove = position - *start;
            wantBelow = std::min<int64_t>(size - 1 - wantAbove, total - position - 1);
        }
        auto append = [](std::vector<Profile>& to, std::vector<Profile>&& more) {
            to.insert(to.end(), std::make_move_iterator(more.begin()),
                      std::make_move_iterator(more.end()));
        };
        // Rows after the player, nearest first: equal scores reached later, then lower scores.
        auto below = [&](int64_t n) {
            std::vector<Profile> rows = r.BelowSame(best, order, n);
            if (static_cast<int64_t>(rows.size()) < n) {
                append(rows, r.BelowLower(best, n - static_cast<int64_t>(rows.size())));
            }
            return rows;
        };
        std::vector<Profile> window;
        if (inTop) {
            // The player is in the top block: the window is the rows that follow it.
            std::vector<Profile> rows = below(skip + size);
            if (static_cast<int64_t>(rows.size()) > skip) {
                window.assign(std::make_move_iterator(rows.begin() + skip),
                              std::make_move_iterator(rows.end()));
            }
        } else {
            // Nearest first: equal scores reached earlier, then higher scores.
            std::vector<Profile> above = r.AboveSame(best, order, wantAbove);
            if (static_cast<int64_t>(above.size()) < wantAbove) {
                append(above, r.AboveHigher(best, wantAbove - static_cast<int64_t>(above.size())));
            }
            window.assign(std::make_move_iterator(above.rbegin()),
                          std::make_move_iterator(above.rend()));
            window.push_back(std::move(self->profile));
            if (wantBelow > 0) {
                append(window, below(wantBelow));
            }
        }
        addRows(window, start);
    });
    return out;
}

std::vector<AccountStore::Profile> AccountStore::SupportCandidates(int64_t excludeRowId,
                                                                   int count) {
    if (!backend_ || count <= 0) {
        return {};
    }
    const int64_t maxId = backend_->MaxRowId();
    if (maxId <= 0) {
        return {};
    }
    uint64_t r = 0;
    RandomBytes(&r, sizeof(r));
    // Lies between 1 and maxId: a draw of 25 with maxId 10 gives row 6. That row need not exist,
    // as the backend reads on from there.
    const int64_t from = 1 + static_cast<int64_t>(r % static_cast<uint64_t>(maxId));
    return backend_->SupportRows(from, excludeRowId, count);
}

bool AccountStore::Import(const std::vector<ImportRow>& rows) {
    if (!backend_) {
        return false;
    }
    std::vector<AccountBackend::Digest> digests;
    digests.reserve(rows.size());
    std::vector<ImportRow> canonical;
    for (const ImportRow& row : rows) {
        digests.push_back(Sha256(row.accountID));
        if (CanonicalFriendID(row.friendID) != row.friendID && canonical.empty()) {
            canonical = rows;
        }
    }
    // Imported IDs are kept in capitals too, as every lookup folds to them.
    for (ImportRow& row : canonical) {
        row.friendID = CanonicalFriendID(row.friendID);
    }
    return backend_->Import(canonical.empty() ? rows : canonical, digests);
}

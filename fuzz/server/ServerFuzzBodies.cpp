/*
 * Checks what the server gives away. FuzzServerRequests turns player tokens in the input into real
 * IDs, passes the packet to a RequestHandler over a small database and searches each answer for
 * account IDs it must not carry. FuzzHttpFileLookup runs FileUnder on a small tree of files and
 * links and compares the result with a set worked out beforehand. Both worlds are static, made at
 * the first input and kept, so the database carries changes from one input to the next.
 */
#include "fuzz/server/ServerFuzzBodies.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "fuzz/FuzzInput.h"
#include "net/CPacketSystemResMakeAccount.h"
#include "net/PacketFactory.h"
#include "server/AccountStore.h"
#include "server/FileLookup.h"
#include "server/RequestHandler.h"

namespace fs = std::filesystem;

namespace {

std::string TempFolder(const char* name) {
    std::string pattern = "/tmp/st-fuzz-" + std::string(name) + "-XXXXXX";
    return mkdtemp(pattern.data());
}

// A database with two players who have nicknames, avatars and scores. Made again every few
// thousand inputs, so that the accounts made by the fuzzer do not pile up.
class ServerWorld {
public:
    ServerWorld() : folder_(TempFolder("server")) { Reset(); }

    void Reset() {
        // The handler was built on *store_, so it goes first, and both go before the files are
        // removed. The -wal and -shm files are SQLite's companions to the database; left behind,
        // they would not match the new one.
        handler_.reset();
        store_.reset();
        fs::remove(folder_ + "/fuzz.sqlite3");
        fs::remove(folder_ + "/fuzz.sqlite3-wal");
        fs::remove(folder_ + "/fuzz.sqlite3-shm");
        store_ = std::make_unique<AccountStore>();
        FUZZ_CHECK(store_->Open(folder_ + "/fuzz.sqlite3", 1, nullptr));
        accountIDs_.clear();
        players_.clear();
        for (int i = 0; i < 2; ++i) {
            const auto account = store_->CreateAccount(1);
            FUZZ_CHECK(account.has_value());
            const int64_t row = *store_->FindAccount(account->accountID);
            store_->SetAvatar(row, i == 0 ? "otter" : "\xE3\x81\xBB", 7 + i);
            store_->SubmitScore(row, 1000 * (i + 1));
            accountIDs_.insert(account->accountID);
            players_.push_back(*account);
        }
        handler_ = std::make_unique<RequestHandler>(*store_);
        runs_ = 0;
    }

    // The packet with the tokens replaced by the known players' IDs.
    std::string Expand(const std::string& raw) const {
        std::string out;
        for (size_t i = 0; i < raw.size(); ++i) {
            // The IDs are known only once Reset has made the accounts, so inputs use tokens: \x01B
            // becomes players_[1].accountID. A \x01 at the end or before another letter is copied
            // as it is.
            if (raw[i] == '\x01' && i + 1 < raw.size()) {
                const char t = raw[i + 1];
                if (t == 'A' || t == 'B') {
                    out += players_[t - 'A'].accountID;
                    ++i;
                    continue;
                }
                if (t == 'F' || t == 'G') {
                    out += players_[t - 'F'].friendID;
                    ++i;
                    continue;
                }
            }
            out += raw[i];
        }
        return out;
    }

    void Run(const std::string& packet) {
        // The 4001st run makes the world again, and Reset sets the count back to 0.
        if (++runs_ > 4000) {
            Reset();
        }
        std::vector<unsigned char> reply;
        const auto outcome = handler_->Handle(reinterpret_cast<const unsigned char*>(packet.data()),
                                              packet.size(), reply);
        if (outcome != RequestHandler::Outcome::Answer) {
            FUZZ_CHECK(reply.empty());
            return;
        }
        const std::unique_ptr<CPacketBase> answer =
            ParsePacket(reply.data(), static_cast<int>(reply.size()));
        FUZZ_CHECK(answer != nullptr);
        const std::string bytes(reply.begin(), reply.end());
        std::string own;
        if (answer->GetCommand() == 1 && answer->GetPacketType() == 5) {
            own = static_cast<const CPacketSystemResMakeAccount&>(*answer).GetAccountID();
            FUZZ_CHECK(own.size() == 32 && accountIDs_.count(own) == 0);
        }
        // Runs before the new account's own ID joins the set, or its own answer would fail. Once
        // it is added, later answers must not carry it either.
        for (const std::string& id : accountIDs_) {
            FUZZ_CHECK(bytes.find(id) == std::string::npos);
        }
        if (!own.empty()) {
            accountIDs_.insert(own);
        }
    }

private:
    std::string folder_;
    std::unique_ptr<AccountStore> store_;
    // Declared after store_, so it is destroyed first, while the store it refers to still exists.
    std::unique_ptr<RequestHandler> handler_;
    std::set<std::string> accountIDs_;
    std::vector<AccountStore::NewAccount> players_;
    int runs_ = 0;
};

// root/files/ holds two files, a folder, a link to a file inside and links that lead out (to a
// file beside root/files and to a sibling folder whose name starts like it).
class FileTree {
public:
    FileTree() : top_(TempFolder("http")) {
        const fs::path served = top_ / "files";
        fs::create_directories(served / "sub");
        fs::create_directories(top_ / "files2");
        Write(served / "a.plist");
        Write(served / "sub" / "b.png");
        Write(top_ / "secret.txt");
        Write(top_ / "files2" / "c.txt");
        fs::create_symlink("a.plist", served / "inside_link");
        fs::create_symlink("../secret.txt", served / "outside_link");
        fs::create_symlink("../files2", served / "sibling_link");
        root_ = served;
        for (const auto& e : fs::recursive_directory_iterator(served)) {
            std::error_code ec;
            const fs::path real = fs::canonical(e.path(), ec);
            // Links are resolved before the test. inside_link becomes a.plist, which the set holds
            // once; outside_link leads out and sibling_link is a folder, so neither gets in. The
            // slash keeps files2 from passing as files.
            if (!ec && fs::is_regular_file(real) &&
                real.string().rfind(fs::canonical(served).string() + "/", 0) == 0) {
                allowed_.insert(real);
            }
        }
    }

    const fs::path& root() const { return root_; }
    // Compares whole paths, so the lookup must return the resolved path of a file, not that of a
    // link to it.
    bool Allowed(const fs::path& p) const { return allowed_.count(p) != 0; }

private:
    static void Write(const fs::path& p) { std::ofstream(p) << "x"; }

    fs::path top_;
    fs::path root_;
    std::set<fs::path> allowed_;
};

}  // namespace

void FuzzServerRequests(const uint8_t* data, size_t size) {
    static ServerWorld world;
    world.Run(world.Expand(std::string(reinterpret_cast<const char*>(data), size)));
}

void FuzzHttpFileLookup(const uint8_t* data, size_t size) {
    static const FileTree tree;
    const fs::path found =
        FileUnder(tree.root(), std::string(reinterpret_cast<const char*>(data), size));
    FUZZ_CHECK(found.empty() || tree.Allowed(found));
}

/*
 * Sends the game's request packets to a running server and checks what comes back and what is
 * kept: IDs, profiles, best scores, supporters and click counts. Tests make players with
 * MakeAccount, change them through the SetAvatar, SetItem and SendScore helpers, and read the
 * result with Info, Ranking or a packet passed to Ask. Two tests also look into the database
 * itself, for what the answers do not show. Each test runs once per database kind on a server of
 * its own, and several count on no other players being there.
 */
#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "server/AccountStore.h"
#include "server/RequestHandler.h"
#include "tests/server/ServerTestUtil.h"

namespace {

// GoogleTest builds a new fixture object for each test and parameter, so players made in one test
// are not on the next one's server. The server member is constructed before SetUp runs, and a skip
// or fatal failure in SetUp keeps the test body from running.
class ServerProtocol : public ::testing::TestWithParam<TestDatabase::Kind> {
protected:
    void SetUp() override { ST_SKIP_OR_ASSERT_STARTED(server); }
    int Port() const { return server.Port(); }
    ReferenceServer server{OnDatabase(GetParam())};
};
ST_INSTANTIATE_ON_BOTH_DATABASES(ServerProtocol);

// Capitals are refused, which isxdigit would let through. An empty string passes, so the caller
// checks the length separately.
bool IsLowerHex(const std::string& s) {
    return std::all_of(s.begin(), s.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

TEST_P(ServerProtocol, NewAccountsHaveFreshUniqueIDs) {
    std::set<std::string> accounts, friends;
    for (int i = 0; i < 40; ++i) {
        const Player p = MakeAccount(Port());
        EXPECT_EQ(p.accountID.size(), 32u);
        EXPECT_TRUE(IsLowerHex(p.accountID)) << p.accountID;
        ASSERT_EQ(p.friendID.size(), 8u);
        EXPECT_EQ(p.friendID.find_first_not_of(AccountStore::FriendIDAlphabet()), std::string::npos)
            << p.friendID;
        // Sets drop duplicates, so a repeated ID would leave fewer than the 40 entries expected
        // below.
        accounts.insert(p.accountID);
        friends.insert(p.friendID);
    }
    EXPECT_EQ(accounts.size(), 40u);
    EXPECT_EQ(friends.size(), 40u);
    // The database holds no account ID in the clear (only a digest).
    const std::string stored = server.Database().StoredText();
    // Without this check, an empty dump would let every search below succeed without showing
    // anything.
    ASSERT_FALSE(stored.empty());
    for (const std::string& id : accounts) {
        EXPECT_EQ(stored.find(id), std::string::npos);
    }
}

TEST_P(ServerProtocol, FriendIDCheckMatchesInAnyCaseButNotUnknownOrAccountIDs) {
    const Player p = MakeAccount(Port());
    SetAvatar(Port(), p, "Otter", 5);
    struct Case {
        std::string id;
        int result;
        const char* nick;
    };
    // IDs are handed out in capitals; typed in lower or mixed case they are the same ID.
    std::string lower = p.friendID;
    std::string mixed = p.friendID;
    for (size_t i = 0; i < lower.size(); ++i) {
        // tolower is undefined for a negative char, hence the cast to unsigned char first.
        lower[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(lower[i])));
        // Odd positions become lower case and even ones stay as handed out: ABCDEFGH would give
        // AbCdEfGh.
        mixed[i] = i % 2 ? lower[i] : p.friendID[i];
    }
    // A miss is still an answer, with result 0 and an empty nickname. The account ID of an
    // existing player is a miss too: it does not work in place of the friend ID.
    for (const Case& c :
         {Case{p.friendID, 1, "Otter"}, Case{lower, 1, "Otter"}, Case{mixed, 1, "Otter"},
          Case{"NOSUCHID", 0, ""}, Case{"", 0, ""}, Case{p.accountID, 0, ""}}) {
        CPacketSystemReqCheckFriendID req;
        req.Create(c.id.c_str());
        const auto res = Ask<CPacketSystemResCheckFriendID>(Port(), req);
        ASSERT_TRUE(res.has_value()) << c.id;
        EXPECT_EQ(res->GetResult(), c.result) << c.id;
        EXPECT_STREQ(res->GetNickname(), c.nick) << c.id;
    }
    // The friends' avatars answer names the ID as it was handed out.
    const auto info = Info(Port(), {lower});
    ASSERT_EQ(info.size(), 1u);
    EXPECT_EQ(info[0].friendID, p.friendID);
}

TEST_P(ServerProtocol, AvatarInfoIsValidatedBeforeItIsKept) {
    const Player p = MakeAccount(Port());
    SetAvatar(Port(), p, "First", 10);
    struct Case {
        std::string nick;
        int type;
        bool kept;
    };
    const Case cases[] = {
        {"\xe3\x81\x82\xe3\x81\x84\xe3\x81\x86\xe3\x81\x88\xe3\x81\x8a\xe3\x81\x8b\xe3\x81\x8d"
         "\xe3\x81\x8f",
         104, true},                 // eight Japanese characters (24 bytes)
        {"ABCDEFGH", 0, true},       // eight characters
        {"", 3, true},               // no nickname
        {"ABCDEFGHI", 1, false},     // nine
        {"\xff\xfe", 1, false},      // not UTF-8
        {"\xc0\xaf", 1, false},      // overlong
        {"\xed\xa0\x80", 1, false},  // surrogate
        {"\xe3\x81", 1, false},      // cut short
        {"Ok", -1, false},
        {"Ok", 105, false},
    };
    // The last accepted pair, which each read-back must match. A refused request changes neither
    // half: after the empty nickname with type 3 is kept, the nine-character name with type 1 must
    // still read back as empty and 3. Likewise a good nickname sent with type 105 is not kept on
    // its own.
    std::string nick = "First";
    int type = 10;
    for (const Case& c : cases) {
        SetAvatar(Port(), p, c.nick.c_str(), c.type);
        if (c.kept) {
            nick = c.nick;
            type = c.type;
        }
        const auto info = Info(Port(), {p.friendID});
        ASSERT_EQ(info.size(), 1u);
        EXPECT_EQ(info[0].nickName, nick) << c.nick;
        EXPECT_EQ(info[0].avatarType, type) << c.nick;
    }
    // An unknown account changes nothing.
    SetAvatar(Port(), Player{"00000000000000000000000000000000", ""}, "Ghost", 1);
    EXPECT_EQ(Info(Port(), {p.friendID})[0].nickName, nick);
}

TEST_P(ServerProtocol, BestScoreOnlyRisesAndStaysInRange) {
    const Player p = MakeAccount(Port());
    struct Step {
        int sent;
        int best;
    };
    const Step steps[] = {{500, 500},       {300, 500},   {500, 500},
                          {999999, 999999}, {-1, 999999}, {1000000, 999999}};
    // A player who has sent no score reads as 0 here, although such a player is not ranked.
    EXPECT_EQ(Info(Port(), {p.friendID})[0].score, 0);
    // The steps build on each other, so their order matters: 300 after 500 leaves 500, and once
    // 999999 is reached, neither -1 nor 1000000, one step past the top of the range, changes it.
    for (const Step& s : steps) {
        SendScore(Port(), p, s.sent);
        EXPECT_EQ(Info(Port(), {p.friendID})[0].score, s.best) << s.sent;
    }
    const Player q = MakeAccount(Port());
    SendScore(Port(), q, 1000000);  // out of range: q stays unranked
    const auto ranking = Ranking(Port(), q.accountID);
    // q gets only the top block, which holds p alone. Had the refused score been kept, there would
    // be two rows.
    ASSERT_EQ(ranking.size(), 1u);
    EXPECT_EQ(ranking[0].friendID, p.friendID);
}

TEST_P(ServerProtocol, AvatarInfoAnswersKnownIDsInRequestOrder) {
    const Player a = MakeAccount(Port()), b = MakeAccount(Port());
    SetAvatar(Port(), a, "Ann", 1);
    SetAvatar(Port(), b, "Bob", 2);
    SendScore(Port(), b, 700);
    const auto info = Info(Port(), {b.friendID, "UNKNOWN1", a.friendID, b.friendID});
    // Four IDs give three records: the unknown one is left out with no blank in its place, so a
    // moves up to index 1, while b, named twice, is answered twice.
    ASSERT_EQ(info.size(), 3u);
    EXPECT_EQ(info[0].friendID, b.friendID);
    EXPECT_EQ(info[0].nickName, "Bob");
    EXPECT_EQ(info[0].avatarType, 2);
    EXPECT_EQ(info[0].score, 700);
    EXPECT_EQ(info[1].friendID, a.friendID);
    EXPECT_EQ(info[1].score, 0);
    EXPECT_EQ(info[2].friendID, b.friendID);
    EXPECT_TRUE(Info(Port(), {}).empty());
}

// A request names at most the client's friends and itself; a longer list gets no answer at all
// (48,000 IDs would otherwise make an answer larger than the client's frame limit).
TEST_P(ServerProtocol, AvatarInfoRefusesMoreIDsThanAFriendsList) {
    const Player a = MakeAccount(Port());
    // The limit itself, one more, and far more, so a limit that is off by one shows up in one of
    // the first two.
    for (const size_t count :
         {RequestHandler::kMaxInfoIDs, RequestHandler::kMaxInfoIDs + 1, size_t{48000}}) {
        CPacketAvatarReqInfo req;
        for (size_t i = 0; i < count; ++i) {
            // The same ID is repeated, so the limit holds for the number of entries, not of
            // different players.
            req.AddFriendID(a.friendID.c_str());
        }
        req.Create();
        const auto res = Ask<CPacketAvatarResInfo>(Port(), req);
        if (count <= RequestHandler::kMaxInfoIDs) {
            ASSERT_TRUE(res.has_value()) << count;
            EXPECT_EQ(res->GetAvatarResInfo().size(), count);
        } else {
            EXPECT_FALSE(res.has_value()) << count;
        }
    }
}

TEST_P(ServerProtocol, SupportAnswersTheFriendAndOtherNamedPlayersWithTheirLastValidItem) {
    const Player me = MakeAccount(Port());
    SetAvatar(Port(), me, "Me", 1);
    // The asker has a nickname and a score as well, so it is missing from the supporters below
    // only because it is the one asking.
    SendScore(Port(), me, 999);
    const Player friendP = MakeAccount(Port());
    SetAvatar(Port(), friendP, "Pal", 42);
    SetItem(Port(), friendP, 3);
    SendScore(Port(), friendP, 1234);
    SetItem(Port(), friendP, 5);  // out of range: stays 3
    SetItem(Port(), friendP, -1);
    MakeAccount(Port());  // no nickname: never a supporter

    // The same request is sent several times, so a choice of supporters that varied between
    // requests has more than one chance to show a wrong player.
    for (int round = 0; round < 5; ++round) {
        CPacketGameReqSupport req;
        req.Create(me.accountID.c_str(), friendP.friendID.c_str());
        const auto res = Ask<CPacketGameResSupport>(Port(), req);
        ASSERT_TRUE(res.has_value());
        // The friend named in the request fills the answer's own nickname and avatar fields, and
        // is also listed among the supporters below.
        EXPECT_STREQ(res->GetNickname(), "Pal");
        EXPECT_EQ(res->GetAvatarType(), 42);
        // Only the one other player with a nickname can support; never the asking player.
        ASSERT_EQ(res->GetGameResSupport().size(), 1u);
        const GameResSupport& s = res->GetGameResSupport()[0];
        EXPECT_EQ(s.friendID, friendP.friendID);
        EXPECT_EQ(s.nickName, "Pal");
        EXPECT_EQ(s.avatarType, 42);
        EXPECT_EQ(s.score, 1234);
        EXPECT_EQ(s.item, 3);
    }
    CPacketGameReqSupport none;
    // Asking without a friend is still answered, with an empty nickname and avatar type 0.
    none.Create(me.accountID.c_str(), nullptr);
    const auto res = Ask<CPacketGameResSupport>(Port(), none);
    ASSERT_TRUE(res.has_value());
    EXPECT_STREQ(res->GetNickname(), "");
    EXPECT_EQ(res->GetAvatarType(), 0);
}

TEST_P(ServerProtocol, SupportGivesAtMostThreeOthers) {
    std::vector<Player> players;
    for (int i = 0; i < 8; ++i) {
        players.push_back(MakeAccount(Port()));
        // The nickname is enough to make a player a possible supporter: no scores are sent in this
        // test.
        SetAvatar(Port(), players.back(), ("P" + std::to_string(i)).c_str(), i);
    }
    for (int round = 0; round < 10; ++round) {
        CPacketGameReqSupport req;
        // An unknown friend leaves the nickname empty but does not stop the supporters from being
        // filled in.
        req.Create(players[0].accountID.c_str(), "UNKNOWN1");
        const auto res = Ask<CPacketGameResSupport>(Port(), req);
        ASSERT_TRUE(res.has_value());
        EXPECT_STREQ(res->GetNickname(), "");
        const auto& records = res->GetGameResSupport();
        // Seven named players besides the asker could be chosen, so the answer is cut to three,
        // not short of candidates.
        EXPECT_EQ(records.size(), 3u);
        std::set<std::string> ids;
        for (const auto& r : records) {
            EXPECT_NE(r.friendID, players[0].friendID);
            ids.insert(r.friendID);
        }
        // A supporter listed twice would make the set smaller than the list.
        EXPECT_EQ(ids.size(), records.size());
    }
}

TEST_P(ServerProtocol, AppIconClicksAreCounted) {
    CPacketSystemSendAppIconClick click;
    click.Create(1, 12, 1);
    EXPECT_TRUE(Tell(Port(), click));
    EXPECT_TRUE(Tell(Port(), click));
    CPacketSystemSendAppIconClick bad;
    bad.Create(3, 12, 1);  // no such screen
    // Tell succeeds for the bad screen as well, so only the stored count below shows that the
    // click was dropped.
    EXPECT_TRUE(Tell(Port(), bad));
    AccountStore store;
    // Opens the server's database directly, and reads the counts by the same three values that the
    // click packets carried.
    ASSERT_TRUE(store.Open(server.DatabasePath(), 1, nullptr));
    EXPECT_EQ(store.AppIconClicks(1, 12, 1), 2);
    EXPECT_EQ(store.AppIconClicks(3, 12, 1), 0);
}

// Another player's account ID never appears in any answer.
TEST_P(ServerProtocol, AccountIDsNeverReachOtherPlayers) {
    std::vector<Player> players;
    for (int i = 0; i < 5; ++i) {
        players.push_back(MakeAccount(Port()));
        SetAvatar(Port(), players.back(), ("N" + std::to_string(i)).c_str(), i);
        // Every player gets a nickname and a score, so the ranking and support answers have other
        // players to list.
        SendScore(Port(), players.back(), 100 * (i + 1));
    }
    const Player& asker = players[0];
    std::vector<std::string> ids;
    for (const Player& p : players) {
        ids.push_back(p.friendID);
    }
    std::vector<Bytes> answers;
    // Reused for each request; push_back copies it, so the answers already collected stay as they
    // were.
    Bytes raw;
    Ranking(Port(), asker.accountID, &raw);
    answers.push_back(raw);
    {
        CPacketAvatarReqInfo req;
        for (const auto& id : ids) {
            req.AddFriendID(id.c_str());
        }
        req.Create();
        ASSERT_TRUE(Ask<CPacketAvatarResInfo>(Port(), req, &raw));
        answers.push_back(raw);
    }
    {
        CPacketGameReqSupport req;
        req.Create(asker.accountID.c_str(), players[1].friendID.c_str());
        ASSERT_TRUE(Ask<CPacketGameResSupport>(Port(), req, &raw));
        answers.push_back(raw);
    }
    // The asker's own friend ID is checked too, which makes eight answers in all: ranking,
    // avatars, support and five checks.
    for (const Player& p : players) {
        CPacketSystemReqCheckFriendID req;
        req.Create(p.friendID.c_str());
        ASSERT_TRUE(Ask<CPacketSystemResCheckFriendID>(Port(), req, &raw));
        answers.push_back(raw);
    }
    for (const Bytes& answer : answers) {
        // Built from the whole byte range, so zero bytes inside a packet do not end the search
        // early.
        const std::string text(answer.begin(), answer.end());
        // The asker is in this list as well, so its own account ID must not be echoed back either.
        for (const Player& p : players) {
            EXPECT_EQ(text.find(p.accountID), std::string::npos);
        }
    }
}

}  // namespace

// The Python game server's answers where both servers must agree: the ranking of a new server's
// first players (the reference server's cases) and friend IDs typed in any case.

#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <string>

#include "net/CEncryptDataUtil.h"
#include "tests/e2e/IndependentServer.h"
#include "tests/server/RankingCases.h"

namespace {

class E2eIndependentServerAnswers : public ::testing::Test {
protected:
    ~E2eIndependentServerAnswers() override {
        CEncryptDataUtil::SetProcessTable(CEncryptDataUtil::BuiltInTable());
    }
    // A fresh server whose table the test's connections use; 0 when it did not start.
    int Start() {
        server = std::make_unique<IndependentServer>();
        if (!server->Started() || !CEncryptDataUtil::SetProcessTableHex(server->TableHex())) {
            return 0;
        }
        return server->Port();
    }
    std::unique_ptr<IndependentServer> server;
};

TEST_F(E2eIndependentServerAnswers, EachPlayerOnceAtItsRank) {
    CheckEachPlayerOnceAtItsRank([&] { return Start(); });
}

TEST_F(E2eIndependentServerAnswers, FriendIDsMatchInAnyCase) {
    const int port = Start();
    ASSERT_NE(port, 0);
    const Player p = MakeAccount(port);
    SetAvatar(port, p, "Otter", 5);
    std::string lower = p.friendID;
    for (char& c : lower) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    CPacketSystemReqCheckFriendID req;
    req.Create(lower.c_str());
    const auto res = Ask<CPacketSystemResCheckFriendID>(port, req);
    ASSERT_TRUE(res.has_value());
    EXPECT_EQ(res->GetResult(), 1);
    EXPECT_STREQ(res->GetNickname(), "Otter");
    const auto info = Info(port, {lower});
    ASSERT_EQ(info.size(), 1u);
    EXPECT_EQ(info[0].friendID, p.friendID);
}

}  // namespace

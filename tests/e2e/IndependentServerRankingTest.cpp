// The Python game server's ranking answer for a new server's first players: the same cases as
// the reference server's, so the client meets one rule on both.

#include <gtest/gtest.h>

#include <memory>

#include "net/CEncryptDataUtil.h"
#include "tests/e2e/IndependentServer.h"
#include "tests/server/RankingCases.h"

namespace {

TEST(E2eIndependentServerRanking, EachPlayerOnceAtItsRank) {
    std::unique_ptr<IndependentServer> server;
    CheckEachPlayerOnceAtItsRank([&]() -> int {
        server = std::make_unique<IndependentServer>();
        if (!server->Started() || !CEncryptDataUtil::SetProcessTableHex(server->TableHex())) {
            return 0;
        }
        return server->Port();
    });
    CEncryptDataUtil::SetProcessTable(CEncryptDataUtil::BuiltInTable());
}

}  // namespace

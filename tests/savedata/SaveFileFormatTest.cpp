// The save file's bytes against files written by an earlier build: a record saved with the same
// key index must give the same file, and a file of a build before the save counter must read
// back into the same record and save as that build's successor saved it.
#include <stdlib.h>

#include <cstdlib>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "savedata/CSettings.h"
#include "tests/savedata/SaveTestSupport.h"

namespace {

using savedata_test::ReadWholeFile;
using savedata_test::WriteWholeFile;

std::string DataFile(const char* name) {
    return std::string(std::getenv("ST_SOURCE_DIR")) + "/tests/savedata/data/" + name;
}

// Fill() below saved by a build without the save counter, the key index drawn after
// srand48(kSaveSeed).
const char kWithoutCounter[] = "saved_record.xml";
// The same record saved on a first launch and again, by the build that added the counter.
const char kFresh[] = "saved_record_counted.xml";
// kWithoutCounter loaded and saved again by that build.
const char kResaved[] = "saved_record_resaved.xml";

constexpr long kSaveSeed = 20261224;

void Fill(CSettings& r) {
    r.settingSound = false;
    r.settingMusic = true;
    r.timeAppInfoDownload = 1700000000;
    r.timeAppInfoDownload240120 = 0;
    r.playCount = 321;
    r.highScore = 123456;
    r.scoreTop3[0] = 123456;
    r.scoreTop3[1] = 99;
    r.scoreTop3[2] = -1;
    r.scallopCount = 4567;
    for (int i = 0; i < 6; ++i) {
        r.getRank[i] = i * 3;
    }
    r.avatarInfo.type = 34;
    r.avatarInfo.supportItem = 4;
    r.avatarInfo.accountID = "ACCOUNT-0001";
    r.avatarInfo.friendID = "F00000001";
    r.avatarInfo.nickName = "\xE3\x81\xBB\xE3\x81\x9F\xE3\x81\xA6 <&\">";
    r.avatarInfo.rankingFriendIDs = {"F10000001", "F10000002"};
    r.supportInfo = {{3, 1500, 2, "", "helper"}, {7, 0, 4, "", ""}};
    r.gameStatusInfo = GameStatusInfo{12, 3456, 21, 2, 0, 5, 1};
    r.historyInfo = {{1, 2, 300, "one"}, {2, 0, 0, ""}, {104, 4, 99999, "\xE2\x98\x85"}};
    for (int i = 0; i < 5; ++i) {
        r.avatarInfoCache.push_back({i * 20, "F3" + std::to_string(1000000 + i), "cached"});
    }
    r.scoreRankingInfo = {{5, 99999, 1, "F40000001", "top"}, {6, 50, 2, "F40000002", ""}};
}

class SavedataFileFormat : public savedata_test::SaveFileTest {};

TEST_F(SavedataFileFormat, SavingGivesTheOldFileByteForByte) {
    srand48(1);
    CSettings record;
    record.Load();
    Fill(record);
    srand48(kSaveSeed);
    record.Save();
    EXPECT_EQ(ReadWholeFile(storePath()), ReadWholeFile(DataFile(kFresh)));
}

TEST_F(SavedataFileFormat, FileWithoutCounterReadsBackAndSavesAsBefore) {
    const std::string old = ReadWholeFile(DataFile(kWithoutCounter));
    ASSERT_FALSE(old.empty());
    WriteWholeFile(storePath(), old);
    dropStore();

    CSettings loaded;
    loaded.Load();
    CSettings expected;
    expected.InitData();
    Fill(expected);
    EXPECT_EQ(loaded.settingSound, expected.settingSound);
    EXPECT_EQ(loaded.timeAppInfoDownload, expected.timeAppInfoDownload);
    EXPECT_EQ(loaded.highScore, expected.highScore);
    EXPECT_EQ(loaded.scoreTop3[2], -1);
    EXPECT_EQ(loaded.getRank[5], 15);
    EXPECT_EQ(loaded.avatarInfo.nickName, expected.avatarInfo.nickName);
    EXPECT_EQ(loaded.avatarInfo.rankingFriendIDs, expected.avatarInfo.rankingFriendIDs);
    EXPECT_EQ(loaded.gameStatusInfo.exp, 3456);
    ASSERT_EQ(loaded.supportInfo.size(), 2u);
    EXPECT_EQ(loaded.supportInfo[0].nickName, "helper");
    ASSERT_EQ(loaded.historyInfo.size(), 3u);
    EXPECT_EQ(loaded.historyInfo[2].nickName, "\xE2\x98\x85");
    ASSERT_EQ(loaded.avatarInfoCache.size(), 5u);
    EXPECT_EQ(loaded.avatarInfoCache[4].friendID, "F31000004");
    ASSERT_EQ(loaded.scoreRankingInfo.size(), 2u);
    EXPECT_EQ(loaded.scoreRankingInfo[1].rank, 2);

    srand48(kSaveSeed);
    loaded.Save();
    EXPECT_EQ(ReadWholeFile(storePath()), ReadWholeFile(DataFile(kResaved)));
}

}  // namespace

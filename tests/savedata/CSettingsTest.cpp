/*
 * Exercises the saved-game record in two ways. The SavedataRecord tests work through the store
 * file: a record is loaded, changed and saved, the store is dropped, and a second record loads
 * what the file holds. Some of them edit the file's entries or use another scramble table in
 * between, to see which values are then refused. The SavedataRecordRules tests work on records in
 * memory, without a Load or a Save, and check score, cache, history, random-default and text
 * rules. Shared helpers fill a record, compare two records, and have a Python script check the
 * file's keys.
 */
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "savedata/CSettings.h"
#include "savedata/StoredForm.h"
#include "tests/savedata/SaveTestSupport.h"

namespace {

using savedata::DigestKey;

// Fixture for the tests that touch the store file. It adds a reload step to the shared save-file
// support, so a test can compare a record it saved with one read back later.
class SavedataRecord : public savedata_test::SaveFileTest {
protected:
    // A record loaded from the current file, as the next launch would see it.
    static std::unique_ptr<CSettings> Reloaded() {
        // The store has to go before the new record loads. Otherwise Load could be answered from
        // the store still open in this process, and the test would prove nothing about the file.
        dropStore();
        auto record = std::make_unique<CSettings>();
        record->Load();
        return record;
    }
};

// Everything that is saved, given values other than the defaults.
void Fill(CSettings& r) {
    // Both switches default to true, so false is the value that shows they were really stored.
    r.settingSound = false;
    r.settingMusic = false;
    // The two times differ by one second, so a mix-up between their similar names would show in
    // the comparison.
    r.timeAppInfoDownload = 1700000000;
    r.timeAppInfoDownload240120 = 1700000001;
    r.playCount = 12;
    r.highScore = 98765;
    r.scoreTop3[0] = 98765;
    r.scoreTop3[1] = 5000;
    // A negative score checks that the sign survives being written and read back.
    r.scoreTop3[2] = -1;
    r.scallopCount = 345;
    for (int i = 0; i < 6; ++i) {
        r.getRank[i] = 10 + i;
    }
    // 104 lies outside the 0 to 34 that the random default can give, so a reload that drew a new
    // avatar could not match it by chance.
    r.avatarInfo.type = 104;
    r.avatarInfo.supportItem = 4;
    r.avatarInfo.accountID = "ACC-1";
    r.avatarInfo.friendID = "F0001";
    // Three characters of three UTF-8 bytes each, so text beyond ASCII goes through the store as
    // well.
    r.avatarInfo.nickName = "\xE3\x81\xBB\xE3\x81\x9F\xE3\x81\xA6";
    // The empty ID in the middle is deliberate: a stored empty string is a valid entry and must
    // not be taken for the end of the list.
    r.avatarInfo.rankingFriendIDs = {"F0002", "", "F0003"};
    // The friend IDs are set here although a save leaves them out, so that the reload test can see
    // them come back empty.
    r.supportInfo = {{1, 100, 2, "F0009", "sup one"}, {2, 200, 3, "F0010", ""}};
    r.gameStatusInfo = {9, 1234, 30, 5, 6, 7, 8};
    r.historyInfo = {{3, 1, 300, "h0"}, {4, 2, 400, "h1"}, {5, 0, 500, ""}};
    r.avatarInfoCache = {{7, "F0002", "cached"}, {8, "F0003", "other"}};
    r.scoreRankingInfo = {{11, 9000, 1, "F0011", "top"}, {12, 8000, 2, "F0012", "second"}};
}

// Compares the saved values field by field. Support friend IDs and the run-time values are left
// out because they do not survive a save. The size checks are ASSERTs, which leave this helper but
// not the calling test, so after a size mismatch the lists further down go uncompared.
void ExpectSavedValuesEqual(const CSettings& a, const CSettings& b) {
    EXPECT_EQ(a.settingSound, b.settingSound);
    EXPECT_EQ(a.settingMusic, b.settingMusic);
    EXPECT_EQ(a.timeAppInfoDownload, b.timeAppInfoDownload);
    EXPECT_EQ(a.timeAppInfoDownload240120, b.timeAppInfoDownload240120);
    EXPECT_EQ(a.playCount, b.playCount);
    EXPECT_EQ(a.highScore, b.highScore);
    // The arrays are copied into vectors because == on two built-in arrays compares their
    // addresses, not their elements.
    EXPECT_EQ(std::vector<int>(a.scoreTop3, a.scoreTop3 + 3),
              std::vector<int>(b.scoreTop3, b.scoreTop3 + 3));
    EXPECT_EQ(a.scallopCount, b.scallopCount);
    EXPECT_EQ(std::vector<int>(a.getRank, a.getRank + 6),
              std::vector<int>(b.getRank, b.getRank + 6));
    EXPECT_EQ(a.avatarInfo.type, b.avatarInfo.type);
    EXPECT_EQ(a.avatarInfo.supportItem, b.avatarInfo.supportItem);
    EXPECT_EQ(a.avatarInfo.accountID, b.avatarInfo.accountID);
    EXPECT_EQ(a.avatarInfo.friendID, b.avatarInfo.friendID);
    EXPECT_EQ(a.avatarInfo.nickName, b.avatarInfo.nickName);
    EXPECT_EQ(a.avatarInfo.rankingFriendIDs, b.avatarInfo.rankingFriendIDs);
    // The sizes must match before the loop, since it indexes b with a's length.
    ASSERT_EQ(a.supportInfo.size(), b.supportInfo.size());
    for (size_t i = 0; i < a.supportInfo.size(); ++i) {
        EXPECT_EQ(a.supportInfo[i].avatarType, b.supportInfo[i].avatarType);
        EXPECT_EQ(a.supportInfo[i].score, b.supportInfo[i].score);
        EXPECT_EQ(a.supportInfo[i].item, b.supportInfo[i].item);
        EXPECT_EQ(a.supportInfo[i].nickName, b.supportInfo[i].nickName);
    }
    const GameStatusInfo& ga = a.gameStatusInfo;
    const GameStatusInfo& gb = b.gameStatusInfo;
    // Putting the seven numbers into vectors makes one comparison of them, and a failure prints
    // both sets in full.
    EXPECT_EQ(std::vector<int>({ga.level, ga.exp, ga.scallopCount, ga.itemMachineGun, ga.itemLaser,
                                ga.itemBomb, ga.itemSniper}),
              std::vector<int>({gb.level, gb.exp, gb.scallopCount, gb.itemMachineGun, gb.itemLaser,
                                gb.itemBomb, gb.itemSniper}));
    ASSERT_EQ(a.historyInfo.size(), b.historyInfo.size());
    for (size_t i = 0; i < a.historyInfo.size(); ++i) {
        EXPECT_EQ(a.historyInfo[i].avatarType, b.historyInfo[i].avatarType);
        EXPECT_EQ(a.historyInfo[i].supportItem, b.historyInfo[i].supportItem);
        EXPECT_EQ(a.historyInfo[i].score, b.historyInfo[i].score);
        EXPECT_EQ(a.historyInfo[i].nickName, b.historyInfo[i].nickName);
    }
    ASSERT_EQ(a.avatarInfoCache.size(), b.avatarInfoCache.size());
    for (size_t i = 0; i < a.avatarInfoCache.size(); ++i) {
        EXPECT_EQ(a.avatarInfoCache[i].type, b.avatarInfoCache[i].type);
        EXPECT_EQ(a.avatarInfoCache[i].friendID, b.avatarInfoCache[i].friendID);
        EXPECT_EQ(a.avatarInfoCache[i].nickName, b.avatarInfoCache[i].nickName);
    }
    ASSERT_EQ(a.scoreRankingInfo.size(), b.scoreRankingInfo.size());
    for (size_t i = 0; i < a.scoreRankingInfo.size(); ++i) {
        EXPECT_EQ(a.scoreRankingInfo[i].avatarType, b.scoreRankingInfo[i].avatarType);
        EXPECT_EQ(a.scoreRankingInfo[i].score, b.scoreRankingInfo[i].score);
        EXPECT_EQ(a.scoreRankingInfo[i].rank, b.scoreRankingInfo[i].rank);
        EXPECT_EQ(a.scoreRankingInfo[i].friendID, b.scoreRankingInfo[i].friendID);
        EXPECT_EQ(a.scoreRankingInfo[i].nickName, b.scoreRankingInfo[i].nickName);
    }
}

// The fixed names of the record (lists empty), as the store sees them.
std::vector<std::string> FixedNames() {
    // Names are given without their "Check" partners, which the Python script derives itself.
    // m_timeAppInfoDownload and timeAppInfoDownload are separate entries, so both must be listed.
    // A new saved field needs its name here, or the file check reports its keys as unexpected.
    std::vector<std::string> names = {"m_timeAppInfoDownload",
                                      "m_saveCount",
                                      "settingMusic",
                                      "settingSound",
                                      "timeAppInfoDownload",
                                      "timeAppInfoDownload240120",
                                      "playCount",
                                      "highScore",
                                      "scoreTop3_0",
                                      "scoreTop3_1",
                                      "scoreTop3_2",
                                      "scallopCount",
                                      "avatarInfo.type",
                                      "avatarInfo.supportItem",
                                      "avatarInfo.accountID",
                                      "avatarInfo.friendID",
                                      "avatarInfo.nickName",
                                      "gameStatusInfo.level",
                                      "gameStatusInfo.exp",
                                      "gameStatusInfo.scallopCount",
                                      "gameStatusInfo.itemMachineGun",
                                      "gameStatusInfo.itemLaser",
                                      "gameStatusInfo.itemBomb",
                                      "gameStatusInfo.itemSniper"};
    // Adds getRank0 to getRank5, which brings the 24 names above to 30.
    for (int i = 0; i < 6; ++i) {
        names.push_back("getRank" + std::to_string(i));
    }
    return names;
}

// Reads the store file with Python's own XML parser and MD5, independently of the engine and of
// CGetMD5: every key must be "_" + 32 upper-case hex digits + "_", and the keys must be exactly
// the value and check entries of the given names plus "keyCode". Prints "ok" or what is wrong.
std::string CheckFileWithPython(const std::string& file, const std::vector<std::string>& names) {
    // The script collects its findings in a list instead of stopping at the first. A missing
    // keyCode is read as -1 and so fails the 0 to 255 range test. Check values are tested for
    // their shape alone; whether they match their data is left to the reload tests. A file that
    // does not parse, or a keyCode that is not a number, ends the script with an error status.
    const char* script = R"PY(
import hashlib, re, sys
import xml.etree.ElementTree as ET
path, names = sys.argv[1], sys.argv[2:]
D = lambda s: '_' + hashlib.md5(s.encode('utf-8')).hexdigest().upper() + '_'
entries = {}
for e in ET.parse(path).getroot():
    entries[e.get('key')] = e.get('value')
problems = [k for k in entries if not re.fullmatch(r'_[0-9A-F]{32}_', k)]
expected = {D('keyCode')} | {D(n) for n in names} | {D(n + 'Check') for n in names}
problems += ['missing ' + k for k in expected - entries.keys()]
problems += ['unexpected ' + k for k in entries.keys() - expected]
key = int(entries.get(D('keyCode'), '-1'))
if not 0 <= key <= 255: problems.append('keyCode %d' % key)
for n in names:
    if not re.fullmatch(r'_[0-9A-F]{32}_', entries.get(D(n + 'Check'), '')):
        problems.append('check of ' + n)
print('\n'.join(problems) if problems else 'ok')
)PY";
    // The script is written next to the store file, so its name follows the path of the file under
    // test.
    const std::string scriptPath = file + ".check.py";
    savedata_test::WriteWholeFile(scriptPath, script);
    // The arguments are wrapped in single quotes for the shell, so neither the path nor a name may
    // contain a single quote.
    std::string command = "python3 '" + scriptPath + "' '" + file + "'";
    for (const std::string& name : names) {
        command += " '" + name + "'";
    }
    std::string output;
    // If the pipe cannot be opened the result stays empty, which no caller can mistake for "ok".
    // The pipe carries standard output, so a Python traceback goes to the test's own error stream.
    if (std::FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
            output += buffer;
        }
        // The note is added to whatever was printed, so a run that fails after printing "ok" still
        // does not compare equal to it.
        if (pclose(pipe) != 0) {
            output += "(python3 failed)";
        }
    }
    // Removed after pclose, which waits for the command to end, so Python has finished with the
    // script by then.
    std::remove(scriptPath.c_str());
    // Python's print ends with a newline, which would make the comparison with "ok" fail.
    while (!output.empty() && output.back() == '\n') {
        output.pop_back();
    }
    return output;
}

TEST_F(SavedataRecord, FirstLaunchLoadsDefaultsAndWritesAWholeFileAtOnce) {
    CSettings record;
    // There is no Save in this test: Load alone has to create the complete file that is checked
    // below.
    record.Load();
    EXPECT_TRUE(record.settingSound);
    EXPECT_TRUE(record.settingMusic);
    const GameStatusInfo& g = record.gameStatusInfo;
    EXPECT_EQ(std::vector<int>({g.level, g.exp, g.scallopCount, g.itemMachineGun, g.itemLaser,
                                g.itemBomb, g.itemSniper}),
              std::vector<int>({0, 0, 15, 1, 1, 1, 1}));
    // The default avatar is drawn at random, so the test can check its range but not an exact
    // value. Both ends are allowed.
    EXPECT_GE(record.avatarInfo.type, 0);
    EXPECT_LE(record.avatarInfo.type, 34);
    EXPECT_GE(record.avatarInfo.supportItem, 0);
    EXPECT_LE(record.avatarInfo.supportItem, 4);
    // The joined text is empty exactly when all three strings are empty.
    EXPECT_EQ(record.avatarInfo.accountID + record.avatarInfo.friendID + record.avatarInfo.nickName,
              "");
    EXPECT_TRUE(record.avatarInfo.rankingFriendIDs.empty());
    EXPECT_TRUE(record.supportInfo.empty() && record.historyInfo.empty() &&
                record.avatarInfoCache.empty() && record.scoreRankingInfo.empty());
    EXPECT_TRUE(record.enableAvatarPrompt);
    EXPECT_FALSE(record.avatarInfoUnsent);

    // With empty lists the 30 fixed names give 30 values, 30 checks and the keyCode, so 61 keys
    // are expected.
    EXPECT_EQ(CheckFileWithPython(storePath(), FixedNames()), "ok");
    // The random avatar drawn at the first launch is the one the next launch finds.
    ExpectSavedValuesEqual(*Reloaded(), record);
}

TEST_F(SavedataRecord, EverySavedValueComesBack) {
    CSettings record;
    record.Load();
    Fill(record);
    // These three are moved away from their starting values before the save, so the checks below
    // can tell a fresh start from a stored value.
    record.lastRankingTime = 5;
    record.enableAvatarPrompt = false;
    record.avatarInfoUnsent = true;
    record.Save();

    const std::unique_ptr<CSettings> reloaded = Reloaded();
    const CSettings& loaded = *reloaded;
    ExpectSavedValuesEqual(loaded, record);
    // Support friend IDs are not saved; the run-time values start afresh.
    for (const SupportInfo& s : loaded.supportInfo) {
        EXPECT_EQ(s.friendID, "");
    }
    EXPECT_EQ(loaded.lastRankingTime, 0);
    EXPECT_TRUE(loaded.enableAvatarPrompt);
    EXPECT_FALSE(loaded.avatarInfoUnsent);

    // The file holds every list entry too, under hashed keys only.
    std::vector<std::string> names = FixedNames();
    // Three ranking friends and three history entries add 3 x 5 = 15 names. The empty friend ID at
    // index 1 has its keys in the file like the others.
    for (int i = 0; i < 3; ++i) {
        names.push_back("avatarInfo.rankingFriendID" + std::to_string(i));
        names.push_back("historyInfo.avatarType" + std::to_string(i));
        names.push_back("historyInfo.supportItem" + std::to_string(i));
        names.push_back("historyInfo.score" + std::to_string(i));
        names.push_back("historyInfo.nickName" + std::to_string(i));
    }
    // The three lists of two entries add 2 x 12 = 24 names, for 69 in all and 139 keys.
    // supportInfo.friendID is left out on purpose: if a save wrote it, the script would report an
    // unexpected key.
    for (int i = 0; i < 2; ++i) {
        for (const char* n :
             {"supportInfo.avatarType", "supportInfo.score", "supportInfo.item",
              "supportInfo.nickName", "avatarInfoCache.type", "avatarInfoCache.friendID",
              "avatarInfoCache.nickName", "scoreRankingInfo.avatarType", "scoreRankingInfo.score",
              "scoreRankingInfo.rank", "scoreRankingInfo.friendID", "scoreRankingInfo.nickName"}) {
            names.push_back(n + std::to_string(i));
        }
    }
    EXPECT_EQ(CheckFileWithPython(storePath(), names), "ok");
}

TEST_F(SavedataRecord, NonZeroIntegerLoadsAsTrue) {
    CSettings record;
    record.Load();
    // 7 is neither 0 nor 1, so it shows that loading tests for non-zero. LoadData is called
    // without a Save in between, because a Save would write the record's own fields over these two
    // values.
    record.WriteDataInt(7, "settingSound");
    record.WriteDataInt(0, "settingMusic");
    record.LoadData();
    EXPECT_TRUE(record.settingSound);
    EXPECT_FALSE(record.settingMusic);
}

TEST_F(SavedataRecord, DamagedListEntryEndsTheListThere) {
    CSettings record;
    record.Load();
    Fill(record);
    // A fourth, undamaged entry behind the one to be damaged. It must be lost too, since loading
    // stops at the bad entry and does not skip over it.
    record.historyInfo.push_back({6, 3, 600, "h3"});
    record.Save();

    auto entries = fileEntries();
    // The value is replaced while its check entry stays as it was, so the two no longer agree.
    entries[DigestKey("historyInfo.avatarType2")] = "12345";  // the first value of entry 2
    entries[DigestKey("avatarInfoCache.friendID1")] = "00";   // a later value of entry 1
    writeFileEntries(entries);
    const std::unique_ptr<CSettings> reloaded = Reloaded();
    const CSettings& loaded = *reloaded;

    // Four entries were saved and index 2 is damaged, so 0 and 1 remain.
    ASSERT_EQ(loaded.historyInfo.size(), 2u);
    EXPECT_EQ(loaded.historyInfo[0].score, 300);
    EXPECT_EQ(loaded.historyInfo[1].nickName, "h1");
    // An entry whose first value checks stays, with the failing value left empty.
    ASSERT_EQ(loaded.avatarInfoCache.size(), 2u);
    EXPECT_EQ(loaded.avatarInfoCache[1].type, 8);
    EXPECT_EQ(loaded.avatarInfoCache[1].friendID, "");
    EXPECT_EQ(loaded.avatarInfoCache[1].nickName, "other");
    // The ranking list was not touched, so damage in the other lists must not shorten it.
    EXPECT_EQ(loaded.scoreRankingInfo.size(), 2u);
}

// A list that shrinks must not grow back: with a table of one repeated byte every save scrambles
// alike, so entries left in the store past the end would read back as valid.
TEST_F(SavedataRecord, ShrunkListsStayShortEvenUnderTheSameScrambleByte) {
    savedata::ScrambleTable sameByte;
    sameByte.fill(0x5C);
    {
        CSettings record(sameByte);
        record.Load();
        Fill(record);
        record.Save();
        record.supportInfo.clear();
        // Cuts three IDs down to one, so indexes 1 and 2 are the ones that must not come back.
        record.avatarInfo.rankingFriendIDs.resize(1);
        record.scoreRankingInfo.resize(1);
        record.Save();
    }
    // Reloaded() cannot be used here, because it builds a record with the built-in table and these
    // values were scrambled with another one.
    dropStore();
    CSettings loaded(sameByte);
    loaded.Load();
    EXPECT_TRUE(loaded.supportInfo.empty());
    EXPECT_EQ(loaded.avatarInfo.rankingFriendIDs, std::vector<std::string>{"F0002"});
    EXPECT_EQ(loaded.scoreRankingInfo.size(), 1u);
    // Looks in the file itself: the old entry must be gone from it, not merely passed over while
    // loading.
    EXPECT_EQ(fileEntries().count(DigestKey("supportInfo.avatarType0")), 0u);
}

// The avatar cache stays within its bound through a save, and a file of an older build that
// holds more loads as its newest entries.
TEST_F(SavedataRecord, AvatarCacheBeyondTheBoundKeepsTheNewest) {
    constexpr size_t kLimit = CSettings::kAvatarCacheLimit;
    // Saves as an older build did: ten more cache entries past the bound.
    struct OlderBuild : CSettings {
        // The extra entries are written after the base class has saved, so nothing it does at the
        // end of its own list can touch them. They take the indexes kLimit to kLimit + 9.
        void SaveData() override {
            CSettings::SaveData();
            for (size_t i = kLimit; i < kLimit + 10; ++i) {
                const std::string n = std::to_string(i);
                WriteDataInt(1, "avatarInfoCache.type" + n);
                WriteDataString("G" + n, "avatarInfoCache.friendID" + n);
                WriteDataString("n", "avatarInfoCache.nickName" + n);
            }
        }
    };
    {
        CSettings record;
        record.Load();
        // Adds F0 to F(kLimit + 43) directly to the vector, going round UpdateAvatarInfoCache, so
        // the trimming has to happen in Save. The oldest 44 go and F44 becomes the first.
        for (size_t i = 0; i < kLimit + 44; ++i) {
            record.avatarInfoCache.push_back({1, "F" + std::to_string(i), "n"});
        }
        record.Save();
        EXPECT_EQ(record.avatarInfoCache.size(), kLimit);
        EXPECT_EQ(record.avatarInfoCache.front().friendID, "F44");
        // Indexes start at 0, so kLimit is the first one past a full cache.
        EXPECT_EQ(fileEntries().count(DigestKey("avatarInfoCache.type" + std::to_string(kLimit))),
                  0u);
        OlderBuild older;
        // Takes over the full cache starting at F44. Its save then leaves kLimit + 10 entries in
        // the file.
        older.Load();
        older.Save();
    }
    const auto loaded = Reloaded();
    ASSERT_EQ(loaded->avatarInfoCache.size(), kLimit);
    // Ten entries too many means the ten oldest, F44 to F53, are dropped. The list now starts at
    // F54 and ends with the last of the G entries.
    EXPECT_EQ(loaded->avatarInfoCache.front().friendID, "F54");
    EXPECT_EQ(loaded->avatarInfoCache.back().friendID, "G" + std::to_string(kLimit + 9));
}

TEST_F(SavedataRecord, CustomScrambleTableIsUsedAndTheBuiltInOneCannotReadIt) {
    savedata::ScrambleTable mine;
    for (size_t i = 0; i < mine.size(); ++i) {
        // Inverting the bits makes the table differ from the built-in one at every index. The cast
        // brings the int result of ~ back to a byte.
        mine[i] = uint8_t(~savedata::BuiltInSaveScrambleTable()[i]);
    }
    {
        CSettings record(mine);
        record.Load();
        record.playCount = 31;
        record.Save();
    }
    dropStore();
    CSettings same(mine);
    same.Load();
    EXPECT_EQ(same.playCount, 31);
    dropStore();
    CSettings builtIn;
    builtIn.Load();
    // The value must fall back to 0, not appear as a wrongly unscrambled number.
    EXPECT_EQ(builtIn.playCount, 0);
}

TEST(SavedataRecordRules, UpdateScoreTop3) {
    // The rows cover a tie in the middle (the new 300 goes in and pushes out 100), a score too low
    // to enter, a new best that moves the others down, a tie with the last place, a table still
    // holding zeros, and a table of equal scores.
    const struct {
        int top[3];
        int score;
        int expected[3];
    } cases[] = {
        {{500, 300, 100}, 300, {500, 300, 300}},
        {{500, 300, 100}, 50, {500, 300, 100}},
        {{500, 300, 100}, 900, {900, 500, 300}},
        {{500, 300, 100}, 100, {500, 300, 100}},
        {{0, 0, 0}, 10, {10, 0, 0}},
        {{7, 7, 7}, 7, {7, 7, 7}},
    };
    for (const auto& c : cases) {
        CSettings record;
        std::copy(c.top, c.top + 3, record.scoreTop3);
        record.UpdateScoreTop3(c.score);
        EXPECT_EQ(std::vector<int>(record.scoreTop3, record.scoreTop3 + 3),
                  std::vector<int>(c.expected, c.expected + 3))
            << "new score " << c.score;
    }
}

TEST(SavedataRecordRules, AvatarInfoCacheKeepsTheMostRecentlySeen) {
    CSettings record;
    record.UpdateAvatarInfoCache(1, "A", "alpha");
    record.UpdateAvatarInfoCache(2, "B", "beta");
    record.UpdateAvatarInfoCache(9, "A", "alpha2");  // seen again: updated, now the newest
    // An empty friend ID is kept as an entry of its own, which is why three entries are expected
    // next.
    record.UpdateAvatarInfoCache(3, "", "nobody");
    ASSERT_EQ(record.avatarInfoCache.size(), 3u);
    EXPECT_EQ(record.avatarInfoCache[0].friendID, "B");
    EXPECT_EQ(record.avatarInfoCache[1].type, 9);
    EXPECT_EQ(record.avatarInfoCache[1].nickName, "alpha2");

    ASSERT_NE(record.GetAvatarInfoCache("B"), nullptr);
    EXPECT_EQ(record.GetAvatarInfoCache("B")->nickName, "beta");
    EXPECT_EQ(record.GetAvatarInfoCache("C"), nullptr);
    EXPECT_EQ(record.GetAvatarInfoCache("a"), nullptr);  // byte comparison
    // The cast gives the null a character pointer type. A null ID must find nothing, even though
    // an entry with an empty ID is in the cache.
    EXPECT_EQ(record.GetAvatarInfoCache(static_cast<const char*>(nullptr)), nullptr);

    // Filled past the bound, the least recently seen go first: "B" is seen again on the way, so
    // it stays while "A" (and the nameless one) go.
    for (size_t i = 0; i < CSettings::kAvatarCacheLimit; ++i) {
        record.UpdateAvatarInfoCache(1, "F" + std::to_string(i), "n");
        // B stands at the front and would be the first to go; seeing it again moves it behind
        // F100. The limit must be above 100 for this branch to run.
        if (i == 100) {
            record.UpdateAvatarInfoCache(2, "B", "beta2");
        }
    }
    // The limit plus three distinct IDs were seen, so three had to leave: A, the empty one and F0.
    EXPECT_EQ(record.avatarInfoCache.size(), CSettings::kAvatarCacheLimit);
    EXPECT_EQ(record.GetAvatarInfoCache("A"), nullptr);
    ASSERT_NE(record.GetAvatarInfoCache("B"), nullptr);
    EXPECT_EQ(record.GetAvatarInfoCache("B")->nickName, "beta2");
    EXPECT_EQ(record.avatarInfoCache.back().friendID,
              "F" + std::to_string(CSettings::kAvatarCacheLimit - 1));
}

TEST(SavedataRecordRules, IsRankingFriendID) {
    CSettings record;
    record.avatarInfo.rankingFriendIDs = {"F1", "", "F3"};
    EXPECT_TRUE(record.IsRankingFriendID("F1"));
    EXPECT_TRUE(record.IsRankingFriendID(std::string("F3")));
    EXPECT_FALSE(record.IsRankingFriendID("F2"));
    // The list does contain an empty ID, so a plain search would find it. An empty query must
    // still answer false.
    EXPECT_FALSE(record.IsRankingFriendID(""));
    EXPECT_FALSE(record.IsRankingFriendID(static_cast<const char*>(nullptr)));
}

TEST(SavedataRecordRules, HistoryKeepsTheNewestFourteen) {
    CSettings record;
    for (int i = 0; i < 16; ++i) {
        record.AppendHistory({0, 0, i, ""});
    }
    ASSERT_EQ(record.historyInfo.size(), 14u);
    // Of the scores 0 to 15, the two oldest, 0 and 1, were dropped.
    EXPECT_EQ(record.historyInfo.front().score, 2);
    EXPECT_EQ(record.historyInfo.back().score, 15);
}

TEST(SavedataRecordRules, RandomAvatarDefaultsStayInRange) {
    // The first draw after this seed is 2147483590: as a float it rounds to 2^31, which would
    // make the type 35.
    srand48(34469077);
    CSettings record;
    record.InitData();
    // The draw is 58 below 2^31, where floats lie 128 apart, which is why it would round up.
    // Scaled without that rounding it stays just under 35 and is cut to 34, the top of the range.
    EXPECT_EQ(record.avatarInfo.type, 34);
    for (long seed = 0; seed < 200; ++seed) {
        // Seeding before each InitData makes the draws repeatable, so a failure can be reproduced.
        srand48(seed);
        record.InitData();
        EXPECT_GE(record.avatarInfo.type, 0);
        EXPECT_LE(record.avatarInfo.type, 34);
        EXPECT_GE(record.avatarInfo.supportItem, 0);
        EXPECT_LE(record.avatarInfo.supportItem, 4);
    }
}

TEST(SavedataRecordRules, TweetTextFillsTheHostsFormatSafely) {
    RecordingHost host;
    // Declared after host, so it is destroyed first and the host outlives its installation.
    ScopedHost installed(&host);
    host.strings["appURL"] = "https://example.invalid/app";
    CSettings record;
    record.highScore = 4321;

    // Values are filled in by position, not by letter: the first %d or %s takes the high score and
    // the second takes the URL, so "%s" alone in front gives 4321. "%%" becomes one percent sign,
    // and other directives such as %n are copied as plain text.
    const struct {
        const char* format;
        const char* expected;
    } cases[] = {
        {"My best is %d! %s", "My best is 4321! https://example.invalid/app"},
        {"100%% fun: %d", "100% fun: 4321"},
        {"%s %n %x", "4321 %n %x"},
        {"only text", "only text"},
    };
    for (const auto& c : cases) {
        host.strings["tweetFormat"] = c.format;
        // Starting with "old" shows that the text is replaced, not appended to.
        std::string out = "old";
        record.GetTweetText(out);
        EXPECT_EQ(out, c.expected);
    }
}

}  // namespace

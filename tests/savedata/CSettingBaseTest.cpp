/*
 * Exercises the save record base class through a small probe record: how each value is stored
 * scrambled beside a digest of its plain form, what a read does when the two disagree, and how
 * Save and Load treat the store file, its backup and the host's copy. The tests share one
 * process-wide store object over a file on disk, so the store is dropped wherever the next Load
 * has to see the file and not entries in memory. A typical case saves known values, alters the
 * files, drops the store, loads a fresh record, then saves and reloads to see that the record has
 * recovered.
 */
#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "savedata/CSettingBase.h"
#include "savedata/StoredForm.h"
#include "tests/savedata/SaveTestSupport.h"

namespace {

using savedata::DigestKey;
using savedata::ScrambleTable;
using savedata_test::Exists;
using savedata_test::ReadWholeFile;
using savedata_test::WriteWholeFile;

// A record of three values, enough to see what the store does with each.
class ProbeRecord : public CSettingBase {
public:
    // The table can be replaced so that a test chooses the scramble bytes itself, as the NaN test
    // does with a table full of 0x40. It is copied, so a temporary may be passed.
    explicit ProbeRecord(const ScrambleTable& table = savedata::BuiltInSaveScrambleTable())
        : table_(table) {}

    // Defaults that show up after a load: a value whose read fails keeps what the field held, so
    // number == 7 means absent and not read.
    int number = 7;
    int other = 8;
    std::string text = "default";

    // The names here have to match those in LoadData. Each write makes two store entries, one
    // under the digest of the name and one under the digest of the name plus "Check".
    void SaveData() override {
        WriteDataInt(number, "number");
        WriteDataInt(other, "other");
        WriteDataString(text, "text");
    }
    // The results of the reads are ignored on purpose of the design: a failed read leaves its
    // field alone, so one bad value falls back to its default while the others still load.
    void LoadData() override {
        ReadDataInt(number, "number");
        ReadDataInt(other, "other");
        ReadDataString(text, "text");
    }
    // Repeats the member initialisers; the two have to stay equal, because the tests expect 7, 8
    // and "default" whichever of them set the fields.
    void InitData() override {
        number = 7;
        other = 8;
        text = "default";
    }
    const ScrambleTable& GetEncryptData() const override { return table_; }

    // Lets a test write and read single values under a chosen scramble byte, without going through
    // Save, which picks a key index of its own.
    void SetKeyIndex(int index) { keyIndex = index; }

private:
    // GetEncryptData returns a reference to this copy, so the reference is good only as long as
    // the record lives.
    ScrambleTable table_;
};

// Loads before saving so that the new save continues from the record already on disk. The
// newest-record test depends on this: its files need save counters that rise from one call to the
// next.
void SaveValues(int number, int other, const std::string& text) {
    ProbeRecord record;
    record.Load();
    record.number = number;
    record.other = other;
    record.text = text;
    record.Save();
}

class SavedataStore : public savedata_test::SaveFileTest {};

TEST_F(SavedataStore, NeverWrittenNameReadsAbsentAndLeavesOutputUntouched) {
    ProbeRecord record;
    // The starting values are neither zero nor empty, so a read that clears its output before
    // failing would be noticed.
    int number = 42;
    std::string text = "untouched";
    float f = 1.5f;
    double d = 2.5;
    EXPECT_FALSE(record.ReadDataInt(number, "never"));
    EXPECT_FALSE(record.ReadDataString(text, "never"));
    EXPECT_FALSE(record.ReadDataFloat(f, "never"));
    EXPECT_FALSE(record.ReadDataDouble(d, "never"));
    EXPECT_EQ(number, 42);
    EXPECT_EQ(text, "untouched");
    EXPECT_EQ(f, 1.5f);
    EXPECT_EQ(d, 2.5);
}

TEST_F(SavedataStore, IntegersRoundTripInTheirStoredForm) {
    ProbeRecord record;
    engine::UserDefault* store = engine::UserDefault::getInstance();
    // Both ends of the 256-entry table, plus 1 and 128 in between.
    for (int keyIndex : {0, 1, 128, 255}) {
        record.SetKeyIndex(keyIndex);
        const uint8_t key = savedata::BuiltInSaveScrambleTable()[size_t(keyIndex)];
        for (int value : {0, 1, -1, 123456, INT_MAX, INT_MIN}) {
            record.WriteDataInt(value, "n");
            EXPECT_EQ(store->getIntegerForKey(DigestKey("n")), savedata::ScrambleInt(value, key));
            // The check is the digest of the plain decimal text, so it does not depend on the key
            // index: 123456 has the same check under all four, while its stored number follows the
            // scramble byte.
            EXPECT_EQ(store->getStringForKey(DigestKey("nCheck")),
                      DigestKey(std::to_string(value)));
            // 99 is not among the values written, so a read that returns true without setting its
            // output fails the comparison.
            int back = 99;
            ASSERT_TRUE(record.ReadDataInt(back, "n")) << value << " at key index " << keyIndex;
            EXPECT_EQ(back, value);
        }
    }
    // The check of -1 is the digest of "-1".
    record.WriteDataInt(-1, "minusOne");
    EXPECT_EQ(store->getStringForKey(DigestKey("minusOneCheck")),
              "_6BB61E3B7BCE0931DA574D19D1D82C88_");
}

TEST_F(SavedataStore, TextsRoundTripByteForByte) {
    ProbeRecord record;
    record.SetKeyIndex(17);
    const uint8_t key = savedata::BuiltInSaveScrambleTable()[17];
    engine::UserDefault* store = engine::UserDefault::getInstance();
    const std::string texts[] = {
        "",
        "a",
        "\xE3\x81\xBB\xE3\x81\x9F\xE3\x81\xA6",  // a Japanese nickname, bytes above 127
        "<&\"'> \t\r\n",
        "\x7F\x80\xFF",
    };
    for (const std::string& text : texts) {
        record.WriteDataString(text, "t");
        // The fallback "missing" tells an absent entry from a stored empty text, which the first
        // case needs.
        const std::string stored = store->getStringForKey(DigestKey("t"), "missing");
        // Each byte becomes two characters: "a" takes 2, the nine-byte nickname 18 and the empty
        // text none.
        EXPECT_EQ(stored.size(), 2 * text.size());
        EXPECT_EQ(stored, savedata::ScrambleText(text, key));
        EXPECT_EQ(store->getStringForKey(DigestKey("tCheck")), DigestKey(text));
        std::string back = "untouched";
        ASSERT_TRUE(record.ReadDataString(back, "t")) << text;
        EXPECT_EQ(back, text);
    }
    // The empty text: an empty value with the digest of "" as its check.
    record.WriteDataString("", "empty");
    EXPECT_EQ(store->getStringForKey(DigestKey("empty"), "missing"), "");
    EXPECT_EQ(store->getStringForKey(DigestKey("emptyCheck")),
              "_D41D8CD98F00B204E9800998ECF8427E_");
    // A NUL ends a text, in the value and its check alike.
    record.WriteDataString(std::string("ab\0cd", 5), "nul");
    std::string back;
    ASSERT_TRUE(record.ReadDataString(back, "nul"));
    EXPECT_EQ(back, "ab");
}

TEST_F(SavedataStore, FloatsAndDoublesRoundTripEvenWhenTheScrambledBitsAreNaN) {
    ScrambleTable table{};
    table.fill(0x40);  // 1.0f (3F800000) scrambles to 7FC04040, 0.0625 to 7FF0404040404040
    ProbeRecord record(table);
    record.SetKeyIndex(0);
    for (float value : {1.0f, -0.0f, 3.25f, 1e-30f, INFINITY}) {
        record.WriteDataFloat(value, "f");
        float back = 0;
        ASSERT_TRUE(record.ReadDataFloat(back, "f")) << value;
        // -0.0f compares equal to 0.0f, so the sign bit needs a check of its own.
        EXPECT_EQ(std::signbit(back), std::signbit(value));
        EXPECT_EQ(back, value);
    }
    // 0.0625 is the delicate one: its scrambled bits form a signalling NaN, and some processors
    // change such bits when they are moved as a floating-point value. The bits have to come back
    // exactly for the read to succeed.
    for (double value : {0.0625, 1.0, -1234.5678, 1e300}) {
        record.WriteDataDouble(value, "d");
        double back = 0;
        ASSERT_TRUE(record.ReadDataDouble(back, "d")) << value;
        EXPECT_EQ(back, value);
    }
    // The check is the digest of "%f".
    record.WriteDataDouble(1.0, "one");
    EXPECT_EQ(engine::UserDefault::getInstance()->getStringForKey(DigestKey("oneCheck")),
              DigestKey("1.000000"));
}

TEST_F(SavedataStore, ValueStoredUnderAnotherKeyIndexReadsAbsent) {
    ProbeRecord record;
    record.SetKeyIndex(3);
    // The test means something only if the two bytes differ; with equal bytes both reads would
    // rightly succeed.
    ASSERT_NE(savedata::BuiltInSaveScrambleTable()[3], savedata::BuiltInSaveScrambleTable()[4]);
    record.WriteDataInt(5, "n");
    record.WriteDataString("five", "t");
    // The stored entries and their checks stay as they were. The reads now unscramble with another
    // byte, get another value, and its digest no longer matches the check.
    record.SetKeyIndex(4);
    int n = 0;
    std::string t;
    EXPECT_FALSE(record.ReadDataInt(n, "n"));
    EXPECT_FALSE(record.ReadDataString(t, "t"));
}

TEST_F(SavedataStore, TamperingWithOneEntryMakesOnlyThatValueAbsent) {
    const struct {
        const char* what;
        std::string key;    // entry to change
        std::string value;  // new stored text; "<erase>" removes the entry, "<flip>" one digit
        bool numberTampered;
    } cases[] = {
        {"integer value", DigestKey("number"), "12345", true},
        {"integer value not a number", DigestKey("number"), "abc", true},
        {"integer check", DigestKey("numberCheck"), DigestKey("1"), true},
        {"integer check removed", DigestKey("numberCheck"), "<erase>", true},
        {"text value digit", DigestKey("text"), "<flip>", false},
        {"text value not hexadecimal", DigestKey("text"), "ZZ", false},
        {"text value removed", DigestKey("text"), "<erase>", false},
        {"text check", DigestKey("textCheck"), DigestKey("default"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Saved again for each case, since the case before left an altered file behind.
        SaveValues(1001, 1002, "saved");
        std::map<std::string, std::string> entries = fileEntries();
        ASSERT_EQ(entries.count(c.key), 1u);
        if (c.value == "<erase>") {
            entries.erase(c.key);
        } else if (c.value == "<flip>") {
            // Changes one digit and keeps the text valid hexadecimal of the same length, so only
            // the check can catch it. A leading 0 becomes 1 and anything else becomes 0, so the
            // text is sure to change.
            std::string& stored = entries[c.key];
            stored[0] = stored[0] == '0' ? '1' : '0';
        } else {
            entries[c.key] = c.value;
        }
        writeFileEntries(entries);
        // Without this the entries still in memory could hide the edited file from the Load below.
        dropStore();

        ProbeRecord record;
        record.Load();
        // With number tampered the record loads as 7, 1002, "saved"; with text tampered it loads
        // as 1001, 1002, "default". other is never touched and has to survive each case.
        EXPECT_EQ(record.number, c.numberTampered ? 7 : 1001);
        EXPECT_EQ(record.other, 1002);
        EXPECT_EQ(record.text, c.numberTampered ? "saved" : "default");
        dropStore();
    }
}

TEST_F(SavedataStore, SaveLeavesNoBackupAndHandsTheHostACopy) {
    SaveValues(1, 2, "three");
    EXPECT_TRUE(Exists(storePath()));
    EXPECT_FALSE(Exists(storePath() + ".bak"));
    const auto copies = host_.callsOf("CopySaveDataToSDCard");
    ASSERT_FALSE(copies.empty());
    EXPECT_EQ(copies.back().args, (std::vector<std::string>{storePath(), "UserDefault.xml"}));
    EXPECT_EQ(ReadWholeFile(host_.copyPath("UserDefault.xml")), ReadWholeFile(storePath()));
    // The key index is stored as a plain number under a digested name, so it can be read before
    // any value is unscrambled. It has to lie in 0 to 255 to select a table byte.
    const int keyIndex = std::atoi(fileEntries()[DigestKey("keyCode")].c_str());
    EXPECT_GE(keyIndex, 0);
    EXPECT_LE(keyIndex, 255);
}

TEST_F(SavedataStore, FailedFlushPutsThePreviousFileBack) {
    SaveValues(1, 2, "before");
    const std::string before = ReadWholeFile(storePath());
    // The store writes beside the file first; a folder in that place makes the write fail.
    ASSERT_TRUE(std::filesystem::create_directory(storePath() + ".tmp"));
    {
        // The save moves the old file aside, fails to write the new one and has to move the old
        // one back. The checks below want the same bytes in place and no .bak left over.
        ProbeRecord record;
        record.Load();
        record.number = 99;
        record.Save();
    }
    EXPECT_EQ(ReadWholeFile(storePath()), before);
    EXPECT_FALSE(Exists(storePath() + ".bak"));
    std::filesystem::remove(storePath() + ".tmp");
}

// A save that cannot be written is said once for a run of failures (stderr and the handler), the
// previous file stays whole, and the next save tries again: when it works the new values are on
// disk and a later failure is said again.
TEST_F(SavedataStore, SaveThatFailsIsSaidOnceAndTriedAgainAtTheNextSave) {
    ProbeRecord record;
    std::vector<std::string> told;
    record.SetSaveFailedHandler([&](const std::string& path) { told.push_back(path); });
    record.Load();
    record.number = 1;
    record.Save();
    EXPECT_TRUE(told.empty());
    const std::string saved = ReadWholeFile(storePath());

    // The store writes beside the file first; a folder in that place makes the write fail.
    ASSERT_TRUE(std::filesystem::create_directory(storePath() + ".tmp"));
    testing::internal::CaptureStderr();
    // Two failures in a row make one run, so the handler and stderr are expected to speak once, at
    // number 2.
    for (int number : {2, 3}) {
        record.number = number;
        record.Save();
    }
    const std::string failing = testing::internal::GetCapturedStderr();
    EXPECT_EQ(told, (std::vector<std::string>{storePath()}));
    EXPECT_TRUE(record.IsSaveFailing());
    EXPECT_NE(failing.find("cannot save the game to " + storePath()), std::string::npos);
    // Looks for a second message after the first. This relies on the line above having found one:
    // from npos the start position would wrap to 0.
    EXPECT_EQ(failing.find("cannot save", failing.find("cannot save") + 1), std::string::npos)
        << "said once: " << failing;
    EXPECT_EQ(ReadWholeFile(storePath()), saved);
    EXPECT_FALSE(Exists(storePath() + ".bak"));

    std::filesystem::remove(storePath() + ".tmp");
    testing::internal::CaptureStderr();
    record.number = 4;
    record.Save();
    EXPECT_NE(testing::internal::GetCapturedStderr().find("saves again"), std::string::npos);
    EXPECT_FALSE(record.IsSaveFailing());
    // Dropping the store makes the reread come from disk, which shows that the recovered save was
    // written and not only held in memory.
    dropStore();
    {
        ProbeRecord reread;
        reread.Load();
        EXPECT_EQ(reread.number, 4);
    }

    ASSERT_TRUE(std::filesystem::create_directory(storePath() + ".tmp"));
    // Nothing changed since the last good save, yet the save is still attempted, fails and counts
    // as the start of a new run.
    record.Save();
    EXPECT_EQ(told.size(), 2u) << "a new run of failures is said again";
    std::filesystem::remove(storePath() + ".tmp");
}

TEST_F(SavedataStore, EverySaveRescramblesUnderAFreshKeyIndex) {
    ProbeRecord record;
    record.Load();
    record.number = 77;
    // Grouped by scramble byte and not by key index, because two indexes may hold the same byte
    // and would then rightly store the same text.
    std::map<uint8_t, std::string> storedByScrambleByte;
    // The fixed seed makes the drawn indexes repeatable, so the count of more than 10 different
    // bytes in 20 saves cannot fail by chance.
    srand48(1);
    for (int i = 0; i < 20; ++i) {
        record.Save();
        const uint8_t key = savedata::BuiltInSaveScrambleTable()[size_t(record.GetKeyIndex())];
        storedByScrambleByte[key] = fileEntries()[DigestKey("number")];
    }
    EXPECT_GT(storedByScrambleByte.size(), 10u);
    std::map<std::string, int> distinct;
    for (const auto& [key, stored] : storedByScrambleByte) {
        ++distinct[stored];
    }
    // Equal sizes mean that no two scramble bytes gave the same stored text for 77.
    EXPECT_EQ(distinct.size(), storedByScrambleByte.size());
}

TEST_F(SavedataStore, LoadTakesTheHostsCopyBackBeforeReading) {
    SaveValues(10, 20, "kept by the host");
    std::remove(storePath().c_str());
    // Forgets the calls made during SaveValues, whose own Load also asks the host, so that the
    // count below is for this Load alone. The copied file itself stays.
    host_.clear();

    ProbeRecord record;
    record.Load();
    EXPECT_EQ(host_.callsOf("CopySaveDataFromSDCard").size(), 1u);
    EXPECT_EQ(record.number, 10);
    EXPECT_EQ(record.text, "kept by the host");
}

TEST_F(SavedataStore, LoadPutsTheBackupBackWhenASaveWasCutShort) {
    SaveValues(11, 22, "in the backup");
    // A save stopped between moving the file aside and writing the new one; the host has no copy.
    std::remove(host_.copyPath("UserDefault.xml").c_str());
    ASSERT_EQ(0, std::rename(storePath().c_str(), (storePath() + ".bak").c_str()));
    dropStore();

    ProbeRecord record;
    record.Load();
    EXPECT_EQ(record.number, 11);
    EXPECT_EQ(record.other, 22);
    EXPECT_EQ(record.text, "in the backup");
    EXPECT_TRUE(Exists(storePath()));
    EXPECT_FALSE(Exists(storePath() + ".bak"));
}

TEST_F(SavedataStore, StoredKeyIndexOutsideTheTableReadsEveryValueAbsent) {
    // 256 is the first index past the table's end; the last value is the largest int.
    for (const char* keyCode : {"256", "300", "2147483647"}) {
        SCOPED_TRACE(keyCode);
        SaveValues(5, 6, "seven");
        // With the host's copy gone, Load cannot replace the altered file by a good one.
        std::remove(host_.copyPath("UserDefault.xml").c_str());
        auto entries = fileEntries();
        entries[DigestKey("keyCode")] = keyCode;
        writeFileEntries(entries);
        dropStore();

        ProbeRecord record;
        record.Load();
        EXPECT_EQ(record.number, 7);
        EXPECT_EQ(record.other, 8);
        EXPECT_EQ(record.text, "default");
        // The index is kept as it was read, neither clamped nor reset, until the next save draws a
        // valid one.
        EXPECT_EQ(record.GetKeyIndex(), std::atoi(keyCode));
        // Writing under such a key index stores nothing that could be misread.
        record.WriteDataInt(1, "number");
        EXPECT_EQ(engine::UserDefault::getInstance()->getStringForKey(DigestKey("number")),
                  entries[DigestKey("number")]);

        // The next save writes a whole file under a key index in the table.
        record.number = 50;
        record.Save();
        dropStore();
        ProbeRecord again;
        again.Load();
        EXPECT_GE(again.GetKeyIndex(), 0);
        EXPECT_LE(again.GetKeyIndex(), 255);
        EXPECT_EQ(again.number, 50);
        // text was absent at the load, so the save wrote its default back; the earlier "seven" is
        // gone for good.
        EXPECT_EQ(again.text, "default");
        dropStore();
    }
}

TEST_F(SavedataStore, DamagedFileLoadsWithoutCrashAndTheNextSaveWritesAWholeFile) {
    const struct {
        const char* what;
        int keep;  // bytes of the saved file kept; -1: replaced by garbage
    } cases[] = {{"cut in half", 0}, {"cut near the end", 1}, {"empty", 2}, {"garbage", -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SaveValues(31, 32, "thirty-three");
        std::remove(host_.copyPath("UserDefault.xml").c_str());
        const std::string saved = ReadWholeFile(storePath());
        std::string damaged;
        // keep selects the kind of damage: 0 keeps the first half, 1 drops the last five bytes, 2
        // leaves an empty file, and -1 falls to the garbage text.
        switch (c.keep) {
            case 0:
                damaged = saved.substr(0, saved.size() / 2);
                break;
            case 1:
                damaged = saved.substr(0, saved.size() - 5);
                break;
            case 2:
                damaged = "";
                break;
            default:
                damaged = "\x01\x02<userDefault><entry key=\"_\"\xFF";
                break;
        }
        WriteWholeFile(storePath(), damaged);
        dropStore();

        ProbeRecord record;
        record.Load();
        // Each value is either what was saved or its default, never garbage.
        EXPECT_TRUE(record.number == 31 || record.number == 7) << record.number;
        EXPECT_TRUE(record.other == 32 || record.other == 8) << record.other;
        EXPECT_TRUE(record.text == "thirty-three" || record.text == "default") << record.text;

        record.number = 90;
        record.Save();
        const auto entries = fileEntries();
        EXPECT_EQ(entries.count(DigestKey("number")), 1u);
        EXPECT_EQ(entries.count(DigestKey("textCheck")), 1u);
        dropStore();
        ProbeRecord again;
        again.Load();
        EXPECT_EQ(again.number, 90);
        // Compared with what the first load gave, not with 32, since the damage may have cost the
        // value. Whichever it was, the save has to preserve it.
        EXPECT_EQ(again.other, record.other);
        EXPECT_EQ(again.text, record.text);
        dropStore();
    }
}

TEST_F(SavedataStore, DamagedFileGivesWayToTheHostsCopy) {
    // Android's host copies back whatever it holds; the desktop host only over a missing file. A
    // file cut short must not win over the good copy in either case, nor be saved over it.
    for (const bool onlyWhenMissing : {false, true}) {
        SCOPED_TRACE(onlyWhenMissing);
        host_.restoreOnlyWhenMissing = onlyWhenMissing;
        SaveValues(41, 42, "kept by the host");
        const std::string good = ReadWholeFile(host_.copyPath("UserDefault.xml"));
        const std::string saved = ReadWholeFile(storePath());
        WriteWholeFile(storePath(), saved.substr(0, saved.size() / 2));
        dropStore();

        ProbeRecord record;
        record.Load();
        EXPECT_EQ(record.number, 41);
        EXPECT_EQ(record.other, 42);
        EXPECT_EQ(record.text, "kept by the host");
        // The cut file is kept beside the store under .damaged and not thrown away.
        EXPECT_EQ(ReadWholeFile(storePath() + ".damaged"), saved.substr(0, saved.size() / 2));
        // The host's copy has to be unchanged after the load: handing it the cut file would
        // destroy the last good record.
        EXPECT_EQ(ReadWholeFile(host_.copyPath("UserDefault.xml")), good);
        dropStore();
    }
}

// The bytes of the store file after a save of number n (its host copy and backup left aside).
std::string SavedFile(const std::string& storePath, int n) {
    // All three values follow from n: 3 gives 3, 1003 and "record 3", so a loaded record can be
    // traced to the file it came from.
    SaveValues(n, n + 1000, "record " + std::to_string(n));
    // Makes the next call load from disk, so its save counter goes on from the file just written.
    engine::UserDefault::destroyInstance();
    return ReadWholeFile(storePath);
}

std::string WithEntries(const std::string& file,
                        const std::function<void(std::map<std::string, std::string>&)>& edit) {
    std::map<std::string, std::string> entries;
    // EXPECT and not ASSERT, because gtest's fatal checks can only be used in functions that
    // return void.
    EXPECT_TRUE(engine::UserDefault::parse(file, entries));
    edit(entries);
    return engine::UserDefault::serialize(entries);
}

TEST_F(SavedataStore, LoadTakesTheNewestWholeRecord) {
    const std::string r1 = SavedFile(storePath(), 1);
    const std::string r3 = SavedFile(storePath(), 3);
    const std::string r5 = SavedFile(storePath(), 5);
    // A value edited in place: the file still parses and every other value checks.
    const std::string r5Edited = WithEntries(r5, [](auto& entries) {
        // Flipping the lowest bit of the stored number leaves it a valid integer but a different
        // one, so its check fails while the rest of the file is intact.
        entries[DigestKey("other")] =
            std::to_string(std::atoi(entries[DigestKey("other")].c_str()) ^ 1);
    });
    // Files of a build that kept no save counter.
    const auto withoutCounter = [](const std::string& file) {
        return WithEntries(file, [](auto& entries) {
            // The counter goes together with its check, so it reads as never written and not as
            // damaged.
            entries.erase(DigestKey("m_saveCount"));
            entries.erase(DigestKey("m_saveCountCheck"));
        });
    };
    // Marks a file that should not exist. An empty text would not do, as it could also mean a file
    // of no bytes.
    const std::string missing = "\x01missing";
    const struct {
        const char* what;
        std::string store, backup, hostCopy;
        int expected;
    } cases[] = {
        // A save cut short after the backup disk failed for a while: the backup is the newest.
        {"cut short, older host copy", missing, r5, r1, 5},
        {"cut short, no host copy", missing, r5, missing, 5},
        // Damaged in place after a finished save: the host's copy is newer than an old backup.
        {"edited in place, host copy newer than backup", r5Edited, r3, r5, 5},
        {"cut in place, backup newer than host copy", r5.substr(0, r5.size() / 2), r5, r1, 5},
        {"store newest", r5, r3, r1, 5},
        {"host copy newest (data wiped)", missing, missing, r5, 5},
        {"host copy newer than a whole store file", r3, missing, r5, 5},
        // Without counters the order of writing decides: store, then backup, then host copy.
        {"old files, cut short", missing, withoutCounter(r3), withoutCounter(r1), 3},
        {"old files, store whole", withoutCounter(r5), missing, withoutCounter(r1), 5},
        // Nothing whole: the damaged file is still read for the values that check.
        {"only an edited file", r5Edited, missing, missing, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string hostCopyPath = host_.copyPath("UserDefault.xml");
        // Each of the three places is emptied first and written only if the case has bytes for it,
        // so nothing from the case before takes part.
        for (const auto& [path, bytes] :
             {std::pair{storePath(), c.store}, std::pair{storePath() + ".bak", c.backup},
              std::pair{hostCopyPath, c.hostCopy}}) {
            std::remove(path.c_str());
            if (bytes != missing) {
                WriteWholeFile(path, bytes);
            }
        }
        dropStore();

        ProbeRecord record;
        record.Load();
        EXPECT_EQ(record.number, c.expected);
        EXPECT_EQ(record.text, "record " + std::to_string(c.expected));
        // Only the last case expects the default 8: the edited file is all there is, so other
        // fails its check. With the same store file but r5 as the host's copy, the whole copy wins
        // and other is 1005.
        EXPECT_EQ(record.other, c.store == r5Edited && c.expected == 5 && c.hostCopy == missing
                                    ? 8
                                    : c.expected + 1000);
        EXPECT_FALSE(Exists(storePath() + ".host"));

        // The next save builds on it and wins over everything older.
        record.number = 6;
        record.Save();
        dropStore();
        ProbeRecord again;
        again.Load();
        EXPECT_EQ(again.number, 6);
        dropStore();
        // The loop clears the store, backup and host copy at its start but not this file, which a
        // load that met a damaged store may have left.
        std::remove((storePath() + ".damaged").c_str());
    }
}

TEST_F(SavedataStore, RelativeWritableFolderKeepsTheSave) {
    // The working folder is another folder than the asset search paths, as for the desktop runner
    // started with --data-dir relative.
    testing_support::TempFolder cwd{"st-cwd"};
    testing_support::TempFolder assets{"st-assets"};
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(cwd.path());
    engine::FileUtils* files = engine::FileUtils::getInstance();
    const std::vector<std::string> searchPaths = files->getSearchPaths();
    files->setSearchPaths({assets.path()});
    files->setWritablePath("data");
    // The relative name is made absolute against the working folder when it is set, and not
    // against the search path given above.
    EXPECT_EQ(files->getWritablePath(), cwd.path() + "data/");
    dropStore();

    SaveValues(12, 34, "relative");
    dropStore();
    std::filesystem::current_path(before);  // a later change of folder changes nothing
    ProbeRecord record;
    record.Load();
    EXPECT_EQ(record.number, 12);
    EXPECT_EQ(record.text, "relative");
    EXPECT_EQ(engine::UserDefault::getInstance()->getXMLFilePath(),
              cwd.path() + "data/UserDefault.xml");

    // The store goes first, while its folder is still the current one; the next test then opens
    // its own. The search paths and writable folder belong to a shared object and have to be put
    // back. The checks above are EXPECTs, so a failing one does not skip this.
    dropStore();
    files->setSearchPaths(searchPaths);
    files->setWritablePath(folders_.writable());
}

TEST(SavedataStoreNames, PathFindFileNameAndGetMD5String) {
    const struct {
        const char* path;
        // A path without '/' gives null and not the whole name, while one that ends in '/' gives
        // an empty text.
        const char* name;  // nullptr: none
    } cases[] = {
        {"/data/files/UserDefault.xml", "UserDefault.xml"},
        {"UserDefault.xml", nullptr},
        {"/data/", ""},
        {"", nullptr},
        {nullptr, nullptr},
    };
    for (const auto& c : cases) {
        const char* name = CSettingBase::PathFindFileName(c.path);
        if (c.name == nullptr) {
            // The null path is replaced for the message, since streaming a null char pointer is
            // undefined.
            EXPECT_EQ(name, nullptr) << (c.path ? c.path : "(null)");
        } else {
            ASSERT_NE(name, nullptr);
            EXPECT_STREQ(name, c.name);
        }
    }
    std::string out;
    CSettingBase::GetMD5String("keyCode", out);
    EXPECT_EQ(out, DigestKey("keyCode"));
    // 32 hexadecimal digits with an underscore at each end.
    EXPECT_EQ(out.size(), 34u);
}

}  // namespace

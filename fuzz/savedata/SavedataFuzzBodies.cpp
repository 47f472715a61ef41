/*
 * Checks that save data survives being written and read back, at three levels: the store's text,
 * single scrambled values, and the whole settings record. Where outside text is read first, what
 * was accepted is written out again and compared, since the text itself may be irregular. The
 * record target works through the shared UserDefault store, which it drops at the start of a run,
 * while its three records are static and outlive the run. They therefore need their key index set
 * again, and the two that load are reset before loading.
 */
#include "fuzz/savedata/SavedataFuzzBodies.h"

#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <string>
#include <vector>

#include "engine/services/FileUtils.h"
#include "engine/services/UserDefault.h"
#include "fuzz/FuzzInput.h"
#include "net/CEncryptDataUtil.h"
#include "savedata/CSettings.h"
#include "savedata/StoredForm.h"

namespace {

using engine::UserDefault;

// The writers compared below must give upper-case hexadecimal, while the readers take either case,
// so input text is raised before it is compared with their output.
std::string Upper(std::string s) {
    for (char& c : s) {
        // toupper is undefined for a negative char, hence the cast.
        c = char(std::toupper(static_cast<unsigned char>(c)));
    }
    return s;
}

bool IsHex(char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

// A record whose key index the fuzzer sets, and whose values it compares.
class FuzzRecord : public CSettings {
public:
    // Takes the index unchecked; the calls below pass 0 to 255.
    void SetKeyIndex(int index) { keyIndex = index; }
};

// Compares by value, member by member. A new saved field has to be added here as well, or a loss
// in saving it goes unnoticed.
bool SameRecord(const CSettings& a, const CSettings& b) {
    // Takes pointers to members and folds the comparisons with &&, so it stops at the first
    // difference.
    auto same = [](const auto& x, const auto& y, auto... members) {
        return ((x.*members == y.*members) && ...);
    };
    if (a.settingSound != b.settingSound || a.settingMusic != b.settingMusic ||
        a.timeAppInfoDownload != b.timeAppInfoDownload ||
        a.timeAppInfoDownload240120 != b.timeAppInfoDownload240120 || a.playCount != b.playCount ||
        a.highScore != b.highScore || a.scallopCount != b.scallopCount) {
        return false;
    }
    for (int i = 0; i < 3; ++i) {
        if (a.scoreTop3[i] != b.scoreTop3[i]) {
            return false;
        }
    }
    for (int i = 0; i < 6; ++i) {
        if (a.getRank[i] != b.getRank[i]) {
            return false;
        }
    }
    if (!same(a.avatarInfo, b.avatarInfo, &AvatarInfo::type, &AvatarInfo::supportItem,
              &AvatarInfo::accountID, &AvatarInfo::friendID, &AvatarInfo::nickName,
              &AvatarInfo::rankingFriendIDs) ||
        !same(a.gameStatusInfo, b.gameStatusInfo, &GameStatusInfo::level, &GameStatusInfo::exp,
              &GameStatusInfo::scallopCount, &GameStatusInfo::itemMachineGun,
              &GameStatusInfo::itemLaser, &GameStatusInfo::itemBomb, &GameStatusInfo::itemSniper)) {
        return false;
    }
    auto sameLists = [](const auto& x, const auto& y, auto eq) {
        // The sizes must be compared first, as the loop indexes y by the length of x.
        if (x.size() != y.size()) {
            return false;
        }
        for (size_t i = 0; i < x.size(); ++i) {
            if (!eq(x[i], y[i])) {
                return false;
            }
        }
        return true;
    };
    // Supporters' friend IDs are compared too, although they are not saved: both records come from
    // LoadData, and FuzzRecordLists requires the IDs to be empty in the first.
    return sameLists(a.supportInfo, b.supportInfo,
                     [&](const SupportInfo& x, const SupportInfo& y) {
                         return same(x, y, &SupportInfo::avatarType, &SupportInfo::score,
                                     &SupportInfo::item, &SupportInfo::friendID,
                                     &SupportInfo::nickName);
                     }) &&
           sameLists(a.historyInfo, b.historyInfo,
                     [&](const HistoryInfo& x, const HistoryInfo& y) {
                         return same(x, y, &HistoryInfo::avatarType, &HistoryInfo::supportItem,
                                     &HistoryInfo::score, &HistoryInfo::nickName);
                     }) &&
           sameLists(a.avatarInfoCache, b.avatarInfoCache,
                     [&](const AvatarInfoCache& x, const AvatarInfoCache& y) {
                         return same(x, y, &AvatarInfoCache::type, &AvatarInfoCache::friendID,
                                     &AvatarInfoCache::nickName);
                     }) &&
           sameLists(a.scoreRankingInfo, b.scoreRankingInfo,
                     [&](const ScoreRankingInfo& x, const ScoreRankingInfo& y) {
                         return same(x, y, &ScoreRankingInfo::avatarType, &ScoreRankingInfo::score,
                                     &ScoreRankingInfo::rank, &ScoreRankingInfo::friendID,
                                     &ScoreRankingInfo::nickName);
                     });
}

// Every store name the record uses; list names take an index below 8.
const char* const kNames[] = {"settingMusic",
                              "settingSound",
                              "timeAppInfoDownload",
                              "timeAppInfoDownload240120",
                              "playCount",
                              "highScore",
                              "scoreTop3_%d",
                              "scallopCount",
                              "getRank%d",
                              "avatarInfo.type",
                              "avatarInfo.supportItem",
                              "avatarInfo.accountID",
                              "avatarInfo.friendID",
                              "avatarInfo.nickName",
                              "avatarInfo.rankingFriendID%d",
                              "supportInfo.avatarType%d",
                              "supportInfo.score%d",
                              "supportInfo.item%d",
                              "supportInfo.nickName%d",
                              "gameStatusInfo.level",
                              "gameStatusInfo.exp",
                              "gameStatusInfo.scallopCount",
                              "gameStatusInfo.itemMachineGun",
                              "gameStatusInfo.itemLaser",
                              "gameStatusInfo.itemBomb",
                              "gameStatusInfo.itemSniper",
                              "historyInfo.avatarType%d",
                              "historyInfo.supportItem%d",
                              "historyInfo.score%d",
                              "historyInfo.nickName%d",
                              "avatarInfoCache.type%d",
                              "avatarInfoCache.friendID%d",
                              "avatarInfoCache.nickName%d",
                              "scoreRankingInfo.avatarType%d",
                              "scoreRankingInfo.score%d",
                              "scoreRankingInfo.rank%d",
                              "scoreRankingInfo.friendID%d",
                              "scoreRankingInfo.nickName%d"};

std::string NameFrom(FuzzInput& in) {
    std::string name = kNames[in.Byte() % (sizeof kNames / sizeof kNames[0])];
    const size_t at = name.find("%d");
    if (at != std::string::npos) {
        // Only list names draw a second byte. Bytes 6 and 13 give "scoreTop3_5", which lies past
        // the three scores that SameRecord compares, so the store can also hold entries beyond a
        // list's end.
        name.replace(at, 2, std::to_string(in.Byte() % 8));
    }
    return name;
}

// The store lives in memory only: its file path is in a folder made once, never flushed.
void FreshStore() {
    static const bool ready = [] {
        // mkdtemp writes the folder's name over the X characters, so the pattern has to be a local
        // array and not a string literal. The static makes this run once per process.
        char pattern[] = "/tmp/st-fuzz-record-XXXXXX";
        engine::FileUtils::getInstance()->setWritablePath(mkdtemp(pattern));
        return true;
    }();
    (void)ready;
    UserDefault::destroyInstance();
}

}  // namespace

void FuzzStoreXml(const uint8_t* data, size_t size) {
    const std::string xml(reinterpret_cast<const char*>(data), size);
    std::map<std::string, std::string> values;
    // Refusing the text is a valid outcome; only accepted texts are checked further.
    if (!UserDefault::parse(xml, values)) {
        return;
    }
    // The input may be laid out differently from what serialize writes, so this first output, not
    // the input, is what the second one must equal.
    const std::string text = UserDefault::serialize(values);
    std::map<std::string, std::string> again;
    FUZZ_CHECK(UserDefault::parse(text, again));
    FUZZ_CHECK(again == values);
    FUZZ_CHECK(UserDefault::serialize(again) == text);
}

void FuzzStoredForms(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    const uint8_t op = in.Byte();
    // Drawn for each operation, even those that don't use it, so the payload starts at the same
    // offset in all of them.
    const uint8_t key = in.Byte();
    switch (op % 5) {
        case 0: {  // the save table's setting text
            const std::string text = in.Rest();
            savedata::ScrambleTable table{};
            const bool parsed = savedata::ParseScrambleTable(text, table);
            // A table text is exactly 512 hexadecimal digits, two for each of 256 bytes. One digit
            // fewer or a trailing newline must make it fail.
            FUZZ_CHECK(parsed ==
                       (text.size() == 512 && std::all_of(text.begin(), text.end(), IsHex)));
            // The setting reader has no way to report failure: it must give the parsed table, or
            // the built-in one when the text is no table.
            const savedata::ScrambleTable setting = savedata::SaveScrambleTableFromSetting(text);
            if (parsed) {
                FUZZ_CHECK(savedata::ScrambleTableToHex(table) == Upper(text));
                FUZZ_CHECK(setting == table);
            } else {
                FUZZ_CHECK(setting == savedata::BuiltInSaveScrambleTable());
            }
            break;
        }
        case 1: {  // the net table's setting text
            const std::string text = in.Rest();
            CEncryptDataUtil::Table table{};
            const bool parsed = CEncryptDataUtil::ParseTableHex(text, table);
            // Both parsers must accept the same texts. They fill the same variable, so the two
            // table types have to stay compatible.
            FUZZ_CHECK(parsed == savedata::ParseScrambleTable(text, table));
            if (parsed) {
                FUZZ_CHECK(CEncryptDataUtil::ToHex(table) == Upper(text));
            }
            break;
        }
        case 2: {  // a stored text read back
            const std::string stored = in.Rest();
            std::string text;
            if (savedata::UnscrambleText(stored, key, text)) {
                FUZZ_CHECK(text.find('\0') == std::string::npos);
                FUZZ_CHECK(text.size() <= stored.size() / 2);
                // The text can be shorter than the stored digits, so only the digits it accounts
                // for are compared. Seven stored digits hold three whole pairs: the text has at
                // most 3 characters, and at most the first 6 digits must match.
                FUZZ_CHECK(savedata::ScrambleText(text, key) ==
                           Upper(stored.substr(0, 2 * text.size())));
            } else {
                // Failure is allowed only if a whole pair holds something other than a hexadecimal
                // digit. An odd last character is not looked at: "4G" may fail, but "41G" and the
                // empty text must be read.
                bool pairsHex = true;
                for (size_t i = 0; i + 1 < stored.size(); i += 2) {
                    pairsHex = pairsHex && IsHex(stored[i]) && IsHex(stored[i + 1]);
                }
                FUZZ_CHECK(!pairsHex);
            }
            break;
        }
        case 3: {  // fixed-size bytes (float and double values) read back
            // Gives 0 to 11, which takes in 4 and 8, the usual sizes of float and double, and
            // lengths around them.
            const size_t want = in.Byte() % 12;
            const std::string stored = in.Rest();
            std::string bytes;
            // Unlike the text form, success needs exactly two digits per wanted byte, with nothing
            // left over. A refusal is accepted without further checks.
            if (savedata::UnscrambleBytes(stored, key, want, bytes)) {
                FUZZ_CHECK(bytes.size() == want && stored.size() == 2 * want);
                FUZZ_CHECK(savedata::ScrambleText(bytes, key) == Upper(stored));
            }
            break;
        }
        default: {  // writing and reading back
            const int32_t value = in.Int();
            const int keyIndex = in.Int();
            // Scrambling an integer is its own inverse: a second pass with the same key must
            // restore it, negative values included.
            FUZZ_CHECK(savedata::ScrambleInt(savedata::ScrambleInt(value, key), key) == value);
            const std::string bytes = in.Rest();
            std::string back;
            // These bytes may include zeros, which UnscrambleText could not return; here the
            // length is passed in, so the whole input must come back.
            FUZZ_CHECK(savedata::UnscrambleBytes(savedata::ScrambleText(bytes, key), key,
                                                 bytes.size(), back));
            FUZZ_CHECK(back == bytes);
            const auto byte =
                savedata::ScrambleByte(savedata::BuiltInSaveScrambleTable(), keyIndex);
            // The index can be any int here, so -1 and 256 must give no value, while 0 and 255
            // must give one.
            FUZZ_CHECK(byte.has_value() == (keyIndex >= 0 && keyIndex <= 255));
            break;
        }
    }
}

void FuzzRecordLists(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    // Has to come before the first write, or values from the previous run would still be in the
    // store.
    FreshStore();
    const int keyIndex = in.Byte();
    // Kept from run to run: each keeps its names' keys, which are the same every time.
    static FuzzRecord writer;
    static FuzzRecord loaded;
    static FuzzRecord reloaded;
    // The writer is static and may still have the index that the last run switched to.
    writer.SetKeyIndex(keyIndex);
    for (int ops = 0; !in.empty() && ops < 256; ++ops) {
        const uint8_t op = in.Byte();
        // Drawn even for the operation that only changes the key index, so each operation starts
        // with the same fields.
        const std::string name = NameFrom(in);
        switch (op % 5) {
            case 0:
                writer.WriteDataInt(in.Int(), name);
                break;
            case 1:
                writer.WriteDataString(in.Text(), name);
                break;
            case 2:  // a hand edit of the stored value
                // Goes around the record's own writing: the text is put unscrambled under the
                // digest the record uses as its key, so loading meets values that may not be in a
                // valid stored form.
                UserDefault::getInstance()->setStringForKey(savedata::DigestKey(name), in.Text());
                break;
            case 3:
                writer.EraseData(name);
                break;
            default:  // later writes under another key index (a value from an older save)
                writer.SetKeyIndex(in.Byte());
                break;
        }
    }

    // loaded still holds the last run's record, so it is reset before it reads the store.
    loaded.InitData();
    // This is the starting index, even if the writer moved to another one, so some values may have
    // been written under a different index from the one set here.
    loaded.SetKeyIndex(keyIndex);
    loaded.LoadData();
    for (const SupportInfo& support : loaded.supportInfo) {
        FUZZ_CHECK(support.friendID.empty());
    }
    // What was read saves and reads back as the same record, under any key index.
    loaded.SetKeyIndex(255 - keyIndex);
    // 255 - keyIndex stays within 0 to 255 and can't equal keyIndex, since 255 is odd: 10 becomes
    // 245 and 127 becomes 128. The store still holds the earlier writes, so saving must also deal
    // with leftovers, such as list entries that were not loaded.
    loaded.SaveData();
    reloaded.InitData();
    // Must be the index that loaded was just saved under.
    reloaded.SetKeyIndex(255 - keyIndex);
    reloaded.LoadData();
    // Compared with loaded, not writer: the raw writes and hand edits need not form a valid
    // record, and loaded is what the reader made of them.
    FUZZ_CHECK(SameRecord(loaded, reloaded));
}

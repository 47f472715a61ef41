#include "savedata/CSettingBase.h"

#include <charconv>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>

#include "engine/core/Log.h"
#include "engine/services/AtomicFile.h"
#include "engine/services/FileUtils.h"
#include "engine/services/UserDefault.h"
#include "savedata/CGetMD5.h"
#include "shell/Native.h"

namespace {

using savedata::DigestKey;

const char kKeyCodeName[] = "keyCode";
const char kTimeAppInfoDownloadName[] = "m_timeAppInfoDownload";
const char kSaveCountName[] = "m_saveCount";

bool FileExists(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return false;
    }
    std::fclose(file);
    return true;
}

std::string CheckKey(const std::string& name) {
    return DigestKey(name + "Check");
}

// lrand48 scaled by 2^-31 to [0, 1), times 256, truncated.
int DrawKeyIndex() {
    const int index = int(double(lrand48()) * (1.0 / 2147483648.0) * 256.0);
    return index > 255 ? 255 : index;
}

std::string FileNameOf(const std::string& path) {
    const char* name = CSettingBase::PathFindFileName(path.c_str());
    return name != nullptr ? name : path;
}

// The save counter's check covers the whole record: D of the counter's plain form, '/', and the
// MD5 of every other entry, so that damage anywhere in a file makes it lose to a whole one.
std::string RecordDigest(const std::map<std::string, std::string>& entries) {
    const std::string countKey = DigestKey(kSaveCountName);
    const std::string checkKey = CheckKey(kSaveCountName);
    CGetMD5 md5;
    for (const auto& [key, value] : entries) {
        if (key != countKey && key != checkKey) {
            md5.Update(key.c_str(), key.size() + 1);
            md5.Update(value.c_str(), value.size() + 1);
        }
    }
    char digest[33];
    md5.GetStr(digest);
    return digest;
}

std::string CountPlainForm(int count, const std::map<std::string, std::string>& entries) {
    return savedata::IntPlainForm(count) + "/" + RecordDigest(entries);
}

bool ParseInt(const std::string& text, int& out) {
    const char* first = text.data();
    const char* last = first + text.size();
    const auto result = std::from_chars(first, last, out);
    return first != last && result.ec == std::errc() && result.ptr == last;
}

// What one candidate file holds, judged without loading it into the store.
struct SavedRecord {
    enum Kind { Missing, Damaged, Unchecked, Whole } kind = Missing;
    int saveCount = 0;
};

// Whole: parses, names a key index in the table and carries a save counter whose check matches
// the file's entries; a file of an older build without a counter is whole with counter 0.
// Unchecked: parses but is damaged somewhere, so its values may still partly read.
SavedRecord InspectRecord(const std::string& path, const savedata::ScrambleTable& table) {
    SavedRecord record;
    bool found = false;
    const std::string text = engine::FileUtils::readFile(path, &found);
    if (!found) {
        return record;
    }
    std::map<std::string, std::string> entries;
    if (!engine::UserDefault::parse(text, entries)) {
        record.kind = SavedRecord::Damaged;
        return record;
    }
    record.kind = SavedRecord::Unchecked;
    const auto keyCode = entries.find(DigestKey(kKeyCodeName));
    int keyIndex = -1;
    if (keyCode == entries.end() || !ParseInt(keyCode->second, keyIndex)) {
        return record;
    }
    const std::optional<uint8_t> key = savedata::ScrambleByte(table, keyIndex);
    if (!key) {
        return record;
    }
    const auto count = entries.find(DigestKey(kSaveCountName));
    const auto check = entries.find(CheckKey(kSaveCountName));
    if (count == entries.end() && check == entries.end()) {
        record.kind = SavedRecord::Whole;
        return record;
    }
    int stored = 0;
    if (count == entries.end() || check == entries.end() || !ParseInt(count->second, stored)) {
        return record;
    }
    const int value = savedata::ScrambleInt(stored, *key);
    if (savedata::CheckMatches(CountPlainForm(value, entries), check->second)) {
        record.kind = SavedRecord::Whole;
        record.saveCount = value;
    }
    return record;
}

}  // namespace

CSettingBase::CSettingBase() = default;

CSettingBase::~CSettingBase() = default;

engine::UserDefault* CSettingBase::Store() {
    return engine::UserDefault::getInstance();
}

void CSettingBase::Save() {
    const std::string path = Store()->getXMLFilePath();
    const std::string backup = path + ".bak";
    if (!path.empty()) {
        engine::renameFile(path, backup);
    }

    keyIndex = DrawKeyIndex();
    Store()->setIntegerForKey(DigestKey(kKeyCodeName), keyIndex);
    WriteDataInt(m_timeAppInfoDownload, kTimeAppInfoDownloadName);
    SaveData();
    WriteSaveCount();
    const bool flushed = Store()->flush();

    if (path.empty()) {
        return;
    }
    // A failed flush leaves no file: the previous one comes back from the backup.
    const bool saved = flushed && FileExists(path);
    if (FileExists(path)) {
        engine::unlinkFile(backup);
    } else {
        engine::renameFile(backup, path);
    }
    ReportSave(saved, path);
    NativeCopySaveDataToSDCard(path, FileNameOf(path));
}

void CSettingBase::ReportSave(bool saved, const std::string& path) {
    // Once for each run of failures: every later save tries again, and says so when it works.
    if (saved) {
        if (saveFailing) {
            saveFailing = false;
            engine::writeLog(engine::LogLevel::Info, "the game saves again to ", path);
        }
        return;
    }
    if (saveFailing) {
        return;
    }
    saveFailing = true;
    engine::writeLog(engine::LogLevel::Error, "cannot save the game to ", path,
                     ": progress is kept until the game ends; trying again at every save");
    if (onSaveFailed) {
        onSaveFailed(path);
    }
}

void CSettingBase::Load() {
    InitData();

    const std::string path = Store()->getXMLFilePath();
    engine::UserDefault::destroyInstance();
    saveCount = path.empty() ? 0 : TakeNewestRecord(path);

    keyIndex = Store()->getIntegerForKey(DigestKey(kKeyCodeName), -1);
    if (keyIndex < 0) {
        Save();
        return;
    }
    ReadDataInt(m_timeAppInfoDownload, kTimeAppInfoDownloadName);
    LoadData();
}

void CSettingBase::WriteSaveCount() {
    const std::optional<uint8_t> key = savedata::ScrambleByte(GetEncryptData(), keyIndex);
    if (!key) {
        return;
    }
    if (saveCount < INT_MAX) {
        ++saveCount;
    }
    // The digest leaves the counter's own two entries out, so they are overwritten in place.
    NameKeys& keys = KeysOf(kSaveCountName);
    const std::string check = DigestKey(CountPlainForm(saveCount, Store()->entries()));
    Store()->setIntegerForKey(keys.value, savedata::ScrambleInt(saveCount, *key), keys.valueEntry);
    Store()->setStringForKey(keys.check, check, keys.checkEntry);
}

int CSettingBase::TakeNewestRecord(const std::string& path) {
    // The host's copy comes back beside the store file, never over it: only once every candidate
    // is known can Load tell which one is the newest.
    const std::string backup = path + ".bak";
    const std::string hostCopy = path + ".host";
    engine::unlinkFile(hostCopy);
    NativeCopySaveDataFromSDCard(hostCopy, FileNameOf(path));

    // In order of preference when counters tie: a save cut short leaves the backup as the last
    // finished save, and the host's copy is made after each save, so it is at most as new.
    const std::string candidates[] = {path, backup, hostCopy};
    SavedRecord records[3];
    int chosen = -1;
    for (int i = 0; i < 3; ++i) {
        records[i] = InspectRecord(candidates[i], GetEncryptData());
        if (records[i].kind == SavedRecord::Whole &&
            (chosen < 0 || records[i].saveCount > records[chosen].saveCount)) {
            chosen = i;
        }
    }
    // No whole record: the first that still parses, so that the values that check are kept.
    for (int i = 0; chosen < 0 && i < 3; ++i) {
        if (records[i].kind == SavedRecord::Unchecked) {
            chosen = i;
        }
    }

    // A file that no longer parses (cut short by a full disk, damaged in place) is set aside
    // rather than read as a record of defaults that the next save would hand the host.
    if (records[0].kind == SavedRecord::Damaged) {
        engine::renameFile(path, path + ".damaged");
    }
    if (chosen > 0) {
        engine::renameFile(candidates[chosen], path);
    }
    engine::unlinkFile(hostCopy);
    return chosen >= 0 ? records[chosen].saveCount : 0;
}

void CSettingBase::WriteDataInt(int value, const std::string& name) {
    const std::optional<uint8_t> key = savedata::ScrambleByte(GetEncryptData(), keyIndex);
    if (!key) {
        return;
    }
    NameKeys& keys = KeysOf(name);
    Store()->setIntegerForKey(keys.value, savedata::ScrambleInt(value, *key), keys.valueEntry);
    Store()->setStringForKey(keys.check, CheckOf(keys, savedata::IntPlainForm(value)),
                             keys.checkEntry);
}

bool CSettingBase::ReadDataInt(int& out, const std::string& name) {
    const std::optional<uint8_t> key = savedata::ScrambleByte(GetEncryptData(), keyIndex);
    if (!key) {
        return false;
    }
    const NameKeys& keys = KeysOf(name);
    const int value = savedata::ScrambleInt(Store()->getIntegerForKey(keys.value, 0), *key);
    if (!savedata::CheckMatches(savedata::IntPlainForm(value),
                                Store()->getStringForKey(keys.check, ""))) {
        return false;
    }
    out = value;
    return true;
}

void CSettingBase::WriteDataString(const std::string& text, const std::string& name) {
    const std::optional<uint8_t> key = savedata::ScrambleByte(GetEncryptData(), keyIndex);
    if (!key) {
        return;
    }
    const std::string plain = text.substr(0, text.find('\0'));
    NameKeys& keys = KeysOf(name);
    Store()->setStringForKey(keys.value, savedata::ScrambleText(plain, *key), keys.valueEntry);
    Store()->setStringForKey(keys.check, CheckOf(keys, plain), keys.checkEntry);
}

bool CSettingBase::ReadDataString(std::string& out, const std::string& name) {
    const std::optional<uint8_t> key = savedata::ScrambleByte(GetEncryptData(), keyIndex);
    if (!key) {
        return false;
    }
    std::string text;
    const NameKeys& keys = KeysOf(name);
    if (!savedata::UnscrambleText(Store()->getStringForKey(keys.value, ""), *key, text) ||
        !savedata::CheckMatches(text, Store()->getStringForKey(keys.check, ""))) {
        return false;
    }
    out = std::move(text);
    return true;
}

namespace {

template <class T>
void WriteRaw(engine::UserDefault* store, const savedata::ScrambleTable& table, int keyIndex,
              T value, const std::string& name) {
    const std::optional<uint8_t> key = savedata::ScrambleByte(table, keyIndex);
    if (!key) {
        return;
    }
    std::string bytes(sizeof value, '\0');
    std::memcpy(bytes.data(), &value, sizeof value);
    store->setStringForKey(DigestKey(name), savedata::ScrambleText(bytes, *key));
    store->setStringForKey(CheckKey(name), DigestKey(savedata::FloatPlainForm(value)));
}

template <class T>
bool ReadRaw(engine::UserDefault* store, const savedata::ScrambleTable& table, int keyIndex, T& out,
             const std::string& name) {
    const std::optional<uint8_t> key = savedata::ScrambleByte(table, keyIndex);
    std::string bytes;
    if (!key || !savedata::UnscrambleBytes(store->getStringForKey(DigestKey(name), ""), *key,
                                           sizeof out, bytes)) {
        return false;
    }
    T value;
    std::memcpy(&value, bytes.data(), sizeof value);
    if (!savedata::CheckMatches(savedata::FloatPlainForm(value),
                                store->getStringForKey(CheckKey(name), ""))) {
        return false;
    }
    out = value;
    return true;
}

}  // namespace

void CSettingBase::WriteDataFloat(float value, const std::string& name) {
    WriteRaw(Store(), GetEncryptData(), keyIndex, value, name);
}

bool CSettingBase::ReadDataFloat(float& out, const std::string& name) {
    return ReadRaw(Store(), GetEncryptData(), keyIndex, out, name);
}

void CSettingBase::WriteDataDouble(double value, const std::string& name) {
    WriteRaw(Store(), GetEncryptData(), keyIndex, value, name);
}

bool CSettingBase::ReadDataDouble(double& out, const std::string& name) {
    return ReadRaw(Store(), GetEncryptData(), keyIndex, out, name);
}

void CSettingBase::EraseData(const std::string& name) {
    const NameKeys& keys = KeysOf(name);
    Store()->deleteValueForKey(keys.value);
    Store()->deleteValueForKey(keys.check);
}

bool CSettingBase::HasData(const std::string& name) const {
    // Stored values never hold a NUL byte, so this default can only come back for a missing key.
    static const std::string kAbsent(1, '\0');
    return Store()->getStringForKey(KeysOf(name).value, kAbsent) != kAbsent;
}

CSettingBase::NameKeys& CSettingBase::KeysOf(const std::string& name) const {
    auto found = nameKeys.find(name);
    if (found == nameKeys.end()) {
        found =
            nameKeys.emplace(name, NameKeys{DigestKey(name), CheckKey(name), "", "", false, {}, {}})
                .first;
    }
    return found->second;
}

const std::string& CSettingBase::CheckOf(NameKeys& keys, const std::string& plain) {
    if (!keys.written || keys.lastPlain != plain) {
        keys.lastPlain = plain;
        keys.lastCheck = DigestKey(plain);
        keys.written = true;
    }
    return keys.lastCheck;
}

void CSettingBase::GetMD5String(const std::string& name, std::string& out) {
    out = DigestKey(name);
}

const char* CSettingBase::PathFindFileName(const char* path) {
    if (path == nullptr) {
        return nullptr;
    }
    const char* slash = std::strrchr(path, '/');
    return slash != nullptr ? slash + 1 : nullptr;
}

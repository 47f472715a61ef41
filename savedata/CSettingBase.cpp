#include "savedata/CSettingBase.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>

#include "engine/services/FileUtils.h"
#include "engine/services/UserDefault.h"
#include "shell/Native.h"

namespace {

using savedata::DigestKey;

const char kKeyCodeName[] = "keyCode";
const char kTimeAppInfoDownloadName[] = "m_timeAppInfoDownload";

bool FileExists(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return false;
    }
    std::fclose(file);
    return true;
}

// A store file that exists but no longer parses (cut short by a crash or a full disk).
bool FileIsDamaged(const std::string& path) {
    bool found = false;
    const std::string text = engine::FileUtils::getInstance()->getFileData(path, &found);
    std::map<std::string, std::string> entries;
    return found && !engine::UserDefault::parse(text, entries);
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
        std::rename(path.c_str(), backup.c_str());
    }

    m_keyIndex = DrawKeyIndex();
    Store()->setIntegerForKey(DigestKey(kKeyCodeName), m_keyIndex);
    WriteDataInt(m_timeAppInfoDownload, kTimeAppInfoDownloadName);
    SaveData();
    Store()->flush();

    if (path.empty()) {
        return;
    }
    // A failed flush leaves no file: the previous one comes back from the backup.
    if (FileExists(path)) {
        std::remove(backup.c_str());
    } else {
        std::rename(backup.c_str(), path.c_str());
    }
    NativeCopySaveDataToSDCard(path, FileNameOf(path));
}

void CSettingBase::Load() {
    InitData();

    const std::string path = Store()->getXMLFilePath();
    engine::UserDefault::destroyInstance();
    // A damaged file is set aside like a missing one, so that the host's copy or the backup takes
    // its place; read as it is, it would give a record of defaults that the next save writes over
    // the host's good copy.
    if (!path.empty() && FileIsDamaged(path)) {
        std::rename(path.c_str(), (path + ".damaged").c_str());
    }
    NativeCopySaveDataFromSDCard(path, FileNameOf(path));
    // A save cut short between moving the file aside and writing the new one leaves only the
    // backup: put it back rather than start from defaults.
    const std::string backup = path + ".bak";
    if (!path.empty() && !FileExists(path) && FileExists(backup)) {
        std::rename(backup.c_str(), path.c_str());
    }

    m_keyIndex = Store()->getIntegerForKey(DigestKey(kKeyCodeName), -1);
    if (m_keyIndex < 0) {
        Save();
        return;
    }
    ReadDataInt(m_timeAppInfoDownload, kTimeAppInfoDownloadName);
    LoadData();
}

void CSettingBase::WriteDataInt(int value, const std::string& name) {
    const std::optional<uint8_t> key = savedata::ScrambleByte(GetEncryptData(), m_keyIndex);
    if (!key) {
        return;
    }
    const NameKeys& keys = KeysOf(name);
    Store()->setIntegerForKey(keys.value, savedata::ScrambleInt(value, *key));
    Store()->setStringForKey(keys.check, DigestKey(savedata::IntPlainForm(value)));
}

bool CSettingBase::ReadDataInt(int& out, const std::string& name) {
    const std::optional<uint8_t> key = savedata::ScrambleByte(GetEncryptData(), m_keyIndex);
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
    const std::optional<uint8_t> key = savedata::ScrambleByte(GetEncryptData(), m_keyIndex);
    if (!key) {
        return;
    }
    const std::string plain = text.substr(0, text.find('\0'));
    const NameKeys& keys = KeysOf(name);
    Store()->setStringForKey(keys.value, savedata::ScrambleText(plain, *key));
    Store()->setStringForKey(keys.check, DigestKey(plain));
}

bool CSettingBase::ReadDataString(std::string& out, const std::string& name) {
    const std::optional<uint8_t> key = savedata::ScrambleByte(GetEncryptData(), m_keyIndex);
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
    WriteRaw(Store(), GetEncryptData(), m_keyIndex, value, name);
}

bool CSettingBase::ReadDataFloat(float& out, const std::string& name) {
    return ReadRaw(Store(), GetEncryptData(), m_keyIndex, out, name);
}

void CSettingBase::WriteDataDouble(double value, const std::string& name) {
    WriteRaw(Store(), GetEncryptData(), m_keyIndex, value, name);
}

bool CSettingBase::ReadDataDouble(double& out, const std::string& name) {
    return ReadRaw(Store(), GetEncryptData(), m_keyIndex, out, name);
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

const CSettingBase::NameKeys& CSettingBase::KeysOf(const std::string& name) const {
    auto found = nameKeys_.find(name);
    if (found == nameKeys_.end()) {
        found = nameKeys_.emplace(name, NameKeys{DigestKey(name), CheckKey(name)}).first;
    }
    return found->second;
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

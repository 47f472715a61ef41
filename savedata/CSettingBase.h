#pragma once

#include <functional>
#include <string>
#include <unordered_map>

#include "engine/services/UserDefault.h"
#include "savedata/StoredForm.h"

// Named integers and texts kept in the engine's user-default store in protected form: each value
// under D(name), scrambled with one byte of the derived record's table, next to a check entry
// D(name + "Check") holding D(plain form). A value whose check does not match reads as absent.
// Save keeps a ".bak" of the file while writing and hands the finished file to the host. Every
// save stores a counter ("m_saveCount") whose check covers the whole file, so that Load takes the
// newest whole record among the store file, the ".bak" and the host's copy. Engine thread only.
class CSettingBase {
public:
    CSettingBase();
    virtual ~CSettingBase();
    CSettingBase(const CSettingBase&) = delete;
    CSettingBase& operator=(const CSettingBase&) = delete;

    // Writes the whole record under a fresh key index and flushes it (see CSettingBase.cpp). A
    // save that cannot be written keeps the previous file, logs once for a run of failures and
    // tells the handler; the next save tries again.
    virtual void Save();
    // Told the store file's path when saves start failing; set before Load (a first launch
    // saves at once).
    void SetSaveFailedHandler(std::function<void(const std::string& path)> handler) {
        onSaveFailed = std::move(handler);
    }
    // The last save could not be written.
    bool IsSaveFailing() const { return saveFailing; }
    // Sets the defaults, then reads every value that still checks; a first launch saves the
    // defaults at once. Called once at launch.
    virtual void Load();

    // The derived record writes and reads all its values, sets its defaults, and names the table.
    virtual void SaveData() = 0;
    virtual void LoadData() = 0;
    virtual void InitData() = 0;
    virtual const savedata::ScrambleTable& GetEncryptData() const = 0;

    // Read* leave out untouched and answer false when the value is missing, fails its check, or the
    // stored key index is outside the table.
    void WriteDataInt(int value, const std::string& name);
    bool ReadDataInt(int& out, const std::string& name);
    // Texts are C strings: a NUL byte ends them.
    void WriteDataString(const std::string& text, const std::string& name);
    bool ReadDataString(std::string& out, const std::string& name);
    // The value's bytes are scrambled and kept as text (hexadecimal, as texts are): a scrambled
    // bit pattern may be a NaN, which no float entry would give back. The check is D("%f").
    void WriteDataFloat(float value, const std::string& name);
    bool ReadDataFloat(float& out, const std::string& name);
    void WriteDataDouble(double value, const std::string& name);
    bool ReadDataDouble(double& out, const std::string& name);

    // Removes a value and its check; for entries past the end of a list that shrank, so an old
    // entry can never read back under a later key index.
    void EraseData(const std::string& name);
    // Whether the store holds a value entry for name (checked or not).
    bool HasData(const std::string& name) const;

    // out becomes D(name).
    static void GetMD5String(const std::string& name, std::string& out);
    // The part of path after its last '/', or nullptr when path has none.
    static const char* PathFindFileName(const char* path);

    // 0-255 once saved; whatever "keyCode" held after a load (-1 when none).
    int GetKeyIndex() const { return keyIndex; }

    // Unix time of the last finished app-info download, saved as "m_timeAppInfoDownload"; the
    // app-info download manager sets it and then calls Save.
    int m_timeAppInfoDownload = 0;

protected:
    // The engine's shared store, asked for afresh at each use so that a dropped instance is never
    // touched.
    static engine::UserDefault* Store();

    int keyIndex = 0;

private:
    // D(name) and D(name + "Check"), kept per name: a save would otherwise hash every name twice
    // again (two thirds of its digests). A name's keys never change. The check of the plain form
    // last written under the name is kept too: most values are saved unchanged, and their check
    // (which, unlike the scrambled value, does not depend on the key index) is the same.
    struct NameKeys {
        std::string value;
        std::string check;
        std::string lastPlain;
        std::string lastCheck;
        bool written = false;
        // The two entries in the store, so that a save does not look every key up again.
        engine::UserDefault::Handle valueEntry;
        engine::UserDefault::Handle checkEntry;
    };
    NameKeys& KeysOf(const std::string& name) const;
    // D(plain), from the name's keep when the plain form is the one written last.
    static const std::string& CheckOf(NameKeys& keys, const std::string& plain);

    mutable std::unordered_map<std::string, NameKeys> nameKeys;

    // Stores the next save counter with a check over every other entry; written last.
    void WriteSaveCount();
    // Puts the newest whole record at path (see CSettingBase.cpp) and answers its save counter.
    int TakeNewestRecord(const std::string& path);

    // Logs and tells the handler at the first failure of a run of them, logs the first success
    // after.
    void ReportSave(bool saved, const std::string& path);

    int saveCount = 0;  // of the record last loaded or saved; 0 for files without one
    bool saveFailing = false;
    std::function<void(const std::string& path)> onSaveFailed;
};

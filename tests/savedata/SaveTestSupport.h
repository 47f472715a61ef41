#pragma once

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "engine/services/FileUtils.h"
#include "engine/services/UserDefault.h"
#include "shell/Native.h"
#include "tests/support/RecordingHost.h"
#include "tests/support/TempFolder.h"

namespace savedata_test {

inline std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

inline void WriteWholeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline bool Exists(const std::string& path) {
    std::ifstream in(path);
    return in.good();
}

// A host that keeps a real copy of the save file in a folder of its own, as the Java host keeps one
// on external storage.
class CopyingHost : public RecordingHost {
public:
    explicit CopyingHost(std::string folder) : folder_(std::move(folder)) {}

    std::string copyPath(const std::string& fileName) const { return folder_ + fileName; }
    // Like the desktop host: the copy comes back only where the store file is missing.
    bool restoreOnlyWhenMissing = false;

    bool CopySaveDataToSDCard(const std::string& storePath, const std::string& fileName) override {
        RecordingHost::CopySaveDataToSDCard(storePath, fileName);
        WriteWholeFile(copyPath(fileName), ReadWholeFile(storePath));
        return true;
    }
    bool CopySaveDataFromSDCard(const std::string& storePath, const std::string& fileName,
                                bool& copied) override {
        RecordingHost::CopySaveDataFromSDCard(storePath, fileName, copied);
        copied = Exists(copyPath(fileName)) && !(restoreOnlyWhenMissing && Exists(storePath));
        if (copied) {
            WriteWholeFile(storePath, ReadWholeFile(copyPath(fileName)));
        }
        return true;
    }

private:
    std::string folder_;
};

// A temporary writable folder with no store file yet, a fresh shared store, and a recording host.
class SaveFileTest : public ::testing::Test {
protected:
    SaveFileTest() { engine::UserDefault::destroyInstance(); }
    ~SaveFileTest() override { engine::UserDefault::destroyInstance(); }

    std::string storePath() const { return folders_.writable() + "UserDefault.xml"; }

    // The store file's entries, read as the engine reads them.
    std::map<std::string, std::string> fileEntries() const {
        std::map<std::string, std::string> values;
        EXPECT_TRUE(engine::UserDefault::parse(ReadWholeFile(storePath()), values));
        return values;
    }
    // Replaces the store file, as a hand edit would; the host's copy goes, so that Load reads the
    // edited file rather than taking the copy back.
    void writeFileEntries(const std::map<std::string, std::string>& values) const {
        WriteWholeFile(storePath(), engine::UserDefault::serialize(values));
        std::remove(host_.copyPath("UserDefault.xml").c_str());
    }
    // Next use of the shared store reads the file again.
    static void dropStore() { engine::UserDefault::destroyInstance(); }

    testing_support::TempWritableFolders folders_;
    testing_support::TempFolder sdCard_{"st-sdcard"};
    CopyingHost host_{sdCard_.path()};
    ScopedHost installed_{&host_};
};

}  // namespace savedata_test

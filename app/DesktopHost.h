#pragma once

#include <atomic>
#include <functional>
#include <iosfwd>
#include <mutex>
#include <string>
#include <vector>

#include "app/DesktopHostOptions.h"
#include "app/StringTable.h"
#include "shell/HostBridge.h"

// The desktop's host: plays the Java activity's part for the desktop runner.
// - Localized texts from assets/strings/<language>.txt ("langCode" answers "0" for Japanese and
//   "1" otherwise unless the file has its own).
// - The connection state is a switch; caches and the save file live in XDG folders.
// - The save file's kept copy is a real file in the backup folder.
// - URLs and store links (http and https only) go to the opener program as one argument.
// - Share texts are printed; the quit question and the sound requests go to hooks the runner fills.
// Ads, leaderboards and the maker's web view do not exist here: those operations report missing.
class DesktopHost : public HostBridge {
public:
    explicit DesktopHost(DesktopHostOptions options);
    DesktopHost(DesktopHostOptions options, std::ostream& out);

    // Creates the folders and checks that each can be written, removes temporary copies that
    // killed processes of earlier builds left in the backup folder, and reads the strings; false
    // with a reason when the strings cannot be read.
    bool prepare(std::string* error = nullptr);
    // What prepare found of the folders: one for each that cannot be made or written, with the
    // line to log ("cannot write the data folder /x: Read-only file system: the game is not
    // saved"). The game still runs; the runner says these on stderr and on screen.
    struct FolderProblem {
        std::string folder;
        std::string line;
    };
    const std::vector<FolderProblem>& folderProblems() const { return folderProblems_; }

    const std::string& language() const { return language_; }
    const std::string& dataDir() const { return dataDir_; }
    const std::string& cacheDir() const { return cacheDir_; }
    const std::string& backupDir() const { return backupDir_; }
    void setOnline(bool online) { online_ = online; }
    void setSetting(const std::string& key, const std::string& value);

    // The quit question (back key on a screen): answers whether to quit now. Unset means no: a
    // question that cannot be asked never ends a round. A question drawn in the game answers
    // false and quits by itself.
    std::function<bool()> askQuit;
    // Run when the player chose to quit (the runner ends the director).
    std::function<void()> quit;
    // Sound requests the engine's audio carries out; unset hooks report the operation missing.
    std::function<void(bool loop, const std::string& file)> playEffect;
    std::function<void(const std::string& file)> playMusic;
    std::function<void(const std::string& file)> loadAndPauseMusic;

    bool LocalizedString(const std::string& key, int index, std::string& text) override;
    bool IsInternetConnection(bool& online) override;
    bool GetCachesPath(std::string& path) override;
    bool GetBuildVersion(std::string& version) override;
    bool OpenURL(const std::string& url) override;
    bool PlayBackgroundMusicAsync(const std::string& file) override;
    bool LoadAndPauseBackgroundMusicAsync(const std::string& file) override;
    bool SendShareText(const std::string& text, const std::string& url) override;
    bool PlayEffectAsync(int loop, const std::string& file) override;
    bool IsInstalledApp(const std::string& packageName, bool& installed) override;
    bool ShowQuitMessageBox() override;
    // Copies the store file into the backup folder (atomically, through one fixed temporary name).
    bool CopySaveDataToSDCard(const std::string& storePath, const std::string& fileName) override;
    // Puts the backup at storePath, only where no file is: the store asks for it beside its file
    // and chooses the newest record itself.
    bool CopySaveDataFromSDCard(const std::string& storePath, const std::string& fileName,
                                bool& copied) override;
    bool GetSetting(const std::string& key, std::string& value) override;

private:
    DesktopHostOptions options_;
    std::ostream& out_;
    std::string language_;
    std::string dataDir_;
    std::string cacheDir_;
    std::string backupDir_;
    std::vector<FolderProblem> folderProblems_;
    StringTable strings_;
    std::atomic<bool> online_;
    std::mutex settingsLock_;
};

// Whether a URL may be handed to the opener: http or https, no control characters.
bool IsOpenableUrl(const std::string& url);

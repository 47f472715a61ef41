/*
 * Answers the game's requests to its host on a desktop system, using folders, a table of texts, an
 * opener program and hooks. The constructor only settles the language and the folder paths;
 * prepare then makes and tests the folders and loads the texts, so it has to run before texts are
 * asked for. In the bridge methods the returned bool tells whether the request was taken on, not
 * whether it succeeded, and results travel through reference parameters. Settings are guarded by a
 * mutex and the connection switch is atomic, so these two can be changed from another thread.
 */
#include "app/DesktopHost.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "app/ProcessLaunch.h"
#include "engine/services/AtomicFile.h"

namespace {

constexpr const char* kAppFolder = "scallop-toss";

// mkdir -p with private folders.
bool MakeFolders(const std::string& path) {
    if (path.empty()) {
        return false;
    }
    // Starting at 1 skips a leading slash. For "/a/b" the loop makes "/a" and then "/a/b".
    for (std::size_t pos = 1; pos <= path.size(); ++pos) {
        if (pos == path.size() || path[pos] == '/') {
            const std::string part = path.substr(0, pos);
            // An existing entry is accepted and keeps its own mode; 0700 applies only to folders
            // made here.
            if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
                return false;
            }
        }
    }
    // EEXIST is also given for a plain file, so the end result is checked. prepare turns errno
    // into text after a failure, which is why it is set by hand for a file in the way.
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        return false;
    }
    if (!S_ISDIR(info.st_mode)) {
        errno = ENOTDIR;  // a file where the folder should be
        return false;
    }
    return true;
}

// Whether a file can be made, written and removed in folder (what a save does), by trying it.
bool CanWriteIn(const std::string& folder, std::string& reason) {
    std::string probe = folder + "/.write-check-XXXXXX";
    // mkstemp replaces the six X in place, so probe holds the real name needed for unlink.
    const int fd = mkstemp(probe.data());
    if (fd < 0) {
        reason = std::strerror(errno);
        return false;
    }
    const char byte = 0;
    // fsync makes the system write the byte out now, so that an error which a plain write could
    // hide until later shows up here.
    bool written = write(fd, &byte, 1) == 1 && fsync(fd) == 0;
    if (!written) {
        reason = std::strerror(errno);
    }
    // An error on closing counts only if nothing failed before, so the first reason is the one
    // kept.
    if (close(fd) != 0 && written) {
        written = false;
        reason = std::strerror(errno);
    }
    unlink(probe.c_str());
    return written;
}

bool FileExists(const std::string& path) {
    struct stat info {};
    // stat follows symbolic links, so a link to a regular file counts as a file, while a folder
    // does not.
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The store's bare file name names the copy: nothing that could leave the backup folder.
bool IsPlainFileName(const std::string& name) {
    // A zero byte is refused because a path given to the system as a C string would end there.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

// Folders from the command line or the environment are kept absolute: they become the writable
// path, which must not follow the working folder or be looked up among the asset folders.
std::string Absolute(const std::string& path) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    // Normalizing works on the text alone: from /work/run, "../saves" becomes "/work/saves". If
    // the working folder cannot be found, the path stays as given.
    return error ? path : absolute.lexically_normal().string();
}

// Temporary copies of earlier builds carried the writer's pid ("<name>.tmp<pid>") and stayed
// behind when the process was killed mid-copy.
void RemoveStaleCopies(const std::string& folder) {
    std::error_code error;
    // With the error argument, a folder that cannot be opened gives an empty loop instead of an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        const std::size_t tmp = name.rfind(".tmp");
        // Something must follow ".tmp": "save.tmp1234" is removed, while "save.tmp" and
        // "save.tmp12a" stay.
        if (tmp == std::string::npos || tmp + 4 == name.size() || !entry.is_regular_file(error)) {
            continue;
        }
        bool digits = true;
        for (std::size_t i = tmp + 4; i < name.size(); ++i) {
            digits = digits && std::isdigit(static_cast<unsigned char>(name[i])) != 0;
        }
        if (digits) {
            std::filesystem::remove(entry.path(), error);
        }
    }
}

}  // namespace

bool IsOpenableUrl(const std::string& url) {
    // The loop refuses line breaks and other control characters anywhere in the link; bytes from
    // 0x80 up pass.
    for (unsigned char c : url) {
        if (c < 0x20 || c == 0x7F) {
            return false;
        }
    }
    auto startsWith = [&url](const char* scheme) {
        const std::string prefix = scheme;
        if (url.size() <= prefix.size()) {
            return false;
        }
        for (std::size_t i = 0; i < prefix.size(); ++i) {
            if (std::tolower(static_cast<unsigned char>(url[i])) != prefix[i]) {
                return false;
            }
        }
        return true;
    };
    return startsWith("http://") || startsWith("https://");
}

DesktopHost::DesktopHost(DesktopHostOptions options) : DesktopHost(std::move(options), std::cout) {}

// options_ is declared before online_ in the class and is therefore filled first, which lets
// online_ read from it after the move.
DesktopHost::DesktopHost(DesktopHostOptions options, std::ostream& out)
    : options_(std::move(options)), out_(out), online_(options_.online) {
    // An option wins over the environment. getenv gives null for an unset variable, so
    // LanguageFromLocale has to cope with null.
    language_ = options_.language.empty()
                    ? LanguageFromLocale(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"),
                                         std::getenv("LANG"))
                    : options_.language;
    dataDir_ = !options_.dataDir.empty()
                   ? options_.dataDir
                   : XdgHome("XDG_DATA_HOME", ".local/share") + "/" + kAppFolder;
    cacheDir_ = !options_.cacheDir.empty() ? options_.cacheDir
                                           : XdgHome("XDG_CACHE_HOME", ".cache") + "/" + kAppFolder;
    // Depends on dataDir_ being chosen already. Both are made absolute afterwards against the same
    // working folder, so the backup stays inside the data folder by default.
    backupDir_ = !options_.backupDir.empty() ? options_.backupDir : dataDir_ + "/backup";
    dataDir_ = Absolute(dataDir_);
    cacheDir_ = Absolute(cacheDir_);
    backupDir_ = Absolute(backupDir_);
}

// Folder trouble is only collected; the result depends on the texts alone.
bool DesktopHost::prepare(std::string* error) {
    const struct {
        const std::string& path;
        const char* name;
        const char* consequence;
    } folders[] = {
        {dataDir_, "data", "the game is not saved"},
        {cacheDir_, "cache", "downloads are not kept"},
        {backupDir_, "backup", "the save has no spare copy"},
    };
    // Cleared so that a second call does not list the same problems twice.
    folderProblems_.clear();
    for (const auto& folder : folders) {
        std::string reason;
        if (!MakeFolders(folder.path)) {
            reason = "cannot create the " + std::string(folder.name) + " folder " + folder.path +
                     ": " + std::strerror(errno);
        } else if (!CanWriteIn(folder.path, reason)) {
            reason = "cannot write the " + std::string(folder.name) + " folder " + folder.path +
                     ": " + reason;
        }
        // An empty reason means that the folder passed both tests.
        if (!reason.empty()) {
            folderProblems_.push_back({folder.path, reason + ": " + folder.consequence});
        }
    }
    // Comes after the loop, which has made the backup folder if it could.
    RemoveStaleCopies(backupDir_);
    const std::string path = options_.assetsDir + "/strings/" + language_ + ".txt";
    if (!strings_.loadFile(path)) {
        if (error != nullptr) {
            *error = "cannot read the texts " + path;
        }
        return false;
    }
    if (!strings_.find("langCode")) {
        strings_.set("langCode", language_ == "ja" ? "0" : "1");
    }
    return true;
}

void DesktopHost::setSetting(const std::string& key, const std::string& value) {
    // GetSetting takes the same lock, so a reader sees either the old value or the new one whole.
    std::lock_guard<std::mutex> lock(settingsLock_);
    options_.settings[key] = value;
}

// The index is ignored, and true comes back even for a missing key, so a caller should fill in its
// own default text first.
bool DesktopHost::LocalizedString(const std::string& key, int, std::string& text) {
    if (auto found = strings_.find(key)) {
        text = *found;
    }
    return true;  // a missing key is Java's null: the text stays as it was
}

bool DesktopHost::IsInternetConnection(bool& online) {
    online = online_.load();
    return true;
}

bool DesktopHost::GetCachesPath(std::string& path) {
    path = cacheDir_;
    return true;
}

bool DesktopHost::GetBuildVersion(std::string& version) {
    version = options_.buildVersion;
    return true;
}

// A refused link and an opener that does not start are reported on stderr, and the request still
// counts as dealt with.
bool DesktopHost::OpenURL(const std::string& url) {
    if (!IsOpenableUrl(url)) {
        std::cerr << "scallop-toss: not opening a link that is not http or https\n";
        return true;
    }
    if (!LaunchProgram({options_.opener, url}, options_.waitForOpener)) {
        std::cerr << "scallop-toss: cannot start " << options_.opener << "\n";
    }
    return true;
}

bool DesktopHost::PlayBackgroundMusicAsync(const std::string& file) {
    if (!playMusic) {
        return false;
    }
    playMusic(file);
    return true;
}

bool DesktopHost::LoadAndPauseBackgroundMusicAsync(const std::string& file) {
    if (!loadAndPauseMusic) {
        return false;
    }
    loadAndPauseMusic(file);
    return true;
}

bool DesktopHost::SendShareText(const std::string& text, const std::string& url) {
    out_ << "Share: " << text;
    if (!url.empty()) {
        out_ << " " << url;
    }
    // endl flushes, so the line is out at once even when the output is a pipe or a file.
    out_ << std::endl;
    return true;
}

bool DesktopHost::PlayEffectAsync(int loop, const std::string& file) {
    if (!playEffect) {
        return false;
    }
    playEffect(loop != 0, file);
    return true;
}

bool DesktopHost::IsInstalledApp(const std::string&, bool& installed) {
    installed = false;  // none of the maker's phone apps runs here
    return true;
}

bool DesktopHost::ShowQuitMessageBox() {
    // The question is asked even if no quit hook is set; without a yes nothing happens.
    if (askQuit && askQuit() && quit) {
        quit();
    }
    return true;
}

bool DesktopHost::CopySaveDataToSDCard(const std::string& storePath, const std::string& fileName) {
    // When the store file does not exist, the earlier backup is left as it is.
    if (IsPlainFileName(fileName) && FileExists(storePath)) {
        engine::copyFileAtomically(storePath, backupDir_ + "/" + fileName);
    }
    return true;
}

bool DesktopHost::CopySaveDataFromSDCard(const std::string& storePath, const std::string& fileName,
                                         bool& copied) {
    // Set first, so that every path that copies nothing reports false.
    copied = false;
    const std::string backup = backupDir_ + "/" + fileName;
    // An existing store file is not overwritten; the backup only fills an empty place.
    if (IsPlainFileName(fileName) && !FileExists(storePath) && FileExists(backup)) {
        copied = engine::copyFileAtomically(backup, storePath);
    }
    return true;
}

bool DesktopHost::GetSetting(const std::string& key, std::string& value) {
    {
        // The inner block lets go of the lock before the texts are searched, as only the settings
        // need it. A setting hides a text with the same key, and false means that neither has it.
        std::lock_guard<std::mutex> lock(settingsLock_);
        auto it = options_.settings.find(key);
        if (it != options_.settings.end()) {
            value = it->second;
            return true;
        }
    }
    if (auto found = strings_.find(key)) {
        value = *found;
        return true;
    }
    return false;
}

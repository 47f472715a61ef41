#include "app/DesktopHost.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <iostream>

#include "app/ProcessLaunch.h"

namespace {

constexpr const char* kAppFolder = "scallop-toss";

// mkdir -p with private folders.
bool MakeFolders(const std::string& path) {
    if (path.empty()) {
        return false;
    }
    for (std::size_t pos = 1; pos <= path.size(); ++pos) {
        if (pos == path.size() || path[pos] == '/') {
            const std::string part = path.substr(0, pos);
            if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
                return false;
            }
        }
    }
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool FileExists(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The store's bare file name names the copy: nothing that could leave the backup folder.
bool IsPlainFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

bool WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

bool IsOpenableUrl(const std::string& url) {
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

bool CopyFileAtomically(const std::string& from, const std::string& to) {
    const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        return false;
    }
    const std::string temp = to + ".tmp" + std::to_string(getpid());
    const int out = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out < 0) {
        close(in);
        return false;
    }
    bool ok = true;
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0) {
            break;
        }
        if (!WriteAll(out, buffer, static_cast<std::size_t>(n))) {
            ok = false;
            break;
        }
    }
    close(in);
    ok = fsync(out) == 0 && ok;
    ok = close(out) == 0 && ok;
    if (!ok || rename(temp.c_str(), to.c_str()) != 0) {
        unlink(temp.c_str());
        return false;
    }
    const int folder = open(FolderOf(to).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        fsync(folder);
        close(folder);
    }
    return true;
}

DesktopHost::DesktopHost(DesktopHostOptions options) : DesktopHost(std::move(options), std::cout) {}

DesktopHost::DesktopHost(DesktopHostOptions options, std::ostream& out)
    : options_(std::move(options)), out_(out), online_(options_.online) {
    language_ = options_.language.empty()
                    ? LanguageFromLocale(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"),
                                         std::getenv("LANG"))
                    : options_.language;
    dataDir_ = !options_.dataDir.empty()
                   ? options_.dataDir
                   : XdgHome("XDG_DATA_HOME", ".local/share") + "/" + kAppFolder;
    cacheDir_ = !options_.cacheDir.empty() ? options_.cacheDir
                                           : XdgHome("XDG_CACHE_HOME", ".cache") + "/" + kAppFolder;
    backupDir_ = !options_.backupDir.empty() ? options_.backupDir : dataDir_ + "/backup";
}

bool DesktopHost::prepare(std::string* error) {
    for (const std::string* folder : {&dataDir_, &cacheDir_, &backupDir_}) {
        if (!MakeFolders(*folder)) {
            if (error != nullptr) {
                *error = "cannot create the folder " + *folder;
            }
            return false;
        }
    }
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
    std::lock_guard<std::mutex> lock(settingsLock_);
    options_.settings[key] = value;
}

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
    if (askQuit && askQuit() && quit) {
        quit();
    }
    return true;
}

bool DesktopHost::CopySaveDataToSDCard(const std::string& storePath, const std::string& fileName) {
    if (IsPlainFileName(fileName) && FileExists(storePath)) {
        CopyFileAtomically(storePath, backupDir_ + "/" + fileName);
    }
    return true;
}

bool DesktopHost::CopySaveDataFromSDCard(const std::string& storePath, const std::string& fileName,
                                         bool& copied) {
    copied = false;
    const std::string backup = backupDir_ + "/" + fileName;
    if (IsPlainFileName(fileName) && !FileExists(storePath) && FileExists(backup)) {
        copied = CopyFileAtomically(backup, storePath);
    }
    return true;
}

bool DesktopHost::GetSetting(const std::string& key, std::string& value) {
    {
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

/*
 * Resolves a resource name to bytes or a path by trying the search folders first and the asset
 * sources second. folderPathFor and sourceFor make those two lookups, and fullPathForFilename,
 * getFileData and isFileExist are built on them, so the three agree on which copy of a relative
 * name wins. One mutex guards the folder list, the source list and the writable path, while a
 * separate one guards the shared instance pointer. Reading, creating and removing files work on
 * the path as given and take no lock.
 */
#include "engine/services/FileUtils.h"

#include "engine/services/AssetSource.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

namespace engine {

namespace {

FileUtils* g_instance = nullptr;
std::mutex g_instanceMutex;

// An empty folder becomes "/", the root, so callers test for empty before they come here.
std::string withSlash(std::string dir) {
    if (dir.empty() || dir.back() != '/') {
        dir += '/';
    }
    return dir;
}

// Search folders are kept absolute, so that the full paths built from them mean the same file
// whatever the working folder (and are not looked up through the search paths a second time).
std::string searchFolder(const std::string& dir) {
    // With a working folder of /opt/game, "./assets" becomes "/opt/game/assets/". If the working
    // folder can't be determined, the name is kept as given rather than dropped.
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(dir, error);
    return withSlash(error ? dir : absolute.lexically_normal().string());
}

bool isRegularFile(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string defaultWritablePath() {
    std::string base;
    // A relative XDG_DATA_HOME is ignored, since it would move the store with the working folder.
    // With HOME=/home/me and no XDG value the result is "/home/me/.local/share/scallop-toss/".
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/') {
        base = xdg;
    } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
        base = std::string(home) + "/.local/share";
    } else {
        base = "/tmp";
    }
    return withSlash(base) + "scallop-toss/";
}

}  // namespace

FileUtils* FileUtils::getInstance() {
    std::lock_guard<std::mutex> lock(g_instanceMutex);
    if (g_instance == nullptr) {
        g_instance = new FileUtils();
    }
    return g_instance;
}

// Pointers handed out by earlier getInstance calls dangle after this, so no caller may still hold
// one.
void FileUtils::destroyInstance() {
    std::lock_guard<std::mutex> lock(g_instanceMutex);
    delete g_instance;
    g_instance = nullptr;
}

void FileUtils::addSearchPath(const std::string& dir, bool front) {
    if (dir.empty()) {
        return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    std::string path = searchFolder(dir);
    if (front) {
        searchPaths_.insert(searchPaths_.begin(), path);
    } else {
        searchPaths_.push_back(path);
    }
}

void FileUtils::setSearchPaths(const std::vector<std::string>& dirs) {
    std::lock_guard<std::mutex> lock(mutex_);
    searchPaths_.clear();
    for (const std::string& dir : dirs) {
        // An empty entry is skipped, because searchFolder would not treat it as "no folder".
        if (!dir.empty()) {
            searchPaths_.push_back(searchFolder(dir));
        }
    }
}

std::vector<std::string> FileUtils::getSearchPaths() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return searchPaths_;
}

void FileUtils::addAssetSource(std::shared_ptr<const AssetSource> source) {
    if (source != nullptr) {
        std::lock_guard<std::mutex> lock(mutex_);
        assetSources_.push_back(std::move(source));
    }
}

void FileUtils::removeAssetSources() {
    std::lock_guard<std::mutex> lock(mutex_);
    assetSources_.clear();
}

std::string FileUtils::folderPathFor(const std::string& name) const {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const std::string& dir : searchPaths_) {
        // Plain joining works because each stored folder ends with '/'. The first match wins, so
        // folder order decides between duplicates.
        std::string candidate = dir + name;
        if (isRegularFile(candidate)) {
            return candidate;
        }
    }
    return "";
}

std::shared_ptr<const AssetSource> FileUtils::sourceFor(const std::string& name) const {
    if (!AssetSource::isPlainName(name)) {
        return nullptr;
    }
    std::vector<std::shared_ptr<const AssetSource>> sources;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The list is copied so that exists() runs without the mutex held. The shared pointers
        // keep the sources alive even if removeAssetSources runs meanwhile.
        sources = assetSources_;
    }
    for (const auto& source : sources) {
        if (source->exists(name)) {
            return source;
        }
    }
    return nullptr;
}

std::string FileUtils::fullPathForFilename(const std::string& name) const {
    if (name.empty()) {
        return "";
    }
    if (isAbsolutePath(name)) {
        return name;
    }
    std::string path = folderPathFor(name);
    // Asset sources are asked only after the folders fail, so a file in a search folder overrides
    // a packaged asset of the same name.
    if (path.empty() && sourceFor(name) != nullptr) {
        path = name;
    }
    return path;
}

std::string FileUtils::getWritablePath() const {
    std::string path;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (writablePath_.empty()) {
            writablePath_ = defaultWritablePath();
        }
        path = writablePath_;
    }
    // Runs after the lock is released and on every call, so a folder deleted meanwhile is made
    // again. The path is returned whether or not this succeeds.
    createDirectory(path);
    return path;
}

void FileUtils::setWritablePath(const std::string& dir) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Clearing the field makes the next getWritablePath work out the default again.
    writablePath_ = dir.empty() ? std::string() : searchFolder(dir);
}

std::string FileUtils::getFileData(const std::string& name, bool* found) const {
    if (name.empty() || isAbsolutePath(name)) {
        return readFile(name, found);
    }
    const std::string path = folderPathFor(name);
    if (!path.empty()) {
        // Once a folder holds the name its file is the answer: a failed read here does not fall
        // back to the asset sources.
        return readFile(path, found);
    }
    std::string data;
    const auto source = sourceFor(name);
    const bool ok = source != nullptr && source->read(name, data);
    if (!ok) {
        // A source may have appended part of the data before failing; callers get all of it or
        // nothing.
        data.clear();
    }
    if (found != nullptr) {
        *found = ok;
    }
    return data;
}

std::string FileUtils::readFile(const std::string& path, bool* found) {
    std::string data;
    bool ok = false;
    int fd = path.empty() ? -1 : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        struct stat st {};
        // Opening a directory for reading succeeds, so the type is checked on the open descriptor,
        // which is the very file about to be read.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
            ok = true;
            // The size is only a hint for the allocation. The loop reads until read returns 0, so
            // a file that grows or shrinks is still read to its end.
            data.reserve(static_cast<size_t>(st.st_size));
            char buf[65536];
            for (;;) {
                ssize_t n = ::read(fd, buf, sizeof buf);
                if (n > 0) {
                    data.append(buf, static_cast<size_t>(n));
                } else if (n == 0) {
                    break;
                } else if (errno != EINTR) {
                    ok = false;
                    break;
                }
            }
        }
        ::close(fd);
    }
    if (!ok) {
        data.clear();
    }
    if (found != nullptr) {
        *found = ok;
    }
    return data;
}

bool FileUtils::isFileExist(const std::string& name) const {
    if (name.empty() || isAbsolutePath(name)) {
        // Unlike fullPathForFilename, which passes absolute names through unchecked, this looks at
        // the disk.
        return isRegularFile(name);
    }
    return !folderPathFor(name).empty() || sourceFor(name) != nullptr;
}

bool FileUtils::isDirectoryExist(const std::string& dir) const {
    struct stat st {};
    return !dir.empty() && ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool FileUtils::createDirectory(const std::string& dir) const {
    if (dir.empty()) {
        return false;
    }
    // The added slash makes the loop reach the last level too: "/a/b" becomes "/a/b/" and yields
    // "/a", then "/a/b". The search starts at 1 to step over the root.
    std::string path = withSlash(dir);
    // Create each missing level in turn; an existing folder (also made by a racing caller) is fine.
    for (size_t pos = path.find('/', 1); pos != std::string::npos; pos = path.find('/', pos + 1)) {
        std::string part = path.substr(0, pos);
        if (::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) {
            return false;
        }
    }
    // EEXIST is also reported when a plain file has the name, so the result is confirmed here.
    return isDirectoryExist(path);
}

bool FileUtils::removeFile(const std::string& path) const {
    return !path.empty() && ::unlink(path.c_str()) == 0;
}

}  // namespace engine

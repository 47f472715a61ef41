#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace engine {

class AssetSource;

// Finds resources by name and reads whole files: the one way the engine and the game read their
// resources. Resource names are relative paths looked up in the search folders, in order (the
// desktop runner's assets folder, the host's "ResourcePath"), then in the asset sources that are
// not folders (the app package's assets), in order; absolute paths are used as they are. A name
// with an empty, "." or ".." part is found in no asset source. Safe to call from any thread.
//
// A resource from an asset source has no file path: code that would hand a path to a library
// reads the bytes with getFileData instead.
class FileUtils {
public:
    static FileUtils* getInstance();
    // Drops the shared instance; the next getInstance starts with no search paths and the
    // default writable path. For tests.
    static void destroyInstance();

    // Appends (or, with front, prepends) a folder to the search paths. A trailing '/' is optional;
    // a relative folder is taken from the working folder at the time of the call.
    void addSearchPath(const std::string& dir, bool front = false);
    void setSearchPaths(const std::vector<std::string>& dirs);
    std::vector<std::string> getSearchPaths() const;

    // Appends a source tried after the search folders (and the sources added before it).
    void addAssetSource(std::shared_ptr<const AssetSource> source);
    void removeAssetSources();

    // The full path of an existing regular file: absolute names pass through unchanged, relative
    // ones are tried in each search path. A name only an asset source has comes back unchanged
    // (getFileData and isFileExist find it there again). "" when a relative name is found nowhere.
    std::string fullPathForFilename(const std::string& name) const;

    // Folder for the game's own files (the user-default store), always ending with '/'. Defaults
    // to $XDG_DATA_HOME/scallop-toss/ (or ~/.local/share/scallop-toss/), created on first use.
    std::string getWritablePath() const;
    // A relative folder is taken from the working folder at the time of the call, so the store
    // never depends on where the process stands later.
    void setWritablePath(const std::string& dir);

    // The bytes of a resource (resolved as fullPathForFilename does). Empty, and *found false,
    // when it is missing or unreadable.
    std::string getFileData(const std::string& name, bool* found = nullptr) const;
    // The bytes of the file at exactly this path, never looked up in the search paths (for the
    // game's own files, which a resource of the same name must not stand in for).
    static std::string readFile(const std::string& path, bool* found = nullptr);

    // True for an existing regular file or asset (resolved as fullPathForFilename does).
    bool isFileExist(const std::string& name) const;
    bool isDirectoryExist(const std::string& dir) const;
    // Creates a folder and its missing parents (mode 0777 less the umask); true if it exists after.
    bool createDirectory(const std::string& dir) const;
    bool removeFile(const std::string& path) const;

    static bool isAbsolutePath(const std::string& path) { return !path.empty() && path[0] == '/'; }

private:
    FileUtils() = default;
    // The first search folder holding the file (its full path), else "".
    std::string folderPathFor(const std::string& name) const;
    // The first asset source holding the name, else null.
    std::shared_ptr<const AssetSource> sourceFor(const std::string& name) const;

    mutable std::mutex mutex_;
    std::vector<std::string> searchPaths_;  // each ends with '/'
    std::vector<std::shared_ptr<const AssetSource>> assetSources_;
    mutable std::string writablePath_;  // empty until set or first asked for
};

}  // namespace engine

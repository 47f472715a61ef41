#pragma once

#include <string>

namespace testing_support {

// A fresh folder under the system's temporary folder, removed with everything in it when the
// object goes. path() ends with '/'.
class TempFolder {
public:
    explicit TempFolder(const std::string& prefix = "st-test");
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return path_; }
    // Writes a file under the folder (creating sub-folders) and returns its full path.
    std::string writeFile(const std::string& relative, const std::string& bytes) const;

private:
    std::string path_;
};

// The engine's writable path and a cache folder, both temporary, for the life of the object;
// FileUtils' writable path points at writable() meanwhile and goes back to its default after.
class TempWritableFolders {
public:
    TempWritableFolders();
    ~TempWritableFolders();

    const std::string& writable() const { return writable_.path(); }
    const std::string& cache() const { return cache_.path(); }

private:
    TempFolder writable_{"st-writable"};
    TempFolder cache_{"st-cache"};
};

}  // namespace testing_support

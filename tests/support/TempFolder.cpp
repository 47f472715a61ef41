/*
 * Creates uniquely named temporary folders that last as long as their object, and points the
 * shared FileUtils at one of them meanwhile.
 */
#include "tests/support/TempFolder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "engine/services/FileUtils.h"

namespace testing_support {

TempFolder::TempFolder(const std::string& prefix) {
    std::string templ = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    // mkdtemp replaces the X's in place, so it needs a writable copy ending in a null byte.
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    if (::mkdtemp(buf.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed for " + templ);
    }
    path_ = std::string(buf.data()) + "/";
}

TempFolder::~TempFolder() {
    // With ec a failed removal does not throw, which in a destructor would end the program.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::string TempFolder::writeFile(const std::string& relative, const std::string& bytes) const {
    std::filesystem::path full = std::filesystem::path(path_) / relative;
    std::filesystem::create_directories(full.parent_path());
    std::ofstream out(full, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return full.string();
}

TempWritableFolders::TempWritableFolders() {
    engine::FileUtils::getInstance()->setWritablePath(writable_.path());
}

TempWritableFolders::~TempWritableFolders() {
    // The body runs before writable_ is destroyed, so the path is reset while its folder still
    // exists.
    engine::FileUtils::getInstance()->setWritablePath("");
}

}  // namespace testing_support

#pragma once

#include <filesystem>
#include <string>

// The file an HTTP request path names below root, or an empty path when it would lie outside
// root (through "..", a symbolic link or anything else) or is not a regular file.
std::filesystem::path FileUnder(const std::filesystem::path& root, const std::string& relative);

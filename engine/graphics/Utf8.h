#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace engine {
namespace utf8 {

// Code points of a UTF-8 text. Malformed bytes become U+FFFD, one per byte, so that no input is
// lost or read past its end.
std::vector<char32_t> decode(const std::string& text);
std::string encode(char32_t codePoint);
std::string encode(const std::vector<char32_t>& codePoints, size_t begin, size_t end);

// Number of characters (code points), as the edit box counts its maximum length.
size_t length(const std::string& text);
// The first `count` characters.
std::string truncate(const std::string& text, size_t count);
// The text without its last character (a whole code point, however many bytes it takes).
std::string dropLast(const std::string& text);

}  // namespace utf8
}  // namespace engine

/*
 * Converts between UTF-8 bytes and code points, and measures or cuts text by whole characters.
 * decode, length, truncate and dropLast all walk forward through sequenceAt and step one byte past
 * anything malformed, so they agree on where each character starts. The encode overloads go the
 * other way, and nothing is kept between calls.
 */
#include "engine/graphics/Utf8.h"

namespace engine {
namespace utf8 {

namespace {

// Length of the well-formed sequence at `i`, or 0 when it is malformed; sets `cp`.
size_t sequenceAt(const std::string& s, size_t i, char32_t& cp) {
    // Unsigned, because a negative char would be sign-extended and break the range test below.
    const auto b0 = static_cast<unsigned char>(s[i]);
    size_t n = 0;
    char32_t min = 0;
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    } else if ((b0 & 0xe0) == 0xc0) {
        n = 2;
        cp = b0 & 0x1f;
        min = 0x80;
    } else if ((b0 & 0xf0) == 0xe0) {
        n = 3;
        cp = b0 & 0x0f;
        min = 0x800;
    } else if ((b0 & 0xf8) == 0xf0) {
        n = 4;
        cp = b0 & 0x07;
        min = 0x10000;
    } else {
        // A stray continuation byte (0x80 to 0xbf) or a lead byte from 0xf8 up cannot start a
        // sequence.
        return 0;
    }
    // Must come before the loop, which reads up to s[i + n - 1].
    if (i + n > s.size()) {
        return 0;
    }
    for (size_t k = 1; k < n; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xc0) != 0x80) {
            return 0;
        }
        // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
        cp = (cp << 6) | (b & 0x3f);
    }
    // Rejects overlong forms (C0 80 gives 0, below its minimum 0x80), surrogates and values past
    // the Unicode range.
    if (cp < min || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) {
        return 0;
    }
    return n;
}

}  // namespace

std::vector<char32_t> decode(const std::string& text) {
    std::vector<char32_t> out;
    // A code point takes at least one byte, so the byte count is enough room.
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        char32_t cp = 0;
        size_t n = sequenceAt(text, i, cp);
        if (n == 0) {
            out.push_back(0xfffd);
            ++i;
        } else {
            out.push_back(cp);
            i += n;
        }
    }
    return out;
}

std::string encode(char32_t cp) {
    std::string out;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xc0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3f));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xe0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (cp & 0x3f));
    } else {
        out += static_cast<char>(0xf0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3f));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (cp & 0x3f));
    }
    return out;
}

std::string encode(const std::vector<char32_t>& cps, size_t begin, size_t end) {
    std::string out;
    // The range is half open and counted in code points; an end past the vector stops at its size.
    for (size_t i = begin; i < end && i < cps.size(); ++i) {
        out += encode(cps[i]);
    }
    return out;
}

size_t length(const std::string& text) {
    size_t count = 0;
    for (size_t i = 0; i < text.size(); ++count) {
        char32_t cp = 0;
        size_t n = sequenceAt(text, i, cp);
        // Stepping by 0 on a malformed byte would never finish.
        i += n == 0 ? 1 : n;
    }
    return count;
}

std::string truncate(const std::string& text, size_t count) {
    size_t i = 0;
    for (size_t c = 0; c < count && i < text.size(); ++c) {
        char32_t cp = 0;
        size_t n = sequenceAt(text, i, cp);
        i += n == 0 ? 1 : n;
    }
    // Here i is a byte offset on a character boundary, or the text's size when it has fewer than
    // count characters.
    return text.substr(0, i);
}

std::string dropLast(const std::string& text) {
    if (text.empty()) {
        return text;
    }
    // Walk forward so that malformed bytes count as one character each, as in length().
    size_t last = 0;
    for (size_t i = 0; i < text.size();) {
        last = i;
        char32_t cp = 0;
        size_t n = sequenceAt(text, i, cp);
        i += n == 0 ? 1 : n;
    }
    return text.substr(0, last);
}

}  // namespace utf8
}  // namespace engine

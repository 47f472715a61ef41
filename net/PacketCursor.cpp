/*
 * Reads between pos and end without passing end; a read that cannot be met sets failed, after
 * which these reads return zero or an empty string.
 */
#include "net/PacketCursor.h"

#include <cstring>

unsigned char PacketCursor::Peek() {
    if (failed || pos >= end) {
        failed = true;
        return 0;
    }
    return *pos;
}

std::string PacketCursor::ReadString() {
    if (failed || pos >= end) {
        failed = true;
        return std::string();
    }
    const void* zero = std::memchr(pos, 0, static_cast<size_t>(end - pos));
    // No terminator before end: pos stays where it was.
    if (zero == nullptr) {
        failed = true;
        return std::string();
    }
    const unsigned char* z = static_cast<const unsigned char*>(zero);
    std::string s(reinterpret_cast<const char*>(pos), static_cast<size_t>(z - pos));
    // Steps over the terminator, which is not part of the string.
    pos = z + 1;
    return s;
}

#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Read position inside one received packet. Every read stays inside [pos, end): a field that runs
// past the end marks the cursor failed, reads nothing and yields 0 or an empty string.
struct PacketCursor {
    const unsigned char* pos = nullptr;
    const unsigned char* end = nullptr;
    bool failed = false;

    PacketCursor() = default;
    PacketCursor(const unsigned char* data, size_t length) : pos(data), end(data + length) {}

    size_t Remaining() const { return failed ? 0 : static_cast<size_t>(end - pos); }
    bool Ok() const { return !failed; }
    // The byte at the cursor without moving (0 when none is left, and the cursor fails).
    unsigned char Peek();
    // A string up to its zero byte; the cursor moves past the zero. No zero byte: failure.
    std::string ReadString();
};

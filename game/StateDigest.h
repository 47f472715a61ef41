#pragma once

#include <cstdint>
#include <cstring>
#include <string>

// FNV-1a over the bits of the values fed to it: two rounds digest alike only when every value
// fed is bit for bit the same (floats by their bit patterns, not their printed values).
class StateDigest {
public:
    void Add(uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            hash = (hash ^ ((v >> (8 * i)) & 0xFFu)) * 0x100000001B3ULL;
        }
    }
    void Add(int v) { Add(static_cast<uint32_t>(v)); }
    void Add(bool v) { Add(static_cast<uint32_t>(v ? 1 : 0)); }
    void Add(float v) {
        uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        Add(bits);
    }
    void Add(const std::string& s) {
        Add(static_cast<uint32_t>(s.size()));
        for (unsigned char c : s) {
            hash = (hash ^ c) * 0x100000001B3ULL;
        }
    }
    uint64_t Value() const { return hash; }

private:
    uint64_t hash = 0xCBF29CE484222325ULL;
};

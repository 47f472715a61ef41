#pragma once

#include <cstddef>
#include <cstdint>

// CRC-32 of zlib and PNG (reflected polynomial 0xEDB88320, initial value and final XOR all ones).
class Crc32 {
public:
    Crc32();

    // Continues a running CRC: pass the previous result (0 to start). An empty input returns crc.
    uint32_t Update(uint32_t crc, const unsigned char* data, size_t length) const;
    uint32_t GetCRC(const unsigned char* data, size_t length) const {
        return Update(0, data, length);
    }

private:
    void MakeTbl();

    uint32_t table_[256];
};

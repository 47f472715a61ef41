#pragma once

#include <cstddef>
#include <cstdint>

// CRC-32 of zlib and PNG (reflected polynomial 0xEDB88320, initial value and final XOR all ones).
// Inputs of 64 bytes and more fold with the CPU's carry-less multiply where it has one (x86 with
// PCLMULQDQ, detected at run time); everything else goes through tables sliced by 16.
class Crc32 {
public:
    Crc32();

    // Allows or forbids the carry-less multiply for the whole process (allowed by default), so
    // that the portable path can be checked on any machine. Answers whether it is now in use.
    static bool SetCarrylessMultiply(bool allowed);

    // Continues a running CRC: pass the previous result (0 to start). An empty input returns crc.
    uint32_t Update(uint32_t crc, const unsigned char* data, size_t length) const;
    uint32_t GetCRC(const unsigned char* data, size_t length) const {
        return Update(0, data, length);
    }

private:
    void MakeTbl();

    uint32_t table_[256];
};

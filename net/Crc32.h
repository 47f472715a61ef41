#pragma once

#include <cstddef>
#include <cstdint>

// CRC-32 of zlib and PNG (reflected polynomial 0xEDB88320, initial value and final XOR all ones).
// The CPU's own instructions are used where it has them (detected at run time): on x86 inputs of
// 64 bytes and more fold with the carry-less multiply (PCLMULQDQ); on arm64 every input of 16
// bytes and more goes through the ARMv8 CRC32 instructions. Everything else goes through tables
// sliced by 16.
class Crc32 {
public:
    Crc32();

    // Allows or forbids the CPU's instructions for the whole process (allowed by default), so
    // that the portable path can be checked on any machine. Answers whether they are now in use.
    static bool SetCpuInstructions(bool allowed);

    // Continues a running CRC: pass the previous result (0 to start). An empty input returns crc.
    uint32_t Update(uint32_t crc, const unsigned char* data, size_t length) const;
    uint32_t GetCRC(const unsigned char* data, size_t length) const {
        return Update(0, data, length);
    }

private:
    void MakeTbl();

    uint32_t table_[256];
};

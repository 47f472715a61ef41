#include "net/Crc32.h"

Crc32::Crc32() {
    MakeTbl();
}

void Crc32::MakeTbl() {
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k) {
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        }
        table_[n] = c;
    }
}

uint32_t Crc32::Update(uint32_t crc, const unsigned char* data, size_t length) const {
    if (length == 0) {
        return crc;
    }
    uint32_t c = crc ^ 0xFFFFFFFFu;
    for (size_t i = 0; i < length; ++i) {
        c = table_[(c ^ data[i]) & 0xFF] ^ (c >> 8);
    }
    return c ^ 0xFFFFFFFFu;
}

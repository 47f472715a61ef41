#pragma once

#include <cstddef>
#include <cstdint>

// The PNG decoder on any bytes (a downloaded icon is outside input), and again with every chunk's
// CRC made right: it either fails with a reason or gives a picture within the limits whose pixels
// survive the encoder and the decoder again unchanged.
void FuzzPngDecode(const uint8_t* data, size_t size);

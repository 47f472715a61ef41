#pragma once

#include <cstddef>
#include <cstdint>

// Body of the safe formatter's fuzz target, shared with shell_tests (corpus replay).
// Input: a format text, a zero byte, then arguments separated by zero bytes ('#' then digits is a
// number). The result must be what the formatter's contract gives.
void FuzzFormatText(const uint8_t* data, size_t size);

// Body of the UTF-16 texts' fuzz target (the host's strings). Input: a mode byte, then UTF-8
// bytes (mode even) or UTF-16 code units, two bytes each, little-endian (mode odd). Well-formed
// text must come back unchanged through the other form; anything else must come back well formed,
// with U+FFFD where it was not.
void FuzzUtf16Texts(const uint8_t* data, size_t size);

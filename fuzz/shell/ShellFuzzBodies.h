#pragma once

#include <cstddef>
#include <cstdint>

// Body of the safe formatter's fuzz target, shared with shell_tests (corpus replay).
// Input: a format text, a zero byte, then arguments separated by zero bytes ('#' then digits is a
// number). The result must be what the formatter's contract gives.
void FuzzFormatText(const uint8_t* data, size_t size);

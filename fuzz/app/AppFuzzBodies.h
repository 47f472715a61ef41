#pragma once

#include <cstddef>
#include <cstdint>

// Body of the string-table fuzz target, shared with app_tests (corpus replay). Input: a strings
// file; the table must hold exactly the entries its format gives.
void FuzzStringTable(const uint8_t* data, size_t size);

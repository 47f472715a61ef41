#pragma once

#include <cstddef>
#include <cstdint>

// Bodies of the promotion's fuzz targets, shared with fuzz_corpus_tests (corpus replay).
// Input: a mode byte, then either a property list as downloaded (mode even) or fields that build
// one with chosen numbers (mode odd). The reader must refuse exactly the files that break a bound
// and, for the others, give what the file says.
void FuzzAdSettings(const uint8_t* data, size_t size);
void FuzzAppLists(const uint8_t* data, size_t size);

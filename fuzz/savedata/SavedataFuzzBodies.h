#pragma once

#include <cstddef>
#include <cstdint>

// Bodies of the save-data fuzz targets, shared with savedata_tests, which replays the committed
// corpus. Each aborts (through the sanitizers or FUZZ_CHECK) when it finds a fault.

// Input: a store file's text. What parses writes back to a text that reads as the same values.
void FuzzStoreXml(const uint8_t* data, size_t size);

// Input: an operation byte, then texts and numbers for the stored forms (hexadecimal texts,
// scrambled integers, the save and net scramble tables' setting texts).
void FuzzStoredForms(const uint8_t* data, size_t size);

// Input: a key index, then writes, raw overwrites and erasures of the record's stored values
// (list entries included); the record loaded from that store must save and load back unchanged.
void FuzzRecordLists(const uint8_t* data, size_t size);

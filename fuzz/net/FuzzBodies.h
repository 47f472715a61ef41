#pragma once

#include <cstddef>
#include <cstdint>

// Bodies of the net fuzz targets, shared with net_tests, which replays the committed corpus.
// Each aborts (through the sanitizers or an explicit check) when it finds a fault.

// Input: a chunking plan (first byte) then a byte stream; the stream must give the same frames
// whatever way it is cut into reads.
void FuzzFrameReassembly(const uint8_t* data, size_t size);

// Input: one received packet; every message parser must stay inside it.
void FuzzPacketParsers(const uint8_t* data, size_t size);

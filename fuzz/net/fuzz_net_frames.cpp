/*
 * Passes each input that libFuzzer makes to the frame reassembly check.
 */
#include <cstddef>
#include <cstdint>

#include "fuzz/net/FuzzBodies.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFrameReassembly(data, size);
    return 0;
}

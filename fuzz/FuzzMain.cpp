// The libFuzzer entry of one target: ST_FUZZ_BODY names its body (a function shared with the
// corpus-replay tests).
#include <cstddef>
#include <cstdint>

void ST_FUZZ_BODY(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ST_FUZZ_BODY(data, size);
    return 0;
}

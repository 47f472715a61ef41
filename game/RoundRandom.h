#pragma once

#include <cstdint>

// The round's own random generator: the 48-bit linear congruential sequence of the drand48
// family, kept per round so that nothing else drawing from the process's generator (sockets,
// promotions) can change a round, and a replay can start it again from its seed.
class RoundRandom {
public:
    static constexpr uint64_t kMask = (uint64_t{1} << 48) - 1;

    explicit RoundRandom(uint64_t value = 0) : state(value & kMask) {}

    // The process generator's state, as the next lrand48() would start from; it is then moved
    // on by one draw, so the next round starts elsewhere.
    static uint64_t SeedFromProcess();

    uint64_t GetSeed() const { return seed; }
    void Reset(uint64_t value) { state = seed = value & kMask; }

    // As lrand48(): 31 bits.
    long Next() {
        state = (state * 0x5DEECE66DULL + 0xBULL) & kMask;
        return static_cast<long>(state >> 17);
    }

    // The generator the round running now draws from (the most recently made play scene's);
    // null between rounds, when draws fall back to the process generator.
    static RoundRandom* Current();
    static void SetCurrent(RoundRandom* random);

private:
    uint64_t state;
    uint64_t seed = state;
};

#include "game/RoundRandom.h"

#include <cstdlib>

namespace {
RoundRandom* current = nullptr;
}

uint64_t RoundRandom::SeedFromProcess() {
    // seed48 answers the state it replaces: read it and put it back.
    unsigned short probe[3] = {0, 0, 0};
    const unsigned short* old = seed48(probe);
    unsigned short state[3] = {old[0], old[1], old[2]};
    seed48(state);
    (void)lrand48();
    return uint64_t{state[0]} | (uint64_t{state[1]} << 16) | (uint64_t{state[2]} << 32);
}

RoundRandom* RoundRandom::Current() {
    return current;
}

void RoundRandom::SetCurrent(RoundRandom* random) {
    current = random;
}

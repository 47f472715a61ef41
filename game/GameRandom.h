#pragma once

#include <cstdlib>

#include "game/RoundRandom.h"

// Every random draw of the round: the round's 48-bit generator scaled to a uniform u in [0, 1),
// used as the integer part of u * n. Scaled in double precision, so u never rounds up to 1.
namespace game {

inline double RandomUnit() {
    RoundRandom* round = RoundRandom::Current();
    const long bits = round != nullptr ? round->Next() : lrand48();
    return static_cast<double>(bits) * (1.0 / 2147483648.0);
}

inline int RandomInt(int n) {
    return static_cast<int>(RandomUnit() * n);
}

}  // namespace game

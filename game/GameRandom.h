#pragma once

#include <cstdlib>

// Every random draw of the round: the 48-bit generator scaled to a uniform u in [0, 1), used as
// the integer part of u * n. Scaled in double precision, so u never rounds up to 1.
namespace game {

inline double RandomUnit() {
    return static_cast<double>(lrand48()) * (1.0 / 2147483648.0);
}

inline int RandomInt(int n) {
    return static_cast<int>(RandomUnit() * n);
}

}  // namespace game

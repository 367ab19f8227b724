// The scenes' way of keeping an engine angle in 0..359: a negative angle gains 359,
// not 360, so -1 becomes 358 (kept from the original; the engine indexes its 360-entry
// tables with the result and never wraps an angle itself).
#pragma once

inline int wrap_degrees(int a) {
    // Repeated so that an angle more than one turn out of range still lands in 0..359;
    // for the one-step changes the scenes make, each loop runs at most once.
    while (a < 0) a += 359;
    while (a > 359) a -= 360;
    return a;
}

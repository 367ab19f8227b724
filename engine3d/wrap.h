// 32-bit integer arithmetic that wraps like the original's machine words, without
// signed-overflow undefined behaviour.
#pragma once
#include <cstdint>

inline int wadd(int a, int b) { return static_cast<int>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
inline int wsub(int a, int b) { return static_cast<int>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }
inline int wmul(int a, int b) { return static_cast<int>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b)); }
inline int wneg(int a) { return static_cast<int>(0u - static_cast<uint32_t>(a)); }
// Signed division truncated toward zero; INT_MIN / -1 wraps to INT_MIN as the
// two's-complement result would, and a zero divisor never reaches here.
inline int wdiv(int a, int b) { return (b == -1) ? wneg(a) : a / b; }

#pragma once

#include <cstdint>
#include <cstring>

// 2^n exactly, made from its bits, for the normal exponents of a double (-1022 <= n <= 1023).
inline double twoToThe (int n) noexcept
{
    const auto bits = (std::uint64_t) (n + 1023) << 52;
    double d;
    std::memcpy (&d, &bits, sizeof d);
    return d;
}

#include "PowerOfTen.h"
#include "TwoToThe.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace power_of_ten
{
namespace
{
// 2^(j/64), j = 0..63.
const std::array<double, 64> twoToTheSixtyFourths = []
{
    std::array<double, 64> t {};
    for (size_t j = 0; j < t.size(); ++j)
        t[j] = std::exp2 ((double) j / 64.0);
    return t;
}();

// log2 (1 + j/128) and 1 / (1 + j/128), j = 0..127.
struct LogTable
{
    std::array<double, 128> log2, inverse;
};
const LogTable logTable = []
{
    LogTable t {};
    for (size_t j = 0; j < 128; ++j)
    {
        t.log2[j] = std::log2 (1.0 + (double) j / 128.0);
        t.inverse[j] = 1.0 / (1.0 + (double) j / 128.0);
    }
    return t;
}();

// Adding and taking away 1.5 * 2^52 rounds a double below 2^51 to a whole number (to nearest),
// without a library call.
constexpr double roundingShift = 0x1.8p52;

// 10^x for |x| <= 12, relative error below 2^-47: 10^x = 2^t with t = x log2(10), split into
// t = k/64 + f (|f| <= 1/128, the subtraction exact), 2^(k/64) from the table and the scale, and
// 2^f = e^(f ln 2) by its series to the fifth power (the sixth term is below 2^-54).
double approximateTenToThe (double x) noexcept
{
    const double t = x * 3.3219280948873623479;
    const double k = (t * 64.0 + roundingShift) - roundingShift;
    const double u = (t - k / 64.0) * 0.69314718055994530942;
    const double series = 1.0 + u * (1.0 + u * (0.5 + u * (1.0 / 6.0 + u * (1.0 / 24.0 + u * (1.0 / 120.0)))));
    const int ki = (int) k;
    return twoToThe (ki >> 6) * twoToTheSixtyFourths[(size_t) (ki & 63)] * series;
}

// log10(v) for a positive normal v, absolute error below 2^-49 (1 + |log10 v|): v = 2^e m with m
// in [1, 2), m = (1 + j/128)(1 + r) with 0 <= r < 2^-7, log2(1 + j/128) from the table and
// ln(1 + r) by its series to the sixth power (the seventh term is below 2^-52).
double approximateLog10 (double v) noexcept
{
    std::uint64_t bits;
    std::memcpy (&bits, &v, sizeof bits);
    const int e = (int) ((bits >> 52) & 0x7ff) - 1023;
    const auto j = (size_t) ((bits >> 45) & 127);
    const auto mantissaBits = (bits & 0x000fffffffffffffULL) | 0x3ff0000000000000ULL;
    double m;
    std::memcpy (&m, &mantissaBits, sizeof m);

    const double r = m * logTable.inverse[j] - 1.0;
    const double ln1r = r * (1.0 + r * (-0.5 + r * (1.0 / 3.0 + r * (-0.25 + r * (0.2 + r * (-1.0 / 6.0))))));
    return ((double) e + logTable.log2[j]) * 0.30102999566398119521 + ln1r * 0.43429448190325182765;
}

// The float all of [value - error, value + error] rounds to, if they all round to one.
bool unambiguous (double value, double error, float& rounded) noexcept
{
    rounded = (float) value;
    return (float) (value - error) == rounded && (float) (value + error) == rounded;
}

bool isNormalPositive (double v) noexcept
{
    return v >= 0x1p-1021 && v <= 0x1p1022;
}
} // namespace

double approximately (double x) noexcept
{
    return std::abs (x) <= 12.0 ? approximateTenToThe (x) : std::pow (10.0, x);
}

float asFloat (double x) noexcept
{
    // The approximation and the library's pow both lie within 2^-44 of 10^x.
    float rounded;
    if (std::abs (x) <= 12.0)
    {
        const double q = approximateTenToThe (x);
        if (unambiguous (q, q * 0x1p-44, rounded))
            return rounded;
    }
    return (float) std::pow (10.0, x);
}

float decibelsAsFloat (double v) noexcept
{
    // Both logarithms lie within 2^-48 (1 + |log10 v|) of the true one, and the product with 20
    // rounds within 2^-52 of its value.
    float rounded;
    if (isNormalPositive (v))
    {
        const double d = 20.0 * approximateLog10 (v);
        if (unambiguous (d, 20.0 * 0x1p-48 * (1.0 + std::abs (d) / 20.0) + std::abs (d) * 0x1p-52, rounded))
            return rounded;
    }
    return (float) (20.0 * std::log10 (v));
}

float shiftedByDecibels (double v, double shiftDb) noexcept
{
    // The exponent (20 log10 v - shift) / 20 lies within 2^-48 (1 + |log10 v|) plus a few roundings
    // of its terms of the library's, so the power within ln(10) times that, and 2^-44 more.
    float rounded;
    if (isNormalPositive (v) && std::abs (shiftDb) <= 240.0)
    {
        const double L = approximateLog10 (v);
        const double z = (20.0 * L - shiftDb) * 0.05;
        if (std::abs (z) <= 12.0)
        {
            const double exponentError = 0x1p-48 * (1.0 + std::abs (L)) + (20.0 * std::abs (L) + std::abs (shiftDb)) * 0x1p-50;
            const double q = approximateTenToThe (z);
            if (unambiguous (q, q * (2.31 * exponentError + 0x1p-44), rounded))
                return rounded;
        }
    }
    return (float) std::pow (10.0, (20.0 * std::log10 (v) - shiftDb) * 0.05);
}
}

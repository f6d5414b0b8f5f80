#pragma once

#include <cmath>

// Powers of ten and decibels rounded to float, exactly the values the plain library expressions
// in the comments give, in a fraction of their time. An approximation in double, with a known
// bound on how far it and the library's result can lie from the true value, decides the float
// whenever every value within that bound rounds to the same float (all but about one argument in
// a million); the library expression decides the rest. The gain table's entries and the knee
// edges are computed on the audio thread through these, cheaply and still bit-identical.
namespace power_of_ten
{
// 10^x in double, within 2^-44 of it relatively (for gains built up from it, not for rounding).
double approximately (double x) noexcept;

// (float) std::pow (10.0, x)
float asFloat (double x) noexcept;

// (float) (20.0 * std::log10 (v))
float decibelsAsFloat (double v) noexcept;

// (float) std::pow (10.0, (20.0 * std::log10 (v) - shiftDb) * 0.05): the level v moved by
// -shiftDb decibels, the way the knee's lower edge is taken from its upper one.
float shiftedByDecibels (double v, double shiftDb) noexcept;
}

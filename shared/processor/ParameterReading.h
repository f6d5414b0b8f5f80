#pragma once

// How the signal paths read the normalised store.
//
// The store keeps whatever a host, a state or the editor gives it, unclamped, so that a state
// always saves back exactly as it came and values a little outside 0..1 keep their meaning (a
// gain beyond its display range). The engines read continuous parameters through two rules, so
// that no stored value can make a gain, a table entry or a ramp non-finite:
//   - anything beyond one display range past either end, infinities included, reads as that
//     limit: -1..2 normalised, e.g. -60..+60 dB for a -20..+20 dB gain;
//   - NaN reads as the value the engine used last: ++quelvox's derived values count an unordered
//     comparison as unchanged, the gain ramps hold where they are, ++varimo's mid and side gains
//     keep the previous block's.
// Switches ("direction", "rmsorpeak", "stereolinked") are compared with 0.5 as they are: any
// stored value, NaN included, is one of their two states.
namespace parameter_reading
{
constexpr float lowest = -1.0f;
constexpr float highest = 2.0f;

// NaN passes through (both comparisons are false), for callers that treat it themselves.
constexpr float limited (float stored) noexcept
{
    return stored < lowest ? lowest : (stored > highest ? highest : stored);
}

constexpr float limitedOr (float stored, float lastUsed) noexcept
{
    return stored == stored ? limited (stored) : lastUsed;
}

// A switch is on strictly above one half; NaN and exactly 0.5 are off. The editors show the
// switches by this same rule.
constexpr bool switchedOn (float stored) noexcept
{
    return stored > 0.5f;
}
}

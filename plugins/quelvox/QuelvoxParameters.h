#pragma once

#include "processor/GainRamp.h"
#include "processor/ParameterDescriptor.h"

#include <cmath>

// ++quelvox's parameters: their indexes in host order, the display mappings, and the laws by which
// the engine turns a normalised value into a gain, a slope or a time. Everything in single
// precision with the constants applied in the order written, except the two times, which the
// engine takes in double.
namespace quelvox
{
enum ParameterIndex
{
    ratio = 0,      // "ratio": slope on the processed side, 0.025..4 (below 1 compresses, above 1 expands)
    threshold,      // "threshold", dB -60..0
    attack,         // "attack", units of 10 us, 1..100
    release,        // "release", seconds 0.1..2
    detect,         // "detect": RMS window in samples, 64..4096
    makeupGain,     // "makeupgain", dB 0..60
    softKnee,       // "softknee": knee spans +-6k dB around the threshold
    rmsOrPeak,      // "rmsorpeak": above 0.5 RMS, otherwise peak
    stereoLinked,   // "stereolinked": above 0.5 both channels share one gain
    color,          // "color": editor colour only
    inGain,         // "ingain", dB -20..20
    // From 9.1.0:
    mix,            // "mix": the wet share, 0..100 %, gliding like the gains
    range,          // "range": the most the curve turns down, dB 0..80, above 80 no limit
    stereoMode,     // "stereomode": above 0.5 a stereo instance works on mid and side
    // From 9.3.0:
    keySource,      // "key": above 0.5 the detector listens to the key input (where one is connected)
    keyFilter,      // "keyfilter": above 0.5 the detector's input goes through the high-pass filter
    keyFrequency,   // "keyfreq": the filter's frequency, Hz 20..500
    numParameters
};

// Display mappings (normalised <-> what the editor and AU hosts show). The ratio and the window
// are also what the engine uses; the threshold in dB too.
inline float ratioToDisplay (float p)       { return std::pow (10.0f, 2.20412f * p - 1.60206f); }
inline float ratioFromDisplay (float v)     { return (std::log10 (v) + 1.60206f) * 0.45369583f; }
inline float thresholdToDb (float p)        { return 60.0f * p - 60.0f; }
inline float thresholdFromDb (float v)      { return (v + 60.0f) * 0.016666668f; }
inline float attackToDisplay (float p)      { return 99.0f * p + 1.0f; }
inline float attackFromDisplay (float v)    { return (v - 1.0f) * 0.01010101f; }
inline float releaseToSeconds (float p)     { return 1.9f * p + 0.1f; }
inline float releaseFromSeconds (float v)   { return (v - 0.1f) * 0.5263158f; }
inline float detectToSamples (float p)      { return std::pow (2.0f, 6.0f * p + 6.0f); }
inline float detectFromSamples (float v)    { return (std::log2 (v) - 6.0f) * 0.16666667f; }
inline float makeupToDb (float p)           { return 60.0f * p; }
inline float makeupFromDb (float v)         { return v * 0.016666668f; }
inline float inGainToDb (float p)           { return 40.0f * p - 20.0f; }
inline float inGainFromDb (float v)         { return (v + 20.0f) * 0.025f; }
inline float mixToPercent (float p)         { return 100.0f * p; }
inline float mixFromPercent (float v)       { return v * 0.01f; }
inline float rangeToDb (float p)            { return 81.0f * p; }
inline float rangeFromDb (float v)          { return v * 0.012345679f; }
// 20 Hz times 25 to the p: 20..500 Hz, 100 Hz in the middle.
inline float keyFrequencyToHz (float p)     { return 20.0f * std::pow (25.0f, p); }
inline float keyFrequencyFromHz (float v)   { return std::log10 (v * 0.05f) * 0.71533828f; }

// The range's knob ends a step above 80 dB in "no limit": the curve then turns down as far as its
// slope takes it, as it did before the range existed.
inline constexpr float rangeLimitedUpTo = 80.0f;
inline bool rangeIsLimited (float p)        { return rangeToDb (p) <= rangeLimitedUpTo; }

// The product version that added the mix, the range and the stereo mode.
inline constexpr std::uint32_t mixRangeAndModeVersion = 0x090100;
// The product version that added the key input and its filter.
inline constexpr std::uint32_t keyVersion = 0x090300;

// The engine's laws. The makeup gain: 0..60 dB over 0..1, 10^(3p). The attack time in seconds:
// 10 us at the display value 1 up to 1 ms at 100 (the time for the envelope to rise 20 dB). The
// release time in seconds: 0.1..2 (the time to fall 20 dB). The times are the display values in
// seconds, computed in double from the normalised value.
inline constexpr GainRamp::Law makeupGainLaw { 3.0f, 0.0f };

// The linear threshold is 10^(3p - 3), the threshold in dB over 20, with its own float rounding.
inline float thresholdExponent (float p)    { return 3.0f * p - 3.0f; }

// The soft knee spans 6k dB either side of the threshold, in the precision of the caller.
template <typename T>
constexpr T kneeHalfWidthDb (T k)           { return T (6) * k; }
inline double attackSeconds (float p)       { return 0.00099 * (double) p + 0.00001; }
inline double releaseSeconds (float p)      { return 1.9 * (double) p + 0.1; }

extern const ProcessorDescription description;
}

#include "Readout.h"

#include <algorithm>
#include <cmath>

namespace readout
{
namespace
{
// 2 to the power of log2(v) truncated toward zero, in single precision. Only positive values have
// a logarithm; anything else shows 0.
float powerOfTwoBelow (float v)
{
    if (! (v > 0.0f) || ! std::isfinite (v))
        return 0.0f;
    return std::pow (2.0f, (float) (int) std::log2 (v));
}

// Milliseconds or hertz: plain below 1000, scaled with a unit letter from 1000 up. The factor is
// the float constant 0.001 applied in double precision.
juce::String thousands (double v, const char* unit)
{
    if (v < 1000.0)
        return juce::String (v, 1);
    return juce::String (v * (double) 0.001f, 1) + unit;
}

juce::String shape (double v, std::initializer_list<const char*> names)
{
    int index = 0;
    for (auto* shapeName : names)
    {
        if (v < (double) (index + 1) || index + 1 == (int) names.size())
            return shapeName;
        ++index;
    }
    return {};
}
} // namespace

juce::String knobText (const juce::String& name, double v, const juce::String& pitchText)
{
    const auto is = [&name] (const char* candidate) { return name.equalsIgnoreCase (candidate); };

    if (is ("timeslider"))
        return thousands (v, "s");
    if (is ("freqslider") || is ("filterhifreqslider") || is ("filterlofreqslider"))
        return thousands (v, "k");
    if (is ("ratioslider"))
        return v < 1.0 ? juce::String ((float) (1.0 / v), 1) + ":1" : "1:" + juce::String ((float) v, 1);
    if (is ("lfoshapeslider"))
        return shape (v, { "ramp", "sine", "tri", "square", "rand" });
    if (is ("lfoshapeslider3"))
        return shape (v, { "sine", "tri", "rand" });
    if (is ("lfoshapeslider6"))
        return shape (v, { "sine", "tri", "square", "ramp+", "ramp-", "rand" });
    if (is ("bandsslider"))
        return juce::String (powerOfTwoBelow ((float) v), 0);
    if (is ("responseslider") || is ("voicesslider"))
        return juce::String (v, 0);
    if (is ("rateslider"))
        return juce::String (v, 2);
    if (is ("pitchslider"))
        return pitchText;

    return (v > -10.0 && v < 10.0) ? juce::String (v, 2) : juce::String (v, 1);
}

float linearSliderValue (const juce::String& name, float value)
{
    return name.equalsIgnoreCase ("averaging") ? powerOfTwoBelow (value) : value;
}

juce::String linearSliderText (const juce::String& name, float value)
{
    // Whole numbers as the sliders step; a value a host stored between steps rounds to nearest.
    const auto whole = [] (float v) { return juce::String (std::isfinite (v) ? std::lround (v) : 0L); };
    if (name.equalsIgnoreCase ("mix"))
        return whole (value) + " %";
    if (name.equalsIgnoreCase ("range"))
        return value > 80.0f ? juce::String ("no limit") : whole (value) + " dB";
    if (name.equalsIgnoreCase ("key hpf"))
        return whole (value) + " Hz";
    return juce::String (linearSliderValue (name, value), 2);
}

juce::String reductionText (float reductionDb)
{
    return juce::String (reductionDb > 0.0f ? std::min (reductionDb, 999.9f) : 0.0f, 1);
}
}

#include "QuelvoxParameters.h"

#include <cmath>

namespace quelvox
{
namespace
{
// All mappings in single precision, constants applied in the order given.
float ratioToDisplay (float p)       { return std::pow (10.0f, 2.20412f * p - 1.60206f); }
float ratioFromDisplay (float v)     { return (std::log10 (v) + 1.60206f) * 0.45369583f; }
float thresholdToDb (float p)        { return 60.0f * p - 60.0f; }
float thresholdFromDb (float v)      { return (v + 60.0f) * 0.016666668f; }
float attackToDisplay (float p)      { return 99.0f * p + 1.0f; }
float attackFromDisplay (float v)    { return (v - 1.0f) * 0.01010101f; }
float releaseToSeconds (float p)     { return 1.9f * p + 0.1f; }
float releaseFromSeconds (float v)   { return (v - 0.1f) * 0.5263158f; }
float detectToSamples (float p)      { return std::pow (2.0f, 6.0f * p + 6.0f); }
float detectFromSamples (float v)    { return (std::log2 (v) - 6.0f) * 0.16666667f; }
float makeupToDb (float p)           { return 60.0f * p; }
float makeupFromDb (float v)         { return v * 0.016666668f; }
float inGainToDb (float p)           { return 40.0f * p - 20.0f; }
float inGainFromDb (float v)         { return (v + 20.0f) * 0.025f; }

const ParameterDescriptor parameterTable[numParameters] = {
    //  key             min     max      display default  normalised default
    { "ratio",          0.025f,  4.0f,   0.5f,  0.5902718f,  ratioToDisplay,   ratioFromDisplay },
    { "threshold",    -60.0f,    0.0f, -20.0f,  0.6666667f,  thresholdToDb,    thresholdFromDb },
    { "attack",         1.0f,  100.0f,   5.0f,  0.04040404f, attackToDisplay,  attackFromDisplay },
    { "release",        0.1f,    2.0f,   0.6f,  0.2105263f,  releaseToSeconds, releaseFromSeconds },
    { "detect",        64.0f, 4096.0f,  64.0f,  0.0f,        detectToSamples,  detectFromSamples },
    { "makeupgain",     0.0f,   60.0f,  10.0f,  0.1666666f,  makeupToDb,       makeupFromDb },
    { "softknee",       0.0f,    1.0f,   0.0f,  0.0f },
    { "rmsorpeak",      0.0f,    1.0f,   0.0f,  0.0f },
    { "stereolinked",   0.0f,    1.0f,   1.0f,  1.0f },
    { "color",          0.0f,    1.0f,   0.0f,  0.0f },
    { "ingain",       -20.0f,   20.0f,   0.0f,  0.5f,        inGainToDb,       inGainFromDb },
};

// Mono or stereo, the same count in and out.
const ChannelConfiguration channelConfigurations[] = { { 1, 1 }, { 2, 2 } };
} // namespace

const ProcessorDescription description {
    "++quelvox", "quelvox", parameterTable, numParameters, 1, channelConfigurations, 2
};

const InitialValue constructorValues[9] = {
    { ratio,        (std::log10 (0.5f) + 1.60206f) * 0.45369583f },
    { threshold,    0.6666667f },
    { attack,       0.04040404f },
    { release,      0.2631579f },
    { makeupGain,   0.16666667f },
    { softKnee,     0.0f },
    { rmsOrPeak,    0.0f },
    { stereoLinked, 1.0f },
    { inGain,       0.5f },
};
}

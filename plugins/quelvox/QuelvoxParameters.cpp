#include "QuelvoxParameters.h"

#include "QuelvoxIdentity.h"

#include <cmath>

namespace quelvox
{
namespace
{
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
    quelvox::identity.name, "quelvox", parameterTable, numParameters, 1, channelConfigurations, 2
};

const InitialValue constructorValues[9] = {
    { ratio,        ratioFromDisplay (0.5f) },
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

#include "QuelvoxParameters.h"

#include "QuelvoxIdentity.h"
#include "QuelvoxPresets.h"

#include <cmath>

namespace quelvox
{
namespace
{
using Unit = DisplayUnit;

// The reported defaults are the design's. A new processor starts from them but for three values:
// the ratio is computed from its display default (one float step above the reported one), the
// release starts at 0.6 s although its reported normalised default is the value of 0.5 s, and the
// makeup gain starts at 0.16666667 against a reported 0.1666666.
const ParameterDescriptor parameterTable[numParameters] = {
    numberParameter ("ratio", "Ratio", Unit::ratio, 0.025f, 4.0f, 0.5f, 0.5902718f, ratioToDisplay, ratioFromDisplay)
        .logarithmic (0.4).startingAt (ratioFromDisplay (0.5f)),
    numberParameter ("threshold", "Threshold", Unit::decibels, -60.0f, 0.0f, -20.0f, 0.6666667f, thresholdToDb, thresholdFromDb),
    numberParameter ("attack", "Attack", Unit::tensOfMicroseconds, 1.0f, 100.0f, 5.0f, 0.04040404f, attackToDisplay, attackFromDisplay)
        .steppedBy (1.0f),
    numberParameter ("release", "Release", Unit::seconds, 0.1f, 2.0f, 0.6f, 0.2105263f, releaseToSeconds, releaseFromSeconds)
        .startingAt (0.2631579f),
    numberParameter ("detect", "RMS window", Unit::samples, 64.0f, 4096.0f, 64.0f, 0.0f, detectToSamples, detectFromSamples)
        .logarithmic (0.3).steppedBy (1.0f).whole(),
    numberParameter ("makeupgain", "Makeup gain", Unit::decibels, 0.0f, 60.0f, 10.0f, 0.1666666f, makeupToDb, makeupFromDb)
        .steppedBy (1.0f).startingAt (0.16666667f),
    amountParameter ("softknee", "Soft knee", 0.0f),
    toggleParameter ("rmsorpeak", "Detection", 0.0f, { "peak detect", "rms detect" }, { "peak", "rms" }),
    toggleParameter ("stereolinked", "Stereo link", 1.0f, { "not linked", "linked" }, { "unlinked", "linked" }),
    amountParameter ("color", "Colour", 0.0f).editorOnly(),
    numberParameter ("ingain", "Input gain", Unit::decibels, -20.0f, 20.0f, 0.0f, 0.5f, inGainToDb, inGainFromDb)
        .steppedBy (1.0f),
    // Sessions from before these play as they did: fully wet, no limit, left and right.
    numberParameter ("mix", "Mix", Unit::percent, 0.0f, 100.0f, 100.0f, 1.0f, mixToPercent, mixFromPercent)
        .steppedBy (1.0f).addedIn (mixRangeAndModeVersion, 1.0f),
    numberParameter ("range", "Range", Unit::decibels, 0.0f, 81.0f, 81.0f, 1.0f, rangeToDb, rangeFromDb)
        .steppedBy (1.0f).wordAbove (rangeLimitedUpTo, "no limit", "none").addedIn (mixRangeAndModeVersion, 1.0f),
    toggleParameter ("stereomode", "Stereo mode", 0.0f, { "left/right", "mid/side" }, { "lr", "ms" })
        .forStereoOnly().addedIn (mixRangeAndModeVersion, 0.0f),
    // Sessions from before these listen to their own input, unfiltered.
    toggleParameter ("key", "Key", 0.0f, { "key: internal", "key: external" }, { "internal", "external" })
        .addedIn (keyVersion, 0.0f),
    toggleParameter ("keyfilter", "Key filter", 0.0f, { "key filter off", "key high-pass" }, { "off", "on" })
        .addedIn (keyVersion, 0.0f),
    numberParameter ("keyfreq", "Key filter frequency", Unit::hertz, 20.0f, 500.0f, 100.0f, 0.5f, keyFrequencyToHz, keyFrequencyFromHz)
        .logarithmic (0.387).steppedBy (1.0f).addedIn (keyVersion, 0.5f),
};

// Mono or stereo, the same count in and out (and a key input of either width beside them, where
// the format has one: PluginProcessor).
const ChannelConfiguration channelConfigurations[] = { { 1, 1 }, { 2, 2 } };
} // namespace

const ProcessorDescription description {
    quelvox::identity.name, "quelvox", parameterTable, numParameters, 1, channelConfigurations, 2, true, true, false,
    factoryPresets, numFactoryPresets, true, mixRangeAndModeVersion
};
}

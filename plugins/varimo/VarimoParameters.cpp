/*
 * Defines ++varimo's eleven parameters and its one channel layout, and bundles them with the
 * factory presets and stereoToolVersion into the description the shared processor code reads. The
 * table follows the order of ParameterIndex, so each enum value indexes its own entry. The dB
 * parameters convert through the linear mappings declared beside that enum.
 */
#include "VarimoParameters.h"

#include "VarimoIdentity.h"
#include "VarimoPresets.h"

namespace varimo
{
namespace
{
using Unit = DisplayUnit;

// The mappings are linear over 0..1: a stored 0.5 shows 0.5 * 24 - 12 = 0 dB for the mid gain, and
// a stored 0.75 shows 0.75 * 40 - 20 = 10 dB for the input gain.
const ParameterDescriptor parameterTable[numParameters] = {
    numberParameter ("midgain", "Mid gain", Unit::decibels, -12.0f, 12.0f, 0.0f, 0.5f, midSideGainToDb, midSideGainFromDb),
    numberParameter ("sidegain", "Side gain", Unit::decibels, -12.0f, 12.0f, 0.0f, 0.5f, midSideGainToDb, midSideGainFromDb),
    toggleParameter ("direction", "Direction", 0.0f, { "LR > MS", "MS > LR" }, { "lr2ms", "ms2lr" }),
    amountParameter ("color", "Colour", 0.0f).editorOnly(),
    numberParameter ("ingain", "Input gain", Unit::decibels, -20.0f, 20.0f, 0.0f, 0.5f, inOutGainToDb, inOutGainFromDb)
        .steppedBy (1.0f),
    numberParameter ("outgain", "Output gain", Unit::decibels, -20.0f, 20.0f, 0.0f, 0.5f, inOutGainToDb, inOutGainFromDb)
        .steppedBy (1.0f),
    // Sessions from before these play as they did: the direction alone, nothing switched.
    toggleParameter ("widthmode", "Width mode", 0.0f, { "convert", "width" }, { "off", "on" }).addedIn (stereoToolVersion, 0.0f),
    toggleParameter ("mono", "Mono", 0.0f, { "stereo", "mono" }, { "off", "on" }).addedIn (stereoToolVersion, 0.0f),
    toggleParameter ("swap", "Swap L/R", 0.0f, { "L/R", "R/L" }, { "off", "on" }).addedIn (stereoToolVersion, 0.0f),
    toggleParameter ("invertleft", "Invert left", 0.0f, { "left +", "left -" }, { "off", "on" }).addedIn (stereoToolVersion, 0.0f),
    toggleParameter ("invertright", "Invert right", 0.0f, { "right +", "right -" }, { "off", "on" }).addedIn (stereoToolVersion, 0.0f),
};

// Two in, two out: the mid/side matrix needs exactly a pair.
const ChannelConfiguration channelConfigurations[] = { { 2, 2 } };
} // namespace

const ProcessorDescription description {
    varimo::identity.name, "varimo", parameterTable, numParameters, 10, channelConfigurations, 1, false, false, true,
    factoryPresets, numFactoryPresets, false, stereoToolVersion
};
}

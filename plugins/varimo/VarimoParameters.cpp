#include "VarimoParameters.h"

#include "VarimoIdentity.h"

namespace varimo
{
namespace
{
const ParameterDescriptor parameterTable[numParameters] = {
    //  key          min     max    display default  normalised default
    { "midgain",   -12.0f, 12.0f, 0.0f, 0.5f, midSideGainToDb, midSideGainFromDb },
    { "sidegain",  -12.0f, 12.0f, 0.0f, 0.5f, midSideGainToDb, midSideGainFromDb },
    { "direction",   0.0f,  1.0f, 0.0f, 0.0f },
    { "color",       0.0f,  1.0f, 0.0f, 0.0f },
    { "ingain",    -20.0f, 20.0f, 0.0f, 0.5f, inOutGainToDb, inOutGainFromDb },
    { "outgain",   -20.0f, 20.0f, 0.0f, 0.5f, inOutGainToDb, inOutGainFromDb },
};

// Two in, two out: the mid/side matrix needs exactly a pair.
const ChannelConfiguration channelConfigurations[] = { { 2, 2 } };
} // namespace

const ProcessorDescription description {
    varimo::identity.name, "varimo", parameterTable, numParameters, 10, channelConfigurations, 1
};
}

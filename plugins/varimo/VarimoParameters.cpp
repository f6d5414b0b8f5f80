#include "VarimoParameters.h"

namespace varimo
{
namespace
{
// The constants are applied in this order, in float: multiply then add the negative minimum,
// and its inverse, add then divide.
float midSideGainToDb (float p)     { return p * 24.0f + (-12.0f); }
float midSideGainFromDb (float v)   { return (v + 12.0f) / 24.0f; }
float inOutGainToDb (float p)       { return p * 40.0f + (-20.0f); }
float inOutGainFromDb (float v)     { return (v + 20.0f) / 40.0f; }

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
    "++varimo", "varimo", parameterTable, numParameters, 10, channelConfigurations, 1
};
}

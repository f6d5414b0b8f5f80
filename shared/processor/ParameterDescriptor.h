#pragma once

#include <array>
#include <cstddef>

// What the shared processor knows about one parameter index. Mappings are evaluated in 32-bit float in the
// order each plug-in's table writes them; a null mapping means identity (switches, 0..1 values).
struct ParameterDescriptor
{
    using Mapping = float (*) (float);

    const char* key;          // host-visible name and XML attribute name
    float displayMin;
    float displayMax;
    float displayDefault;     // what getParameterDefault reports (display units)
    float normalisedDefault;  // what getParameterDefaultValue reports
    Mapping toDisplay = nullptr;     // forward: normalised -> display
    Mapping toNormalised = nullptr;  // inverse: display -> normalised
};

// Main-bus channel counts a plug-in accepts, as (inputs, outputs).
struct ChannelConfiguration
{
    int inputs;
    int outputs;
};

// The per-plug-in facts the shared processor plugs in.
struct ProcessorDescription
{
    const char* name;                         // getName()
    const char* rootTag;                      // XML state element tag
    const ParameterDescriptor* parameters;
    int numParameters;
    int numPrograms;
    const ChannelConfiguration* channelConfigurations;
    int numChannelConfigurations;
};

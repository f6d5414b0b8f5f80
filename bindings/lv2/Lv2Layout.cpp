#include "Lv2Layout.h"

#include <algorithm>

namespace lv2_binding
{
std::vector<Variant> variantsOf (const PluginIdentity& identity, const ProcessorDescription& description)
{
    std::vector<int> counts;
    for (int i = 0; i < description.numChannelConfigurations; ++i)
        counts.push_back (description.channelConfigurations[i].inputs);
    std::sort (counts.rbegin(), counts.rend());

    std::vector<Variant> variants;
    for (int channels : counts)
    {
        if (variants.empty())
        {
            variants.push_back ({ identity.lv2Uri, identity.name, channels });
            continue;
        }
        const std::string word = channels == 1 ? "mono" : (channels == 2 ? "stereo" : std::to_string (channels) + "ch");
        variants.push_back ({ std::string (identity.lv2Uri) + "#" + word, std::string (identity.name) + " (" + word + ")", channels });
    }
    return variants;
}

std::vector<Port> portsOf (const ProcessorDescription& description, int channels)
{
    std::vector<Port> ports;
    const char* const sides[] = { "left", "right" };
    for (auto kind : { PortKind::audioIn, PortKind::audioOut })
    {
        const bool in = kind == PortKind::audioIn;
        for (int c = 0; c < channels; ++c)
        {
            const std::string side = channels == 2 ? sides[c] : (channels == 1 ? "" : std::to_string (c + 1));
            ports.push_back ({ kind, std::string (in ? "in" : "out") + (side.empty() ? "" : "_" + side),
                               std::string (in ? "Input" : "Output") + (side.empty() ? "" : " " + side) });
        }
    }

    for (int i = 0; i < description.numParameters; ++i)
        ports.push_back ({ PortKind::control, description.parameters[i].key, description.parameters[i].name, i });

    // A mono plug-in feeds both meters of a kind from its one channel: it shows one of each.
    const char* const levelSymbols[] = { "inlevel1", "inlevel2", "outlevel1", "outlevel2" };
    const char* const levelNames[] = { "Input level left", "Input level right", "Output level left", "Output level right" };
    const char* const monoNames[] = { "Input level", "", "Output level", "" };
    for (int meter = 0; meter < 4; ++meter)
        if (channels > 1 || meter % 2 == 0)
            ports.push_back ({ PortKind::level, levelSymbols[meter], channels > 1 ? levelNames[meter] : monoNames[meter], meter });

    if (description.reportsGainReduction)
        ports.push_back ({ PortKind::gainReduction, "gainreduction", "Gain reduction" });
    return ports;
}

std::string uiUriOf (const PluginIdentity& identity)
{
    return std::string (identity.lv2Uri) + ":UI";
}
}

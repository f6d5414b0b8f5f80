/*
 * Derives what the LV2 binding presents of a plug-in from its description alone. variantsOf turns
 * the channel configurations into plug-in URIs and names, and portsOf lays out one variant's ports
 * in index order. The port-value functions convert between the processor's normalised values and
 * what a control port holds, inverting only the ratio. samePortValue compares two port values with
 * a tolerance scaled to the port's range. Nothing here keeps state between calls.
 */
#include "Lv2Layout.h"

#include <algorithm>
#include <cmath>

namespace lv2_binding
{
std::vector<Variant> variantsOf (const PluginIdentity& identity, const ProcessorDescription& description)
{
    // Each channel configuration contributes its input count, and sorting in descending order puts
    // the widest first, so that one alone takes the identity's plain URI. For configurations with
    // 2 and 1 inputs, the variants are the plain URI with 2 channels and "#mono" with 1.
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

    if (description.takesKey)
    {
        // The loop works over a copy, since pushing onto variants while iterating it would
        // invalidate the loop. With the variants above, it adds "#sidechain" named "(sidechain)"
        // and "#mono-sidechain" named "(mono, sidechain)", each with as many key channels as main
        // ones.
        const auto plain = variants;
        for (const auto& v : plain)
        {
            const bool main = v.uri == identity.lv2Uri;
            const auto fragment = main ? std::string ("sidechain") : v.uri.substr (v.uri.find ('#') + 1) + "-sidechain";
            const auto word = main ? std::string ("sidechain") : v.name.substr (v.name.find ('(') + 1, v.name.find (')') - v.name.find ('(') - 1) + ", sidechain";
            variants.push_back ({ std::string (identity.lv2Uri) + "#" + fragment, std::string (identity.name) + " (" + word + ")",
                                  v.channels, v.channels });
        }
    }
    return variants;
}

std::vector<Port> portsOf (const ProcessorDescription& description, const Variant& variant)
{
    return portsOf (description, variant.channels, variant.keyChannels);
}

std::vector<Port> portsOf (const ProcessorDescription& description, int channels, int keyChannels)
{
    std::vector<Port> ports;
    const char* const sides[] = { "left", "right" };
    for (auto kind : { PortKind::audioIn, PortKind::audioOut })
    {
        const bool in = kind == PortKind::audioIn;
        for (int c = 0; c < channels; ++c)
        {
            // Two channels are left and right, one channel gets no suffix, and more are numbered
            // from 1: "in_left", "in", "in_3".
            const std::string side = channels == 2 ? sides[c] : (channels == 1 ? "" : std::to_string (c + 1));
            ports.push_back ({ kind, std::string (in ? "in" : "out") + (side.empty() ? "" : "_" + side),
                               std::string (in ? "Input" : "Output") + (side.empty() ? "" : " " + side) });
        }
    }

    // A mono variant has no port for what needs two channels.
    const auto controls = [&] (bool released)
    {
        // The lambda is called with true for parameters of the first release and with false for
        // later ones, which are marked optional. Parameters marked stereoOnly are dropped from a
        // mono variant.
        for (int i = 0; i < description.numParameters; ++i)
            if (const auto& d = description.parameters[i]; (d.since == firstReleaseVersion) == released && (channels >= 2 || ! d.stereoOnly))
                ports.push_back ({ PortKind::control, d.key, d.name, i, ! released });
    };
    controls (true);

    // A mono plug-in feeds both meters of a kind from its one channel: it shows one of each.
    const char* const levelSymbols[] = { "inlevel1", "inlevel2", "outlevel1", "outlevel2" };
    const char* const levelNames[] = { "Input level left", "Input level right", "Output level left", "Output level right" };
    const char* const monoNames[] = { "Input level", "", "Output level", "" };
    // In a mono variant only meters 0 and 2 get ports, and item stays the meter number, so the
    // mono output meter's item is 2.
    for (int meter = 0; meter < 4; ++meter)
        if (channels > 1 || meter % 2 == 0)
            ports.push_back ({ PortKind::level, levelSymbols[meter], channels > 1 ? levelNames[meter] : monoNames[meter], meter });

    if (description.reportsGainReduction)
        ports.push_back ({ PortKind::gainReduction, "gainreduction", "Gain reduction" });

    controls (false);

    // Output ports added since the first release come after the controls of their release, so
    // that every release only appends ports (the correlation came with the stereo tool's switches).
    if (description.reportsCorrelation)
        ports.push_back ({ PortKind::correlation, "correlation", "Correlation", -1, true });

    for (int c = 0; c < keyChannels; ++c)
    {
        const std::string side = keyChannels == 2 ? sides[c] : (keyChannels == 1 ? "" : std::to_string (c + 1));
        ports.push_back ({ PortKind::keyIn, "key_in" + (side.empty() ? "" : "_" + side), "Key input" + (side.empty() ? "" : " " + side), c, true });
    }
    return ports;
}

int minorVersionOf (const ProcessorDescription& description)
{
    // Each time a parameter's since rises above the highest seen so far, in table order, the minor
    // version goes up by 2. Since values of first, first, later, later, latest give 2 + 2 + 2 = 6.
    int minor = releasedMinorVersion;
    std::uint32_t last = firstReleaseVersion;
    for (int i = 0; i < description.numParameters; ++i)
        if (const auto since = description.parameters[i].since; since > last)
        {
            minor += 2;
            last = since;
        }
    return minor;
}

namespace
{
bool isRatio (const ParameterDescriptor& d) { return d.unit == DisplayUnit::ratio; }
} // namespace

float portValueOf (const ParameterDescriptor& d, float normalised)
{
    const float display = d.displayOf (normalised);
    return isRatio (d) ? 1.0f / display : display;
}

float normalisedOfPortValue (const ParameterDescriptor& d, float portValue)
{
    return d.normalisedOf (isRatio (d) ? 1.0f / portValue : portValue);
}

float previousPortValueOf (const ParameterDescriptor& d, float normalised)
{
    // There is no inversion here, so a ratio comes out as the processor's slope.
    return d.displayOf (normalised);
}

PortRange portRangeOf (const ParameterDescriptor& d)
{
    // Inverting swaps the ends of the range: a slope from 0.1 to 1 gives a port from 1 to 10.
    if (isRatio (d))
        return { 1.0f / d.displayMax, 1.0f / d.displayMin, 1.0f / d.startDisplayValue() };
    return { d.displayMin, d.displayMax, d.startDisplayValue() };
}

bool samePortValue (const ParameterDescriptor& d, float a, float b)
{
    if (a == b)
        return true;
    const auto range = portRangeOf (d);
    // A logarithmic port compares the log of the two values' ratio, and only when both are
    // positive. Otherwise the difference is measured against the range's width, so a 0 to 100 port
    // takes values within 0.001 of each other as equal.
    if (d.scale == DisplayScale::logarithmic && a > 0.0f && b > 0.0f)
        return std::abs (std::log (a / b)) <= 1.0e-5f * std::log (range.maximum / range.minimum);
    return std::abs (a - b) <= 1.0e-5f * (range.maximum - range.minimum);
}

bool showsTheSameSetting (const ParameterDescriptor& d, float portValue, float normalised)
{
    return samePortValue (d, portValue, portValueOf (d, normalised));
}

std::string uiUriOf (const PluginIdentity& identity)
{
    return std::string (identity.lv2Uri) + ":UI";
}
}

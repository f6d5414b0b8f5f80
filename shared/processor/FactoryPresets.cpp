/*
 * Turns factory presets into parameter values and matches their names. normalisedValues starts
 * every parameter at its start value and then maps each setting's display value through the
 * parameter with the same key. find compares names cut down to lower-case letters and digits, and
 * slugOf joins those runs with single hyphens.
 */
#include "FactoryPresets.h"

#include "ParameterDescriptor.h"

#include <cctype>
#include <cstring>

namespace factory_presets
{
namespace
{
std::string lettersAndDigits (std::string_view text)
{
    std::string out;
    for (const char c : text)
        if (std::isalnum ((unsigned char) c))
            out += (char) std::tolower ((unsigned char) c);
    return out;
}
} // namespace

std::vector<float> normalisedValues (const ProcessorDescription& description, const FactoryPreset& preset)
{
    std::vector<float> values;
    for (int i = 0; i < description.numParameters; ++i)
        values.push_back (description.parameters[i].startValue);
    // A setting whose key matches no parameter changes nothing; if two settings share a key, the
    // later one wins.
    for (const auto& setting : preset.settings)
        for (int i = 0; i < description.numParameters; ++i)
            if (std::strcmp (description.parameters[i].key, setting.key) == 0)
                values[(size_t) i] = description.parameters[i].normalisedOf (setting.display);
    return values;
}

const FactoryPreset* find (const ProcessorDescription& description, std::string_view name)
{
    const auto wanted = lettersAndDigits (name);
    // A name with no letters or digits matches nothing, rather than a preset whose name also
    // reduces to empty.
    if (wanted.empty())
        return nullptr;
    for (int i = 0; i < description.numPresets; ++i)
        if (lettersAndDigits (description.presets[i].name) == wanted)
            return &description.presets[i];
    return nullptr;
}

std::string slugOf (std::string_view name)
{
    std::string out;
    bool gap = false;
    for (const char c : name)
    {
        if (std::isalnum ((unsigned char) c))
        {
            // The out.empty() test drops leading separators, and a hyphen is only written before
            // the next letter or digit, so trailing ones vanish too: "  Widen +3 dB " gives
            // "widen-3-db".
            if (gap && ! out.empty())
                out += '-';
            out += (char) std::tolower ((unsigned char) c);
            gap = false;
        }
        else
        {
            gap = true;
        }
    }
    return out;
}
}

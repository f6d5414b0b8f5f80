#pragma once

#include <string>
#include <string_view>
#include <vector>

struct ProcessorDescription;

// A factory preset: a name and the settings it makes, in display units by key (the units of the
// editor, the renderer and the README's tables; a switch is 0 or 1). Every parameter it does not
// name keeps the value a new instance starts with, so that a preset is a whole state: loading one
// sets every parameter. Each format's preset files are written from these tables at build time.
struct FactoryPreset
{
    struct Setting
    {
        const char* key;
        float display;
    };

    const char* name;
    std::vector<Setting> settings;
};

namespace factory_presets
{
// The preset's normalised value for each parameter of the table, in index order: the start
// values, then the preset's settings through each parameter's mapping.
std::vector<float> normalisedValues (const ProcessorDescription&, const FactoryPreset&);

// The preset a name means, or null: letters and digits compared without case, everything else
// ignored, so that "vocal-leveller" and "VOCAL LEVELLER" find "Vocal leveller".
const FactoryPreset* find (const ProcessorDescription&, std::string_view name);

// A name as file names and URIs carry it: lower-case letters and digits, runs of anything else
// one '-' ("Widen +3 dB" is "widen-3-db").
std::string slugOf (std::string_view name);
}

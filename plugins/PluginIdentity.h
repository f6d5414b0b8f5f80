#pragma once

#include <cstdint>

// What a plug-in presents to hosts beyond its processor: names, codes, version and categories.
// Each plug-in's values are generated from its vk_add_plugin() call (cmake/PluginTargets.cmake),
// the one place they are written; the processor side (parameters, channel configurations,
// programs) is the processor's ProcessorDescription.
struct PluginIdentity
{
    const char* name;               // also the description, product and package names
    const char* manufacturer;
    const char* bundleId;           // reverse-domain identifier (AAX effect ID, bundle IDs)
    std::uint32_t pluginCode;       // four-character code: VST2 unique ID, AAX product ID
    std::uint32_t manufacturerCode; // four-character code: AAX manufacturer ID
    std::uint32_t versionCode;      // 0x00MMmmrr
    std::uint32_t aaxCategory;      // AAX category bit
    const char* lv2Uri;
    const char* website;
    const char* email;
    const char* vst3Categories;     // "Fx|Dynamics"
    const char* lv2Class;           // "CompressorPlugin": the LV2 plug-in class
};

// A four-character code as the 32-bit value whose bytes, most significant first, are the code.
constexpr std::uint32_t fourCharCode (const char (&code)[5])
{
    return ((std::uint32_t) (unsigned char) code[0] << 24) | ((std::uint32_t) (unsigned char) code[1] << 16)
         | ((std::uint32_t) (unsigned char) code[2] << 8) | (std::uint32_t) (unsigned char) code[3];
}

#pragma once

#include "PluginIdentity.h"

namespace varimo
{
// Hosts file it as a sound-field tool (AAX category 512).
inline constexpr PluginIdentity identity {
    "++varimo", "Velderkin", "com.velderkin.varimo", fourCharCode ("+2vo"), fourCharCode ("VDKN"), 0x90002, 512
};
}

#pragma once

#include "PluginIdentity.h"

namespace quelvox
{
// Hosts file it under dynamics (AAX category 2).
inline constexpr PluginIdentity identity {
    "++quelvox", "Velderkin", "com.velderkin.quelvox", fourCharCode ("+2qx"), fourCharCode ("VDKN"), 0x90002, 2
};
}

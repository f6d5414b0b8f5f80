/*
 * Declares the factory preset table and its count of seven entries.
 */
#pragma once

#include "processor/FactoryPresets.h"

namespace varimo
{
inline constexpr int numFactoryPresets = 7;
extern const FactoryPreset factoryPresets[numFactoryPresets];
}

/*
 * Declares the table of factory presets and its count, defined in QuelvoxPresets.cpp.
 */
#pragma once

#include "processor/FactoryPresets.h"

namespace quelvox
{
inline constexpr int numFactoryPresets = 11;
extern const FactoryPreset factoryPresets[numFactoryPresets];
}

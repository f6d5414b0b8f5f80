#pragma once

#include "ParameterDescriptor.h"

#include <cstdint>
#include <string>
#include <vector>

// What a plug-in's parameter table must keep so that users' sessions keep their meaning: hosts
// store a value by its index (VST2), its ID (VST3, from the key), its port index and symbol (LV2),
// states by the key. So rows are only appended, in the order of the versions that added them;
// keys are unique, never given to another parameter, and usable as LV2 symbols and XML names; no
// row is newer than the product; and the rows of the first release restore 0.0 from a state
// without them, as they always did.
namespace parameter_history
{
// One sentence per rule the table breaks (empty when it keeps them all), naming the row.
std::vector<std::string> problemsOf (const ProcessorDescription&, std::uint32_t productVersion);
}

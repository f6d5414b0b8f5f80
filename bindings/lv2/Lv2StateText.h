#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <string>

// The plug-in's state as an LV2 host keeps it: the state blob in JUCE's base64 form
// ("<size>.<characters>"), under the key "<plug-in URI>:StateString", as JUCE's LV2 wrapper stored
// it, so that sessions saved with those builds load.
namespace lv2_binding
{
std::string stateTextOf (const juce::MemoryBlock& blob);

// The blob again, when the text (up to its first zero byte within `size`) is exactly that form for
// a blob of at most state_xml::maximumBlobSize bytes; anything else gives nullopt. JUCE's own
// decoder would take any size the text claims and allocate it.
std::optional<juce::MemoryBlock> blobOfStateText (const char* text, size_t size);
}

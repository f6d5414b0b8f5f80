#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// JUCE's VST2 wrapper copies a host's null or shared output channels through scratch buffers of
// twice the block size it was prepared with, whatever the length of the block the host then
// passes: a longer block overruns them. The VST2 build puts its own process entry in front of
// the wrapper's (bindings/vst2/Vst2Client.cpp) so that the wrapper only ever sees distinct,
// non-null channels.
//
// Each processor derives from WrapperHook: JUCE's wrapper calls it once the effect exists, before
// the host sees it, and the hook hands the processor to the installer the VST2 client code set.
// In every other format, and in the tests, the installer is null and nothing happens.
namespace vst2_block_guard
{
using Installer = void (*) (juce::AudioProcessor&);
inline Installer installer = nullptr;

struct WrapperHook : public juce::VSTCallbackHandler
{
    juce::pointer_sized_int handleVstManufacturerSpecific (juce::int32, juce::pointer_sized_int, void*, float) override
    {
        return 0;
    }

    void handleVstHostCallbackAvailable (std::function<VstHostCallbackType>&&) override
    {
        if (installer != nullptr)
            if (auto* processor = dynamic_cast<juce::AudioProcessor*> (this))
                installer (*processor);
    }
};
}

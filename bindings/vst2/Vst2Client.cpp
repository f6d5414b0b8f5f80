// The VST2 client: JUCE's VST2 wrapper, unchanged, with the project's process entry in front of
// it. This file replaces JUCE's juce_audio_plugin_client_VST2.cpp in the VST2 format targets
// (bindings/Formats.cmake).
//
// JUCE's wrapper copies a host's null or shared output channels through scratch buffers of twice
// the block size it was prepared with, whatever the length of the block the host then passes: a
// longer block overruns them. The entry below makes the wrapper only ever see distinct, non-null
// channels. It is installed through the processor's VST2 hook (PluginProcessor::vst2Hook), which
// JUCE's wrapper calls once the effect exists, before the host sees it.
#include "../WindowSystemOnDemand.h"
#include <juce_audio_plugin_client/juce_audio_plugin_client_VST2.cpp>
#undef XWindowSystem

#if JucePlugin_Build_VST

#include "../PrivateMember.h"
#include "processor/ChannelSlices.h"
#include "processor/EditorDisplay.h"
#include "processor/PluginProcessor.h"

// The wrapper keeps its processor private, and the guard must know which channels the wrapper
// will touch: the processor's, not the effect's (a host that set a mono arrangement still passes
// the effect's two).
namespace private_member
{
struct WrapperProcessor
{
    friend constexpr auto member (WrapperProcessor);
};
template struct PrivateMember<&JuceVSTWrapper::processor, WrapperProcessor>;
}

namespace
{
juce::AudioProcessor& processorOf (JuceVSTWrapper& wrapper)
{
    return *(wrapper.*member (private_member::WrapperProcessor {}));
}

// Both plug-ins have at most two channels each way.
constexpr int maximumChannels = 2;

template <typename Sample>
void callWrapper (JuceVSTWrapper& wrapper, Sample** inputs, Sample** outputs, juce::int32 numSamples)
{
    if constexpr (std::is_same_v<Sample, float>)
        wrapper.processReplacing (inputs, outputs, numSamples);
    else
        wrapper.processDoubleReplacing (inputs, outputs, numSamples);
}

// Any block length, any channel pointers (ChannelSlices): distinct, non-null channels go straight
// to the wrapper, which then never needs scratch of its own; anything else goes in slices whose
// outputs the wrapper sees distinct and non-null.
template <typename Sample>
void processGuarded (Vst2::AEffect* effect, Sample** inputs, Sample** outputs, Vst2::VstInt32 numSamples)
{
    auto& wrapper = *static_cast<JuceVSTWrapper*> (effect->object);
    auto& processor = processorOf (wrapper);
    const int numIn = processor.getTotalNumInputChannels(), numOut = processor.getTotalNumOutputChannels();

    if (numSamples <= 0 || outputs == nullptr)
        return;

    ChannelSlices<Sample, maximumChannels> slices;
    if (numIn > maximumChannels || numOut > maximumChannels || slices.plan (inputs, numIn, outputs, numOut))
    {
        callWrapper (wrapper, inputs, outputs, numSamples);
        return;
    }

    auto* slicedProcessor = dynamic_cast<PluginProcessor*> (&processor);
    slices.run (inputs, numIn, outputs, numOut, numSamples, [&] (Sample** in, Sample** out, int length, BlockPart part)
    {
        if (slicedProcessor != nullptr)
            slicedProcessor->setNextBlockPart (part);
        callWrapper (wrapper, in, out, length);
    });

    // The wrapper skips the processor while it is suspended: leave no part behind for later calls.
    if (slicedProcessor != nullptr)
        slicedProcessor->setNextBlockPart ({});
}

// JUCE's dispatcher, the same function for every effect of this binary.
Vst2::AEffectDispatcherProc juceDispatcher = nullptr;

// The editor is asked for, or measured (which makes one in JUCE's wrapper), only where a display
// can show it: a host may ask although the effect said it has none (editor_display).
Vst2::VstIntPtr VSTCALLBACK dispatchGuarded (Vst2::AEffect* effect, Vst2::VstInt32 opcode, Vst2::VstInt32 index,
                                             Vst2::VstIntPtr value, void* ptr, float opt)
{
    if ((opcode == Vst2::effEditOpen || opcode == Vst2::effEditGetRect) && ! editor_display::available())
        return 0;
    return juceDispatcher (effect, opcode, index, value, ptr, opt);
}

void install (juce::AudioProcessor& processor)
{
    if (auto* wrapper = dynamic_cast<JuceVSTWrapper*> (processor.getPlayHead()))
    {
        auto* effect = wrapper->getAEffect();
        effect->processReplacing = (Vst2::AEffectProcessProc) processGuarded<float>;
        effect->processDoubleReplacing = (Vst2::AEffectProcessDoubleProc) processGuarded<double>;
        juceDispatcher = effect->dispatcher;
        effect->dispatcher = dispatchGuarded;
    }
}

const bool hookSet = (PluginProcessor::vst2Hook = install, true);
} // namespace

#endif

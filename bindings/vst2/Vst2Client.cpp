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
// Blocks that need scratch channels run in slices, on the stack.
constexpr int sliceLength = BlockPart::sliceLength;

template <typename Sample>
void callWrapper (JuceVSTWrapper& wrapper, Sample** inputs, Sample** outputs, juce::int32 numSamples)
{
    if constexpr (std::is_same_v<Sample, float>)
        wrapper.processReplacing (inputs, outputs, numSamples);
    else
        wrapper.processDoubleReplacing (inputs, outputs, numSamples);
}

// Any block length, any channel pointers. Distinct, non-null channels (separate or in place) go
// straight to the wrapper, which then never needs scratch of its own. Otherwise each output that
// is null, repeats an earlier output or is another channel's input is written into scratch and
// copied out after each slice (a repeated output ends with the later channel's samples), and a
// null input reads silence. The processor hears which part of the host's block each slice is, so
// that its glides span the host's block as they do with distinct channels.
template <typename Sample>
void processGuarded (Vst2::AEffect* effect, Sample** inputs, Sample** outputs, Vst2::VstInt32 numSamples)
{
    auto& wrapper = *static_cast<JuceVSTWrapper*> (effect->object);
    auto& processor = processorOf (wrapper);
    const int numIn = processor.getTotalNumInputChannels(), numOut = processor.getTotalNumOutputChannels();

    if (numSamples <= 0 || outputs == nullptr)
        return;

    if (numIn > maximumChannels || numOut > maximumChannels)
    {
        callWrapper (wrapper, inputs, outputs, numSamples);
        return;
    }

    bool inputMissing = false;
    for (int j = 0; j < numIn; ++j)
        inputMissing = inputMissing || inputs == nullptr || inputs[j] == nullptr;

    bool needsScratch[maximumChannels] = {};
    bool direct = ! inputMissing;
    for (int i = 0; i < numOut; ++i)
    {
        needsScratch[i] = outputs[i] == nullptr;
        for (int j = 0; j < i; ++j)
            needsScratch[i] = needsScratch[i] || outputs[j] == outputs[i];
        for (int j = 0; j < numIn && inputs != nullptr; ++j)
            needsScratch[i] = needsScratch[i] || (j != i && inputs[j] == outputs[i]);
        direct = direct && ! needsScratch[i];
    }

    if (direct)
    {
        callWrapper (wrapper, inputs, outputs, numSamples);
        return;
    }

    Sample scratch[maximumChannels][sliceLength];
    Sample silence[sliceLength] = {};
    auto* slicedProcessor = dynamic_cast<PluginProcessor*> (&processor);

    for (int start = 0; start < numSamples; start += sliceLength)
    {
        const int n = std::min (sliceLength, numSamples - start);
        Sample* in[maximumChannels] = {};
        Sample* out[maximumChannels] = {};

        for (int j = 0; j < numIn; ++j)
            in[j] = inputs != nullptr && inputs[j] != nullptr ? inputs[j] + start : silence;
        for (int i = 0; i < numOut; ++i)
            out[i] = needsScratch[i] ? scratch[i] : outputs[i] + start;

        if (slicedProcessor != nullptr)
            slicedProcessor->setNextBlockPart ({ start, (int) numSamples });
        callWrapper (wrapper, in, out, n);

        for (int i = 0; i < numOut; ++i)
            if (needsScratch[i] && outputs[i] != nullptr)
                std::copy (scratch[i], scratch[i] + n, outputs[i] + start);
    }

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

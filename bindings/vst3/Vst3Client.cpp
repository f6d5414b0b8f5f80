// The VST3 client: JUCE's VST3 wrapper, unchanged, with the project's state reading in front of its
// component's setState (Vst3StateReader.h) and its controller's setComponentState kept from
// calling back into the host (HostSafeController). This file replaces JUCE's
// juce_audio_plugin_client_VST3.cpp in the VST3 format targets (bindings/Formats.cmake).
//
// JUCE's GetPluginFactory keeps its name under a macro, so that the entry point below can call it
// and then have the factory make the guarded component: a subclass of JUCE's, so that every
// interface a host asks the component for is still the one object (the VST2-derived class IDs and
// everything else stay JUCE's). JUCE's function is not exported under its new name: the SDK's
// export attribute is empty while JUCE's file is compiled (a Windows DLL exports whatever is
// marked, whatever a linker script says) and is the SDK's again for the entry point below.
#include <pluginterfaces/base/fplatform.h>
#undef SMTG_EXPORT_SYMBOL
#define SMTG_EXPORT_SYMBOL
#define GetPluginFactory juceGetPluginFactory
#include "../WindowSystemOnDemand.h"
#include <juce_audio_plugin_client/juce_audio_plugin_client_VST3.cpp>
#undef XWindowSystem
#undef GetPluginFactory
#undef SMTG_EXPORT_SYMBOL
#if SMTG_OS_WINDOWS
 #define SMTG_EXPORT_SYMBOL __declspec (dllexport)
#else
 #define SMTG_EXPORT_SYMBOL __attribute__ ((visibility ("default")))
#endif

#if JucePlugin_Build_VST3

#include "../PrivateMember.h"
#include "processor/PluginProcessor.h"
#include "vst3/CreationSwap.h"
#include "vst3/Vst3StateReader.h"

#include <cstdio>
#include <optional>

namespace
{
using namespace juce;

// The host's stream from its start, as JUCE reads it: whatever read() hands over until it hands
// over nothing or fails. nullopt when the stream cannot be read from its start, or when it holds
// more than any state of ours can be (the rest is never read).
std::optional<MemoryBlock> readWholeStream (IBStream& stream)
{
    if (stream.seek (0, IBStream::kIBSeekSet, nullptr) != kResultTrue)
        return std::nullopt;

    MemoryOutputStream bytes;
    char buffer[4096];
    for (;;)
    {
        Steinberg::int32 got = 0;
        const auto result = stream.read (buffer, (Steinberg::int32) sizeof buffer, &got);
        if (got <= 0)
            break;
        if ((size_t) got > sizeof buffer || bytes.getDataSize() + (size_t) got > vst3_state::maximumSize)
            return std::nullopt;
        bytes.write (buffer, (size_t) got);
        if (result != kResultTrue)
            break;
    }
    return bytes.getMemoryBlock();
}

// Bus and channel counts a sliced block can carry on the stack: more than any layout of ours.
constexpr int maximumBuses = 8, maximumChannels = 8;

// The host's block from `start`, `length` frames long: the same buses with every channel pointer
// moved on by `start`.
struct BlockSlice
{
    Vst::AudioBusBuffers buses[2][maximumBuses];
    float* channels[2][maximumBuses][maximumChannels];

    // False when the host's buses do not fit.
    bool set (const Vst::ProcessData& data, Steinberg::int32 start)
    {
        const Vst::AudioBusBuffers* from[2] = { data.inputs, data.outputs };
        const Steinberg::int32 counts[2] = { data.numInputs, data.numOutputs };
        for (int side = 0; side < 2; ++side)
        {
            if (counts[side] < 0 || counts[side] > maximumBuses || (counts[side] > 0 && from[side] == nullptr))
                return false;
            for (Steinberg::int32 b = 0; b < counts[side]; ++b)
            {
                auto& bus = buses[side][b];
                bus = from[side][b];
                if (bus.channelBuffers32 == nullptr)
                    continue;
                if (bus.numChannels < 0 || bus.numChannels > maximumChannels)
                    return false;
                for (Steinberg::int32 c = 0; c < bus.numChannels; ++c)
                    channels[side][b][c] = from[side][b].channelBuffers32[c] != nullptr ? from[side][b].channelBuffers32[c] + start : nullptr;
                bus.channelBuffers32 = channels[side][b];
            }
        }
        return true;
    }
};

class GuardedComponent final : public JuceVST3Component
{
public:
    explicit GuardedComponent (Vst::IHostApplication* host)
        : JuceVST3Component (host),
          processor (dynamic_cast<PluginProcessor*> (&getPluginInstance()))
    {
        if (processor != nullptr)
            for (auto* meter : processor->meterParameters())
                if (numMeters < maximumMeters)
                    meters[numMeters++] = { meter, idOf (*meter) };
    }

    // JUCE's wrapper sizes its channel buffers for the largest block the host announces, and a
    // longer block overruns them; an announced maximum of 0 or less sizes them for none. Here JUCE
    // is prepared for at least one slice (and at most a size whose buffers are cheap), and
    // process() cuts longer blocks into slices that the processor hears are parts of one block, as
    // the VST2 client does. Called while the component is inactive, never during process().
    tresult PLUGIN_API setupProcessing (Vst::ProcessSetup& setup) override
    {
        auto prepared = setup;
        prepared.maxSamplesPerBlock = juce::jlimit (sliceLength, maximumPrepared, (int) setup.maxSamplesPerBlock);
        const auto result = JuceVST3Component::setupProcessing (prepared);
        if (result == kResultTrue)
            preparedLength.store (prepared.maxSamplesPerBlock, std::memory_order_relaxed);
        return result;
    }

    // Audio thread.
    tresult PLUGIN_API process (Vst::ProcessData& data) override
    {
        const auto result = processWhole (data);
        if (result == kResultTrue)
            reportMeter (data);
        return result;
    }

    // Message thread (VST3 requires it of hosts). A state is read whole before JUCE sees it, and
    // one this plug-in cannot read is reported as not loaded and changes nothing. JUCE is then
    // handed the blob and bypass flag in the chunk it writes itself.
    tresult PLUGIN_API setState (IBStream* state) override
    {
        if (state == nullptr)
            return kInvalidArgument;

        const FUnknownPtr<IBStream> holder (state);   // a host may not have counted its reference
        const auto bytes = readWholeStream (*state);
        if (! bytes)
            return kResultFalse;

        const auto contents = vst3_state::read (bytes->getData(), bytes->getSize(), (juce::uint32) JucePlugin_VSTUniqueID);
        if (! contents || processor == nullptr
            || ! processor->acceptsState (contents->blob.getData(), (int) contents->blob.getSize()))
            return kResultFalse;

        const auto chunk = vst3_state::chunkFor (contents->blob, contents->bypassed.value_or (isBypassed()));
        setStateInformation (chunk.getData(), (int) chunk.getSize());
        return kResultTrue;
    }

private:
    tresult processWhole (Vst::ProcessData& data)
    {
        if (data.numSamples < 0)
            return kInvalidArgument;
        if (data.numSamples <= preparedLength.load (std::memory_order_relaxed) || data.symbolicSampleSize != Vst::kSample32)
            return JuceVST3Component::process (data);

        BlockSlice slice;
        if (processor == nullptr || ! slice.set (data, 0))
            return kResultFalse;

        // Parameter changes go in with the first slice (the processor reads its parameters where
        // the host's block starts), the plug-in's own changes out with the last; the transport
        // moves on with each slice.
        std::optional<Vst::ProcessContext> context;
        if (data.processContext != nullptr)
            context = *data.processContext;
        for (Steinberg::int32 start = 0; start < data.numSamples; start += sliceLength)
        {
            const auto length = std::min (sliceLength, data.numSamples - start);
            auto part = data;
            slice.set (data, start);
            part.numSamples = length;
            part.inputs = slice.buses[0];
            part.outputs = slice.buses[1];
            part.inputParameterChanges = start == 0 ? data.inputParameterChanges : nullptr;
            part.outputParameterChanges = start + length >= data.numSamples ? data.outputParameterChanges : nullptr;
            part.inputEvents = start == 0 ? data.inputEvents : nullptr;
            if (context)
            {
                part.processContext = &*context;
                context->projectTimeSamples = data.processContext->projectTimeSamples + start;
                context->continousTimeSamples = data.processContext->continousTimeSamples + start;
            }
            processor->setNextBlockPart ({ start, data.numSamples });
            JuceVST3Component::process (part);
        }
        // A suspended processor skips its blocks: leave no part behind for later calls.
        processor->setNextBlockPart ({});
        return kResultTrue;
    }

    // The meters (gain reduction, correlation), to the host's controller as a point at the block's
    // end whenever they moved (hosts show read-only parameters from the changes a block hands
    // out). Added here rather than through the parameters' notifying setter, which takes its
    // listeners' lock on the audio thread. A host that hands out no change list simply shows no
    // meter.
    void reportMeter (Vst::ProcessData& data) noexcept
    {
        if (data.outputParameterChanges == nullptr)
            return;
        for (int m = 0; m < numMeters; ++m)
        {
            auto& meter = meters[m];
            const float value = meter.parameter->getValue();
            if (value == meter.lastReported)
                continue;
            Steinberg::int32 queueIndex = 0, pointIndex = 0;
            if (auto* queue = data.outputParameterChanges->addParameterData (meter.id, queueIndex))
                if (queue->addPoint (std::max (data.numSamples - 1, 0), value, pointIndex) == kResultTrue)
                    meter.lastReported = value;
        }
    }

    // The ID JUCE's controller gives a parameter with a key: the key's hash, without the sign bit
    // (JUCE_USE_STUDIO_ONE_COMPATIBLE_PARAMETERS, on by default).
    static Vst::ParamID idOf (const juce::AudioProcessorParameterWithID& parameter)
    {
        return (Vst::ParamID) parameter.getParameterID().hashCode() & 0x7fffffffu;
    }

    PluginProcessor* const processor;

    struct ReportedMeter
    {
        const juce::AudioProcessorParameterWithID* parameter = nullptr;
        Vst::ParamID id = 0;
        float lastReported = -1.0f;   // audio thread only
    };
    static constexpr int maximumMeters = 4;
    ReportedMeter meters[maximumMeters];
    int numMeters = 0;

    static constexpr int sliceLength = BlockPart::sliceLength;
    static constexpr int maximumPrepared = 1 << 16;
    std::atomic<int> preparedLength { 1024 };   // what JUCE's constructor prepares for
};

FUnknown* createGuardedComponent (Vst::IHostApplication* host)
{
    return static_cast<Vst::IAudioProcessor*> (new GuardedComponent (host));
}

// JUCE's edit controller, but for one call in one host. When the host hands it the component's
// state (setComponentState: a session or a preset being loaded), JUCE's tells the host, from
// inside that call, that the parameter values changed (restartComponent). Ardour 7 holds its
// processing lock while it loads a state and its restartComponent waits for that lock: the call
// never returned and Ardour froze on loading a VST3 preset. For Ardour (the host application's
// name) the news goes to the host once its call has returned instead, from the message thread,
// and Ardour's controls then show the state; every other host gets JUCE's call as it was.
class HostSafeController final : public JuceVST3EditController
{
public:
    using JuceVST3EditController::JuceVST3EditController;

    tresult PLUGIN_API setComponentState (IBStream* stream) override
    {
        if (! hostLocksAroundStates())
            return JuceVST3EditController::setComponentState (stream);

        auto* const handler = componentHandler;
        componentHandler = nullptr;
        const auto result = JuceVST3EditController::setComponentState (stream);
        componentHandler = handler;

        // The controller stays alive until the message has been delivered; the handler is told
        // only if the controller still holds it then (a host that let go of it hears nothing).
        if (handler != nullptr)
        {
            addRef();
            MessageManager::callAsync ([this, handler]
                                       {
                                           if (componentHandler == handler)
                                               handler->restartComponent (Vst::kParamValuesChanged);
                                           release();
                                       });
        }
        return result;
    }

private:
    bool hostLocksAroundStates() const
    {
        FUnknownPtr<Vst::IHostApplication> host (hostContext);
        Vst::String128 name {};
        return host != nullptr && host->getName (name) == kResultOk && toString (name).startsWithIgnoreCase ("Ardour");
    }
};

FUnknown* createHostSafeController (Vst::IHostApplication* host)
{
    return static_cast<Vst::IEditController*> (new HostSafeController (host));
}
} // namespace

// The factory's class list and each entry's creation function are private to JUCE's factory.
namespace private_member
{
struct FactoryClasses
{
    friend constexpr auto member (FactoryClasses);
};
struct EntryCreateFunction
{
    friend constexpr auto member (EntryCreateFunction);
};
template struct PrivateMember<&juce::JucePluginFactory::classes, FactoryClasses>;
template struct PrivateMember<&juce::JucePluginFactory::ClassEntry::createFunction, EntryCreateFunction>;
}

// The VST3 entry point: JUCE's factory, whose component class now makes the guarded component
// and whose controller class the host-safe controller.
// Where JUCE's factory no longer makes its component through createComponentInstance, nothing
// would guard the host's states: the binary says so and offers no factory, so that no such build
// ever reaches a host (every test and validator that loads it fails).
extern "C" SMTG_EXPORT_SYMBOL IPluginFactory* PLUGIN_API GetPluginFactory()
{
    auto* factory = juceGetPluginFactory();
    if (factory == nullptr)
        return nullptr;

    auto& classes = juce::globalFactory->*member (private_member::FactoryClasses {});
    if (replaceCreation (classes, member (private_member::EntryCreateFunction {}), &juce::createComponentInstance,
                         &createGuardedComponent) == 0)
    {
        std::fprintf (stderr, "%s: JUCE's VST3 factory makes no component through createComponentInstance; "
                              "the state guard cannot stand in front of it, so this build offers no plug-in\n", JucePlugin_Name);
        return nullptr;
    }
    if (replaceCreation (classes, member (private_member::EntryCreateFunction {}), &juce::createControllerInstance,
                         &createHostSafeController) == 0)
    {
        std::fprintf (stderr, "%s: JUCE's VST3 factory makes no controller through createControllerInstance; "
                              "hosts that lock around setComponentState would hang, so this build offers no plug-in\n", JucePlugin_Name);
        return nullptr;
    }
    return factory;
}

#endif

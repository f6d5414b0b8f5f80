// The VST3 client: JUCE's VST3 wrapper, unchanged, with the project's state reading in front of its
// component's setState (Vst3StateReader.h). This file replaces JUCE's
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
#include <juce_audio_plugin_client/juce_audio_plugin_client_VST3.cpp>
#undef GetPluginFactory
#undef SMTG_EXPORT_SYMBOL
#if SMTG_OS_WINDOWS
 #define SMTG_EXPORT_SYMBOL __declspec (dllexport)
#else
 #define SMTG_EXPORT_SYMBOL __attribute__ ((visibility ("default")))
#endif

#if JucePlugin_Build_VST3

#include "PrivateMember.h"
#include "processor/PluginProcessor.h"
#include "vst3/Vst3StateReader.h"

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

class GuardedComponent final : public JuceVST3Component
{
public:
    using JuceVST3Component::JuceVST3Component;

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
        auto* processor = dynamic_cast<PluginProcessor*> (&getPluginInstance());
        if (! contents || processor == nullptr
            || ! processor->acceptsState (contents->blob.getData(), (int) contents->blob.getSize()))
            return kResultFalse;

        const auto chunk = vst3_state::chunkFor (contents->blob, contents->bypassed.value_or (isBypassed()));
        setStateInformation (chunk.getData(), (int) chunk.getSize());
        return kResultTrue;
    }
};

FUnknown* createGuardedComponent (Vst::IHostApplication* host)
{
    return static_cast<Vst::IAudioProcessor*> (new GuardedComponent (host));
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

// The VST3 entry point: JUCE's factory, whose component class now makes the guarded component.
extern "C" SMTG_EXPORT_SYMBOL IPluginFactory* PLUGIN_API GetPluginFactory()
{
    auto* factory = juceGetPluginFactory();

    for (auto& entry : juce::globalFactory->*member (private_member::FactoryClasses {}))
    {
        auto& create = (*entry).*member (private_member::EntryCreateFunction {});
        if (create == juce::createComponentInstance)
            create = createGuardedComponent;
    }
    return factory;
}

#endif

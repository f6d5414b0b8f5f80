#pragma once

// A raw VST3 host for the tests and the fuzz targets: dlopen a built bundle's binary, enter the
// module, ask its factory for the component and the edit controller, and call them directly, with
// bytes no higher-level host would let through. Also the containers VST3 hosts hand over, built
// from their byte layouts. Interface IDs are the SDK's inline ones, so no VST3 host library is
// needed.
#include <juce_core/juce_core.h>

#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>

#include <climits>
#include <optional>
#include <vector>
#include <cstring>
#include <dlfcn.h>
#include <string>

namespace vst3_host
{
// A host's stream over bytes it holds. `piece` limits what one read hands over; a stream that
// cannot seek, one that hands over bytes for ever or one that claims more than it was asked for
// is what some hosts give.
//
// (The SDK's interfaces have no virtual destructors by design: an object goes through release().)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
class ByteStream final : public Steinberg::IBStream,
                         public Steinberg::ISizeableStream
{
public:
    ByteStream() = default;
    explicit ByteStream (const juce::MemoryBlock& b) : bytes (b) {}

    juce::MemoryBlock bytes;
    int piece = INT_MAX;
    bool canSeek = true;
    bool endless = false;
    int overclaim = 0;

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** obj) override
    {
        if (std::memcmp (iid, Steinberg::IBStream_iid, 16) == 0 || std::memcmp (iid, Steinberg::FUnknown_iid, 16) == 0)
            *obj = static_cast<Steinberg::IBStream*> (this);
        else if (std::memcmp (iid, Steinberg::ISizeableStream_iid, 16) == 0)
            *obj = static_cast<Steinberg::ISizeableStream*> (this);
        else
        {
            *obj = nullptr;
            return Steinberg::kNoInterface;
        }
        addRef();
        return Steinberg::kResultOk;
    }
    // On the test's stack: counted, never deleted.
    Steinberg::uint32 PLUGIN_API addRef() override  { return (Steinberg::uint32) ++references; }
    Steinberg::uint32 PLUGIN_API release() override { return (Steinberg::uint32) --references; }

    Steinberg::tresult PLUGIN_API read (void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesRead) override
    {
        auto n = endless ? (juce::int64) numBytes
                         : juce::jlimit ((juce::int64) 0, (juce::int64) numBytes, (juce::int64) bytes.getSize() - position);
        n = std::min (n, (juce::int64) piece);
        if (endless)
            std::memset (buffer, 'x', (size_t) n);
        else if (n > 0)
            std::memcpy (buffer, static_cast<const char*> (bytes.getData()) + position, (size_t) n);
        position += n;
        if (numBytesRead != nullptr)
            *numBytesRead = (Steinberg::int32) n + overclaim;
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API write (void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesWritten) override
    {
        if (buffer == nullptr || numBytes < 0)
            return Steinberg::kInvalidArgument;
        if ((juce::int64) bytes.getSize() < position + numBytes)
            bytes.setSize ((size_t) (position + numBytes), true);
        std::memcpy (static_cast<char*> (bytes.getData()) + position, buffer, (size_t) numBytes);
        position += numBytes;
        if (numBytesWritten != nullptr)
            *numBytesWritten = numBytes;
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API seek (Steinberg::int64 pos, Steinberg::int32 mode, Steinberg::int64* result) override
    {
        if (! canSeek)
            return Steinberg::kResultFalse;
        const auto base = mode == kIBSeekSet ? 0 : (mode == kIBSeekCur ? position : (juce::int64) bytes.getSize());
        position = juce::jmax ((juce::int64) 0, base + pos);
        if (result != nullptr)
            *result = position;
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API tell (Steinberg::int64* pos) override
    {
        if (pos != nullptr)
            *pos = position;
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API getStreamSize (Steinberg::int64& size) override
    {
        size = (Steinberg::int64) bytes.getSize();
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API setStreamSize (Steinberg::int64 size) override
    {
        bytes.setSize ((size_t) size, true);
        return Steinberg::kResultOk;
    }

private:
    juce::int64 position = 0;
    int references = 1;
};

// A host's list of parameter changes for one block, as it hands one in (points the test adds) or
// out (points the plug-in adds). Queues and points live in vectors reserved up front.
class ChangeList final : public Steinberg::Vst::IParameterChanges
{
public:
    class Queue final : public Steinberg::Vst::IParamValueQueue
    {
    public:
        explicit Queue (Steinberg::Vst::ParamID i) : id (i) { points.reserve (64); }

        Steinberg::Vst::ParamID id;
        std::vector<std::pair<Steinberg::int32, Steinberg::Vst::ParamValue>> points;

        Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID, void** obj) override { *obj = nullptr; return Steinberg::kNoInterface; }
        Steinberg::uint32 PLUGIN_API addRef() override  { return 1; }
        Steinberg::uint32 PLUGIN_API release() override { return 1; }
        Steinberg::Vst::ParamID PLUGIN_API getParameterId() override { return id; }
        Steinberg::int32 PLUGIN_API getPointCount() override { return (Steinberg::int32) points.size(); }
        Steinberg::tresult PLUGIN_API getPoint (Steinberg::int32 index, Steinberg::int32& offset, Steinberg::Vst::ParamValue& value) override
        {
            if (index < 0 || index >= getPointCount())
                return Steinberg::kResultFalse;
            offset = points[(size_t) index].first;
            value = points[(size_t) index].second;
            return Steinberg::kResultTrue;
        }
        Steinberg::tresult PLUGIN_API addPoint (Steinberg::int32 offset, Steinberg::Vst::ParamValue value, Steinberg::int32& index) override
        {
            index = (Steinberg::int32) points.size();
            points.emplace_back (offset, value);
            return Steinberg::kResultTrue;
        }
    };

    ChangeList() { queues.reserve (64); }

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID, void** obj) override { *obj = nullptr; return Steinberg::kNoInterface; }
    Steinberg::uint32 PLUGIN_API addRef() override  { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }
    Steinberg::int32 PLUGIN_API getParameterCount() override { return (Steinberg::int32) queues.size(); }
    Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData (Steinberg::int32 index) override
    {
        return index >= 0 && index < getParameterCount() ? &queues[(size_t) index] : nullptr;
    }
    Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData (const Steinberg::Vst::ParamID& id, Steinberg::int32& index) override
    {
        for (size_t i = 0; i < queues.size(); ++i)
            if (queues[i].id == id)
                return &queues[(index = (Steinberg::int32) i)];
        if (queues.size() == queues.capacity())
            return nullptr;
        index = (Steinberg::int32) queues.size();
        return &queues.emplace_back (id);
    }

    // The last point of one parameter, if the list has any.
    std::optional<Steinberg::Vst::ParamValue> last (Steinberg::Vst::ParamID id) const
    {
        for (const auto& q : queues)
            if (q.id == id && ! q.points.empty())
                return q.points.back().second;
        return std::nullopt;
    }

    std::vector<Queue> queues;
};
#pragma GCC diagnostic pop

// One component and one edit controller of a built VST3 bundle, initialised without a host
// context, as a host has them before it connects them.
class Vst3Plugin
{
public:
    explicit Vst3Plugin (const juce::File& binary)
    {
        library = dlopen (binary.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr)
            return;
        auto entry = reinterpret_cast<bool (*) (void*)> (dlsym (library, "ModuleEntry"));
        auto getFactory = reinterpret_cast<Steinberg::IPluginFactory* (*) ()> (dlsym (library, "GetPluginFactory"));
        if (entry == nullptr || getFactory == nullptr || ! entry (library) || (factory = getFactory()) == nullptr)
            return;

        for (Steinberg::int32 i = 0; i < factory->countClasses(); ++i)
        {
            Steinberg::PClassInfo info {};
            factory->getClassInfo (i, &info);
            const bool isComponent = std::strcmp (info.category, "Audio Module Class") == 0;
            void* object = nullptr;
            factory->createInstance (info.cid, isComponent ? Steinberg::Vst::IComponent_iid : Steinberg::Vst::IEditController_iid, &object);
            if (isComponent)
                component = static_cast<Steinberg::Vst::IComponent*> (object);
            else
                controller = static_cast<Steinberg::Vst::IEditController*> (object);
        }
        if (component != nullptr)
            component->initialize (nullptr);
        if (controller != nullptr)
            controller->initialize (nullptr);
    }

    ~Vst3Plugin()
    {
        if (processor != nullptr)
        {
            processor->setProcessing (false);
            component->setActive (false);
            processor->release();
        }
        if (controller != nullptr)
        {
            controller->terminate();
            controller->release();
        }
        if (component != nullptr)
        {
            component->terminate();
            component->release();
        }
        if (factory != nullptr)
            factory->release();
        if (library != nullptr)
        {
            if (auto exit = reinterpret_cast<bool (*) ()> (dlsym (library, "ModuleExit")))
                exit();
            dlclose (library);
        }
    }

    bool loaded() const { return component != nullptr && controller != nullptr; }

    Steinberg::tresult setState (const juce::MemoryBlock& bytes)
    {
        ByteStream stream (bytes);
        return component->setState (&stream);
    }

    juce::MemoryBlock getState()
    {
        ByteStream stream;
        return component->getState (&stream) == Steinberg::kResultOk ? stream.bytes : juce::MemoryBlock();
    }

    // Component and controller introduced to each other, as a host does before it asks for the
    // editor (JUCE's controller reaches the processor that way).
    void connectParts()
    {
        void* a = nullptr;
        void* b = nullptr;
        if (component->queryInterface (Steinberg::Vst::IConnectionPoint_iid, &a) != Steinberg::kResultOk
            || controller->queryInterface (Steinberg::Vst::IConnectionPoint_iid, &b) != Steinberg::kResultOk)
            return;
        auto* componentPoint = static_cast<Steinberg::Vst::IConnectionPoint*> (a);
        auto* controllerPoint = static_cast<Steinberg::Vst::IConnectionPoint*> (b);
        componentPoint->connect (controllerPoint);
        controllerPoint->connect (componentPoint);
        componentPoint->release();
        controllerPoint->release();
    }

    // The component's audio side, as a host drives it: its main buses switched on, set up (any
    // maximum block length, even one no host should announce), activated, and fed blocks of
    // stereo audio in place.
    Steinberg::Vst::IAudioProcessor* audioProcessor()
    {
        if (processor == nullptr && component != nullptr)
        {
            void* object = nullptr;
            if (component->queryInterface (Steinberg::Vst::IAudioProcessor_iid, &object) == Steinberg::kResultOk)
                processor = static_cast<Steinberg::Vst::IAudioProcessor*> (object);
        }
        return processor;
    }

    Steinberg::tresult start (double sampleRate, Steinberg::int32 maximumBlock)
    {
        auto* p = audioProcessor();
        if (p == nullptr)
            return Steinberg::kNoInterface;
        component->setActive (false);
        // Hosts switch on the buses they feed; JUCE's wrapper leaves the others out.
        component->activateBus (Steinberg::Vst::kAudio, Steinberg::Vst::kInput, 0, true);
        component->activateBus (Steinberg::Vst::kAudio, Steinberg::Vst::kOutput, 0, true);
        Steinberg::Vst::ProcessSetup setup { Steinberg::Vst::kRealtime, Steinberg::Vst::kSample32, maximumBlock, sampleRate };
        const auto result = p->setupProcessing (setup);
        component->setActive (true);
        p->setProcessing (true);
        return result;
    }

    // As a host that routes a key: the main buses `mainChannels` wide and the second input bus
    // `keyChannels` wide, switched on (or off, for 0), with the component inactive meanwhile. What
    // the plug-in answered to the arrangement.
    Steinberg::tresult arrangeKey (int mainChannels, int keyChannels)
    {
        auto* p = audioProcessor();
        if (p == nullptr)
            return Steinberg::kNoInterface;
        const auto arrangement = [] (int channels) -> Steinberg::Vst::SpeakerArrangement
        {
            return channels == 0 ? 0 : (channels == 1 ? Steinberg::Vst::SpeakerArr::kMono
                                                     : (channels == 2 ? Steinberg::Vst::SpeakerArr::kStereo : Steinberg::Vst::SpeakerArr::k30Cine));
        };
        p->setProcessing (false);
        component->setActive (false);
        Steinberg::Vst::SpeakerArrangement ins[2] = { arrangement (mainChannels), arrangement (keyChannels) };
        Steinberg::Vst::SpeakerArrangement outs[1] = { arrangement (mainChannels) };
        const auto result = p->setBusArrangements (ins, 2, outs, 1);
        component->activateBus (Steinberg::Vst::kAudio, Steinberg::Vst::kInput, 1, keyChannels > 0);
        component->setActive (true);
        p->setProcessing (true);
        return result;
    }

    // In place on `channels`; with `key`, a second input bus of `keyChannels` (a host may hand
    // over one whatever it arranged).
    Steinberg::tresult process (float* const* channels, Steinberg::int32 numChannels, Steinberg::int32 numSamples,
                                Steinberg::Vst::IParameterChanges* changesIn = nullptr, Steinberg::Vst::IParameterChanges* changesOut = nullptr,
                                float* const* key = nullptr, Steinberg::int32 keyChannels = 0)
    {
        Steinberg::Vst::AudioBusBuffers in[2] {}, out {};
        in[0].numChannels = out.numChannels = numChannels;
        in[0].channelBuffers32 = out.channelBuffers32 = const_cast<float**> (channels);
        in[1].numChannels = keyChannels;
        in[1].channelBuffers32 = const_cast<float**> (key);
        Steinberg::Vst::ProcessData data;
        data.processMode = Steinberg::Vst::kRealtime;
        data.symbolicSampleSize = Steinberg::Vst::kSample32;
        data.numSamples = numSamples;
        data.numInputs = key != nullptr ? 2 : 1;
        data.numOutputs = 1;
        data.inputs = in;
        data.outputs = &out;
        data.inputParameterChanges = changesIn;
        data.outputParameterChanges = changesOut;
        return audioProcessor()->process (data);
    }

    Steinberg::Vst::IComponent* component = nullptr;
    Steinberg::Vst::IEditController* controller = nullptr;

private:
    Steinberg::Vst::IAudioProcessor* processor = nullptr;

    void* library = nullptr;
    Steinberg::IPluginFactory* factory = nullptr;

    JUCE_DECLARE_NON_COPYABLE (Vst3Plugin)
};

// The binary inside a bundle, for this platform.
inline juce::File binaryOf (const juce::File& bundle)
{
    return bundle.getChildFile ("Contents/x86_64-linux").getChildFile (bundle.getFileNameWithoutExtension() + ".so");
}

//==============================================================================
// The containers, byte by byte.
inline void bigEndian (juce::MemoryOutputStream& out, juce::uint32 value) { out.writeIntBigEndian ((int) value); }

// JUCE's private trailer after a chunk: eight bytes, the private data, its length, the name.
inline void trailer (juce::MemoryOutputStream& out, const juce::MemoryBlock& privateData)
{
    out.writeInt64 (0);
    out << privateData;
    out.writeInt64 ((juce::int64) privateData.getSize());
    out << "JUCEPrivateData";
}

// A VST2 bank holding `chunk` as one opaque chunk, with its size field as given (or the chunk's).
inline juce::MemoryBlock bank (juce::uint32 uniqueId, juce::uint32 version, const juce::MemoryBlock& chunk,
                               std::optional<juce::uint32> sizeField = std::nullopt, const char* kind = "FBCh")
{
    juce::MemoryOutputStream out;
    for (auto value : { juce::ByteOrder::bigEndianInt ("CcnK"), (juce::uint32) (152 + chunk.getSize()),
                        juce::ByteOrder::bigEndianInt (kind), 2u, uniqueId, version, 0u, 0u })
        bigEndian (out, value);
    out.writeRepeatedByte (0, 124);
    bigEndian (out, sizeField.value_or ((juce::uint32) chunk.getSize()));
    out << chunk;
    return out.getMemoryBlock();
}

// "VstW", the header length, version 1 and the bypass flag, then what follows.
inline juce::MemoryBlock vstW (const juce::MemoryBlock& following, juce::uint32 headerLength = 8, bool bypassed = false)
{
    juce::MemoryOutputStream out;
    for (auto value : { juce::ByteOrder::bigEndianInt ("VstW"), headerLength, 1u, bypassed ? 1u : 0u })
        bigEndian (out, value);
    out << following;
    return out.getMemoryBlock();
}

// A VST3 preset file: the 48-byte header, then each chunk, then the chunk list, whose offset is
// the header's last field unless `listOffset` says otherwise.
struct PresetChunk
{
    const char* id;
    juce::MemoryBlock data;
};
inline juce::MemoryBlock presetFile (const std::vector<PresetChunk>& chunks, std::optional<juce::uint64> listOffset = std::nullopt)
{
    juce::MemoryOutputStream out;
    out << "VST3";
    out.writeInt (1);
    out.writeRepeatedByte ('0', 32);
    out.writeInt64 (0);
    std::vector<juce::int64> offsets;
    for (const auto& c : chunks)
    {
        offsets.push_back ((juce::int64) out.getDataSize());
        out << c.data;
    }
    const auto list = (juce::uint64) out.getDataSize();
    out << "List";
    out.writeInt ((int) chunks.size());
    for (size_t i = 0; i < chunks.size(); ++i)
    {
        out.write (chunks[i].id, 4);
        out.writeInt64 (offsets[i]);
        out.writeInt64 ((juce::int64) chunks[i].data.getSize());
    }
    auto file = out.getMemoryBlock();
    const auto offset = juce::ByteOrder::swapIfBigEndian (listOffset.value_or (list));
    file.copyFrom (&offset, 40, 8);
    return file;
}
}

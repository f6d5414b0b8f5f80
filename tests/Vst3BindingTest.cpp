// The built VST3 bundles as a VST3 host meets them: the factory and its two classes (IDs derived
// from the VST2 identity, so the VST3 version replaces the VST2 one), and the component state in
// the VST2-compatible bank layout, which VST2 and VST3 builds exchange. Both plug-ins.
#include "BothPlugins.h"
#include "HostileStates.h"
#include "HostileVst3States.h"
#include "ProjectVersion.h"
#include "TestSupport.h"
#include "Vst2Host.h"
#include "Vst3Host.h"
#include "Vst3HostedState.h"
#include "fuzz/Reproducers.h"

#include <pluginterfaces/vst/ivsthostapplication.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <dlfcn.h>
#include <pluginterfaces/base/ipluginbase.h>


namespace
{
using test_support::PluginUnderTest;
using vst3_hosted::componentState;
using vst3_hosted::setComponentState;

juce::File binaryOf (const PluginUnderTest& plugin) { return vst3_host::binaryOf (juce::File (plugin.bundles.vst3)); }
int numParametersOf (const PluginUnderTest& plugin) { return plugin.entry.description.numParameters; }

class Vst3Binding : public ::testing::TestWithParam<PluginUnderTest> {};

// A class ID from its VST2 identity: "VST" (component) or "VSE" (controller) as %06X, the VST2
// unique ID as %08X, then the first nine bytes of the lower-cased name as %02X each (zero
// padded), the 32 digits read two at a time.
std::array<juce::uint8, 16> expectedClassId (bool controller, juce::uint32 uniqueId, const char* name)
{
    char text[40] = {};
    std::snprintf (text, sizeof text, "%06X%08X", ('V' << 16) | ('S' << 8) | (controller ? 'E' : 'T'), uniqueId);
    const auto length = std::strlen (name);
    for (size_t i = 0; i < 9; ++i)
    {
        auto c = (unsigned char) (i < length ? name[i] : 0);
        if (c >= 'A' && c <= 'Z')
            c = (unsigned char) (c + 'a' - 'A');
        std::snprintf (text + 14 + 2 * i, 3, "%02X", c);
    }

    std::array<juce::uint8, 16> id {};
    for (size_t i = 0; i < 16; ++i)
        id[i] = (juce::uint8) std::stoi (std::string (text + 2 * i, 2), nullptr, 16);
    return id;
}

juce::uint32 bigEndianAt (const juce::MemoryBlock& block, size_t offset)
{
    return juce::ByteOrder::bigEndianInt (static_cast<const char*> (block.getData()) + offset);
}

std::unique_ptr<juce::AudioPluginInstance> loadVst3 (const PluginUnderTest& plugin)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, plugin.bundles.vst3);
    if (types.isEmpty())
        return nullptr;
    juce::String error;
    return format.createInstanceFromDescription (*types[0], 48000.0, 256, error);
}

// The VST2-compatible container around a state blob, built here from the byte table.
juce::MemoryBlock containerFor (const PluginUnderTest& plugin, const juce::MemoryBlock& blob)
{
    juce::MemoryOutputStream out;
    for (auto value : { juce::ByteOrder::bigEndianInt ("VstW"), 8u, 1u, 0u,
                        juce::ByteOrder::bigEndianInt ("CcnK"), (juce::uint32) (152 + blob.getSize()),
                        juce::ByteOrder::bigEndianInt ("FBCh"), 2u, plugin.identity.pluginCode, project_version::code, 0u })
        out.writeIntBigEndian ((int) value);
    for (int i = 0; i < 128; ++i)
        out.writeByte (0);
    out.writeIntBigEndian ((int) blob.getSize());
    out.write (blob.getData(), blob.getSize());
    return out.getMemoryBlock();
}
} // namespace

TEST_P (Vst3Binding, FactoryAndClassesCarryTheVst2Identity)
{
    const auto& plugin = GetParam();
    void* library = dlopen (binaryOf (plugin).getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (library, nullptr) << dlerror();

    using ModuleEntry = bool (*) (void*);
    using ModuleExit = bool (*) ();
    using GetFactory = Steinberg::IPluginFactory* (*) ();
    auto entry = reinterpret_cast<ModuleEntry> (dlsym (library, "ModuleEntry"));
    auto exit = reinterpret_cast<ModuleExit> (dlsym (library, "ModuleExit"));
    auto getFactory = reinterpret_cast<GetFactory> (dlsym (library, "GetPluginFactory"));
    ASSERT_TRUE (entry != nullptr && exit != nullptr && getFactory != nullptr);
    ASSERT_TRUE (entry (library));

    auto* factory = getFactory();
    ASSERT_NE (factory, nullptr);

    Steinberg::PFactoryInfo info {};
    ASSERT_EQ (factory->getFactoryInfo (&info), Steinberg::kResultOk);
    EXPECT_STREQ (info.vendor, plugin.identity.manufacturer);
    EXPECT_STREQ (info.url, plugin.identity.website);
    EXPECT_STREQ (info.email, plugin.identity.email);
    EXPECT_EQ (info.flags, 0x10);   // Unicode strings

    Steinberg::IPluginFactory2* factory2 = nullptr;
    ASSERT_EQ (factory->queryInterface (Steinberg::IPluginFactory2::iid, reinterpret_cast<void**> (&factory2)), Steinberg::kResultOk);

    ASSERT_EQ (factory->countClasses(), 2);
    struct Expected { const char* category; bool controller; };
    const Expected expected[] = { { "Audio Module Class", false }, { "Component Controller Class", true } };

    for (int i = 0; i < 2; ++i)
    {
        Steinberg::PClassInfo2 c {};
        ASSERT_EQ (factory2->getClassInfo2 (i, &c), Steinberg::kResultOk);
        SCOPED_TRACE (c.category);
        EXPECT_STREQ (c.category, expected[i].category);
        EXPECT_STREQ (c.name, plugin.identity.name);
        EXPECT_STREQ (c.subCategories, plugin.identity.vst3Categories);
        EXPECT_STREQ (c.vendor, plugin.identity.manufacturer);
        EXPECT_STREQ (c.version, project_version::text);
        EXPECT_STREQ (c.sdkVersion, "VST 3.7.2");   // the SDK inside Debian's JUCE
        EXPECT_EQ (c.classFlags, 0u);
        EXPECT_EQ (c.cardinality, Steinberg::PClassInfo::kManyInstances);

        const auto id = expectedClassId (expected[i].controller, plugin.identity.pluginCode, plugin.identity.name);
        EXPECT_EQ (std::memcmp (c.cid, id.data(), 16), 0)
            << juce::String::toHexString (c.cid, 16) << " vs " << juce::String::toHexString (id.data(), 16);
    }

    factory2->release();
    factory->release();
    exit();
    dlclose (library);
}

TEST_P (Vst3Binding, ComponentStateIsTheVst2BankAroundTheBlob)
{
    const auto& plugin = GetParam();
    auto hosted = loadVst3 (plugin);
    ASSERT_NE (hosted, nullptr);

    auto reference = plugin.create();
    for (int i = 0; i < numParametersOf (plugin); ++i)
    {
        hosted->getParameters()[hostIndexOf (plugin.entry.description, i)]->setValue (0.09f * (float) (i % 12));
        reference->setParameter (i, 0.09f * (float) (i % 12));
    }
    juce::MemoryBlock blob;
    reference->getStateInformation (blob);

    const auto state = componentState (*hosted);
    // JUCE's VST3 wrapper appends its own trailer to the chunk (its bypass flag, ending in
    // "JUCEPrivateData"); readers of the blob stop at the blob's own length.
    const juce::String trailerMagic ("JUCEPrivateData");
    ASSERT_GT (state.getSize(), 176 + blob.getSize());
    const auto chunkSize = state.getSize() - 176;
    EXPECT_EQ (juce::String (static_cast<const char*> (state.getData()) + state.getSize() - 15, 15), trailerMagic);

    struct Field { size_t offset; juce::uint32 value; };
    for (const auto& f : { Field { 0, juce::ByteOrder::bigEndianInt ("VstW") }, Field { 4, 8 }, Field { 8, 1 }, Field { 12, 0 },
                           Field { 16, juce::ByteOrder::bigEndianInt ("CcnK") }, Field { 20, (juce::uint32) (state.getSize() - 24) },
                           Field { 24, juce::ByteOrder::bigEndianInt ("FBCh") }, Field { 28, 2 },
                           Field { 32, plugin.identity.pluginCode }, Field { 36, project_version::code }, Field { 40, 0 },
                           Field { 172, (juce::uint32) chunkSize } })
        EXPECT_EQ (bigEndianAt (state, f.offset), f.value) << "offset " << f.offset;

    for (size_t i = 44; i < 172; ++i)
        ASSERT_EQ (static_cast<const char*> (state.getData())[i], 0) << "reserved byte " << i;

    EXPECT_EQ (std::memcmp (static_cast<const char*> (state.getData()) + 176, blob.getData(), blob.getSize()), 0);
}

TEST_P (Vst3Binding, StatesMoveBetweenTheVst2AndVst3Builds)
{
    const auto& plugin = GetParam();
    const int n = numParametersOf (plugin);

    // VST2 -> VST3: the chunk a VST2 host saved, in the container a VST3 host hands over.
    {
        vst2_host::Vst2Plugin vst2 (plugin.bundles.vst2);
        ASSERT_NE (vst2.effect, nullptr) << dlerror();
        for (int i = 0; i < n; ++i)
            vst2.effect->setParameter (vst2.effect, hostIndexOf (plugin.entry.description, i), 0.9f - 0.07f * (float) (i % 12));
        const auto chunk = vst2.chunk (false);

        auto hosted = loadVst3 (plugin);
        ASSERT_NE (hosted, nullptr);
        setComponentState (*hosted, containerFor (plugin, chunk));
        for (int i = 0; i < n; ++i)
            EXPECT_EQ (hosted->getParameters()[hostIndexOf (plugin.entry.description, i)]->getValue(), 0.9f - 0.07f * (float) (i % 12)) << i;
    }

    // VST3 -> VST2: the chunk inside the VST3 state goes to a VST2 instance as is.
    {
        auto hosted = loadVst3 (plugin);
        ASSERT_NE (hosted, nullptr);
        for (int i = 0; i < n; ++i)
            hosted->getParameters()[hostIndexOf (plugin.entry.description, i)]->setValue (0.05f + 0.08f * (float) (i % 12));
        const auto state = componentState (*hosted);
        ASSERT_GT (state.getSize(), 176u);
        const juce::MemoryBlock chunk (static_cast<const char*> (state.getData()) + 176, state.getSize() - 176);

        vst2_host::Vst2Plugin vst2 (plugin.bundles.vst2);
        ASSERT_NE (vst2.effect, nullptr);
        vst2.setChunk (chunk, false);
        for (int i = 0; i < n; ++i)
            EXPECT_EQ (vst2.effect->getParameter (vst2.effect, hostIndexOf (plugin.entry.description, i)), 0.05f + 0.08f * (float) (i % 12)) << i;
    }
}

// The same hostile blobs inside the container a VST3 host hands over: restoring returns, and the
// state is read as it means or ignored whole. (The multi-megabyte ones are left to the VST2 test:
// JUCE's host takes seconds to wrap them in base64.) VST3 hosts see normalised values within
// 0..1, so an infinite value shows as 1.
TEST_P (Vst3Binding, HostileStatesAreIgnoredWholeOrReadAsTheyMean)
{
    const auto& plugin = GetParam();
    auto hosted = loadVst3 (plugin);
    ASSERT_NE (hosted, nullptr);
    auto* first = hosted->getParameters()[0];
    const auto firstKey = plugin.create()->getParameterName (0).toStdString();
    const auto valid = "<" + std::string (plugin.key) + " " + firstKey + "=\"0.7\"/>";

    for (const auto& hostile : hostile_states::all (plugin.key, firstKey))
    {
        if (hostile.blob.getSize() > (1 << 20))
            continue;
        SCOPED_TRACE (hostile.name);
        setComponentState (*hosted, containerFor (plugin, hostile_states::blobFor (valid)));
        ASSERT_EQ (first->getValue(), 0.7f);
        setComponentState (*hosted, containerFor (plugin, hostile.blob));
        EXPECT_EQ (first->getValue(), juce::jlimit (0.0f, 1.0f, hostile.firstParameter.value_or (0.7f)));
    }
}

// What a host hands the component's setState straight from a session or preset file, through the
// factory of the built bundle: every layout JUCE's component reads, and damaged ones (some once
// crashed the host inside JUCE's reader). Each is read as it means, or ignored whole and reported
// as not loaded. The edit controller's own state calls take the same bytes and change nothing.
TEST_P (Vst3Binding, DamagedContainersAreIgnoredWholeOrReadAsTheyMean)
{
    const auto& plugin = GetParam();
    vst3_host::Vst3Plugin vst3 (binaryOf (plugin));
    ASSERT_TRUE (vst3.loaded());

    const auto firstKey = plugin.create()->getParameterName (0).toStdString();
    // The container JUCE writes, with the bypass off.
    const auto baseline = vst3_host::vstW (vst3_host::bank (plugin.identity.pluginCode, project_version::code,
        hostile_vst3_states::withTrailer (hostile_states::blobFor ("<" + std::string (plugin.key) + " " + firstKey + "=\"0.7\"/>"),
                                          hostile_vst3_states::privateData (false))));

    // The first parameter as the component's own state says, read by the processor in-process.
    const auto firstParameter = [&]
    {
        const auto state = vst3.getState();
        auto reader = plugin.create();
        reader->setStateInformation (static_cast<const char*> (state.getData()) + 176, (int) state.getSize() - 176);
        return reader->getParameter (0);
    };
    const auto bypassFlag = [&] { return bigEndianAt (vst3.getState(), 12); };

    for (const auto& c : hostile_vst3_states::all (plugin.key, firstKey, plugin.identity.pluginCode))
    {
        SCOPED_TRACE (c.name);
        ASSERT_EQ (vst3.setState (baseline), Steinberg::kResultTrue);
        ASSERT_EQ (firstParameter(), 0.7f);
        ASSERT_EQ (bypassFlag(), 0u);

        const auto before = vst3.getState();
        const auto result = vst3.setState (c.bytes);
        if (c.firstParameter)
        {
            EXPECT_EQ (result, Steinberg::kResultTrue);
            EXPECT_EQ (firstParameter(), *c.firstParameter);
            EXPECT_EQ (bypassFlag(), c.name.find ("bypass on") != std::string::npos ? 1u : 0u);
        }
        else
        {
            EXPECT_EQ (result, Steinberg::kResultFalse);
            EXPECT_EQ (vst3.getState(), before);
        }

        const auto restored = vst3.getState();
        vst3_host::ByteStream stream (c.bytes);
        vst3.controller->setComponentState (&stream);
        stream.seek (0, Steinberg::IBStream::kIBSeekSet, nullptr);
        vst3.controller->setState (&stream);
        EXPECT_EQ (vst3.getState(), restored);
    }
}

// Hosts' streams differ: some hand a state over in pieces, some cannot seek, a broken one may hand
// over bytes for ever or claim more than it was asked for. The component reads what is there,
// never more than a state can be, and reports a stream it cannot read as not loaded.
TEST_P (Vst3Binding, StatesAreReadFromAnyHostStream)
{
    const auto& plugin = GetParam();
    vst3_host::Vst3Plugin vst3 (binaryOf (plugin));
    ASSERT_TRUE (vst3.loaded());

    const auto valid = hostile_vst3_states::all (plugin.key, plugin.create()->getParameterName (0).toStdString(),
                                                 plugin.identity.pluginCode)[0].bytes;
    const auto before = vst3.getState();

    struct Case { const char* name; std::function<void (vst3_host::ByteStream&)> shape; bool loads; };
    const Case cases[] = {
        { "in pieces of 7 bytes", [] (auto& s) { s.piece = 7; }, true },
        { "cannot seek", [] (auto& s) { s.canSeek = false; }, false },
        { "hands over bytes for ever", [] (auto& s) { s.endless = true; }, false },
        { "claims more than it was asked for", [] (auto& s) { s.overclaim = 1 << 20; }, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        vst3_host::ByteStream stream (valid);
        c.shape (stream);
        EXPECT_EQ (vst3.component->setState (&stream), c.loads ? Steinberg::kResultTrue : Steinberg::kResultFalse);
        EXPECT_EQ (vst3.getState() == before, ! c.loads);
        ASSERT_EQ (vst3.setState (before), Steinberg::kResultTrue);
    }
    EXPECT_EQ (vst3.component->setState (nullptr), Steinberg::kInvalidArgument);
}

// The VST3 fuzz targets' checks (states, sessions) on their seeds and on every reproducer kept for them.
TEST_P (Vst3Binding, StateFuzzSeedsAndReproducersPass)
{
    const auto& plugin = GetParam();
    fuzz_checks::checkSeedsAndReproducers ((std::string ("fuzz_vst3state_") + plugin.key).c_str(), fuzz_checks::restoreVst3State, plugin,
                                           fuzz_checks::vst3StateSeeds (plugin));
    fuzz_checks::checkSeedsAndReproducers ((std::string ("fuzz_vst3session_") + plugin.key).c_str(), fuzz_checks::automateVst3, plugin,
                                           fuzz_checks::vst3SessionSeeds());
}

// Non-finite values a VST3 host sends as parameter changes leave the output finite.
TEST_P (Vst3Binding, HostileParameterValuesKeepTheOutputFinite)
{
    const auto& plugin = GetParam();
    auto hosted = loadVst3 (plugin);
    ASSERT_NE (hosted, nullptr);
    hosted->prepareToPlay (48000.0, 256);
    juce::MidiBuffer midi;
    juce::Random random (5);

    for (int index = 0; index < numParametersOf (plugin); ++index)
        for (float value : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -1.0e30f })
        {
            SCOPED_TRACE (testing::Message() << "index " << index << " = " << value);
            hosted->getParameters()[hostIndexOf (plugin.entry.description, index)]->setValue (value);
            for (int block = 0; block < 3; ++block)
            {
                juce::AudioBuffer<float> buffer (2, 256);
                for (int ch = 0; ch < 2; ++ch)
                    for (int k = 0; k < 256; ++k)
                        buffer.setSample (ch, k, random.nextFloat() * 2.0f - 1.0f);
                hosted->processBlock (buffer, midi);
                for (int ch = 0; ch < 2; ++ch)
                    for (int k = 0; k < 256; ++k)
                        ASSERT_TRUE (std::isfinite (buffer.getSample (ch, k)));
            }
            hosted->getParameters()[hostIndexOf (plugin.entry.description, index)]->setValue (0.5f);
        }
    hosted->releaseResources();
}

// A host may pass blocks longer than the maximum it announced, or announce a maximum of 0 or
// less: every block comes out as the processor in-process makes it from the same block whole,
// the glides to a newly restored state spanning it (and the sanitizer build finds no overrun).
TEST_P (Vst3Binding, BlocksLongerThanAnnouncedComeOutAsOneBlock)
{
    const auto& plugin = GetParam();
    struct Case
    {
        Steinberg::int32 announced;
        std::vector<Steinberg::int32> blocks;
    };
    const Case cases[] = {
        { 512, { 512, 1024, 4096, 513, 512, 100003 } },
        { 0, { 512, 1024, 7 } },
        { -1, { 512, 2000 } },
        { 64, { 65, 600, 64 } },
        { std::numeric_limits<Steinberg::int32>::max(), { 70000, 1 } },
        { std::numeric_limits<Steinberg::int32>::min(), { 4096 } },
    };
    juce::Random random (21);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "announced " << c.announced);
        vst3_host::Vst3Plugin vst3 (binaryOf (plugin));
        ASSERT_TRUE (vst3.loaded());
        ASSERT_EQ (vst3.start (48000.0, c.announced), Steinberg::kResultTrue);
        auto reference = plugin.createWith (2, 48000.0, 512);

        for (auto n : c.blocks)
        {
            SCOPED_TRACE (testing::Message() << "block of " << n);
            // A new state before each block: every gain glides across it.
            auto settings = plugin.create();
            for (int i = 0; i < numParametersOf (plugin); ++i)
                settings->setParameter (i, random.nextFloat());
            juce::MemoryBlock blob;
            settings->getStateInformation (blob);
            ASSERT_EQ (vst3.setState (containerFor (plugin, blob)), Steinberg::kResultTrue);
            reference->setStateInformation (blob.getData(), (int) blob.getSize());

            juce::AudioBuffer<float> hosted (2, n), expected (2, n);
            for (int ch = 0; ch < 2; ++ch)
                for (int k = 0; k < n; ++k)
                    hosted.setSample (ch, k, random.nextFloat() * 1.6f - 0.8f);
            expected.makeCopyOf (hosted);
            ASSERT_EQ (vst3.process (hosted.getArrayOfWritePointers(), 2, n), Steinberg::kResultTrue);
            juce::MidiBuffer midi;
            reference->processBlock (expected, midi);
            for (int ch = 0; ch < 2; ++ch)
                for (int k = 0; k < n; ++k)
                    ASSERT_EQ (test_support::bitsOf (hosted.getSample (ch, k)), test_support::bitsOf (expected.getSample (ch, k)))
                        << "channel " << ch << " sample " << k;
        }
    }
}

// A plug-in's meters (++quelvox's gain reduction, ++varimo's correlation) are read-only, never
// automatable parameters after its own (IDs from the keys "gainreduction" and "correlation"),
// handed out with the blocks in which they moved: the values the processor in-process shows after
// the same audio. A host writing one changes nothing.
TEST_P (Vst3Binding, MetersAreReadOnlyParametersHandedOutWithTheBlocks)
{
    const auto& plugin = GetParam();
    const bool reports = plugin.entry.description.reportsGainReduction;
    const auto idOf = [] (const char* key) { return (Steinberg::Vst::ParamID) juce::String (key).hashCode() & 0x7fffffffu; };
    const auto meterId = idOf ("gainreduction");
    std::vector<Steinberg::Vst::ParamID> expectedMeters;
    if (reports)
        expectedMeters.push_back (meterId);
    if (plugin.entry.description.reportsCorrelation)
        expectedMeters.push_back (idOf ("correlation"));

    vst3_host::Vst3Plugin vst3 (binaryOf (plugin)), written (binaryOf (plugin));
    ASSERT_TRUE (vst3.loaded() && written.loaded());
    vst3.connectParts();
    std::vector<Steinberg::Vst::ParamID> meters;
    for (Steinberg::int32 i = 0; i < vst3.controller->getParameterCount(); ++i)
    {
        Steinberg::Vst::ParameterInfo info {};
        ASSERT_EQ (vst3.controller->getParameterInfo (i, info), Steinberg::kResultOk);
        if ((info.flags & Steinberg::Vst::ParameterInfo::kIsReadOnly) != 0)
        {
            EXPECT_EQ (i, hostIndexOf (plugin.entry.description, numParametersOf (plugin) + (int) meters.size()));
            meters.push_back (info.id);
            EXPECT_EQ (info.flags & Steinberg::Vst::ParameterInfo::kCanAutomate, 0);
        }
    }
    EXPECT_EQ (meters, expectedMeters);

    // Settings that turn a loud signal well down where the plug-in compresses at all.
    auto settings = plugin.create();
    for (int i = 0; i < numParametersOf (plugin); ++i)
        if (settings->getParameterName (i) == "ratio" || settings->getParameterName (i) == "threshold")
            settings->setParameter (i, 0.0f);
    juce::MemoryBlock blob;
    settings->getStateInformation (blob);
    auto reference = plugin.createWith (2, 48000.0, 256);
    reference->setStateInformation (blob.getData(), (int) blob.getSize());
    for (auto* host : { &vst3, &written })
    {
        ASSERT_EQ (host->setState (containerFor (plugin, blob)), Steinberg::kResultTrue);
        ASSERT_EQ (host->start (48000.0, 256), Steinberg::kResultTrue);
    }

    juce::Random random (8);
    int blocksWithMeter = 0;
    constexpr int blocks = 600;   // the release takes about 1.7 s to bring back 57 dB
    for (int block = 0; block < blocks; ++block)
    {
        SCOPED_TRACE (testing::Message() << "block " << block);
        const float level = block < 20 ? 0.9f : 0.0f;   // loud, then silence until the meter rests
        juce::AudioBuffer<float> audio (2, 256), again (2, 256), expected (2, 256);
        for (int ch = 0; ch < 2; ++ch)
            for (int k = 0; k < 256; ++k)
                audio.setSample (ch, k, level * (random.nextFloat() * 2.0f - 1.0f));
        again.makeCopyOf (audio);
        expected.makeCopyOf (audio);

        vst3_host::ChangeList out, hostWrites, ignored;
        int queueIndex = 0, pointIndex = 0;
        hostWrites.addParameterData (meterId, queueIndex)->addPoint (0, 1.0, pointIndex);
        ASSERT_EQ (vst3.process (audio.getArrayOfWritePointers(), 2, 256, nullptr, &out), Steinberg::kResultTrue);
        ASSERT_EQ (written.process (again.getArrayOfWritePointers(), 2, 256, &hostWrites, &ignored), Steinberg::kResultTrue);
        juce::MidiBuffer midi;
        reference->processBlock (expected, midi);

        for (int ch = 0; ch < 2; ++ch)
            for (int k = 0; k < 256; ++k)
                ASSERT_EQ (test_support::bitsOf (again.getSample (ch, k)), test_support::bitsOf (audio.getSample (ch, k)));

        for (auto* meter : reference->meterParameters())
            if (const auto value = out.last (idOf (meter->getParameterID().toRawUTF8())))
            {
                EXPECT_EQ ((float) *value, meter->getValue()) << meter->getParameterID();
            }

        const auto reported = out.last (meterId);
        if (! reports)
        {
            EXPECT_FALSE (reported.has_value());
            continue;
        }
        const float now = reference->parameterObject (numParametersOf (plugin))->getValue();
        if (reported)
        {
            ++blocksWithMeter;
            EXPECT_EQ ((float) *reported, now);
        }
        if (block == 10)
        {
            EXPECT_GT (now * 96.0f, 20.0f) << "a loud signal through a strong compressor";
        }
        if (block == blocks - 1)
        {
            EXPECT_EQ (now, 0.0f);
            EXPECT_FALSE (reported.has_value()) << "a meter at rest is not handed out again";
        }
    }
    if (reports)
    {
        EXPECT_GT (blocksWithMeter, 20);
    }
}

INSTANTIATE_TEST_SUITE_P (BothPlugins, Vst3Binding, test_support::bothPlugins(), test_support::pluginName);

namespace
{
// A host's component handler that, like Ardour 7, holds a lock of its own while it hands the
// controller a state and takes the same lock in restartComponent: it counts the calls made while
// the lock is held (each would have frozen that host) and those made after. (The SDK's interfaces
// have no virtual destructors by design.)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
class LockingHandler final : public Steinberg::Vst::IComponentHandler
{
public:
    std::atomic<bool> loading { false };
    std::atomic<int> callsWhileLoading { 0 }, callsAfter { 0 };

    Steinberg::tresult PLUGIN_API beginEdit (Steinberg::Vst::ParamID) override { return Steinberg::kResultOk; }
    Steinberg::tresult PLUGIN_API performEdit (Steinberg::Vst::ParamID, Steinberg::Vst::ParamValue) override { return Steinberg::kResultOk; }
    Steinberg::tresult PLUGIN_API endEdit (Steinberg::Vst::ParamID) override { return Steinberg::kResultOk; }
    Steinberg::tresult PLUGIN_API restartComponent (Steinberg::int32 flags) override
    {
        if ((flags & Steinberg::Vst::kParamValuesChanged) != 0)
            ++(loading ? callsWhileLoading : callsAfter);
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID asked, void** obj) override
    {
        if (Steinberg::FUnknownPrivate::iidEqual (asked, Steinberg::Vst::IComponentHandler::iid)
            || Steinberg::FUnknownPrivate::iidEqual (asked, Steinberg::FUnknown::iid))
        {
            *obj = this;
            return Steinberg::kResultOk;
        }
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }
};
#pragma GCC diagnostic pop
} // namespace

namespace
{
// The host application a controller is initialised with: only its name matters here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
class NamedHost final : public Steinberg::Vst::IHostApplication
{
public:
    explicit NamedHost (const char* n) : name (n) {}

    Steinberg::tresult PLUGIN_API getName (Steinberg::Vst::String128 out) override
    {
        Steinberg::Vst::String128 text {};
        for (size_t i = 0; i < name.size() && i < 127; ++i)
            text[i] = (Steinberg::Vst::TChar) name[i];
        std::memcpy (out, text, sizeof text);
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API createInstance (Steinberg::TUID, Steinberg::TUID, void** obj) override
    {
        *obj = nullptr;
        return Steinberg::kResultFalse;
    }
    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID asked, void** obj) override
    {
        if (Steinberg::FUnknownPrivate::iidEqual (asked, Steinberg::Vst::IHostApplication::iid)
            || Steinberg::FUnknownPrivate::iidEqual (asked, Steinberg::FUnknown::iid))
        {
            *obj = this;
            return Steinberg::kResultOk;
        }
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

private:
    std::string name;
};
#pragma GCC diagnostic pop
} // namespace

// A host loading a session or a preset hands the controller the component's state. Ardour holds
// a lock around that call which its restartComponent takes again (a VST3 preset chosen from its
// menu froze it): there the controller never calls back from inside the call, and still tells
// the host that the values changed once the call has returned, so that its controls show the
// state. Any other host gets JUCE's call from inside, as it always did.
TEST_P (Vst3Binding, LoadingAStateCallsBackIntoArdourOnlyAfterTheCall)
{
    const auto& plugin = GetParam();
    auto source = plugin.create();
    source->setParameter (1, 0.2f);
    juce::MemoryBlock blob;
    source->getStateInformation (blob);
    const auto state = containerFor (plugin, blob);

    for (const char* hostName : { "Ardour", "Some other host" })
    {
        SCOPED_TRACE (hostName);
        const bool ardour = juce::String (hostName) == "Ardour";
        // The host outlives the plug-in, which holds it until it is terminated.
        NamedHost host (hostName);
        vst3_host::Vst3Plugin vst3 (binaryOf (plugin));
        ASSERT_TRUE (vst3.loaded());
        vst3.controller->terminate();
        ASSERT_EQ (vst3.controller->initialize (&host), Steinberg::kResultOk);
        vst3.connectParts();
        LockingHandler handler;
        ASSERT_EQ (vst3.controller->setComponentHandler (&handler), Steinberg::kResultOk);
        ASSERT_EQ (vst3.setState (state), Steinberg::kResultOk);

        vst3_host::ByteStream stream (state);
        // (JUCE's controller answers kNotImplemented, its SDK base class's answer, in every host.)
        handler.loading = true;
        vst3.controller->setComponentState (&stream);
        handler.loading = false;
        EXPECT_EQ (handler.callsWhileLoading.load() > 0, ! ardour);

        // The plug-in's message thread delivers the news to Ardour.
        for (int i = 0; i < 200 && ardour && handler.callsAfter.load() == 0; ++i)
            juce::Thread::sleep (10);
        if (ardour)
        {
            EXPECT_GE (handler.callsAfter.load(), 1);
        }
        vst3.controller->setComponentHandler (nullptr);
    }
}

// The AAX binding's rules: descriptions per channel configuration, the collection, parameters,
// the master bypass parameter and the state chunk.
#include "QuelvoxAudioProcessor.h"
#include "QuelvoxIdentity.h"
#include "VarimoAudioProcessor.h"
#include "VarimoIdentity.h"
#include "ProjectVersion.h"
#include "aax/AaxLayer.h"

#include <gtest/gtest.h>

using namespace aax_layer;

// Varimo gets one description and Quelvox two, one per channel configuration. Each configuration
// keeps the plug-in's product ID, while its native and AudioSuite IDs step with the
// configuration's index.
TEST (AaxLayer, OneDescriptionPerChannelConfiguration)
{
    const auto v = describe (varimo::identity, varimo::description);
    ASSERT_EQ (v.configurations.size(), 1u);
    EXPECT_EQ (v.category, varimo::identity.aaxCategory);

    const auto q = describe (quelvox::identity, quelvox::description);
    ASSERT_EQ (q.configurations.size(), 2u);
    EXPECT_EQ (q.category, quelvox::identity.aaxCategory);

    // One expected description: the collection, the configuration index, the three expected IDs,
    // and the stem format expected on both input and output.
    struct Expected { const Collection* c; size_t i; std::uint32_t product, native, audioSuite; StemFormat stem; };
    // 'jcaa' + i and 'jyaa' + i for configuration i.
    for (const auto& e : { Expected { &v, 0, varimo::identity.pluginCode, 0x6A636161, 0x6A796161, StemFormat::stereo },
                           Expected { &q, 0, quelvox::identity.pluginCode, 0x6A636161, 0x6A796161, StemFormat::mono },
                           Expected { &q, 1, quelvox::identity.pluginCode, 0x6A636162, 0x6A796162, StemFormat::stereo } })
    {
        const auto& d = e.c->configurations[e.i];
        // All three rows, the Quelvox ones included, are checked against Varimo's manufacturer
        // code, so both plug-ins must share one.
        EXPECT_EQ (d.manufacturerId, varimo::identity.manufacturerCode);
        EXPECT_EQ (d.productId, e.product);
        EXPECT_EQ (d.nativeId, e.native);
        EXPECT_EQ (d.audioSuiteId, e.audioSuite);
        EXPECT_EQ (d.input, e.stem);
        EXPECT_EQ (d.output, e.stem);
        EXPECT_TRUE (d.canBypass);
        EXPECT_TRUE (d.multiMonoAllowed);
    }

    EXPECT_EQ (v.manufacturerName, varimo::identity.manufacturer);
    // The package names hold the plug-in's name twice, for either plug-in.
    EXPECT_EQ (v.packageNames, juce::StringArray ({ varimo::identity.name, varimo::identity.name }));
    EXPECT_EQ (q.packageNames, juce::StringArray ({ quelvox::identity.name, quelvox::identity.name }));
    EXPECT_EQ (v.packageVersion, project_version::code);
    EXPECT_EQ (v.effectIdentifier, varimo::identity.bundleId);
    EXPECT_EQ (v.effectName, varimo::identity.name);
    // The effect description is the plug-in's name itself.
    EXPECT_EQ (v.effectDescription, varimo::identity.name);
}

TEST (AaxLayer, ParametersByIndexWithNormalisedDefaultsAndCutNames)
{
    QuelvoxAudioProcessor p;
    // The second argument limits the names' length; at 31 every name here comes out whole, equal
    // to the processor's own.
    const auto full = describeParameters (p, 31);
    ASSERT_EQ ((int) full.size(), p.getDescription().numParameters);
    for (int i = 0; i < p.getDescription().numParameters; ++i)
    {
        // A parameter's identifier is its index as decimal text: parameter 3 is "3".
        EXPECT_EQ (full[(size_t) i].identifier, juce::String (i));
        EXPECT_EQ (full[(size_t) i].name, p.getParameterName (i));
        EXPECT_EQ (full[(size_t) i].defaultValue, p.getParameterDefaultValue (i));
    }
    EXPECT_EQ (full[3].defaultValue, 0.2105263f);   // the normalised default, not the constructor's

    const auto cut = describeParameters (p, 4);
    // At a limit of 4 the names are cut to their first four characters: index 0, "ratio", gives
    // "rati".
    EXPECT_EQ (cut[0].name, "rati");
    EXPECT_EQ (cut[8].name, "ster");
    EXPECT_EQ (cut[10].name, "inga");
}

TEST (AaxLayer, MasterBypassNamesAndTexts)
{
    EXPECT_STREQ (masterBypassIdentifier, "MasterBypassID");
    EXPECT_EQ (masterBypassSteps, 2);

    struct NameCase { int length; const char* name; };
    // The longest of four names that fits wins: 13 or more gives "Master Bypass", 8 to 12 "Mast
    // Byp", 6 or 7 "MstByp", below 6 "MByp". At length 1, "MByp" comes back although it does not
    // fit.
    for (auto c : { NameCase { 13, "Master Bypass" }, NameCase { 31, "Master Bypass" }, NameCase { 12, "Mast Byp" },
                    NameCase { 8, "Mast Byp" }, NameCase { 7, "MstByp" }, NameCase { 6, "MstByp" },
                    NameCase { 5, "MByp" }, NameCase { 1, "MByp" } })
        EXPECT_EQ (masterBypassName (c.length), c.name) << c.length;

    // The bool overload gives its own texts, distinct from the float overload's below.
    EXPECT_EQ (masterBypassValueText (true), "bypass");
    EXPECT_EQ (masterBypassValueText (false), "on");

    struct TextCase { float value; int length; const char* text; };
    // Value 0 reads "Off" at every length tried, down to 3. Value 1 reads "Bypassed" where 8
    // characters fit and "Byp" below that.
    for (auto c : { TextCase { 0.0f, 32, "Off" }, TextCase { 0.0f, 3, "Off" }, TextCase { 1.0f, 8, "Bypassed" },
                    TextCase { 1.0f, 32, "Bypassed" }, TextCase { 1.0f, 7, "Byp" }, TextCase { 1.0f, 3, "Byp" } })
        EXPECT_EQ (masterBypassValueText (c.value, c.length), c.text) << c.value << " at " << c.length;
}

TEST (AaxLayer, ChunkJuceIsTheStateBlob)
{
    EXPECT_EQ (chunkId, 0x6A756365u);   // "juce"

    VarimoAudioProcessor source;
    // 0.125 is exact in a float, so the round trip can be checked with EXPECT_EQ.
    source.setParameter (varimo::sideGain, 0.125f);
    const auto chunk = getChunk (source);
    juce::MemoryBlock expected;
    source.getStateInformation (expected);
    // The chunk is byte for byte the blob that getStateInformation writes.
    EXPECT_TRUE (chunk == expected);

    VarimoAudioProcessor target;
    // setChunk restores through the same blob: the target picks up the source's side gain.
    setChunk (target, chunk.getData(), (int) chunk.getSize());
    EXPECT_EQ (target.getParameter (varimo::sideGain), 0.125f);
}

// ++quelvox's parameter table, construction and saved state.
#include "ProjectVersion.h"
#include "QuelvoxAudioProcessor.h"
#include "QuelvoxIdentity.h"
#include "TestSupport.h"
#include "processor/StateXml.h"

#include <gtest/gtest.h>

#include <cmath>

using test_support::bitsOf;

namespace
{
// One expected row per parameter: its index and state key, the display range and default, the
// normalised default the processor reports, and what a freshly built processor shows, prints and
// holds.
struct Row
{
    int index;
    const char* key;
    float min, max, displayDefault, normalisedDefault;
    float freshDisplay;     // what a fresh processor shows
    const char* freshText;
    // The normalised value the constructor stored, kept apart from normalisedDefault because the
    // two can differ, as the ratio and release rows show, so both are checked.
    float freshNormalised;  // what the constructor stored
};

// The ratio stores (log10 (display) + 1.60206) * 0.45369583, as the ratio-of-1 case below shows;
// this applies that to the fresh display ratio of 0.5, in float, because the fresh-state check
// compares bits.
const float ratioAtConstruction = (std::log10 (0.5f) + 1.60206f) * 0.45369583f;

// Rows run in index order 0 to 10 and the fresh texts are the display value with two decimals; for
// example threshold -20 over -60..0 normalises to 40 / 60 = 0.6666667, and attack 5 over 1..100 to
// 4 / 99 = 0.04040404.
const Row rows[] = {
    { 0,  "ratio",         0.025f,    4.0f,   0.5f, 0.5902718f,  0.5f,  "0.50",  ratioAtConstruction },
    { 1,  "threshold",   -60.0f,      0.0f, -20.0f, 0.6666667f, -20.0f, "-20.00", 0.6666667f },
    { 2,  "attack",        1.0f,    100.0f,   5.0f, 0.04040404f, 5.0f,  "5.00",  0.04040404f },
    { 3,  "release",       0.1f,      2.0f,   0.6f, 0.2105263f,  0.6f,  "0.60",  0.2631579f },
    { 4,  "detect",       64.0f,   4096.0f,  64.0f, 0.0f,       64.0f,  "64.00", 0.0f },
    { 5,  "makeupgain",    0.0f,     60.0f,  10.0f, 0.1666666f, 10.0f,  "10.00", 0.16666667f },
    { 6,  "softknee",      0.0f,      1.0f,   0.0f, 0.0f,        0.0f,  "0.00",  0.0f },
    { 7,  "rmsorpeak",     0.0f,      1.0f,   0.0f, 0.0f,        0.0f,  "0.00",  0.0f },
    { 8,  "stereolinked",  0.0f,      1.0f,   1.0f, 1.0f,        1.0f,  "1.00",  1.0f },
    { 9,  "color",         0.0f,      1.0f,   0.0f, 0.0f,        0.0f,  "0.00",  0.0f },
    { 10, "ingain",      -20.0f,     20.0f,   0.0f, 0.5f,        0.0f,  "0.00",  0.5f },
};
} // namespace

TEST (QuelvoxParameters, FreshProcessorPresentsTheTable)
{
    QuelvoxAudioProcessor p;
    // The table's parameters, and after them the gain-reduction meter hosts read.
    ASSERT_EQ (p.getNumParameters(), quelvox::description.numParameters + 1);
    ASSERT_EQ (p.getParameters().size(), quelvox::description.numParameters + 1);
    // Only at least as many parameters as rows is required, so any parameter past the last row
    // goes unchecked here.
    ASSERT_GE (p.getDescription().numParameters, (int) std::size (rows));
    EXPECT_EQ (p.getName(), quelvox::identity.name);

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.key);
        EXPECT_EQ (p.getParameterName (row.index), row.key);
        EXPECT_EQ (p.getParameterMin (row.index), row.min);
        EXPECT_EQ (p.getParameterMax (row.index), row.max);
        EXPECT_EQ (p.getParameterDefault (row.index), row.displayDefault);
        EXPECT_EQ (p.getParameterDefaultValue (row.index), row.normalisedDefault);
        // Bits are compared so that the exact float the constructor stored is pinned, not merely a
        // nearby one.
        EXPECT_EQ (bitsOf (p.getParameter (row.index)), bitsOf (row.freshNormalised));
        // The tolerance is relative, with a floor of 1, so a fresh display of 0 is held to 1e-5
        // absolute.
        EXPECT_NEAR (p.getParameterScaled (row.index), row.freshDisplay, 1.0e-5f * std::max (1.0f, std::abs (row.freshDisplay)));
        EXPECT_EQ (p.getParameterText (row.index), row.freshText);
        EXPECT_EQ (p.parameterObject (row.index)->getName (100), p.descriptorOf (row.index).name);
    }
}

TEST (QuelvoxParameters, MappingEdgeCases)
{
    QuelvoxAudioProcessor p;

    // With 64 = 2^6 and 4096 = 2^12, 1024 = 2^10 storing 0.6666667 fits a base-2 logarithmic
    // spread: (10 - 6) / (12 - 6).
    p.setParameterScaled (quelvox::detect, 1024.0f);
    EXPECT_EQ (p.getParameter (quelvox::detect), 0.6666667f);
    EXPECT_EQ (p.getParameterScaled (quelvox::detect), 1024.0f);
    EXPECT_EQ (p.getParameterText (quelvox::detect), "1024.00");

    // A ratio of 1 stores (0 + 1.60206) * 0.45369583, which maps back two float steps above 1.
    p.setParameterScaled (quelvox::ratio, 1.0f);
    EXPECT_EQ (p.getParameter (quelvox::ratio), 1.60206f * 0.45369583f);
    EXPECT_EQ (p.getParameterScaled (quelvox::ratio), std::nextafter (std::nextafter (1.0f, 2.0f), 2.0f));

    p.setParameterScaled (quelvox::inGain, 0.0f);
    // 0 dB is the midpoint of -20..20, so it stores 0.5.
    EXPECT_EQ (p.getParameter (quelvox::inGain), 0.5f);

    struct Case { int index; float display; };
    // Each display value goes through store and read back to within 1e-4 relative, covering range
    // ends such as both ratio ends, 4 and 0.025.
    for (auto c : { Case { quelvox::threshold, -30.0f }, Case { quelvox::attack, 100.0f }, Case { quelvox::release, 2.0f },
                    Case { quelvox::makeupGain, 60.0f }, Case { quelvox::inGain, -20.0f }, Case { quelvox::softKnee, 0.25f },
                    Case { quelvox::ratio, 4.0f }, Case { quelvox::ratio, 0.025f }, Case { quelvox::detect, 4096.0f } })
    {
        p.setParameterScaled (c.index, c.display);
        EXPECT_NEAR (p.getParameterScaled (c.index), c.display, 1.0e-4f * std::abs (c.display)) << c.index;
    }
    // Threshold was last set to -30 in the loop, and (-30 + 60) / 60 = 0.5.
    EXPECT_NEAR (p.getParameter (quelvox::threshold), 0.5f, 1.0e-7f);
}

TEST (QuelvoxState, FreshProcessorSavesTheConstructorValuesInOrder)
{
    QuelvoxAudioProcessor p;
    juce::MemoryBlock blob;
    p.getStateInformation (blob);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
    ASSERT_NE (xml, nullptr);

    EXPECT_EQ (xml->getTagName(), "quelvox");
    // Two header attributes come first, then one per parameter.
    ASSERT_EQ (xml->getNumAttributes(), 2 + p.getDescription().numParameters);
    EXPECT_EQ (xml->getAttributeName (0), "pluginVersion");
    EXPECT_EQ (xml->getAttributeValue (0), juce::String (project_version::major));
    EXPECT_EQ (xml->getAttributeName (1), "presetName");
    EXPECT_EQ (xml->getAttributeValue (1), "no preset");

    for (const auto& row : rows)
    {
        // Parameter i sits at attribute i + 2, so the order of the attributes is checked as well
        // as their names.
        EXPECT_EQ (xml->getAttributeName (row.index + 2), row.key);
        EXPECT_EQ (xml->getAttributeValue (row.index + 2), state_xml::formatNumber ((double) row.freshNormalised)) << row.key;
    }
    // These pin the text written for zero: "0" exactly.
    EXPECT_EQ (xml->getAttributeValue (2 + quelvox::detect), "0");
    EXPECT_EQ (xml->getAttributeValue (2 + quelvox::color), "0");
}

TEST (QuelvoxState, RoundTripAndMissingAttributes)
{
    QuelvoxAudioProcessor source;
    // 0.1 * i + 0.03 gives each parameter its own value (0.03, 0.13, ...), so attributes swapped
    // between parameters would fail the bit comparison.
    for (int i = 0; i < source.getDescription().numParameters; ++i)
        source.setParameter (i, 0.1f * (float) i + 0.03f);

    juce::MemoryBlock blob;
    source.getStateInformation (blob);
    QuelvoxAudioProcessor target;
    target.setStateInformation (blob.getData(), (int) blob.getSize());
    for (int i = 0; i < source.getDescription().numParameters; ++i)
        EXPECT_EQ (bitsOf (target.getParameter (i)), bitsOf (source.getParameter (i)));

    // A state without "attack" restores attack at its display minimum; one from the other
    // plug-in is ignored.
    juce::XmlElement partial ("Quelvox");
    partial.setAttribute ("presetName", "p");
    partial.setAttribute ("ratio", 0.25);
    target.loadStateFromXML (&partial);
    // The missing attack loads as normalised 0, which shows its display minimum of 1.
    EXPECT_EQ (target.getParameter (quelvox::attack), 0.0f);
    EXPECT_EQ (target.getParameterScaled (quelvox::attack), 1.0f);
    // The tag "Quelvox" differs from the saved "quelvox" only in case and still loads, as these
    // checks show.
    EXPECT_EQ (target.getParameter (quelvox::ratio), 0.25f);
    EXPECT_EQ (target.getPresetName(), "p");

    juce::XmlElement other ("varimo");
    other.setAttribute ("ratio", 0.75);
    target.loadStateFromXML (&other);
    // The ratio keeps 0.25, so the whole element was refused, not just its attributes.
    EXPECT_EQ (target.getParameter (quelvox::ratio), 0.25f);
}

// ++varimo's parameter table as hosts, the AU layer and editors see it.
#include "TestSupport.h"
#include "VarimoAudioProcessor.h"
#include "processor/ParameterReading.h"
#include "processor/ParameterText.h"
#include "VarimoIdentity.h"

#include <gtest/gtest.h>

using test_support::bitsOf;
using test_support::CountingListener;

namespace
{
// Each row gives a parameter's display range and its normalised default; on the symmetric gain
// ranges, 0.5 maps to display 0 (e.g. -12 + 0.5 × 24 = 0), so every default shows as "0.00".
struct ParameterRow
{
    int index;
    const char* key;
    float min, max, normalisedDefault;
    const char* defaultText;
};

// Only the first six parameters are listed; the processor may have more, which is why the test
// below checks numParameters with ASSERT_GE.
const ParameterRow rows[] = {
    { 0, "midgain",   -12.0f, 12.0f, 0.5f, "0.00" },
    { 1, "sidegain",  -12.0f, 12.0f, 0.5f, "0.00" },
    { 2, "direction",   0.0f,  1.0f, 0.0f, "0.00" },
    { 3, "color",       0.0f,  1.0f, 0.0f, "0.00" },
    { 4, "ingain",    -20.0f, 20.0f, 0.5f, "0.00" },
    { 5, "outgain",   -20.0f, 20.0f, 0.5f, "0.00" },
};

// A normalised value, the display value the mapping gives for it, and the host text.
struct MappingCase
{
    int index;
    float normalised;
    float display;
    const char* text;
};

// The expected display values follow display = min + normalised × (max − min), e.g. outgain: -20 +
// 0.625 × 40 = 5, and sidegain: -12 + 0.25 × 24 = -6; text has two decimals.
const MappingCase mappings[] = {
    { 0, 0.0f,  -12.0f, "-12.00" },
    { 0, 1.0f,   12.0f, "12.00" },
    { 0, 0.75f,   6.0f, "6.00" },
    { 1, 0.25f,  -6.0f, "-6.00" },
    { 1, 0.5f,    0.0f, "0.00" },
    { 2, 0.51f,  0.51f, "0.51" },
    { 3, 1.0f,    1.0f, "1.00" },
    { 4, 0.0f,  -20.0f, "-20.00" },
    { 4, 1.0f,   20.0f, "20.00" },
    { 5, 0.625f,  5.0f, "5.00" },
    { 5, 0.25f, -10.0f, "-10.00" },
};
} // namespace

TEST (VarimoParameters, FreshProcessorPresentsTheTable)
{
    VarimoAudioProcessor p;
    ASSERT_EQ (p.getDescription().numParameters, varimo::description.numParameters);
    // The table's parameters, and after them the correlation meter hosts read.
    ASSERT_EQ (p.getParameters().size(), varimo::description.numParameters + 1);
    ASSERT_GE (p.getDescription().numParameters, (int) std::size (rows));

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.key);
        EXPECT_EQ (p.getParameterName (row.index), row.key);
        EXPECT_EQ (p.getParameterMin (row.index), row.min);
        EXPECT_EQ (p.getParameterMax (row.index), row.max);
        // getParameterDefault answers in display units (0 for every row), while
        // getParameterDefaultValue answers in the normalised range.
        EXPECT_EQ (p.getParameterDefault (row.index), 0.0f);
        EXPECT_EQ (p.getParameterDefaultValue (row.index), row.normalisedDefault);
        EXPECT_EQ (p.getParameter (row.index), row.normalisedDefault);
        // A fresh value sits at display 0 for every row, so the scaled read and the text both show
        // zero.
        EXPECT_EQ (p.getParameterScaled (row.index), 0.0f);
        EXPECT_EQ (p.getParameterText (row.index), row.defaultText);

        // The object a host sees carries the same facts, with the key as its ID, and what people
        // read: the readable name, the unit as its label, the value in that unit.
        const auto& d = p.descriptorOf (row.index);
        auto* object = dynamic_cast<juce::AudioProcessorParameterWithID*> (p.getParameters()[row.index]);
        ASSERT_NE (object, nullptr);
        EXPECT_EQ (object->paramID, row.key);
        EXPECT_EQ (object->getName (100), d.name);
        EXPECT_EQ (object->getLabel(), parameter_text::unitLabel (d));
        EXPECT_EQ (object->getValue(), row.normalisedDefault);
        EXPECT_EQ (object->getDefaultValue(), row.normalisedDefault);
        EXPECT_EQ (object->getCurrentValueAsText(), parameter_text::valueText (d, 0.0f));
        // The host object reports itself as discrete exactly when the descriptor is a toggle.
        EXPECT_EQ (object->isDiscrete(), d.isToggle());
        EXPECT_TRUE (object->isAutomatable());
        EXPECT_FALSE (object->isMetaParameter());
    }
}

TEST (VarimoParameters, ForwardInverseAndTextFollowTheMappings)
{
    for (const auto& c : mappings)
    {
        SCOPED_TRACE (testing::Message() << "index " << c.index << " p " << c.normalised);
        VarimoAudioProcessor p;

        // The forward direction: a normalised value must produce this display value, this text,
        // and the same text the host object gives for it.
        p.setParameter (c.index, c.normalised);
        EXPECT_EQ (p.getParameterScaled (c.index), c.display);
        EXPECT_EQ (p.getScaledParameter (c.index), c.display);
        EXPECT_EQ (p.getParameterText (c.index), c.text);
        EXPECT_EQ (p.getParameters()[c.index]->getText (c.normalised, 1024), parameter_text::valueText (p.descriptorOf (c.index), c.display));

        // Setting -3 first means the following read can only match if the inverse mapping itself
        // writes the value, not a leftover from the earlier set; the match is checked bit for bit.
        p.setParameter (c.index, -3.0f);
        p.setParameterScaled (c.index, c.display);
        EXPECT_EQ (bitsOf (p.getParameter (c.index)), bitsOf (c.normalised));

        p.setParameter (c.index, -3.0f);
        // The same inverse check through the second scaled setter, again starting from -3.
        p.setScaledParameter (c.index, c.display);
        EXPECT_EQ (bitsOf (p.getParameter (c.index)), bitsOf (c.normalised));

        // The text read back: a switch's number gives the state it shows.
        const auto& d = p.descriptorOf (c.index);
        EXPECT_EQ (p.getParameters()[c.index]->getValueForText (c.text),
                   d.isToggle() ? (parameter_reading::switchedOn (c.normalised) ? 1.0f : 0.0f) : c.normalised);
    }
}

TEST (VarimoParameters, AuLayerReadsAndWritesDisplayUnits)
{
    VarimoAudioProcessor p;
    // The scaled setter and getter work in display units: 6 on the ±12 range stores (6 + 12) / 24
    // = 0.75.
    EXPECT_EQ (p.getScaledParameter (0), 0.0f);
    p.setScaledParameter (0, 6.0f);
    EXPECT_EQ (p.getParameter (0), 0.75f);
    EXPECT_EQ (p.getParameterText (0), "6.00");
}

TEST (VarimoParameters, DisplayValuesBeyondTheRangeAreStoredUnclamped)
{
    VarimoAudioProcessor p;
    // No clamping on store: 24 on the ±12 range gives (24 + 12) / 24 = 1.5, and reading it back
    // returns 24.
    p.setParameterScaled (0, 24.0f);
    EXPECT_EQ (p.getParameter (0), 1.5f);
    EXPECT_EQ (p.getParameterScaled (0), 24.0f);

    // A normalised value below 0 maps past the range too: -20 + (-0.5) × 40 = -40, shown as
    // "-40.00".
    p.setParameter (4, -0.5f);
    EXPECT_EQ (p.getParameterScaled (4), -40.0f);
    EXPECT_EQ (p.getParameterText (4), "-40.00");
}


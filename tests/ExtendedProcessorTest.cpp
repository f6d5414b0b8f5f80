// The display-unit layer's base defaults, seen by a processor that does not override them.
#include "TestSupport.h"
#include "processor/ExtendedAudioProcessor.h"

#include <gtest/gtest.h>

// The index-based getParameter and setParameter calls below are deprecated in JUCE, so their
// warnings are silenced until the closing macro.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")

namespace
{
// Only the pure AudioProcessor hooks are overridden, as no-ops, so every display-unit call reaches
// ExtendedAudioProcessor's defaults.
class PlainProcessor final : public ExtendedAudioProcessor
{
public:
    PlainProcessor()
    {
        // One parameter, index 0, ranging 0 to 1, so normalised and display values coincide.
        addParameter (new juce::AudioParameterFloat (juce::ParameterID ("p", 1), "p", 0.0f, 1.0f, 0.25f));
    }

    const juce::String getName() const override { return "plain"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};
} // namespace

TEST (ExtendedAudioProcessor, BaseDefaultsPassNormalisedValuesThroughWithoutNotifying)
{
    PlainProcessor processor;
    test_support::CountingListener listener;
    processor.addListener (&listener);

    // The default scaled getter hands back the normalised value unchanged: both read 0.25.
    EXPECT_FLOAT_EQ (processor.getScaledParameter (0), processor.getParameter (0));
    EXPECT_FLOAT_EQ (processor.getScaledParameter (0), 0.25f);

    // The default setter stores 0.75 as the normalised value, and the listener still counts zero
    // changes.
    processor.setScaledParameter (0, 0.75f);
    EXPECT_FLOAT_EQ (processor.getParameter (0), 0.75f);
    EXPECT_EQ (listener.changes, 0);

    // The default range reads 0 to 1, and the default reads 1.0, not the parameter's own 0.25.
    EXPECT_EQ (processor.getParameterMin (0), 0.0f);
    EXPECT_EQ (processor.getParameterMax (0), 1.0f);
    EXPECT_EQ (processor.getParameterDefault (0), 1.0f);

    // The listener is destroyed before the processor, so it must leave the list first.
    processor.removeListener (&listener);
}

JUCE_END_IGNORE_WARNINGS_GCC_LIKE

// What both processors answer alike, tested once over the two: out-of-range indexes, the fixed
// host answers, which setter notifies, and the channel layouts each accepts.
#include "BothPlugins.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using test_support::bitsOf;
using test_support::CountingListener;
using test_support::PluginUnderTest;

namespace
{
struct SharedProcessor : ::testing::TestWithParam<PluginUnderTest>
{
    std::unique_ptr<PluginProcessor> p = GetParam().create();

    std::vector<float> store() const
    {
        std::vector<float> values;
        for (int i = 0; i < p->getNumParameters(); ++i)
            values.push_back (p->getParameter (i));
        return values;
    }
};
} // namespace

TEST_P (SharedProcessor, OutOfRangeIndexesReadDefinedValuesAndWriteNothing)
{
    CountingListener listener;
    p->addListener (&listener);
    const auto before = store();

    for (int index : { -1, p->getNumParameters(), 100 })
    {
        SCOPED_TRACE (index);
        EXPECT_EQ (p->getParameter (index), 0.0f);
        EXPECT_EQ (p->getParameterScaled (index), 0.0f);
        EXPECT_EQ (p->getScaledParameter (index), 0.0f);
        EXPECT_EQ (p->getParameterMin (index), 0.0f);
        EXPECT_EQ (p->getParameterMax (index), 1.0f);
        EXPECT_EQ (p->getParameterDefault (index), 0.0f);
        EXPECT_EQ (p->getParameterDefaultValue (index), 0.0f);
        EXPECT_EQ (p->getParameterName (index), "unknown");
        EXPECT_EQ (p->getParameterText (index), "0.00");

        p->setParameter (index, 0.3f);
        p->setParameterScaled (index, 0.3f);
        p->setScaledParameter (index, 0.3f);
    }

    EXPECT_EQ (store(), before);
    EXPECT_EQ (listener.changes, 0);
    p->removeListener (&listener);
}

TEST_P (SharedProcessor, FixedHostAnswers)
{
    EXPECT_EQ (p->getName(), GetParam().identity.name);
    EXPECT_FALSE (p->acceptsMidi());
    EXPECT_FALSE (p->producesMidi());
    EXPECT_EQ (p->getTailLengthSeconds(), 0.0);
    EXPECT_EQ (p->getLatencySamples(), 0);

    // An editor where a display can show it: on X11 only where the environment names one (hasEditor
    // itself opens nothing).
    {
       #if JUCE_LINUX || JUCE_BSD
        constexpr bool x11 = true;
       #else
        constexpr bool x11 = false;
       #endif
        const juce::String saved (std::getenv ("DISPLAY"));
        const bool wasSet = std::getenv ("DISPLAY") != nullptr;
        setenv ("DISPLAY", ":99", 1);
        EXPECT_TRUE (p->hasEditor());
        unsetenv ("DISPLAY");
        EXPECT_EQ (p->hasEditor(), ! x11);
        setenv ("DISPLAY", "", 1);
        EXPECT_EQ (p->hasEditor(), ! x11);
        if (wasSet)
            setenv ("DISPLAY", saved.toRawUTF8(), 1);
        else
            unsetenv ("DISPLAY");
    }

    for (int ch : { 0, 1 })
    {
        EXPECT_EQ (p->getInputChannelName (ch), juce::String (ch + 1));
        EXPECT_EQ (p->getOutputChannelName (ch), juce::String (ch + 1));
        EXPECT_TRUE (p->isInputChannelStereoPair (ch));
        EXPECT_TRUE (p->isOutputChannelStereoPair (ch));
    }

    // Programs only answer the host: all "Untitled", and choosing or renaming one changes nothing.
    const auto before = store();
    EXPECT_EQ (p->getNumPrograms(), GetParam().numPrograms);
    for (int i = 0; i < p->getNumPrograms(); ++i)
        EXPECT_EQ (p->getProgramName (i), "Untitled");
    p->setCurrentProgram (7);
    EXPECT_EQ (p->getCurrentProgram(), 7);
    p->changeProgramName (0, "renamed");
    EXPECT_EQ (p->getProgramName (0), "Untitled");
    EXPECT_EQ (store(), before);
}

// Hosts and states write with the plain setter; only the editor's (and the AU layer's) display-
// unit setter tells the host.
TEST_P (SharedProcessor, OnlyTheScaledSetterNotifiesTheHost)
{
    CountingListener listener;
    p->addListener (&listener);

    p->setParameter (1, 0.3f);
    EXPECT_EQ (listener.changes, 0);

    p->setParameterScaled (1, p->toDisplay (1, 0.75f));
    EXPECT_EQ (listener.changes, 1);
    EXPECT_EQ (listener.lastIndex, 1);
    EXPECT_EQ (bitsOf (listener.lastValue), bitsOf (p->getParameter (1)));

    p->setScaledParameter (0, p->toDisplay (0, 0.25f));
    EXPECT_EQ (listener.changes, 2);
    EXPECT_EQ (listener.lastIndex, 0);
    p->removeListener (&listener);
}

TEST_P (SharedProcessor, AcceptsOnlyItsLayouts)
{
    using Set = juce::AudioChannelSet;
    const auto& layouts = GetParam().layouts;
    EXPECT_EQ (p->getTotalNumInputChannels(), layouts.back());
    EXPECT_EQ (p->getTotalNumOutputChannels(), layouts.back());

    const Set sets[] = { Set::mono(), Set::stereo(), Set::createLCR(), Set::create5point1() };
    for (const auto& in : sets)
        for (const auto& out : sets)
        {
            juce::AudioProcessor::BusesLayout layout;
            layout.inputBuses.add (in);
            layout.outputBuses.add (out);
            const bool listed = in == out && std::find (layouts.begin(), layouts.end(), in.size()) != layouts.end();
            // A key, where the plug-in takes one: off, mono or stereo beside any main layout.
            if (p->getBusCount (true) > 1)
                for (const auto& key : { Set::disabled(), Set::mono(), Set::stereo(), Set::createLCR() })
                {
                    auto withKey = layout;
                    withKey.inputBuses.add (key);
                    EXPECT_EQ (p->checkBusesLayoutSupported (withKey), listed && key.size() <= 2)
                        << in.getDescription() << " + key " << key.getDescription() << " -> " << out.getDescription();
                }
            else
                EXPECT_EQ (p->checkBusesLayoutSupported (layout), listed) << in.getDescription() << " -> " << out.getDescription();
        }

    // The key is off until a host turns it on: a new instance has the main layout's channels only.
    if (p->getBusCount (true) > 1)
    {
        EXPECT_EQ (p->getBus (true, 1)->getName(), "Sidechain");
        EXPECT_FALSE (p->getBus (true, 1)->isEnabled());
        EXPECT_FALSE (p->getBus (true, 1)->isEnabledByDefault());
    }
}

INSTANTIATE_TEST_SUITE_P (BothPlugins, SharedProcessor, test_support::bothPlugins(), test_support::pluginName);

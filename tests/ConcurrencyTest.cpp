// Hosts call the state and parameter operations from whatever threads they like, several at once,
// while the audio thread processes. Each saved state must come out whole: one of the states that
// were restored, never a mix inside the preset name (the one member that is not a single word).
#include "Plugins.h"
#include "QuelvoxAudioProcessor.h"
#include "VarimoAudioProcessor.h"
#include "TestSupport.h"
#include "processor/StateXml.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

TEST (Concurrency, StatesSavedAndRestoredFromSeveralThreadsStayWhole)
{
    for (const auto& plugin : test_support::plugins())
    {
        SCOPED_TRACE (plugin.name);
        auto p = plugin.createWith (2);

        // Two states, told apart by their preset names.
        juce::MemoryBlock states[2];
        const juce::String names[2] = { "first preset, a long name", "second" };
        for (int s = 0; s < 2; ++s)
        {
            auto source = plugin.create();
            juce::XmlElement element (juce::String (plugin.key));
            source->saveStateToXML (element);
            element.setAttribute ("presetName", names[s]);
            source->loadStateFromXML (&element);
            source->setParameter (0, s == 0 ? 0.25f : 0.75f);
            source->getStateInformation (states[s]);
        }

        std::atomic<bool> stop { false };
        std::atomic<int> wholeStates { 0 }, brokenStates { 0 }, restores { 0 };

        std::vector<std::thread> threads;
        for (int s = 0; s < 2; ++s)
            threads.emplace_back ([&, s]
            {
                while (! stop.load())
                {
                    p->setStateInformation (states[s].getData(), (int) states[s].getSize());
                    restores++;
                }
            });
        threads.emplace_back ([&]
        {
            juce::AudioBuffer<float> buffer (2, 128);
            juce::MidiBuffer midi;
            while (! stop.load())
            {
                buffer.clear();
                p->processBlock (buffer, midi);
            }
        });

        while (restores.load() < 2)
            std::this_thread::yield();

        for (int i = 0; i < 3000; ++i)
        {
            juce::MemoryBlock saved;
            p->getStateInformation (saved);
            const auto name = p->getPresetName();
            const auto element = state_xml::readBlob (saved.getData(), (int) saved.getSize(), plugin.key, { "presetName" });
            const bool whole = element != nullptr && (name == names[0] || name == names[1])
                            && (element->getStringAttribute ("presetName") == names[0] || element->getStringAttribute ("presetName") == names[1]);
            (whole ? wholeStates : brokenStates)++;
            p->setCurrentProgram (i % 3);
            (void) p->getCurrentProgram();
        }

        stop = true;
        for (auto& t : threads)
            t.join();

        EXPECT_EQ (brokenStates.load(), 0);
        EXPECT_EQ (wholeStates.load(), 3000);
    }
}

// A host at its busiest, for a bounded time: for each plug-in, an audio thread processing blocks
// of changing length, an automation thread writing every parameter (hostile values included), two
// threads saving and restoring states, and the message thread opening, ticking, painting and
// closing editors. Run under ThreadSanitizer by the tsan preset; in plain builds it checks that
// the output stays finite and every saved state reads back.
//
//   vk_stress [seconds per plug-in]
#include "Catalogue.h"
#include "processor/StateXml.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <thread>

namespace
{
struct Figures
{
    std::atomic<long> blocks { 0 }, samples { 0 }, nonFinite { 0 };
    std::atomic<long> parameterWrites { 0 }, statesSaved { 0 }, statesRestored { 0 }, unreadableStates { 0 };
    long editorTicks = 0, editorsOpened = 0;
};

void stress (const char* name, const std::function<std::unique_ptr<PluginProcessor>()>& create, double seconds)
{
    auto processor = create();
    processor->setPlayConfigDetails (2, 2, 48000.0, 1024);
    auto& p = *processor;
    Figures f;
    std::atomic<bool> stop { false };

    juce::MemoryBlock initial;
    p.getStateInformation (initial);
    const juce::String rootTag (p.getDescription().rootTag);

    std::vector<std::thread> threads;

    threads.emplace_back ([&]
    {
        juce::Random random (1);
        juce::MidiBuffer midi;
        juce::AudioBuffer<float> buffer (2, 1024);
        while (! stop.load (std::memory_order_relaxed))
        {
            const int n = random.nextInt (1025);
            buffer.setSize (2, n, false, false, true);
            for (int ch = 0; ch < 2; ++ch)
                for (int k = 0; k < n; ++k)
                    buffer.setSample (ch, k, random.nextFloat() * 2.0f - 1.0f);
            p.processBlock (buffer, midi);
            for (int ch = 0; ch < 2; ++ch)
                for (int k = 0; k < n; ++k)
                    if (! std::isfinite (buffer.getSample (ch, k)))
                        f.nonFinite++;
            f.blocks++;
            f.samples += n;
        }
    });

    threads.emplace_back ([&]
    {
        juce::Random random (2);
        const float specials[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                   -1.0e30f, 0.0f, 1.0f, 0.5f };
        while (! stop.load (std::memory_order_relaxed))
        {
            const int index = random.nextInt (p.getDescription().numParameters);
            const float value = random.nextInt (8) == 0 ? specials[random.nextInt (6)] : random.nextFloat();
            if (random.nextBool())
                p.setParameter (index, value);
            else
                p.setParameterScaled (index, p.toDisplay (index, value));
            f.parameterWrites++;
        }
    });

    for (int t = 0; t < 2; ++t)
        threads.emplace_back ([&, t]
        {
            juce::Random random (10 + t);
            juce::MemoryBlock last = initial;
            while (! stop.load (std::memory_order_relaxed))
            {
                if (random.nextBool())
                {
                    p.getStateInformation (last);
                    f.statesSaved++;
                    if (state_xml::readBlob (last.getData(), (int) last.getSize(), rootTag.toRawUTF8(), { "presetName" }) == nullptr)
                        f.unreadableStates++;
                }
                else
                {
                    p.setStateInformation (last.getData(), (int) last.getSize());
                    f.statesRestored++;
                }
                p.setCurrentProgram (random.nextInt (4));
            }
        });

    // The message thread: editors open and close while the rest runs.
    const auto end = juce::Time::getMillisecondCounterHiRes() + seconds * 1000.0;
    while (juce::Time::getMillisecondCounterHiRes() < end)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (p.createEditor());
        f.editorsOpened++;
        for (int tick = 0; tick < 10; ++tick)
        {
            if (auto* timer = dynamic_cast<juce::Timer*> (editor.get()))
                timer->timerCallback();
            editor->createComponentSnapshot (editor->getLocalBounds());
            f.editorTicks++;
        }
    }

    stop = true;
    for (auto& t : threads)
        t.join();

    std::printf ("%-10s %.1f s: %ld blocks (%ld samples, %ld non-finite), %ld parameter writes, "
                 "%ld states saved (%ld unreadable), %ld restored, %ld editors opened, %ld ticks\n",
                 name, seconds, f.blocks.load(), f.samples.load(), f.nonFinite.load(), f.parameterWrites.load(),
                 f.statesSaved.load(), f.unreadableStates.load(), f.statesRestored.load(), f.editorsOpened, f.editorTicks);

    if (f.nonFinite.load() != 0 || f.unreadableStates.load() != 0 || f.blocks.load() == 0 || f.statesRestored.load() == 0)
    {
        std::printf ("FAILED: %s\n", name);
        std::exit (1);
    }
}
} // namespace

int main (int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof (argv[1]) : 3.0;
    // The editors are made and drawn off screen. Without a display named, JUCE's first component
    // would connect to ":0", which may be another test's server, killed at any moment (and Xlib
    // ends the process when its server goes); a display nobody runs leaves JUCE without one.
    if (const char* display = std::getenv ("DISPLAY"); display == nullptr || *display == 0)
        setenv ("DISPLAY", ":9999", 1);
    juce::ScopedJuceInitialiser_GUI juce;

    for (const auto& plugin : product::plugins())
        stress (plugin.name(), plugin.create, seconds);
    return 0;
}

#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace test_support
{
inline std::uint32_t bitsOf (float f)
{
    std::uint32_t u;
    std::memcpy (&u, &f, sizeof u);
    return u;
}

// Counts the parameter changes a processor reports to its listeners (what a host hears).
// Also keeps every event in order as text: "begin 3", "3 = 0.25", "end 3".
struct CountingListener final : juce::AudioProcessorListener
{
    int changes = 0;
    int gestures = 0;
    int lastIndex = -1;
    float lastValue = 0.0f;
    std::vector<std::string> events;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        ++changes;
        lastIndex = index;
        lastValue = value;
        events.push_back (std::to_string (index) + " = " + juce::String (value).toStdString());
    }
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        ++gestures;
        events.push_back ("begin " + std::to_string (index));
    }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        events.push_back ("end " + std::to_string (index));
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
};

// A stereo signal as two channel vectors.
struct Stereo
{
    std::vector<float> left, right;

    static Stereo constant (int n, float l, float r) { return { std::vector<float> ((size_t) n, l), std::vector<float> ((size_t) n, r) }; }

    static Stereo noise (int n, int seed, float amplitude = 0.9f)
    {
        juce::Random random (seed);
        Stereo s { std::vector<float> ((size_t) n), std::vector<float> ((size_t) n) };
        for (int i = 0; i < n; ++i)
        {
            s.left[(size_t) i] = (random.nextFloat() * 2.0f - 1.0f) * amplitude;
            s.right[(size_t) i] = (random.nextFloat() * 2.0f - 1.0f) * amplitude;
        }
        return s;
    }

    int size() const { return (int) left.size(); }
};

// Runs `signal` through `processor` in place, in blocks of `blockSize` (the last may be shorter).
inline void process (juce::AudioProcessor& processor, Stereo& signal, int blockSize)
{
    juce::MidiBuffer midi;
    for (int start = 0; start < signal.size(); start += blockSize)
    {
        const int n = std::min (blockSize, signal.size() - start);
        juce::AudioBuffer<float> buffer (2, n);
        buffer.copyFrom (0, 0, signal.left.data() + start, n);
        buffer.copyFrom (1, 0, signal.right.data() + start, n);
        processor.processBlock (buffer, midi);
        std::memcpy (signal.left.data() + start, buffer.getReadPointer (0), sizeof (float) * (size_t) n);
        std::memcpy (signal.right.data() + start, buffer.getReadPointer (1), sizeof (float) * (size_t) n);
    }
}

// One block of `n` samples of (l, r); returns the processed block.
inline Stereo processConstant (juce::AudioProcessor& processor, int n, float l, float r)
{
    auto s = Stereo::constant (n, l, r);
    process (processor, s, n);
    return s;
}
}

// ++quelvox's key: the detector on another signal (the key bus), the filter on what the detector
// hears, and what happens where no key comes.
#include "KeyFilter.h"
#include "QuelvoxAudioProcessor.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
using test_support::bitsOf;
constexpr double rate = 48000.0;
constexpr int block = 256;
constexpr float pi = 3.14159265358979f;

std::vector<float> sine (int n, float frequency, float amplitude, double sampleRate = rate)
{
    std::vector<float> s ((size_t) n);
    for (int k = 0; k < n; ++k)
        s[(size_t) k] = amplitude * std::sin (2.0f * pi * frequency * (float) ((double) k / sampleRate));
    return s;
}

// A ++quelvox compressing hard above -40 dB, with `mainChannels` and a key bus `keyChannels` wide
// (0: off), settled.
std::unique_ptr<QuelvoxAudioProcessor> compressor (int mainChannels, int keyChannels, bool external,
                                                   std::initializer_list<std::pair<int, float>> displayValues = {})
{
    auto p = std::make_unique<QuelvoxAudioProcessor>();
    p->setPlayConfigDetails (mainChannels, mainChannels, rate, block);
    if (keyChannels > 0)
    {
        auto layout = p->getBusesLayout();
        layout.inputBuses.getReference (1) = juce::AudioChannelSet::canonicalChannelSet (keyChannels);
        EXPECT_TRUE (p->setBusesLayout (layout));
    }
    p->setParameter (quelvox::ratio, quelvox::ratioFromDisplay (0.1f));
    p->setParameterScaled (quelvox::threshold, -40.0f);
    p->setParameterScaled (quelvox::makeupGain, 0.0f);
    p->setParameterScaled (quelvox::attack, 5.0f);
    p->setParameterScaled (quelvox::release, 0.1f);
    p->setParameter (quelvox::keySource, external ? 1.0f : 0.0f);
    for (const auto& [index, value] : displayValues)
        p->setParameterScaled (index, value);
    p->settle();
    return p;
}

// The main channels and the key's in one buffer, as hosts hand a key bus over; processed in
// blocks, the main channels returned.
std::vector<std::vector<float>> run (juce::AudioProcessor& p, std::vector<std::vector<float>> main, const std::vector<std::vector<float>>& key,
                                     int blockSize = block)
{
    const int n = (int) main[0].size();
    const int channels = (int) (main.size() + key.size());
    juce::MidiBuffer midi;
    for (int start = 0; start < n; start += blockSize)
    {
        const int length = std::min (blockSize, n - start);
        juce::AudioBuffer<float> buffer (channels, length);
        for (int c = 0; c < channels; ++c)
        {
            const auto& from = c < (int) main.size() ? main[(size_t) c] : key[(size_t) c - main.size()];
            buffer.copyFrom (c, 0, from.data() + start, length);
        }
        p.processBlock (buffer, midi);
        for (int c = 0; c < (int) main.size(); ++c)
            std::copy (buffer.getReadPointer (c), buffer.getReadPointer (c) + length, main[(size_t) c].data() + start);
    }
    return main;
}

float peakOf (const std::vector<float>& x, int from, int to)
{
    float peak = 0.0f;
    for (int k = from; k < to; ++k)
        peak = std::max (peak, std::abs (x[(size_t) k]));
    return peak;
}

// A normalised store for the engine alone: a new processor's values, listening to the key.
struct EngineStore
{
    std::atomic<float> values[quelvox::numParameters];
    EngineStore()
    {
        for (int i = 0; i < quelvox::numParameters; ++i)
            values[i].store (quelvox::description.parameters[i].startValue);
        values[quelvox::keySource].store (1.0f);
        values[quelvox::threshold].store (quelvox::thresholdFromDb (-40.0f));
    }
};

bool sameBits (const std::vector<std::vector<float>>& a, const std::vector<std::vector<float>>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t c = 0; c < a.size(); ++c)
        for (size_t k = 0; k < a[c].size(); ++k)
            if (bitsOf (a[c][k]) != bitsOf (b[c][k]))
                return false;
    return true;
}
} // namespace

//==============================================================================
// The filter is stable and the response it is meant to be wherever it can be set, at every rate
// hosts run at: -3 dB at its frequency, flat a decade above, -40 dB a decade below (12 dB per
// octave), and its impulse response dies away.
TEST (KeyFilter, IsASecondOrderHighPassAtEveryRateAndFrequency)
{
    for (double sampleRate : { 8000.0, 44100.0, 48000.0, 96000.0, 192000.0, 384000.0, 768000.0 })
        for (double hertz : { 20.0, 100.0, 500.0 })
        {
            SCOPED_TRACE (testing::Message() << hertz << " Hz at " << sampleRate << " Hz");
            const auto gainAt = [&] (double frequency)
            {
                KeyFilter f;
                f.setFrequency (hertz, sampleRate);
                // Long enough for the filter to settle at its lowest frequency, then one more
                // period's worth of peak.
                const int settle = (int) (sampleRate * 8.0 / std::min (frequency, hertz));
                const int measure = (int) (sampleRate * 2.0 / frequency) + 16;
                auto x = sine (settle + measure, (float) frequency, 0.5f, sampleRate);
                f.process (x.data(), (int) x.size());
                return 20.0 * std::log10 (peakOf (x, settle, settle + measure) / 0.5);
            };
            EXPECT_NEAR (gainAt (hertz), -3.01, 0.3);
            if (hertz * 10.0 < sampleRate * 0.4)
            {
                EXPECT_NEAR (gainAt (hertz * 10.0), 0.0, 0.1);
            }
            EXPECT_NEAR (gainAt (hertz / 10.0), -40.0, 1.0);

            KeyFilter f;
            f.setFrequency (hertz, sampleRate);
            std::vector<float> impulse ((size_t) (sampleRate * 2.0), 0.0f);
            impulse[0] = 1.0f;
            f.process (impulse.data(), (int) impulse.size());
            for (float v : impulse)
                ASSERT_TRUE (std::isfinite (v));
            EXPECT_LT (peakOf (impulse, (int) impulse.size() - 1000, (int) impulse.size()), 1.0e-6f);
        }
}

// Left in silence the filter's state becomes exactly zero (never denormal, whatever the CPU's
// mode); NaN, infinities and huge values pass and the filter starts over once they have; and any
// frequency a host can store gives a stable filter.
TEST (KeyFilter, SilenceLeavesNoDenormalsAndBadSamplesPass)
{
    KeyFilter f;
    f.setFrequency (20.0, 768000.0);
    std::vector<float> x (4096, 0.0f);
    x[0] = 1.0f;
    f.process (x.data(), (int) x.size());
    const auto resting = [&f]
    {
        const auto& s = f.stateOf (0);
        return s.x1 == 0.0 && s.x2 == 0.0 && s.y1 == 0.0 && s.y2 == 0.0;
    };
    for (int blocks = 0; blocks < 20000 && ! resting(); ++blocks)
    {
        std::fill (x.begin(), x.end(), 0.0f);
        f.process (x.data(), (int) x.size());
        const auto& s = f.stateOf (0);
        for (double v : { s.x1, s.x2, s.y1, s.y2 })
            ASSERT_TRUE (v == 0.0 || std::fpclassify (v) == FP_NORMAL) << v;
    }
    EXPECT_TRUE (resting());

    for (float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 3.0e38f })
    {
        SCOPED_TRACE (bad);
        f.setFrequency (100.0, 48000.0);
        std::vector<float> y (256, bad);
        f.process (y.data(), (int) y.size());
        auto z = sine (4800, 1000.0f, 0.5f);
        f.process (z.data(), (int) z.size());
        for (float v : z)
            ASSERT_TRUE (std::isfinite (v));
        EXPECT_NEAR (peakOf (z, 2400, 4800), 0.5f, 0.01f);
    }

    for (double hertz : { -1.0e30, 0.0, 0.5, 1.0e9, std::numeric_limits<double>::quiet_NaN() })
    {
        SCOPED_TRACE (hertz);
        KeyFilter g;
        g.setFrequency (hertz, 8000.0);
        auto z = sine (8000, 300.0f, 0.5f, 8000.0);
        g.process (z.data(), (int) z.size());
        for (float v : z)
            ASSERT_TRUE (std::isfinite (v) && std::abs (v) < 2.0f);
    }
}

//==============================================================================
// The classic duck: a steady quiet bed under the threshold is turned down while the key is loud
// and comes back when the key stops; the bed's own level never moves the gain. With the key
// switch on internal the key is there and nobody listens.
TEST (QuelvoxKey, TheKeyDucksTheInput)
{
    const int n = 48000;
    const auto bed = sine (n, 220.0f, 0.005f);   // -46 dBFS, under the threshold
    std::vector<float> voice ((size_t) n, 0.0f);
    const auto loud = sine (n, 440.0f, 0.5f);
    std::copy (loud.begin() + 12000, loud.begin() + 24000, voice.begin() + 12000);

    auto keyed = compressor (2, 2, true);
    const auto out = run (*keyed, { bed, bed }, { voice, voice });
    EXPECT_EQ (keyed->listeningTo(), QuelvoxEngine::Listening::key);
    const float before = peakOf (out[0], 6000, 12000), during = peakOf (out[0], 18000, 24000), after = peakOf (out[0], 40000, 48000);
    EXPECT_NEAR (before, 0.005f, 0.0005f);
    EXPECT_LT (during, before * 0.1f) << "ducked by more than 20 dB";
    EXPECT_NEAR (after, before, 0.0005f) << "back once the key has stopped";

    auto internal = compressor (2, 2, false), unkeyed = compressor (2, 0, false);
    EXPECT_TRUE (sameBits (run (*internal, { bed, bed }, { voice, voice }), run (*unkeyed, { bed, bed }, {})));
    EXPECT_EQ (internal->listeningTo(), QuelvoxEngine::Listening::input);
}

// Where the key was asked for and none came (no key bus, the bus off, or a buffer short of its
// channels), the detector hears the input, exactly as with the switch on internal, and says so.
TEST (QuelvoxKey, WithoutAKeyTheDetectorHearsTheInput)
{
    auto programme = test_support::Stereo::noise (24000, 3, 0.7f);
    for (int k = 0; k < 24000; ++k)
        programme.left[(size_t) k] *= (k / 3000) % 2 == 0 ? 1.0f : 0.05f;
    const std::vector<std::vector<float>> main { programme.left, programme.right };

    auto internal = compressor (2, 0, false);
    const auto expected = run (*internal, main, {});

    auto noBus = compressor (2, 0, true);
    EXPECT_TRUE (sameBits (run (*noBus, main, {}), expected));
    EXPECT_EQ (noBus->listeningTo(), QuelvoxEngine::Listening::inputForMissingKey);

    // The bus on, but the host's buffer holds the main channels only.
    auto shortBuffer = compressor (2, 2, true);
    EXPECT_TRUE (sameBits (run (*shortBuffer, main, {}), expected));
    EXPECT_EQ (shortBuffer->listeningTo(), QuelvoxEngine::Listening::inputForMissingKey);

    // The engine handed a key whose channels are missing.
    EngineStore store;
    QuelvoxEngine engine;
    engine.initialiseDerivedValues (store.values);
    MeterLevels meters;
    const float* missing[2] = { nullptr, nullptr };
    auto left = main[0], right = main[1];
    float* io[2] = { left.data(), right.data() };
    engine.process (io, 2, 256, store.values, rate, BlockPart::whole (256), meters, { missing, 2 });
    EXPECT_EQ (engine.listening(), QuelvoxEngine::Listening::inputForMissingKey);
}

// How a key of another width than the input is heard: one channel by both channels of a stereo
// instance (as two equal ones), two by a mono instance as their mid, channels beyond two not at
// all.
TEST (QuelvoxKey, KeysOfEveryWidthAreHeard)
{
    const int n = 12000;
    const auto noise = test_support::Stereo::noise (n, 11, 0.8f);
    const auto bed = sine (n, 330.0f, 0.01f);
    std::vector<float> half ((size_t) n);
    for (int k = 0; k < n; ++k)
        half[(size_t) k] = (noise.left[(size_t) k] + noise.right[(size_t) k]) * 0.5f;

    {
        auto mono = compressor (2, 1, true), twin = compressor (2, 2, true);
        EXPECT_TRUE (sameBits (run (*mono, { bed, bed }, { noise.left }), run (*twin, { bed, bed }, { noise.left, noise.left })));
    }
    {
        auto stereoKey = compressor (1, 2, true), midKey = compressor (1, 1, true);
        EXPECT_TRUE (sameBits (run (*stereoKey, { bed }, { noise.left, noise.right }), run (*midKey, { bed }, { half })));
    }
    {
        // The engine handed three key channels (a host's odd bus) hears the first two.
        const auto third = sine (n, 50.0f, 1.0f);
        std::vector<std::vector<float>> outputs;
        for (int keyChannels : { 2, 3 })
        {
            EngineStore store;
            QuelvoxEngine engine;
            engine.settle (store.values, rate);
            MeterLevels meters;
            auto left = bed, right = bed;
            for (int start = 0; start < n; start += block)
            {
                const int length = std::min (block, n - start);
                float* io[2] = { left.data() + start, right.data() + start };
                const float* key[3] = { noise.left.data() + start, noise.right.data() + start, third.data() + start };
                engine.process (io, 2, length, store.values, rate, BlockPart::whole (length), meters, { key, keyChannels });
            }
            EXPECT_EQ (engine.listening(), QuelvoxEngine::Listening::key);
            outputs.push_back (left);
        }
        EXPECT_TRUE (sameBits ({ outputs[0] }, { outputs[1] }));
    }
}

// Mid/side works on the key as on the input: a key that is all mid (left = right) turns the mid
// down and leaves the side as a silent key leaves it; left/right, the same key turns both down.
TEST (QuelvoxKey, MidSideWorksOnTheKey)
{
    const int n = 24000;
    const auto s = sine (n, 300.0f, 0.02f);
    std::vector<float> minusS ((size_t) n);
    for (int k = 0; k < n; ++k)
        minusS[(size_t) k] = -s[(size_t) k];
    const auto loud = sine (n, 500.0f, 0.5f);
    const std::vector<float> silent ((size_t) n, 0.0f);

    auto ms = compressor (2, 2, true, { { quelvox::stereoMode, 1.0f } });
    auto msQuietKey = compressor (2, 2, true, { { quelvox::stereoMode, 1.0f } });
    const auto sideOnly = run (*ms, { s, minusS }, { loud, loud });
    const auto sideUnkeyed = run (*msQuietKey, { s, minusS }, { silent, silent });
    EXPECT_NEAR (peakOf (sideOnly[0], 12000, n), peakOf (sideUnkeyed[0], 12000, n), 1.0e-6f) << "the side heard a silent key";

    auto lr = compressor (2, 2, true);
    const auto ducked = run (*lr, { s, minusS }, { loud, loud });
    EXPECT_LT (peakOf (ducked[0], 12000, n), peakOf (sideUnkeyed[0], 12000, n) * 0.5f);
}

// The filter takes the bass out of what the detector hears: a loud 40 Hz key hardly turns the
// input down through a 500 Hz high-pass and turns it well down without one.
TEST (QuelvoxKey, TheFilterTakesTheBassOutOfTheKey)
{
    const int n = 24000;
    const auto bed = sine (n, 1000.0f, 0.005f);
    const auto bass = sine (n, 40.0f, 0.5f);
    auto unfiltered = compressor (2, 2, true);
    auto filtered = compressor (2, 2, true, { { quelvox::keyFilter, 1.0f }, { quelvox::keyFrequency, 500.0f } });
    const float plain = peakOf (run (*unfiltered, { bed, bed }, { bass, bass })[0], 12000, n);
    const float highPassed = peakOf (run (*filtered, { bed, bed }, { bass, bass })[0], 12000, n);
    EXPECT_LT (plain, 0.005f * 0.2f);
    EXPECT_GT (highPassed, 0.005f * 0.5f);

    // On the input too: the internal detector through the filter hears less of a bass input.
    auto inputFiltered = compressor (1, 0, false, { { quelvox::keyFilter, 1.0f }, { quelvox::keyFrequency, 500.0f } });
    auto inputPlain = compressor (1, 0, false);
    EXPECT_GT (peakOf (run (*inputFiltered, { bass }, {})[0], 12000, n), peakOf (run (*inputPlain, { bass }, {})[0], 12000, n) * 4.0f);
}

// NaN, infinities and huge values in the key: the output stays finite, and once the key is clean
// again the detector comes back to what a clean key gives.
TEST (QuelvoxKey, HostileKeysKeepTheOutputFiniteAndTheDetectorRecovers)
{
    const int n = 48000 * 3;
    const auto bed = sine (n, 220.0f, 0.005f);
    for (bool filtered : { false, true })
        for (float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                           -std::numeric_limits<float>::infinity(), 3.0e38f })
        {
            SCOPED_TRACE (testing::Message() << bad << (filtered ? " filtered" : ""));
            auto key = sine (n, 440.0f, 0.001f);
            std::fill (key.begin() + 1000, key.begin() + 1500, bad);
            auto hit = compressor (2, 2, true, { { quelvox::keyFilter, filtered ? 1.0f : 0.0f }, { quelvox::rmsOrPeak, 1.0f } });
            const auto out = run (*hit, { bed, bed }, { key, key });
            for (const auto& channel : out)
                for (float v : channel)
                    ASSERT_TRUE (std::isfinite (v));
            auto clean = compressor (2, 2, true, { { quelvox::keyFilter, filtered ? 1.0f : 0.0f }, { quelvox::rmsOrPeak, 1.0f } });
            const auto expected = run (*clean, { bed, bed }, { sine (n, 440.0f, 0.001f), sine (n, 440.0f, 0.001f) });
            EXPECT_NEAR (peakOf (out[0], n - 4800, n), peakOf (expected[0], n - 4800, n), 1.0e-5f);
        }
}

// A host may turn the key bus on and off between blocks: every block is heard as what it has.
TEST (QuelvoxKey, TheBusTurnsOnAndOffBetweenBlocks)
{
    auto p = compressor (2, 0, true);
    juce::MidiBuffer midi;
    juce::Random random (4);
    for (int round = 0; round < 40; ++round)
    {
        const int keyChannels = random.nextInt (3);
        p->releaseResources();
        auto layout = p->getBusesLayout();
        layout.inputBuses.getReference (1) = juce::AudioChannelSet::canonicalChannelSet (keyChannels);
        ASSERT_TRUE (p->setBusesLayout (layout));
        p->prepareToPlay (rate, block);
        const int length = 1 + random.nextInt (600);
        juce::AudioBuffer<float> buffer (2 + random.nextInt (keyChannels + 1), length);
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int k = 0; k < length; ++k)
                buffer.setSample (c, k, random.nextFloat() - 0.5f);
        p->processBlock (buffer, midi);
        const bool heard = keyChannels > 0 && buffer.getNumChannels() >= 2 + keyChannels;
        EXPECT_EQ (p->listeningTo(), heard ? QuelvoxEngine::Listening::key : QuelvoxEngine::Listening::inputForMissingKey) << round;
        for (int c = 0; c < 2; ++c)
            for (int k = 0; k < length; ++k)
                ASSERT_TRUE (std::isfinite (buffer.getSample (c, k)));
    }
}

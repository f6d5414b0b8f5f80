// ++quelvox's mix, range and stereo mode, and the gain reduction it reports to its editor.
#include "QuelvoxAudioProcessor.h"
#include "TestSupport.h"
#include "VarimoAudioProcessor.h"
#include "processor/ParameterText.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using test_support::Stereo;
constexpr double rate = 48000.0;
constexpr int block = 256;

// Loud and quiet stretches, the two channels different, so that compression and expansion both act
// and mid and side differ from left and right.
Stereo programme (int n, int seed)
{
    auto s = Stereo::noise (n, seed, 0.9f);
    for (int k = 0; k < n; ++k)
    {
        const float envelope = (k / 2000) % 3 == 0 ? 0.02f : ((k / 2000) % 3 == 1 ? 1.0f : 0.2f);
        s.left[(size_t) k] *= envelope;
        s.right[(size_t) k] = s.right[(size_t) k] * envelope * 0.3f + s.left[(size_t) k] * 0.7f;
    }
    return s;
}

struct Settings
{
    const char* ratio = "4:1";
    float thresholdDb = -24.0f, makeupDb = 6.0f, inGainDb = 0.0f;
    bool rms = false;
};

// A stereo ++quelvox at the settings, as after a while of silence (no first-block glides).
std::unique_ptr<QuelvoxAudioProcessor> compressor (const Settings& s, std::initializer_list<std::pair<int, float>> displayValues = {})
{
    auto p = std::make_unique<QuelvoxAudioProcessor>();
    p->setPlayConfigDetails (2, 2, rate, block);
    p->setParameterScaled (quelvox::ratio, *parameter_text::parseValue (p->descriptorOf (quelvox::ratio), s.ratio));
    p->setParameterScaled (quelvox::threshold, s.thresholdDb);
    p->setParameterScaled (quelvox::makeupGain, s.makeupDb);
    p->setParameterScaled (quelvox::inGain, s.inGainDb);
    p->setParameterScaled (quelvox::attack, 20.0f);
    p->setParameterScaled (quelvox::release, 0.2f);
    p->setParameter (quelvox::rmsOrPeak, s.rms ? 1.0f : 0.0f);
    for (const auto& [index, value] : displayValues)
        p->setParameterScaled (index, value);
    p->settle();
    return p;
}

Stereo processed (juce::AudioProcessor& p, Stereo signal, int blockSize = block)
{
    test_support::process (p, signal, blockSize);
    return signal;
}

void expectSameBits (const Stereo& a, const Stereo& b)
{
    ASSERT_EQ (a.size(), b.size());
    for (int k = 0; k < a.size(); ++k)
    {
        ASSERT_EQ (test_support::bitsOf (a.left[(size_t) k]), test_support::bitsOf (b.left[(size_t) k])) << "left " << k;
        ASSERT_EQ (test_support::bitsOf (a.right[(size_t) k]), test_support::bitsOf (b.right[(size_t) k])) << "right " << k;
    }
}
} // namespace

//==============================================================================
// Fully wet is the sound from before the mix existed, bit for bit; fully dry is the input after
// the input gain, bit for bit, whatever the curve does; in between, wet * share + dry * (1 - share).
TEST (QuelvoxMix, TheWetShareMixesTheCompressedWithTheInputAfterItsGain)
{
    const auto input = programme (block * 40, 3);
    for (const bool rms : { false, true })
    {
        SCOPED_TRACE (rms ? "rms" : "peak");
        const Settings settings { "8:1", -30.0f, 12.0f, 6.0f, rms };
        auto reference = compressor (settings);
        const auto wet = processed (*reference, input);
        // The input gain stands still at its target: one gain for every frame.
        const float inputGain = gain_laws::plusMinus20dB.gain (reference->getParameter (quelvox::inGain));
        Stereo dry = input;
        for (auto* channel : { &dry.left, &dry.right })
            for (auto& x : *channel)
                x *= inputGain;

        expectSameBits (processed (*compressor (settings, { { quelvox::mix, 100.0f } }), input), wet);
        expectSameBits (processed (*compressor (settings, { { quelvox::mix, 0.0f } }), input), dry);

        const auto half = processed (*compressor (settings, { { quelvox::mix, 25.0f } }), input);
        const float share = quelvox::mixFromPercent (25.0f);
        for (int k = 0; k < input.size(); ++k)
        {
            ASSERT_EQ (half.left[(size_t) k], wet.left[(size_t) k] * share + dry.left[(size_t) k] * (1.0f - share)) << k;
            ASSERT_EQ (half.right[(size_t) k], wet.right[(size_t) k] * share + dry.right[(size_t) k] * (1.0f - share)) << k;
        }
    }
}

// A move of the mix glides across the host's next block in equal steps of the share (split into
// parts or not), and the block after holds the new share.
TEST (QuelvoxMix, AMoveGlidesAcrossTheNextBlock)
{
    const Settings settings { "8:1", -30.0f, 0.0f, 0.0f };
    const auto input = programme (block * 3, 5);
    const auto wet = processed (*compressor (settings), input);

    auto p = compressor (settings);
    Stereo out = input;
    juce::MidiBuffer midi;
    for (int b = 0; b < 3; ++b)
    {
        if (b == 1)
            p->setParameterScaled (quelvox::mix, 40.0f);
        juce::AudioBuffer<float> buffer (2, block);
        buffer.copyFrom (0, 0, input.left.data() + b * block, block);
        buffer.copyFrom (1, 0, input.right.data() + b * block, block);
        p->processBlock (buffer, midi);
        std::copy (buffer.getReadPointer (0), buffer.getReadPointer (0) + block, out.left.begin() + b * block);
        std::copy (buffer.getReadPointer (1), buffer.getReadPointer (1) + block, out.right.begin() + b * block);
    }

    const float target = quelvox::mixFromPercent (40.0f), step = (target - 1.0f) * (1.0f / (float) block);
    float share = 1.0f;
    for (int k = 0; k < 3 * block; ++k)
    {
        const float w = k < block ? 1.0f : (k < 2 * block ? share : target);
        const float expected = wet.left[(size_t) k] * w + input.left[(size_t) k] * (1.0f - w);
        if (k < block)
            ASSERT_EQ (out.left[(size_t) k], wet.left[(size_t) k]) << k;
        else
            ASSERT_EQ (out.left[(size_t) k], expected) << k;
        if (k >= block && k < 2 * block)
            share += step;
    }
}

//==============================================================================
// The range is the most the curve turns down, for compression and expansion alike; the curve the
// engine settles on shows it, and "no limit" is the curve from before the range existed.
TEST (QuelvoxRange, TheCurveTurnsDownNoFurtherThanTheRange)
{
    struct Case
    {
        const char* ratio;
        float thresholdDb, rangeDb;
    };
    for (const auto& c : { Case { "40:1", -60.0f, 12.0f }, Case { "1:4", -30.0f, 20.0f }, Case { "2:1", -40.0f, 0.0f },
                           Case { "1:2", -20.0f, 80.0f } })
    {
        SCOPED_TRACE (testing::Message() << c.ratio << " at " << c.thresholdDb << " dB, range " << c.rangeDb);
        const Settings settings { c.ratio, c.thresholdDb, 0.0f };
        auto limited = compressor (settings, { { quelvox::range, c.rangeDb } });
        auto unlimited = compressor (settings);
        processed (*limited, Stereo::constant (block, 0.0f, 0.0f));
        processed (*unlimited, Stereo::constant (block, 0.0f, 0.0f));

        const double floor = std::pow (10.0, -c.rangeDb / 20.0);
        bool reached = false;
        for (double levelDb = -138.0; levelDb <= 0.0; levelDb += 0.5)
        {
            const double level = std::pow (10.0, levelDb / 20.0);
            const double free = unlimited->getEngine().settledGain (level), held = limited->getEngine().settledGain (level);
            ASSERT_GE (held, floor * (1.0 - 1.0e-6)) << levelDb;
            // Away from where the curve meets the floor (the table's entries there mix the two).
            if (free >= floor * 1.1)
            {
                ASSERT_NEAR (held, free, free * 1.0e-6) << levelDb;
            }
            reached = reached || free < floor * 0.999;
        }
        EXPECT_TRUE (reached || c.rangeDb >= 80.0f) << "the cases should reach their range";
    }
}

//==============================================================================
// Mid/side in one instance is the renderer's chain of an encoding ++varimo, an unlinked ++quelvox
// and a decoding ++varimo at the same settings; the link switch has no say in it.
TEST (QuelvoxStereoMode, MidSideIsTheChainOfEncoderCompressorAndDecoder)
{
    const auto input = programme (block * 60, 11);
    for (const bool rms : { false, true })
        for (const bool linked : { false, true })
        {
            SCOPED_TRACE (testing::Message() << (rms ? "rms" : "peak") << (linked ? " linked" : " unlinked"));
            const Settings settings { "6:1", -30.0f, 6.0f, 0.0f, rms };

            const auto oneInstance = processed (*compressor (settings, { { quelvox::stereoMode, 1.0f }, { quelvox::stereoLinked, linked ? 1.0f : 0.0f } }),
                                                input);

            VarimoAudioProcessor encoder, decoder;
            for (auto* v : { &encoder, &decoder })
                v->setPlayConfigDetails (2, 2, rate, block);
            encoder.setParameter (varimo::direction, 0.0f);
            decoder.setParameter (varimo::direction, 1.0f);
            encoder.settle();
            decoder.settle();
            const auto chain = processed (decoder, processed (*compressor (settings, { { quelvox::stereoLinked, 0.0f } }), processed (encoder, input)));

            double worst = 0.0;
            for (int k = 0; k < input.size(); ++k)
                worst = std::max ({ worst, (double) std::abs (oneInstance.left[(size_t) k] - chain.left[(size_t) k]),
                                    (double) std::abs (oneInstance.right[(size_t) k] - chain.right[(size_t) k]) });
            EXPECT_LE (worst, 1.0e-6);

            // And it is not left/right: the two differ where the channels differ.
            const auto leftRight = processed (*compressor (settings, { { quelvox::stereoLinked, 0.0f } }), input);
            double apart = 0.0;
            for (int k = 0; k < input.size(); ++k)
                apart = std::max (apart, (double) std::abs (oneInstance.left[(size_t) k] - leftRight.left[(size_t) k]));
            EXPECT_GT (apart, 1.0e-3);
        }
}

// A mono instance has no mid and side: the stereo mode changes nothing there.
TEST (QuelvoxStereoMode, MonoIgnoresIt)
{
    const auto input = programme (block * 8, 13);
    juce::AudioBuffer<float> a (1, input.size()), b (1, input.size());
    a.copyFrom (0, 0, input.left.data(), input.size());
    b.copyFrom (0, 0, input.left.data(), input.size());
    juce::MidiBuffer midi;
    QuelvoxAudioProcessor off, on;
    for (auto* p : { &off, &on })
    {
        p->setPlayConfigDetails (1, 1, rate, input.size());
        p->setParameterScaled (quelvox::threshold, -40.0f);
    }
    on.setParameter (quelvox::stereoMode, 1.0f);
    off.processBlock (a, midi);
    on.processBlock (b, midi);
    for (int k = 0; k < input.size(); ++k)
        ASSERT_EQ (test_support::bitsOf (a.getSample (0, k)), test_support::bitsOf (b.getSample (0, k))) << k;
}

//==============================================================================
// The reduction the editor's meter shows: what the curve applies after each call, held as a low
// that rises back by the level meters' factor with each block (or as the gain recovers, where that
// is slower), so that in dB it falls back as they do.
TEST (QuelvoxReductionMeter, ShowsTheAppliedReductionAndFallsBack)
{
    auto p = compressor ({ "20:1", -40.0f, 0.0f });
    processed (*p, Stereo::constant (block * 20, 0.5f, 0.5f));
    const float applied = -20.0f * std::log10 (p->appliedGain());
    EXPECT_GT (applied, 30.0f);
    EXPECT_NEAR (p->reductionDb(), applied, 1.0e-3f);

    float before = p->reductionDb();
    const float levelFall = -20.0f * std::log10 (0.9f);
    for (int b = 0; b < 10; ++b)
    {
        processed (*p, Stereo::constant (block, 0.0f, 0.0f));
        const float now = p->reductionDb();
        EXPECT_LT (now, before);
        EXPECT_GE (now, before - levelFall - 1.0e-3f);
        EXPECT_GE (now, -20.0f * std::log10 (p->appliedGain()) - 1.0e-3f);
        before = now;
    }
    processed (*p, Stereo::constant (block * 400, 0.0f, 0.0f));
    EXPECT_EQ (p->reductionDb(), 0.0f);

    // Nothing turned down shows 0.
    auto quiet = compressor ({ "1:1", -40.0f, 0.0f });
    processed (*quiet, Stereo::constant (block * 4, 0.5f, 0.5f));
    EXPECT_EQ (quiet->reductionDb(), 0.0f);
}

// The same reduction as the hosts' read-only parameter, after the plug-in's own (VST2 and VST3
// hosts reach it by index and ID): never automatable, deaf to what a host writes, never saved in
// a state, and a state that names it (hand-made, or from a later build) changes nothing of it.
// ++varimo has none, and a correlation meter in its place.
TEST (QuelvoxReductionMeter, IsAReadOnlyHostParameterOutsideTheState)
{
    auto p = compressor ({ "20:1", -40.0f, 0.0f });
    const int meter = quelvox::numParameters;
    ASSERT_EQ (p->getNumParameters(), meter + 1);
    // Hosts have it where 9.1.0 put it, after the parameters of that release.
    auto* parameter = p->getParameters()[(int) quelvox::keySource];
    ASSERT_EQ (parameter, p->reductionMeter());
    ASSERT_EQ (p->parameterObject (meter), parameter);
    EXPECT_EQ (p->reductionMeter()->getParameterID(), "gainreduction");
    EXPECT_EQ (p->getParameterName (meter), "gainreduction");
    EXPECT_FALSE (parameter->isAutomatable());
    EXPECT_EQ (parameter->getCategory(), juce::AudioProcessorParameter::compressorLimiterGainReductionMeter);

    processed (*p, Stereo::constant (block * 20, 0.5f, 0.5f));
    const float shown = parameter->getValue();
    EXPECT_EQ (shown, p->reductionDb() / 96.0f);
    EXPECT_EQ (p->getParameter (meter), shown);
    EXPECT_EQ (parameter->getText (shown, 100), juce::String (p->reductionDb(), 1) + " dB");
    EXPECT_EQ (parameter->getLabel(), "");

    parameter->setValue (0.0f);
    p->setParameter (meter, 0.0f);
    parameter->setValueNotifyingHost (0.0f);
    EXPECT_EQ (parameter->getValue(), shown);

    juce::MemoryBlock state;
    p->getStateInformation (state);
    EXPECT_FALSE (state.toString().contains ("gainreduction"));
    auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    ASSERT_NE (xml, nullptr);
    xml->setAttribute ("gainreduction", "0.25");
    juce::MemoryBlock naming;
    juce::AudioProcessor::copyXmlToBinary (*xml, naming);
    auto restored = compressor ({ "1:1", 0.0f, 0.0f });
    restored->setStateInformation (naming.getData(), (int) naming.getSize());
    EXPECT_EQ (restored->getParameter (meter), 0.0f);
    EXPECT_EQ (restored->getParameterScaled (quelvox::threshold), -40.0f) << "the rest of the state loads";

    VarimoAudioProcessor varimo;
    EXPECT_EQ (varimo.reductionMeter(), nullptr);
    ASSERT_NE (varimo.correlationMeter(), nullptr);
    EXPECT_EQ (varimo.getNumParameters(), varimo.getDescription().numParameters + 1);
    EXPECT_EQ (varimo.getParameterName (varimo.getDescription().numParameters), "correlation");
    EXPECT_EQ (varimo.correlationMeter()->getCategory(), juce::AudioProcessorParameter::analysisMeter);
}

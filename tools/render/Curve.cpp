#include "Curve.h"

#include "QuelvoxAudioProcessor.h"

#include <cmath>

namespace render
{
StaticCurve quelvoxStaticCurve (const Stage& stage, double fromDb, double toDb, double stepDb)
{
    if (! (stepDb > 0.0) || ! (fromDb < toDb) || (toDb - fromDb) / stepDb > 100000.0)
        throw UsageError ("curve: the range must run upwards in positive steps (at most 100000 of them)");

    // One block of silence lets the engine take the parameters (it does so at the start of every
    // block) without moving anything the curve depends on.
    auto processor = configuredProcessor (stage);
    processor->setPlayConfigDetails (2, 2, 48000.0, 64);
    juce::AudioBuffer<float> silence (2, 64);
    silence.clear();
    juce::MidiBuffer midi;
    processor->processBlock (silence, midi);

    const auto& engine = dynamic_cast<const QuelvoxAudioProcessor&> (*processor).getEngine();
    const double inGainDb = processor->getParameterScaled (quelvox::inGain);
    const double makeupDb = processor->getParameterScaled (quelvox::makeupGain);

    StaticCurve curve;
    curve.thresholdDb = processor->getParameterScaled (quelvox::threshold);
    curve.kneeHalfWidthDb = quelvox::kneeHalfWidthDb ((double) juce::jlimit (0.0f, 1.0f, processor->getParameterScaled (quelvox::softKnee)));

    // The detector sees the level after the input gain; the settled gain is the table read as the
    // engine reads it.
    const int steps = (int) std::floor ((toDb - fromDb) / stepDb + 1.0e-9);
    for (int k = 0; k <= steps; ++k)
    {
        const double inputDb = fromDb + stepDb * k;
        const double level = std::pow (10.0, (inputDb + inGainDb) / 20.0);
        curve.points.push_back ({ inputDb, inputDb + inGainDb + 20.0 * std::log10 (engine.settledGain (level)) + makeupDb });
    }
    return curve;
}
}

#include "Curve.h"

#include "QuelvoxAudioProcessor.h"

#include <cmath>

namespace render
{
double settledOutputDb (PluginProcessor& processor, double inputDb)
{
    const auto& engine = dynamic_cast<const QuelvoxAudioProcessor&> (processor).getEngine();
    const double inGainDb = processor.getParameterScaled (quelvox::inGain), makeupDb = processor.getParameterScaled (quelvox::makeupGain);

    // The detector sees the level after the input gain. Settled, the engine's gain is the table
    // read as it reads it: position e * 8191, interpolated between the two entries around it.
    const double level = std::pow (10.0, (inputDb + inGainDb) / 20.0);
    const double y = std::min (1.0, std::max (0.0, level)) * 8191.0;
    const int i = (int) y;
    const double gain = i >= QuelvoxEngine::gainTableSize - 1
                            ? engine.gainTableEntry (QuelvoxEngine::gainTableSize - 1)
                            : engine.gainTableEntry (i) + (engine.gainTableEntry (i + 1) - engine.gainTableEntry (i)) * (y - i);
    return inputDb + inGainDb + 20.0 * std::log10 (gain) + makeupDb;
}

std::vector<CurvePoint> staticCurve (const RenderSettings& settings, double fromDb, double toDb, double stepDb)
{
    if (juce::String (settings.plugin->key) != "quelvox")
        throw UsageError ("curve: only quelvox has a static curve");
    if (! (stepDb > 0.0) || ! (fromDb < toDb) || (toDb - fromDb) / stepDb > 100000.0)
        throw UsageError ("curve: the range must run upwards in positive steps (at most 100000 of them)");

    // One block of silence lets the engine take the parameters (it does so at the start of every
    // block) without moving anything the curve depends on.
    auto processor = configuredProcessor (settings);
    processor->setPlayConfigDetails (2, 2, 48000.0, 64);
    juce::AudioBuffer<float> silence (2, 64);
    silence.clear();
    juce::MidiBuffer midi;
    processor->processBlock (silence, midi);

    std::vector<CurvePoint> points;
    const int steps = (int) std::floor ((toDb - fromDb) / stepDb + 1.0e-9);
    for (int k = 0; k <= steps; ++k)
    {
        const double in = fromDb + stepDb * k;
        points.push_back ({ in, settledOutputDb (*processor, in) });
    }
    return points;
}
}

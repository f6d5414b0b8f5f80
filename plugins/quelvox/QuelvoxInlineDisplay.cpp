#include "QuelvoxInlineDisplay.h"

#include "QuelvoxAudioProcessorEditor.h"
#include "processor/ParameterReading.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float lowestDb = -60.0f;

// A level in dB, the silent end of the picture for nothing (and for what is not a number).
float decibels (double linear)
{
    return linear > 0.0 ? (float) std::max ((double) lowestDb, 20.0 * std::log10 (linear)) : lowestDb;
}
} // namespace

void QuelvoxInlineDisplay::paint (juce::Graphics& g, int width, int height, const std::atomic<float>* parameters, const MeterLevels& meters)
{
    const auto accent = QuelvoxAudioProcessorEditor::look.accent;
    const float w = (float) width, h = (float) height;
    const float barWidth = std::max (3.0f, std::round (w / 16.0f));
    const float plotWidth = w - barWidth - 1.0f;

    // -60..0 dB across and up; the plot keeps to the left of the reduction bar.
    const auto xOf = [&] (float db) { return (db - lowestDb) / -lowestDb * plotWidth; };
    const auto yOf = [&] (float db) { return h - (std::clamp (db, lowestDb, 0.0f) - lowestDb) / -lowestDb * h; };

    g.fillAll (juce::Colour (0xff1c1a22));
    g.setColour (juce::Colour (0xff3a3642));
    for (float db : { -20.0f, -40.0f })
    {
        g.drawHorizontalLine ((int) yOf (db), 0.0f, plotWidth);
        g.drawVerticalLine ((int) xOf (db), 0.0f, h);
    }
    g.drawLine (xOf (lowestDb), yOf (lowestDb), xOf (0.0f), yOf (0.0f), 1.0f);

    curve.initialiseDerivedValues (parameters);
    const float thresholdDb = quelvox::thresholdToDb (parameter_reading::limited (parameters[quelvox::threshold].load (std::memory_order_relaxed)));
    if (std::isfinite (thresholdDb))
    {
        g.setColour (accent.withAlpha (0.6f));
        g.drawVerticalLine ((int) xOf (std::clamp (thresholdDb, lowestDb, 0.0f)), 0.0f, h);
    }

    // The curve: each column's input level and the level the settled gain leaves.
    const auto outputDb = [&] (float inputDb)
    {
        const double level = std::pow (10.0, inputDb / 20.0);
        return decibels (level * curve.settledGain (level));
    };
    juce::Path line;
    for (int x = 0; x <= (int) plotWidth; ++x)
    {
        const float inputDb = lowestDb + (float) x / plotWidth * -lowestDb;
        const juce::Point<float> point ((float) x, yOf (outputDb (inputDb)));
        if (x == 0)
            line.startNewSubPath (point);
        else
            line.lineTo (point);
    }
    g.setColour (accent);
    g.strokePath (line, juce::PathStrokeType (std::max (1.0f, w / 60.0f)));

    // The level now (after the input gain, the louder channel), on the curve.
    const float levelDb = decibels (std::max (meters.inLevel1.load (std::memory_order_relaxed), meters.inLevel2.load (std::memory_order_relaxed)));
    if (levelDb > lowestDb)
    {
        const float d = std::max (4.0f, w / 14.0f);
        g.setColour (juce::Colours::white);
        g.fillEllipse (xOf (levelDb) - d / 2.0f, yOf (outputDb (levelDb)) - d / 2.0f, d, d);
    }

    // The reduction: down from the top, the whole height for 30 dB.
    const float reduction = std::min (meters.reductionDb(), 30.0f);
    g.setColour (juce::Colour (0xff2a2630));
    g.fillRect (w - barWidth, 0.0f, barWidth, h);
    if (reduction > 0.0f)
    {
        g.setColour (accent);
        g.fillRect (w - barWidth, 0.0f, barWidth, h * reduction / 30.0f);
    }
}

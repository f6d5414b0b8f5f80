#pragma once

#include "processor/PluginProcessor.h"

#include <vector>

// What the renderer measures of a plug-in's work, block by block, in windows of about 10 ms: the
// series its plots draw.
namespace render
{
// Levels in dB relative to full scale (-200 for silence); the gain reduction in dB, negative
// where the curve turned the level down and NaN in silence; the correlation from -1 to 1.
struct Analysis
{
    double windowSeconds = 0.01;
    std::vector<float> inputDb, outputDb, gainReductionDb;   // ++quelvox: RMS over both channels
    std::vector<float> midDb, sideDb, correlation;           // ++varimo
};

class Analyser
{
public:
    virtual ~Analyser() = default;

    // One block, after the processor ran it: its input and output and the processor's settings.
    virtual void add (const juce::AudioBuffer<float>& in, const juce::AudioBuffer<float>& out, int n, PluginProcessor&) = 0;
    virtual Analysis finish() = 0;
};

// ++quelvox: input and output levels and the gain reduction the curve applied (the change of
// level less the input and makeup gains).
std::unique_ptr<Analyser> dynamicsAnalyser (int channels, double sampleRate);

// ++varimo: mid and side levels on the mid/side side of the matrix, the left/right correlation on
// the left/right side, whichever way it runs.
std::unique_ptr<Analyser> midSideAnalyser (int channels, double sampleRate);
}

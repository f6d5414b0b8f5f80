#pragma once

#include "processor/PluginProcessor.h"

#include <vector>

// What the renderer measures of a plug-in's work, block by block, in windows of about 10 ms (longer
// for long renders, which keep a few thousand windows at most): the series its plots draw.
namespace render
{
// A stereo signal read both ways, whichever way it is carried: its mid and side levels and the
// correlation of its left and right.
struct StereoImage
{
    std::vector<float> midDb, sideDb, correlation;
};

// Levels in dB relative to full scale (-200 for silence); the gain reduction in dB, negative
// where the curve turned the level down and NaN in silence; the correlation from -1 to 1.
struct Analysis
{
    double windowSeconds = 0.01;
    std::vector<float> inputDb, outputDb, gainReductionDb;   // ++quelvox: RMS over both channels
    // ++quelvox in mid/side: the series above are the mid's, these the side's (NaN in windows
    // played in left/right), mid = (L + R) / 2 and side = (L - R) / 2 as the plug-in encodes.
    bool midSide = false;
    std::vector<float> sideInputDb, sideOutputDb, sideGainReductionDb;
    StereoImage imageIn, imageOut;                           // ++varimo: what came in, what went out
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
// level less the input and makeup gains); in mid/side, the mid's and the side's each.
std::unique_ptr<Analyser> dynamicsAnalyser (int channels, double sampleRate);

// ++varimo: the stereo image of its input and of its output, each decoded or encoded as needed
// (mid = (L + R) / 2, side = (L - R) / 2, as the plug-in's matrix has it).
std::unique_ptr<Analyser> midSideAnalyser (int channels, double sampleRate);
}

#pragma once

#include "Analysis.h"
#include "Curve.h"
#include "Files.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

// Plots of what a render did, drawn with JUCE's Graphics on an Image (no display needed), in the
// editors' typeface. Every series has an axis of its own scale and legends sit beside the data,
// never on it. ++quelvox: its static curve (with the range an automation sweeps shaded) beside the
// levels and, below them, the gain reduction. ++varimo: its input and its output side by side,
// each as mid and side levels, left/right correlation and width. A chain stacks its stages.
namespace render
{
constexpr int plotWidth = 1200, dynamicsPlotHeight = 600, midSidePlotHeight = 640;

struct PlotInfo
{
    juce::String title;                       // the stage, the plug-in and the file
    juce::String settings;                    // one line of the settings that shape the plot
    StaticCurve curve;                        // the static curve at the start, where there is one
    std::vector<StaticCurve> automatedCurves; // the curve along an automation: the range is shaded
};

juce::Image plotDynamics (const Analysis&, const PlotInfo&);
juce::Image plotMidSide (const Analysis&, const PlotInfo&);

// The stages' plots one under another.
juce::Image stackPlots (const std::vector<juce::Image>&);

// The image as PNG into the new version of a target. Throws std::runtime_error.
void writePng (const juce::Image&, TargetFile&);
}

#pragma once

#include "Curve.h"
#include "Renderer.h"

#include <juce_graphics/juce_graphics.h>

// Plots of what a render did, drawn with JUCE's Graphics on an Image (no display needed), in the
// editors' typeface: ++quelvox's static curve beside its levels and gain reduction over time;
// ++varimo's mid and side levels and the left/right correlation over time.
namespace render
{
constexpr int plotWidth = 1200, plotHeight = 600;

struct PlotInfo
{
    juce::String title;        // the plug-in and the file
    juce::String settings;     // one line of the settings that shape the plot
    StaticCurve curve;         // a plug-in's static curve, where it has one
};

// ++quelvox: the static curve beside the input and output levels and the gain reduction.
juce::Image plotDynamics (const Analysis&, const PlotInfo&);
// ++varimo: the mid and side levels and the left/right correlation.
juce::Image plotMidSide (const Analysis&, const PlotInfo&);

// A PNG beside its target, renamed over it when complete.
void writePng (const juce::Image&, const juce::File&);
}

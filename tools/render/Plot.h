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
    juce::String title;                      // the plug-in and the file
    juce::String settings;                   // one line of the settings that shape the plot
    std::vector<CurvePoint> curve;           // ++quelvox: the static curve
    double thresholdDb = 0.0, kneeDb = 0.0;  // ++quelvox: where the curve bends, the knee's half width
};

juce::Image plotQuelvox (const Analysis&, const PlotInfo&);
juce::Image plotVarimo (const Analysis&, const PlotInfo&);

// A PNG beside its target, renamed over it when complete.
void writePng (const juce::Image&, const juce::File&);
}

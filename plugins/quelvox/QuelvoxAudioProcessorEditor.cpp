#include "QuelvoxAudioProcessorEditor.h"

using namespace quelvox;
using Kind = PanelEditor::ControlKind;

// The strip below the design's area holds the mix, the range, the stereo mode and the
// gain-reduction meter.
const PanelEditor::Look QuelvoxAudioProcessorEditor::look { 474, 186, juce::Colour (200, 107, 168), "velderkin   ++quelvox", 260, 254, 162,
                                                            30, { 360, 192, 108, 18 } };

// The look-and-feel draws the toggles' component names, which the refresh rewrites to show their
// states; the button texts are never shown.
const PanelEditor::ControlTable QuelvoxAudioProcessorEditor::controls {
    { ratio, Kind::knob, { 6, 48, 72, 72 }, "ratioslider", "ratio" },
    { threshold, Kind::knob, { 84, 48, 72, 72 }, "threshold slider", "threshold" },
    { attack, Kind::knob, { 162, 48, 72, 72 }, "attack slider", "attack" },
    { release, Kind::knob, { 240, 48, 72, 72 }, "release slider", "release" },
    { softKnee, Kind::knob, { 318, 48, 72, 72 }, "knee slider", "softknee" },
    { detect, Kind::knob, { 396, 48, 72, 72 }, "responseslider", "response" },
    { color, Kind::colourKnob, { 6, 162, 18, 18 }, "color slider" },
    { makeupGain, Kind::levelKnob, { 432, 6, 36, 36 }, "outlevelslider" },
    { inGain, Kind::levelKnob, { 390, 6, 36, 36 }, "inlevelslider" },
    { rmsOrPeak, Kind::toggle, { 6, 138, 84, 18 }, "rmstogglebutton", "rms level" },
    { stereoLinked, Kind::toggle, { 108, 138, 84, 18 }, "linkedtogglebutton", "linked" },
    { mix, Kind::slider, { 6, 192, 100, 18 }, "mix" },
    { range, Kind::slider, { 112, 192, 140, 18 }, "range" },
    { stereoMode, Kind::toggle, { 258, 192, 96, 18 }, "stereomodebutton", "mid/side" },
};

QuelvoxAudioProcessorEditor::QuelvoxAudioProcessorEditor (QuelvoxAudioProcessor& p) : PanelEditor (p, look, controls)
{
    openPanel (plugin.getParameter (color));
}

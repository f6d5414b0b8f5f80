#include "VarimoAudioProcessorEditor.h"

using Kind = PanelEditor::ControlKind;

// The strip below the design's area holds the width mode, the switches and the correlation meter.
const PanelEditor::Look VarimoAudioProcessorEditor::look { 474, 120, juce::Colour (150, 79, 76), "velderkin   ++varimo", 234, 230, 96,
                                                           30, {}, { 346, 126, 122, 18 } };

// The look-and-feel draws the toggle's component name, which the refresh rewrites to show the
// direction; the button text is never shown.
const PanelEditor::ControlTable VarimoAudioProcessorEditor::controls {
    { varimo::midGain, Kind::slider, { 6, 48, 462, 18 }, "mid gain" },
    { varimo::sideGain, Kind::slider, { 6, 72, 462, 18 }, "side gain" },
    { varimo::color, Kind::colourKnob, { 6, 96, 18, 18 }, "color slider" },
    { varimo::inGain, Kind::levelKnob, { 390, 6, 36, 36 }, "inlevelslider" },
    { varimo::outGain, Kind::levelKnob, { 432, 6, 36, 36 }, "outlevelslider" },
    { varimo::direction, Kind::toggle, { 30, 96, 84, 18 }, "directionbutton", "direction" },
    { varimo::widthMode, Kind::toggle, { 6, 126, 70, 18 }, "widthmodebutton", "width" },
    { varimo::mono, Kind::toggle, { 80, 126, 62, 18 }, "monobutton", "mono" },
    { varimo::swap, Kind::toggle, { 146, 126, 62, 18 }, "swapbutton", "swap" },
    { varimo::invertLeft, Kind::toggle, { 212, 126, 62, 18 }, "invertleftbutton", "left -" },
    { varimo::invertRight, Kind::toggle, { 278, 126, 64, 18 }, "invertrightbutton", "right -" },
};

VarimoAudioProcessorEditor::VarimoAudioProcessorEditor (VarimoAudioProcessor& p) : PanelEditor (p, look, controls)
{
    openPanel (0.0f);
}

bool VarimoAudioProcessorEditor::reportsToHost (int parameter) const
{
    return parameter != varimo::color;
}

void VarimoAudioProcessorEditor::writeFromControl (int parameter, float displayValue)
{
    // The colour is the editor's own business: stored for the session, recoloured at once, and
    // not reported to the host.
    if (parameter == varimo::color)
    {
        plugin.setParameter (varimo::color, displayValue);
        applyPalette (displayValue);
    }
    else
    {
        PanelEditor::writeFromControl (parameter, displayValue);
    }
}

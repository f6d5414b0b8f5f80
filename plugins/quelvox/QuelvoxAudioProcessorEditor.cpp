#include "QuelvoxAudioProcessorEditor.h"

#include "lookandfeel/Fonts.h"

using namespace quelvox;
using Kind = PanelEditor::ControlKind;

// The strip below the design's area holds the mix, the range, the stereo mode and the
// gain-reduction meter in its first row, the key's controls and note in its second.
const PanelEditor::Look QuelvoxAudioProcessorEditor::look { 474, 186, juce::Colour (200, 107, 168), "velderkin   ++quelvox", 260, 254, 162,
                                                            54, { 360, 192, 108, 18 } };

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
    { keySource, Kind::toggle, { 6, 216, 100, 18 }, "keybutton", "key" },
    { keyFilter, Kind::toggle, { 112, 216, 100, 18 }, "keyfilterbutton", "key filter" },
    { keyFrequency, Kind::slider, { 218, 216, 136, 18 }, "key hpf" },
};

namespace
{
const juce::Rectangle<int> noteBounds { 360, 216, 108, 18 };
}

QuelvoxAudioProcessorEditor::QuelvoxAudioProcessorEditor (QuelvoxAudioProcessor& p) : PanelEditor (p, look, controls), note (p)
{
    note.setBounds (noteBounds);
    addAndMakeVisible (note);
    openPanel (plugin.getParameter (color));
}

juce::String QuelvoxAudioProcessorEditor::keyNote (QuelvoxEngine::Listening listening)
{
    // The key was asked for and none came (no key connected, or its bus off): say so, since the
    // detector then hears the input.
    return listening == QuelvoxEngine::Listening::inputForMissingKey ? "no key: input" : juce::String();
}

QuelvoxAudioProcessorEditor::KeyNote::KeyNote (const QuelvoxAudioProcessor& p) : processor (p)
{
    setInterceptsMouseClicks (false, false);
    startTimer (200);
}

void QuelvoxAudioProcessorEditor::KeyNote::timerCallback()
{
    if (const auto now = keyNote (processor.listeningTo()); now != shown)
    {
        shown = now;
        repaint();
    }
}

void QuelvoxAudioProcessorEditor::KeyNote::paint (juce::Graphics& g)
{
    if (shown.isEmpty())
        return;
    // The accent's pill with the text in the light colour, as a warning the eye finds.
    const auto& laf = getLookAndFeel();
    const float h = (float) getHeight();
    g.setColour (look.accent);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), h / 2.0f);
    g.setColour (laf.findColour (vk01LAF::lightColourId));
    g.setFont (vk_fonts::fitting (shown, h, (float) getWidth() - h));
    g.drawText (shown, getLocalBounds(), juce::Justification::centred, false);
}

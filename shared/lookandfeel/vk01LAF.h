#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

// The look of both editors, drawn entirely in code. A control's drawing is chosen by its size and
// its component name (ignoring case):
//   rotary sliders  - small knob (< 30 px), mix knob ("mixslider"), meter knob (< 48 px; the
//                     "inlevelslider"/"outlevelslider" knobs carry the level meters), large knob
//                     with a readout by name;
//   toggle buttons  - narrow (< 18 px), "play"/"record" transport discs, pills labelled with the
//                     component name;
//   linear sliders  - a thumb carrying the slider's name and value over a thin track;
// and a gain-reduction meter (drawReductionMeter), a pill filled by the reduction.
// Colours come from the five palette IDs below, which the owner sets on this object (not on the
// controls) before the first paint. Message thread only.
class vk01LAF : public juce::LookAndFeel_V2
{
public:
    enum ColourIds
    {
        darkColourId = 1200,
        lightColourId = 1201,
        textColourId = 1202,
        midColourId = 1203,
        accentColourId = 1204
    };

    vk01LAF();
    ~vk01LAF() override;

    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool isMouseOverButton, bool isButtonDown) override;

    void drawLinearSliderBackground (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                                     float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    void drawLinearSliderThumb (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                                float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

    // A control's tooltip (the name and value of its parameter): light text in the panel's face on
    // the dark colour, sized to the text.
    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos, juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

    // A gain-reduction meter `width` by `height`, showing a reduction in dB.
    void drawReductionMeter (juce::Graphics&, int width, int height, float reductionDb);
    // A correlation meter in the same pill: a bar from the centre (0) towards the right (+1, left
    // and right the same) or the left (-1, opposed), and the value.
    void drawCorrelationMeter (juce::Graphics&, int width, int height, float correlation);

private:
    juce::Rectangle<float> drawMeterPill (juce::Graphics&, int width, int height);

public:

    // The four meter levels (input 1, input 2, output 1, output 2): linear, 1.0 is full scale,
    // stored as given. The owner repaints the level knobs afterwards.
    void setVuLevels (float in1, float in2, float out1, float out2);
    std::array<float, 4> getVuLevels() const noexcept { return { vuIn1, vuIn2, vuOut1, vuOut2 }; }

private:
    void drawSmallKnob (juce::Graphics&, float x, float y, float w, float h, juce::Colour value);
    void drawMixKnob (juce::Graphics&, float x, float y, float w, float h, float p, juce::Colour value, juce::Slider&);
    void drawMeterKnob (juce::Graphics&, float x, float y, float w, float h, float p, juce::Colour halo, juce::Slider&);
    void drawLargeKnob (juce::Graphics&, int x, int y, int width, float p, juce::Colour value, juce::Colour halo, juce::Slider&);
    void fillMeterHalf (juce::Graphics&, float mx, float my, float m, float level, bool leftHalf);

    const float pi;
    float vuIn1 = 0.0f, vuIn2 = 0.0f;
    float vuOut1 = 0.0f, vuOut2 = 0.0f;
    juce::String pitchText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (vk01LAF)
};

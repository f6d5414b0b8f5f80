#include "vk01LAF.h"

#include "Fonts.h"
#include "Readout.h"

#include <cmath>

namespace
{
// A control's highlight: the hue follows its position, 0.05 at p = 0 to 0.65 at p = 1.
juce::Colour valueColour (float p) { return juce::Colour (0.6f * p + 0.05f, 0.3f, 0.8f, 1.0f); }

// Half-white, for readout halos and the meter knob's number.
const juce::Colour haloColour (0x80ffffff);

void disc (juce::Graphics& g, float x, float y, float d) { g.fillEllipse (x, y, d, d); }

// The value in whole units, truncated; a slider never holds a value an int cannot take, but keep
// the conversion defined whatever it holds.
juce::String integerText (const juce::Slider& slider)
{
    const double v = slider.getValue();
    return juce::String (std::abs (v) < 2147483647.0 ? (int) v : 0);
}
} // namespace

vk01LAF::vk01LAF() : pi (4.0f * std::atan (1.0f)) {}

vk01LAF::~vk01LAF() = default;

void vk01LAF::setVuLevels (float in1, float in2, float out1, float out2)
{
    vuIn1 = in1;
    vuIn2 = in2;
    vuOut1 = out1;
    vuOut2 = out2;
}

//==============================================================================
void vk01LAF::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float p,
                                float /*rotaryStartAngle*/, float /*rotaryEndAngle*/, juce::Slider& slider)
{
    // Every knob sweeps the same fixed 270 degrees, whatever the slider's own angles.
    const float w = (float) width, h = (float) height;
    const auto value = valueColour (p);

    if (w < 30.0f)
        drawSmallKnob (g, (float) x, (float) y, w, h, value);
    else if (slider.getName().equalsIgnoreCase ("mixslider"))
        drawMixKnob (g, (float) x, (float) y, w, h, p, value, slider);
    else if (w < 48.0f)
        drawMeterKnob (g, (float) x, (float) y, w, h, p, haloColour, slider);
    else
        drawLargeKnob (g, x, y, width, p, value, haloColour, slider);
}

void vk01LAF::drawSmallKnob (juce::Graphics& g, float x, float y, float w, float h, juce::Colour value)
{
    g.setColour (findColour (darkColourId));
    g.fillEllipse (x, y, w, h);
    g.setColour (value);
    disc (g, x + w / 6.0f, y + w / 6.0f, 2.0f * w / 3.0f);
}

// A liquid level: the value colour fills the inner disc from the bottom up to p.
void vk01LAF::drawMixKnob (juce::Graphics& g, float x, float y, float w, float h, float p, juce::Colour value,
                           juce::Slider& slider)
{
    g.setColour (findColour (darkColourId));
    g.fillEllipse (x, y, w, h);

    const float xi = x + w / 6.0f, yi = y + w / 6.0f, d = 2.0f * w / 3.0f;
    g.setColour (value);
    disc (g, xi, yi, d);

    // Cover what lies above the level: the segment over the chord at height p, whose ends sit at
    // +-acos(2p - 1) from 12 o'clock.
    const float a = std::acos (2.0f * p - 1.0f);
    juce::Path above;
    above.startNewSubPath (xi + d / 2.0f, yi + d - p * d);
    above.addArc (xi, yi, d, d, -a, a, false);
    above.closeSubPath();
    g.setColour (findColour (lightColourId));
    g.fillPath (above);

    g.setColour (findColour (darkColourId));
    vk_fonts::drawFitted (g, integerText (slider), { std::floor (xi), std::floor (yi), std::floor (d), std::floor (d) }, 0.5f * w,
                          juce::Justification::centred);
}

// A gain knob with a two-channel meter inside: each half fills from 6 o'clock up its side.
void vk01LAF::drawMeterKnob (juce::Graphics& g, float x, float y, float w, float h, float p, juce::Colour halo,
                             juce::Slider& slider)
{
    g.setColour (findColour (darkColourId));
    g.fillEllipse (x, y, w, h);

    // Meter-size knobs with other names have no levels to show.
    float left = 0.0f, right = 0.0f;
    if (slider.getName().equalsIgnoreCase ("inlevelslider"))
    {
        left = vuIn1;
        right = vuIn2;
    }
    else if (slider.getName().equalsIgnoreCase ("outlevelslider"))
    {
        left = vuOut1;
        right = vuOut2;
    }

    const float mx = x + w / 12.0f, my = y + w / 12.0f, m = 5.0f * w / 6.0f;
    fillMeterHalf (g, mx, my, m, left, true);
    fillMeterHalf (g, mx, my, m, right, false);

    g.setColour (findColour (darkColourId));
    disc (g, x + w / 3.0f, y + w / 3.0f, w / 3.0f);

    // The value itself is the pointer: its box is centred a quarter width out at the pointer angle.
    const float theta = (1.5f * p - 0.75f) * pi;
    const float z = 0.3334f * w;
    g.setColour (halo);
    vk_fonts::drawFitted (g, integerText (slider),
                          { std::floor (x + w / 2.0f + (w / 4.0f) * std::sin (theta) - z / 2.0f),
                            std::floor (y + w / 2.0f - (w / 4.0f) * std::cos (theta) - z / 2.0f),
                            std::floor (z), std::floor (z) },
                          0.25f * w, juce::Justification::centred);
}

void vk01LAF::fillMeterHalf (juce::Graphics& g, float mx, float my, float m, float level, bool leftHalf)
{
    // Linear: empty at 0 or below (NaN included), full at 1, full and red above.
    float amount = std::max (0.0f, level);
    auto colour = juce::Colours::green;
    if (amount > 1.0f)
    {
        colour = juce::Colours::red;
        amount = 1.0f;
    }

    juce::Path half;
    half.startNewSubPath (mx + m / 2.0f, my + m / 2.0f);
    if (leftHalf)
        half.addArc (mx, my, m, m, -pi, amount * pi - pi, false);
    else
        half.addArc (mx, my, m, m, pi, pi - amount * pi, false);
    half.closeSubPath();

    g.setColour (colour);
    g.fillPath (half);
}

void vk01LAF::drawLargeKnob (juce::Graphics& g, int x, int y, int width, float p, juce::Colour value, juce::Colour halo,
                             juce::Slider& slider)
{
    const float w = (float) width, fx = (float) x, fy = (float) y;
    const float theta = (1.5f * p - 0.75f) * pi;
    const float a1 = theta + 0.2f * pi, a2 = theta + 1.8f * pi;

    // 1. The ring: a dark disc with a 72-degree wedge missing, centred on the pointer.
    juce::Path ring;
    ring.startNewSubPath ((float) (x + width / 2), (float) (y + width / 2));
    ring.addArc (fx, fy, w, w, a1, a2, false);
    ring.closeSubPath();
    g.setColour (findColour (darkColourId));
    g.fillPath (ring);

    // 2. The face.
    g.setColour (findColour (lightColourId));
    disc (g, fx + w / 6.0f, fy + w / 6.0f, 2.0f * w / 3.0f);

    // 3. Dots spanning the ring at both ends of the gap and, as the pointer, in its middle.
    const float d = w / 6.0f, radius = 5.0f * w / 12.0f;
    const float cx = fx + w / 2.0f, cy = fy + w / 2.0f;
    float pointerX = 0.0f, pointerY = 0.0f;
    g.setColour (findColour (darkColourId));
    for (float angle : { a1, a2, theta })
    {
        pointerX = cx + radius * std::sin (angle) - d / 2.0f;
        pointerY = cy - radius * std::cos (angle) - d / 2.0f;
        disc (g, pointerX, pointerY, d);
    }

    // 4. The pointer's highlight, 5. the centre.
    g.setColour (value);
    disc (g, pointerX + d / 6.0f, pointerY + d / 6.0f, 2.0f * d / 3.0f);
    g.setColour (findColour (midColourId));
    disc (g, fx + w / 4.0f, fy + w / 4.0f, w / 2.0f);

    // 6. The readout centred on the square, on a four-way halo, fitted to the face's width less
    // the halo's pixel either side.
    const auto text = readout::knobText (slider.getName(), slider.getValue(), pitchText);
    const float faceWidth = std::floor (2.0f * w / 3.0f) - 2.0f;
    const juce::Rectangle<float> box (fx + (w - faceWidth) / 2.0f, fy, faceWidth, w);
    g.setColour (halo);
    for (auto [dx, dy] : { std::pair { -1.0f, -1.0f }, std::pair { -1.0f, 1.0f }, std::pair { 1.0f, -1.0f }, std::pair { 1.0f, 1.0f } })
        vk_fonts::drawFitted (g, text, box.translated (dx, dy), 0.41666666f * w, juce::Justification::centred);
    g.setColour (findColour (textColourId));
    vk_fonts::drawFitted (g, text, box, 0.41666666f * w, juce::Justification::centred);
}

//==============================================================================
void vk01LAF::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool, bool)
{
    // Hover and press are ignored: only the toggle state changes the look.
    const int width = button.getWidth(), height = button.getHeight();
    const float w = (float) width, h = (float) height;
    const auto name = button.getName();
    const bool on = button.getToggleState();

    if (w < 18.0f)
    {
        // Narrow: at height 24 accent filled and dark outlined, otherwise the reverse. On shows two
        // bars with the middle third open, off one block.
        const auto fill = findColour (height == 24 ? accentColourId : darkColourId);
        const auto line = findColour (height == 24 ? darkColourId : accentColourId);
        if (on)
        {
            for (float left : { 0.0f, 0.66667f * w })
            {
                const juce::Rectangle<float> bar (left, 0.0f, 0.33333f * w, h);
                g.setColour (fill);
                g.fillRect (bar);
                g.setColour (line);
                g.drawRect (bar, 0.5f);
            }
        }
        else
        {
            g.setColour (fill);
            g.fillRect (0, 0, width, height);
            g.setColour (line);
            g.drawRect (0.0f, 0.0f, w, h, 0.5f);
        }
        return;
    }

    const bool play = name.equalsIgnoreCase ("play");
    if (play || name.equalsIgnoreCase ("record"))
    {
        g.setColour (play ? juce::Colours::darkgreen : juce::Colours::darkred);
        g.fillEllipse (0.0f, 0.0f, h, h);
        g.setColour (on ? (play ? juce::Colours::lime : juce::Colours::red) : findColour (lightColourId));
        g.setFont (vk_fonts::font (18.0f));
        g.drawText (play ? "p" : "r", 0, 0, (int) h, (int) h, juce::Justification::centred, true);
        return;
    }

    // Pill: a dark rounded bar, an inner one inset by a sixth of the height, and the name.
    g.setColour (findColour (darkColourId));
    g.fillEllipse (0.0f, 0.0f, h, h);
    g.fillEllipse (w - h, 0.0f, h, h);
    g.fillRect (height / 2, 0, width - height, height);

    g.setColour (findColour (on ? midColourId : lightColourId));
    g.fillEllipse (h / 6.0f, h / 6.0f, h / 1.5f, h / 1.5f);
    g.fillEllipse (w - h / 1.2f, h / 6.0f, h / 1.5f, h / 1.5f);
    g.fillRect (height / 2, height / 6, width - height, (2 * height) / 3);

    g.setColour (findColour (on ? lightColourId : textColourId));
    vk_fonts::drawFitted (g, name, { (float) (height / 2), (float) (height / 6), (float) (width - height), (float) ((2 * height) / 3) },
                          16.0f, juce::Justification::centred);
}

//==============================================================================
void vk01LAF::drawLinearSliderBackground (juce::Graphics&, int, int, int, int, float, float, float,
                                          juce::Slider::SliderStyle, juce::Slider&)
{
    // Nothing: the thumb draws the track.
}

void vk01LAF::drawLinearSliderThumb (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                     float, float, juce::Slider::SliderStyle, juce::Slider& slider)
{
    // The base class indents the track by half the height at 18 px, so a thumb one height wide
    // whose left edge is at sliderPos - x spans the slider exactly.
    const float h = (float) height;
    const float t = sliderPos - (float) x;
    const float q = t / (float) width;
    const auto name = slider.getName();

    g.setColour (findColour (darkColourId));
    g.fillRect (0, (int) (y + height / 1.2), width + height, height / 6);

    g.setColour (findColour (lightColourId));
    g.fillRect ((int) t, y, height, height);
    g.setColour (findColour (darkColourId));
    g.fillEllipse (t, (float) y, h, h);
    g.setColour (valueColour (q));
    g.fillEllipse (t + (float) (height / 6), (float) (y + height / 6), h / 1.5f, h / 1.5f);

    // Name at the left, value at the right, each in the text colour over a light copy one pixel
    // to the lower right.
    g.setFont (vk_fonts::font (h));
    const auto valueText = readout::linearSliderText (name, (float) slider.getValue());
    g.setColour (findColour (lightColourId));
    g.drawText (name, x, y, width, height, juce::Justification::topLeft, false);
    g.drawText (valueText, x, y, width, height, juce::Justification::topRight, false);
    g.setColour (findColour (textColourId));
    g.drawText (name, x - 1, y - 1, width, height, juce::Justification::topLeft, false);
    g.drawText (valueText, x - 1, y - 1, width, height, juce::Justification::topRight, false);
}

//==============================================================================
// A pill like a toggle's: dark outside, the light inner bar filled in the accent from the right by
// the reduction (a third of the bar for every 10 dB, full from 30 dB), "gr" at the left and the
// reduction in dB at the right in the text colour.
// A meter's pill: dark, with a light bar inside it; returns the bar.
juce::Rectangle<float> vk01LAF::drawMeterPill (juce::Graphics& g, int width, int height)
{
    const float w = (float) width, h = (float) height;
    g.setColour (findColour (darkColourId));
    g.fillEllipse (0.0f, 0.0f, h, h);
    g.fillEllipse (w - h, 0.0f, h, h);
    g.fillRect (height / 2, 0, width - height, height);

    const juce::Rectangle<float> bar (h / 2.0f, h / 6.0f, w - h, h / 1.5f);
    g.setColour (findColour (lightColourId));
    g.fillEllipse (h / 6.0f, h / 6.0f, h / 1.5f, h / 1.5f);
    g.fillEllipse (w - h / 1.2f, h / 6.0f, h / 1.5f, h / 1.5f);
    g.fillRect (bar);
    return bar;
}

void vk01LAF::drawReductionMeter (juce::Graphics& g, int width, int height, float reductionDb)
{
    const auto bar = drawMeterPill (g, width, height);

    const float amount = reductionDb > 0.0f ? std::min (reductionDb / 30.0f, 1.0f) : 0.0f;
    if (amount > 0.0f)
    {
        g.setColour (findColour (accentColourId));
        g.fillRect (bar.withLeft (bar.getRight() - amount * bar.getWidth()));
    }

    g.setColour (findColour (textColourId));
    vk_fonts::drawFitted (g, "gr", bar, 16.0f, juce::Justification::centredLeft);
    vk_fonts::drawFitted (g, readout::reductionText (reductionDb) + " dB", bar, 16.0f, juce::Justification::centredRight);
}

void vk01LAF::drawCorrelationMeter (juce::Graphics& g, int width, int height, float correlation)
{
    const auto bar = drawMeterPill (g, width, height);

    const float c = juce::jlimit (-1.0f, 1.0f, correlation) + 0.0f;   // no "-0.00"
    const float centre = bar.getCentreX(), reach = c * bar.getWidth() * 0.5f;
    if (reach != 0.0f)
    {
        g.setColour (findColour (accentColourId));
        g.fillRect (juce::Rectangle<float>::leftTopRightBottom (std::min (centre, centre + reach), bar.getY(),
                                                                std::max (centre, centre + reach), bar.getBottom()));
    }
    g.setColour (findColour (darkColourId));
    g.fillRect (juce::Rectangle<float> (centre - 0.5f, bar.getY(), 1.0f, bar.getHeight()));

    g.setColour (findColour (textColourId));
    vk_fonts::drawFitted (g, "corr", bar, 16.0f, juce::Justification::centredLeft);
    vk_fonts::drawFitted (g, juce::String (c, 2), bar, 16.0f, juce::Justification::centredRight);
}

//==============================================================================
juce::Rectangle<int> vk01LAF::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos, juce::Rectangle<int> parentArea)
{
    constexpr float height = 16.0f;
    const int w = (int) std::ceil (vk_fonts::font (height).getStringWidthFloat (tipText)) + 18, h = 20;
    // Below and to the right of the pointer, kept inside the area it may take.
    return juce::Rectangle<int> (screenPos.x > parentArea.getCentreX() ? screenPos.x - (w + 12) : screenPos.x + 24,
                                 screenPos.y > parentArea.getCentreY() ? screenPos.y - (h + 6) : screenPos.y + 6, w, h)
        .constrainedWithin (parentArea);
}

void vk01LAF::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    // The tooltip window is opaque: every pixel is drawn.
    const auto area = juce::Rectangle<float> (0.0f, 0.0f, (float) width, (float) height);
    g.fillAll (findColour (darkColourId));
    g.setColour (findColour (midColourId));
    g.drawRect (area, 1.0f);
    g.setColour (findColour (lightColourId));
    g.setFont (vk_fonts::font (16.0f));
    g.drawText (text, area.reduced ((float) height * 0.4f, 0.0f), juce::Justification::centred, true);
}

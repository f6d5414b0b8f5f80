#pragma once

#include <juce_graphics/juce_graphics.h>

// The one face every text of the editors is drawn in: League Spartan ExtraBold (SIL Open Font
// License), a geometric sans in the spirit of Futura, embedded in the binary so that every host
// and machine draws the same text, with or without system fonts. Drawn at 80 % width, close to
// the proportions of a condensed face.
//
// Fonts are built from the embedded typeface directly: JUCE resolves fonts given by name through
// the process-wide default look-and-feel (and caches them), which a plug-in must not change.
namespace vk_fonts
{
juce::Typeface::Ptr typeface();
juce::Font font (float height);

// The font for `text` at `height` that fits `width`: the face as it is when the text fits;
// otherwise narrower, as far as it must, down to 60 % width (three quarters of the usual); only
// beyond that smaller as well, keeping 60 % width.
juce::Font fitting (const juce::String& text, float height, float width);

// Draws `text` whole (never cut short) in `area` with the fitting font for the area's width.
void drawFitted (juce::Graphics&, const juce::String& text, juce::Rectangle<float> area, float height, juce::Justification);
}

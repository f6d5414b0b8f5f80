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
}

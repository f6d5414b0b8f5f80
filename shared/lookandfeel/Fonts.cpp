#include "Fonts.h"

#include "VkFontData.h"

namespace vk_fonts
{
juce::Typeface::Ptr typeface()
{
    // Built once, on first use (message thread), and shared by every editor of the process.
    static const juce::Typeface::Ptr face = juce::Typeface::createSystemTypefaceFor (
        VkFontData::LeagueSpartanExtraBold_otf, (size_t) VkFontData::LeagueSpartanExtraBold_otfSize);
    return face;
}

juce::Font font (float height)
{
    return juce::Font (typeface()).withHeight (height).withHorizontalScale (0.8f);
}

juce::Font fitting (const juce::String& text, float height, float width)
{
    constexpr float usualScale = 0.8f, narrowest = 0.6f;
    const auto usual = font (height);
    const float natural = usual.getStringWidthFloat (text);
    if (natural <= width || ! (width > 0.0f))
        return usual;

    // Advances scale linearly with the horizontal scale and the height; 0.999 keeps the float
    // rounding of the glyph positions on the inside.
    const float scale = usualScale * 0.999f * width / natural;
    if (scale >= narrowest)
        return usual.withHorizontalScale (scale);
    return font (height * scale / narrowest).withHorizontalScale (narrowest);
}

void drawFitted (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, float height, juce::Justification justification)
{
    g.setFont (fitting (text, height, area.getWidth()));
    g.drawText (text, area, justification, false);
}
}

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
}

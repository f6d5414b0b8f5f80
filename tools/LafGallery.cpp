// Renders every control form of the shared look-and-feel, in several states, into one PNG, to
// look at the result without a host or a display:
//
//   build/release/tools/laf_gallery [out.png]
#include "lookandfeel/Fonts.h"
#include "lookandfeel/vk01LAF.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdio>

namespace
{
// Cell side in pixels: the image holds 8 columns by 6 rows, so it is 800 by 600.
constexpr int cell = 100;

struct Gallery
{
    vk01LAF laf;
    juce::Image image { juce::Image::ARGB, cell * 8, cell * 6, true };
    // This must be declared after `image`, since members are built in declaration order and the
    // Graphics draws into it.
    juce::Graphics g { image };
    // Cursor of the next cell. `main` also sets these fields directly to jump to a cell.
    int column = 0, row = 0;

    Gallery()
    {
        laf.setColour (vk01LAF::darkColourId, juce::Colour (0xff2b2f3a));
        laf.setColour (vk01LAF::lightColourId, juce::Colour (0xffe9e4d8));
        laf.setColour (vk01LAF::textColourId, juce::Colour (0xff14161c));
        laf.setColour (vk01LAF::midColourId, juce::Colour (0xff9fb6c9));
        laf.setColour (vk01LAF::accentColourId, juce::Colour (0xffd9822b));
        // Grey background for the whole image, drawn once before any cell.
        g.fillAll (juce::Colour (0xff7d8594));
    }

    // Moves to the next cell and draws its caption; returns the cell's origin.
    juce::Point<int> next (const juce::String& caption)
    {
        const juce::Point<int> origin (column * cell, row * cell);
        // The origin is taken before advancing. After column 7 the cursor wraps to column 0 of the
        // next row.
        if (++column == 8)
        {
            column = 0;
            ++row;
        }
        g.setColour (juce::Colours::white);
        g.setFont (vk_fonts::font (11.0f));
        // The caption sits in the bottom 14 px of the cell, from y 86 to 100, and is clipped to
        // the cell's width.
        g.drawText (caption, origin.x, origin.y + cell - 14, cell, 14, juce::Justification::centred, true);
        // The drawing origin is inset by 6 px; the third cell of row 0 gives (206, 6).
        return origin + juce::Point<int> (6, 6);
    }

    void knob (const juce::String& name, int size, float p, double value)
    {
        const auto o = next (name + " " + juce::String (size));
        juce::Slider slider;
        slider.setName (name);
        // `setValue` clamps to the range, so the wide range keeps every value passed in, such as
        // 1500, unchanged.
        slider.setRange (-1.0e6, 1.0e6);
        slider.setValue (value, juce::dontSendNotification);
        juce::Graphics::ScopedSaveState save (g);
        g.setOrigin (o);
        // `p` is the slider's position proportion; both angles are passed as 0.
        laf.drawRotarySlider (g, 0, 0, size, size, p, 0.0f, 0.0f, slider);
    }

    void toggle (const juce::String& name, int w, int h, bool on)
    {
        const auto o = next (name + (on ? " on" : " off"));
        juce::ToggleButton button;
        button.setName (name);
        // `drawToggleButton` takes no bounds, so the button's size is the area it draws in.
        button.setSize (w, h);
        button.setToggleState (on, juce::dontSendNotification);
        juce::Graphics::ScopedSaveState save (g);
        g.setOrigin (o);
        laf.drawToggleButton (g, button, false, false);
    }

    void linear (const juce::String& name, double value, float q)
    {
        // The caption is empty: the slider spans four cells and shows no caption.
        const auto o = next ({});
        juce::Slider slider;
        slider.setName (name);
        slider.setRange (-12.0, 12.0);
        slider.setValue (value, juce::dontSendNotification);
        juce::Graphics::ScopedSaveState save (g);
        // Moving back 6 px undoes the inset, so the track starts at the cell's left edge.
        g.setOrigin (o.withX (o.x - 6));
        g.reduceClipRegion (0, 0, cell * 4, 18);
        // The track runs from x 9 over 382 px; q = 0.35 puts the thumb at 9 + 0.35 × 382 ≈ 142.7.
        laf.drawLinearSliderThumb (g, 9, 0, cell * 4 - 18, 18, 9.0f + q * (float) (cell * 4 - 18), 0.0f, 0.0f,
                                   juce::Slider::LinearHorizontal, slider);
    }
};
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    const juce::File out = juce::File::getCurrentWorkingDirectory().getChildFile (argc > 1 ? argv[1] : "laf-gallery.png");

    {
        Gallery gallery;

        // Large knobs and their readouts.
        gallery.knob ("threshold slider", 80, 0.0f, -60.0);
        // The eight large knobs fill row 0.
        gallery.knob ("attack slider", 80, 0.3f, 5.0);
        gallery.knob ("ratioslider", 80, 0.5f, 0.5);
        gallery.knob ("timeslider", 80, 0.75f, 1500.0);
        gallery.knob ("freqslider", 80, 0.9f, 440.0);
        gallery.knob ("lfoshapeslider6", 80, 1.0f, 4.0);
        gallery.knob ("bandsslider", 48, 0.5f, 12.0);
        gallery.knob ("pitchslider", 60, 0.2f, 0.0);

        // Meter knobs at four level pairs, the mix knob, small knobs.
        for (auto [l, r] : { std::pair { 0.0f, 0.0f }, std::pair { 0.25f, 0.5f }, std::pair { 1.0f, 0.9f }, std::pair { 1.5f, -1.0f } })
        {
            // The level pairs include 1.5 and -1.0, beyond 0 to 1. The position grows with `l`:
            // 0.5, 0.525, 0.6, 0.65.
            gallery.laf.setVuLevels (l, r, r, l);
            gallery.knob ("inlevelslider", 44, 0.5f + 0.1f * l, -3.0);
        }
        // The four meter knobs and these four fill row 1.
        gallery.knob ("mixslider", 72, 0.0f, 0.0);
        gallery.knob ("mixslider", 72, 0.5f, 50.0);
        gallery.knob ("small", 24, 0.2f, 0.0);
        gallery.knob ("small", 24, 0.9f, 0.0);

        // Toggles: narrow at two heights, transport, pills.
        gallery.toggle ("narrow", 12, 24, true);
        // The twelve toggles fill row 2 and the first four cells of row 3.
        gallery.toggle ("narrow", 12, 24, false);
        gallery.toggle ("narrow", 12, 18, true);
        gallery.toggle ("narrow", 12, 18, false);
        gallery.toggle ("play", 18, 18, true);
        gallery.toggle ("play", 18, 18, false);
        gallery.toggle ("record", 18, 18, true);
        gallery.toggle ("record", 18, 18, false);
        gallery.toggle ("LR > MS", 88, 24, true);
        gallery.toggle ("MS > LR", 88, 24, false);
        gallery.toggle ("rms detect", 88, 24, true);
        gallery.toggle ("not linked", 88, 24, false);

        // Jumping to row 4 leaves the rest of row 3 blank; each slider takes four cells.
        gallery.row = 4;
        gallery.column = 0;
        gallery.linear ("mid gain", -3.5, 0.35f);
        gallery.column = 4;
        gallery.linear ("averaging", 3.0, 0.8f);
        gallery.row = 5;
        gallery.column = 0;
        gallery.linear ("side gain", 12.0, 1.0f);

        // The file is removed first, since FileOutputStream appends to an existing file.
        out.deleteFile();
        juce::FileOutputStream stream (out);
        if (! stream.openedOk() || ! juce::PNGImageFormat().writeImageToStream (gallery.image, stream))
        {
            std::fprintf (stderr, "could not write %s\n", out.getFullPathName().toRawUTF8());
            return 1;
        }
    }

    std::printf ("%s\n", out.getFullPathName().toRawUTF8());
    return 0;
}

#pragma once

#include "processor/MeterLevels.h"
#include "vk01LAF.h"

#include <memory>

// What both editors share around their controls: the palette derived from the "color" parameter
// and the panel's title bar and credit pill. Message thread only.
namespace editor_panel
{
struct Palette
{
    juce::Colour mid, light, dark;
};

// The three colours for a colour value x (0..1): a grey, white and black at 0, shifting in hue by
// thirds as x grows. Single precision throughout. A stored value no knob gives is read as the
// engines read it (limited to -1..2; NaN reads 0 here).
Palette paletteFor (float x);

// Sets mid, light and dark for x on the editor (read by its own paint) and on its look-and-feel
// (read when the controls draw), then repaints the editor. A NaN leaves the palette as it is.
void updatePalette (juce::Component& editor, vk01LAF& lookAndFeel, float x);

// Loads a display value into a control without notifying anyone. A NaN (which a host can store)
// leaves the control where it is; anything else the slider limits to its own range.
void showValue (juce::Slider& slider, float value);

// Sets one palette colour in both places.
void setPaletteColour (juce::Component& editor, vk01LAF& lookAndFeel, int colourId, juce::Colour colour);

// The title bar: a dark pill with a light three-pixel ring inside it, a dark band, the accent on its
// left, the title in light and the maker's word again in the text colour (two pixels right and one
// down, so it shows dark with a light edge). `rightX` is the pill's right cap, `barWidth` the
// width of the rectangles joining the caps.
void drawTitleBar (juce::Graphics&, const juce::Component& editor, int rightX, int barWidth, const juce::String& title);

// A control as both editors make them: added visible to `parent`, `listener` registered; sliders
// get their range and style and no text box.
std::unique_ptr<juce::Slider> addSlider (juce::Component& parent, juce::Slider::Listener& listener, const char* name,
                                         juce::Slider::SliderStyle style, double minimum, double maximum, double step);
std::unique_ptr<juce::ToggleButton> addToggle (juce::Component& parent, juce::Button::Listener& listener,
                                               const char* name, const juce::String& buttonText);

// Hands the processor's four meter levels to the look-and-feel, unchanged.
void passMeterLevels (vk01LAF& lookAndFeel, const MeterLevels& levels);

// A toggle's label is its component name: shows the state by name and toggle, without notifying.
void showToggle (juce::ToggleButton& button, bool on, const char* onName, const char* offName);

// The credit pill along the bottom: mid outside, dark inside, 18 pixels high at `y`.
void drawCreditPill (juce::Graphics&, const juce::Component& editor, int y);
}

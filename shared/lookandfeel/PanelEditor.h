#pragma once

#include "processor/PluginProcessor.h"
#include "vk01LAF.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

// The pattern both editors follow: a fixed-size panel drawn by its own vk01LAF; controls named
// for the look-and-feel, each bound to the parameter it writes and shows, owned here in the order
// they are made; the palette set on the panel and on the look-and-feel alike; and a 200 ms refresh
// that loads the processor's values without writing anything back. Message thread only.
class PanelEditor : public juce::AudioProcessorEditor,
                    public juce::Timer,
                    public juce::Slider::Listener,
                    public juce::Button::Listener
{
public:
    // What tells the two panels apart: size, accent colour and title, where the title pill's right
    // cap stands (and the width of the bar up to it), and the height of the credit pill.
    struct Look
    {
        int width, height;
        juce::Colour accent;
        const char* title;
        int titleRightX, titleBarWidth;
        int creditY;
    };

    // Stops the refresh, deletes the controls in the order they were made while the look-and-feel
    // they draw with still exists, then lets go of it.
    ~PanelEditor() override;

    // The background in the light colour, the title bar, whatever the panel adds (paintContent),
    // the credit pill; the controls draw themselves on top through the look-and-feel.
    void paint (juce::Graphics&) override;
    // Every control at the bounds it was made with.
    void resized() override;

    // A user's edit: the control's parameter gets the slider's display value (writeFromControl), or
    // exactly 1 or 0 for a toggle (which has already flipped; its label follows at the next tick).
    // Hosts see each edit as a gesture: a slider's from the start of its drag (or wheel turn, or
    // double-click reset) to its end, a toggle's around its one write.
    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;
    void buttonClicked (juce::Button*) override;

    // Every 200 ms: the panel's refresh, as long as its display is there.
    void timerCallback() final;

protected:
    // What a panel loads from the processor on each tick (without writing anything back).
    virtual void refresh() = 0;

    PanelEditor (PluginProcessor&, const Look&);

    // Controls as both editors make them: added visible with this editor listening; sliders get
    // their parameter's display range and step, their style and no text box. `bounds` is where
    // resized() puts them, `parameter` the index the control writes and shows.
    juce::Slider& addSlider (const char* name, juce::Slider::SliderStyle, juce::Rectangle<int> bounds, int parameter);
    juce::ToggleButton& addToggle (const char* name, const juce::String& buttonText, juce::Rectangle<int> bounds, int parameter);

    // The parameter a control is bound to, -1 for none.
    int parameterOf (const juce::Component*) const;

    // Writes a slider's display value: through the notifying setter, unless a panel says otherwise.
    virtual void writeFromControl (int parameter, float displayValue);

    // A user moved the control of `parameter`: what it shows is the user's until the next tick
    // loads the parameter again (a host may already have put it elsewhere: Touch automation
    // returns a control to its recorded curve when the gesture ends).
    virtual void controlEdited (int) {}

    // Whether the host hears about edits of a parameter (values and gestures); a panel may keep
    // one to itself.
    virtual bool reportsToHost (int) const { return true; }

    // The end of construction: the size, the look-and-feel, the palette (the accent, the colours
    // for the colour value, black text) and the refresh.
    void openPanel (float colourValue);

    // What a panel draws between its title bar and its credit pill.
    virtual void paintContent (juce::Graphics&) {}

    // Mid, light and dark for the colour value x, on the panel and on the look-and-feel, then a
    // repaint. A NaN leaves the palette as it is.
    void applyPalette (float x);

    // Hands the processor's four meter levels to the look-and-feel, unchanged.
    void showMeterLevels();

    // Loads a display value into a control without notifying anyone. A NaN (which a host can
    // store) leaves the control where it is; anything else the slider limits to its own range.
    static void showValue (juce::Slider&, float value);

    // The colour knob and the palette, for a colour value.
    void showColour (juce::Slider& colourKnob, float value);

    // A level knob on every tick: its parameter, then a repaint, so that the meters inside it move
    // even when the gain does not.
    void refreshLevelKnob (juce::Slider&);

    // A toggle's label is its component name: shows its parameter's state by its words and the
    // toggle, without notifying.
    void refreshToggle (juce::ToggleButton&);

    PluginProcessor& plugin;

    vk01LAF lookAndFeel;

private:
    void setPaletteColour (int colourId, juce::Colour);
    juce::AudioProcessorParameter* hostParameterOf (const juce::Component*) const;
    void beginGesture (const juce::Component*);
    void endGesture();

    // A slider that says whether the change in hand comes from the mouse wheel.
    class Knob final : public juce::Slider
    {
    public:
        using juce::Slider::Slider;
        bool turnedByWheel() const noexcept { return wheelTurning; }
        void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override
        {
            const juce::ScopedValueSetter<bool> turning (wheelTurning, true);
            juce::Slider::mouseWheelMove (e, wheel);
        }

    private:
        bool wheelTurning = false;
    };

    // A wheel turn has no end a host can see: its gesture stays open while the wheel keeps
    // turning the same control, and the refresh ends it once the wheel has rested this long, so
    // that touch automation records the turn as one move, as it does a drag.
    static constexpr juce::uint32 wheelRestMilliseconds = 400;
    bool wheelGestureOpen = false;
    juce::uint32 wheelTurnedAt = 0;
    void drawTitleBar (juce::Graphics&) const;
    void drawCreditPill (juce::Graphics&) const;

    struct Control
    {
        std::unique_ptr<juce::Component> component;
        juce::Rectangle<int> bounds;
        int parameter;
    };

    // Each control's tooltip: its parameter's readable name and value with its unit ("Attack: 50
    // µs"), the panel's drawing unchanged.
    void showTooltips();

    const Look look;
    std::vector<Control> controls;   // in the order they were made
    // The last child, over the controls. It shows a tip whenever the pointer rests on a control,
    // also in an editor that has not had the keyboard focus: JUCE's own window waits on Linux until
    // one of the process's windows got the focus, which an editor embedded in a host rarely does
    // before it is clicked.
    struct HoverTooltips : juce::TooltipWindow
    {
        using juce::TooltipWindow::TooltipWindow;
        juce::String getTipFor (juce::Component&) override;
    };
    std::unique_ptr<HoverTooltips> tooltips;
    // The parameter whose gesture is open: a host must see every gesture end, even when the
    // editor closes in the middle of a drag.
    juce::AudioProcessorParameter* openGesture = nullptr;
};

// The three colours for a colour value x (0..1): a grey, white and black at 0, shifting in hue by
// thirds as x grows. Single precision throughout. A stored value no knob gives is read as the
// engines read it (limited to -1..2; NaN reads 0 here).
struct Palette
{
    juce::Colour mid, light, dark;

    static Palette forColourValue (float x);
};

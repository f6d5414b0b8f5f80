#pragma once

#include "processor/PluginProcessor.h"
#include "vk01LAF.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <string>
#include <vector>

// The pattern both editors follow: a fixed-size panel drawn by its own vk01LAF; controls made from
// the panel's control table, named for the look-and-feel, each bound to the parameter it writes and
// shows, owned here in the table's order; the palette set on the panel and on the look-and-feel
// alike; and a 200 ms refresh that loads the processor's values without writing anything back.
// Message thread only.
class PanelEditor : public juce::AudioProcessorEditor,
                    public juce::Timer,
                    public juce::Slider::Listener,
                    public juce::Button::Listener
{
public:
    // What tells the two panels apart: the design's size, accent colour and title, where the title
    // pill's right cap stands (and the width of the bar up to it), and the height of the credit
    // pill. Controls of parameters added since the first release go in a strip below the design's
    // area, which the window grows by, so that the design's area stays as it is, pixel for pixel;
    // so do a gain-reduction meter and a correlation meter (none where its bounds are empty).
    struct Look
    {
        int width, height;
        juce::Colour accent;
        const char* title;
        int titleRightX, titleBarWidth;
        int creditY;
        int stripHeight = 0;
        juce::Rectangle<int> reductionMeter {};
        juce::Rectangle<int> correlationMeter {};
    };

    // What a control is and how the refresh treats it: a rotary knob or a horizontal slider shows
    // its parameter when it changed; a level knob carries two meters inside it and is repainted on
    // every tick; the colour knob recolours the panel when it changed; a toggle shows its state in
    // its row's words.
    enum class ControlKind
    {
        knob,
        slider,
        levelKnob,
        colourKnob,
        toggle
    };

    // One row of a panel's control table: made in the table's order at `bounds`. A knob's or
    // slider's range, step and skew come from its parameter's row.
    struct Control
    {
        int parameter;
        ControlKind kind;
        juce::Rectangle<int> bounds;
        const char* name;             // the component's name, which the look-and-feel draws by
        const char* label = nullptr;  // a knob's caption, drawn under it; a toggle's button text
    };
    using ControlTable = std::vector<Control>;

    // What is wrong with a control table for a plug-in's parameters and a panel (empty: nothing):
    // a parameter that shapes the sound without a control, one with two, a toggle for a number or
    // a knob for a switch, a control or caption over another or outside its place (the design's
    // area for the parameters of the first release, the strip below it for later ones).
    static std::vector<std::string> problemsOf (const ControlTable&, const ProcessorDescription&, const Look&);

    const ControlTable& controlTable() const noexcept { return table; }
    const Look& panelLook() const noexcept { return look; }

    // Stops the refresh, deletes the controls in the order they were made while the look-and-feel
    // they draw with still exists, then lets go of it.
    ~PanelEditor() override;

    // The background in the light colour, the title bar, the knobs' captions, the credit pill; the
    // controls draw themselves on top through the look-and-feel.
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
    // Makes the table's controls, added visible with this editor listening; a panel's constructor
    // then calls openPanel.
    PanelEditor (PluginProcessor&, const Look&, const ControlTable&);

    // What the panel loads from the processor on each tick, without writing anything back: the
    // meter levels and the reduction, then each control as its kind says (hidden while the
    // processor has one channel, for a parameter that needs two).
    void refresh();

    // The parameter a control is bound to, -1 for none.
    int parameterOf (const juce::Component*) const;

    // Writes a slider's display value: through the notifying setter, unless a panel says otherwise.
    virtual void writeFromControl (int parameter, float displayValue);


    // Whether the host hears about edits of a parameter (values and gestures); a panel may keep
    // one to itself.
    virtual bool reportsToHost (int) const { return true; }

    // The end of construction: the size, the look-and-feel, the palette (the accent, the colours
    // for the colour value, black text) and the refresh.
    void openPanel (float colourValue);

    // Mid, light and dark for the colour value x, on the panel and on the look-and-feel, then a
    // repaint. A NaN leaves the palette as it is.
    void applyPalette (float x);

    PluginProcessor& plugin;

    vk01LAF lookAndFeel;

private:
    void addControl (const Control&);

    // Hands the processor's four meter levels to the look-and-feel, unchanged.
    void showMeterLevels();

    // A meter of the strip, drawn by the look-and-feel: the gain reduction the processor reports,
    // in dB, or the correlation of its left and right; repainted when the number it shows changed.
    class StripMeter final : public juce::Component
    {
    public:
        explicit StripMeter (bool showsCorrelation) : correlation (showsCorrelation) {}
        void show (float value);
        void paint (juce::Graphics&) override;

    private:
        const bool correlation;
        float shown = 0.0f;
    };
    std::unique_ptr<StripMeter> reductionMeter, correlationMeter;

    // Loads a display value into a control without notifying anyone. A NaN (which a host can
    // store) leaves the control where it is; anything else the slider limits to its own range.
    static void showValue (juce::Slider&, float value);

    // A toggle's label is its component name: shows its parameter's state by its words and the
    // toggle, without notifying.
    void showToggle (juce::ToggleButton&, int parameter);

    // True (and remembered) when the display value of `index` differs from the one last shown.
    bool changedSinceShown (int index, float& value);

    // The captions under the knobs that have one, in the panel's text colour.
    static constexpr int captionHeight = 15;
    void drawCaptions (juce::Graphics&) const;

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

    // Each control's tooltip: its parameter's readable name and value with its unit ("Attack: 50
    // µs"), the panel's drawing unchanged.
    void showTooltips();

    const Look look;
    const ControlTable table;
    std::vector<std::unique_ptr<juce::Component>> controls;   // the table's, in its order
    // The display value each parameter's control last showed; NaN until the first tick (and after
    // a user's edit: the control shows the user's value until the next tick loads the parameter
    // again, which a host may already have put elsewhere, as Touch automation does when a gesture
    // ends).
    std::vector<float> lastShown;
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

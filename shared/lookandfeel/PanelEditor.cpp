/*
 * Builds an editor panel from a control table and a Look. Construction makes one control per table
 * row, in row order, so controls[i] always belongs to table[i], plus whichever strip meters the
 * Look places. openPanel must follow construction: it sizes the panel, installs the look-and-feel
 * and palette, and starts a 200 ms timer. Each tick pulls parameter values, meter levels and
 * tooltips from the processor into the controls without notifying. The listener callbacks push
 * edits back through setParameterScaled inside host change gestures, and problemsOf checks a table
 * against a description and Look without building anything.
 */
#include "PanelEditor.h"

#include "processor/EditorDisplay.h"
#include "processor/ParameterText.h"

#include "Fonts.h"
#include "Readout.h"
#include "processor/ParameterReading.h"

#include <limits>
#include <utility>

namespace
{
// Wraps a hue built from thirds back into 0..1, by strict tests in this order.
float wrapHue (float h)
{
    if (h > 3.0f) h -= 3.0f;
    if (h > 2.0f) h -= 2.0f;
    if (h > 1.0f) h -= 1.0f;
    return h;
}
} // namespace

// Same colours as editor_panel::paletteFor: x = 1 gives saturation 0.5 and hues 1, 0.333 and
// 0.666.
Palette Palette::forColourValue (float x)
{
    x = x == x ? parameter_reading::limited (x) : 0.0f;
    const float half = x * 0.5f;
    const float t = x * 3.0f;
    return { juce::Colour (x, half, 0.5f, 1.0f),
             juce::Colour (wrapHue (t + 0.333f), half, 1.0f, 1.0f),
             juce::Colour (wrapHue (t + 0.666f), 1.0f, half, 1.0f) };
}

//==============================================================================
PanelEditor::PanelEditor (PluginProcessor& p, const Look& l, const ControlTable& controlTable)
    : AudioProcessorEditor (p), plugin (p), look (l), table (controlTable),
      lastShown ((size_t) p.getDescription().numParameters, std::numeric_limits<float>::quiet_NaN())
{
    // The display connection is the editor's to make, and its errors ours to take.
    editor_display::take();
    // resized, parameterOf, refresh and showTooltips all pair controls[i] with table[i], so
    // controls must be added in table order and never reordered.
    for (const auto& control : table)
        addControl (control);
    // A meter exists only when the Look gives it non-empty bounds; everything later null-checks
    // both.
    if (! look.reductionMeter.isEmpty())
    {
        reductionMeter = std::make_unique<StripMeter> (false);
        addAndMakeVisible (*reductionMeter);
    }
    if (! look.correlationMeter.isEmpty())
    {
        correlationMeter = std::make_unique<StripMeter> (true);
        addAndMakeVisible (*correlationMeter);
    }
}

// A reduction below 0 shows as none; a correlation is held to -1 .. 1 (a NaN shows as 0).
void PanelEditor::StripMeter::show (float value)
{
    // v is never NaN. A correlation of 1.4 shows 1, -3 shows -1 and NaN shows 0, while a reduction
    // of -2 or NaN shows 0. The change test therefore settles, and a steady value costs no
    // repaints.
    const float v = correlation ? (value >= -1.0f ? std::min (value, 1.0f) : (value < -1.0f ? -1.0f : 0.0f))
                                : (value > 0.0f ? value : 0.0f);
    if (v != shown)
    {
        shown = v;
        repaint();
    }
}

void PanelEditor::StripMeter::paint (juce::Graphics& g)
{
    // With any look-and-feel other than vk01LAF the meter draws nothing.
    if (auto* laf = dynamic_cast<vk01LAF*> (&getLookAndFeel()))
    {
        if (correlation)
            laf->drawCorrelationMeter (g, getWidth(), getHeight(), shown);
        else
            laf->drawReductionMeter (g, getWidth(), getHeight(), shown);
    }
}

void PanelEditor::timerCallback()
{
    // Once the display has gone, nothing is drawn any more.
    if (editor_display::lost())
    {
        stopTimer();
        return;
    }
    // A wheel gesture stays open across turns until wheelRestMilliseconds pass without one; with
    // the timer at 200 ms, it closes up to about 200 ms after that rest.
    if (wheelGestureOpen && juce::Time::getMillisecondCounter() - wheelTurnedAt >= wheelRestMilliseconds)
        endGesture();
    refresh();
    showTooltips();
}

void PanelEditor::showTooltips()
{
    // Only controls that take tooltips are updated, and a text is set only when it differs, so an
    // unchanged value costs nothing each tick.
    for (size_t i = 0; i < controls.size(); ++i)
        if (auto* client = dynamic_cast<juce::SettableTooltipClient*> (controls[i].get()))
        {
            const int parameter = table[i].parameter;
            const auto text = parameter_text::nameAndValue (plugin.descriptorOf (parameter), plugin.getParameterScaled (parameter));
            if (client->getTooltip() != text)
                client->setTooltip (text);
        }
}

juce::String PanelEditor::HoverTooltips::getTipFor (juce::Component& c)
{
    // No tip appears while a mouse button is down, as during a drag, or while a modal component
    // blocks this one.
    if (juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown() || c.isCurrentlyBlockedByAnotherModalComponent())
        return {};
    if (auto* client = dynamic_cast<juce::TooltipClient*> (&c))
        return client->getTooltip();
    return {};
}

PanelEditor::~PanelEditor()
{
    // Any open gesture is ended first so the host is never left with one unclosed, and the timer
    // is stopped so no refresh runs during teardown. The children go before setLookAndFeel
    // (nullptr), so no component still refers to lookAndFeel when the editor's members are
    // destroyed.
    endGesture();
    stopTimer();
    tooltips.reset();
    for (auto& control : controls)
        control.reset();
    reductionMeter.reset();
    correlationMeter.reset();
    setLookAndFeel (nullptr);
}

void PanelEditor::paint (juce::Graphics& g)
{
    g.fillAll (findColour (vk01LAF::lightColourId));
    drawTitleBar (g);
    drawCaptions (g);
    drawCreditPill (g);
}

void PanelEditor::resized()
{
    // Controls keep the table's fixed bounds; nothing scales with the editor's size.
    for (size_t i = 0; i < controls.size(); ++i)
        controls[i]->setBounds (table[i].bounds);
    if (reductionMeter != nullptr)
        reductionMeter->setBounds (look.reductionMeter);
    if (correlationMeter != nullptr)
        correlationMeter->setBounds (look.correlationMeter);
}

int PanelEditor::parameterOf (const juce::Component* component) const
{
    // A linear search; it returns -1 for any component not in controls, such as a meter, which the
    // callbacks treat as no parameter.
    for (size_t i = 0; i < controls.size(); ++i)
        if (controls[i].get() == component)
            return table[i].parameter;
    return -1;
}

void PanelEditor::sliderValueChanged (juce::Slider* slider)
{
    if (const int index = parameterOf (slider); index >= 0)
    {
        writeFromControl (index, (float) slider->getValue());
        // Clearing the shown value forces the next refresh to reload it from the processor, so the
        // slider settles on what was actually stored.
        lastShown[(size_t) index] = std::numeric_limits<float>::quiet_NaN();
    }
}

// A turn of the wheel on the control whose wheel gesture is still open carries on that gesture;
// anything else ends it and begins its own.
void PanelEditor::sliderDragStarted (juce::Slider* slider)
{
    const auto* knob = dynamic_cast<const Knob*> (slider);
    const bool byWheel = knob != nullptr && knob->turnedByWheel();
    // The openGesture != nullptr test keeps a control with no host parameter from matching a null
    // openGesture.
    if (byWheel && wheelGestureOpen && openGesture != nullptr && openGesture == hostParameterOf (slider))
        return;
    beginGesture (slider);
}

void PanelEditor::sliderDragEnded (juce::Slider* slider)
{
    const auto* knob = dynamic_cast<const Knob*> (slider);
    // A wheel turn leaves its gesture open and stamps the time; the timer ends it after the rest,
    // so a run of wheel turns reaches the host as one gesture.
    if (knob != nullptr && knob->turnedByWheel() && openGesture != nullptr)
    {
        wheelGestureOpen = true;
        wheelTurnedAt = juce::Time::getMillisecondCounter();
        return;
    }
    endGesture();
}

void PanelEditor::buttonClicked (juce::Button* button)
{
    if (const int index = parameterOf (button); index >= 0)
    {
        // The toggle state has already changed on the click; the write of 1 or 0 gets its own
        // complete gesture.
        beginGesture (button);
        plugin.setParameterScaled (index, button->getToggleState() ? 1.0f : 0.0f);
        endGesture();
    }
}

juce::AudioProcessorParameter* PanelEditor::hostParameterOf (const juce::Component* component) const
{
    const int index = parameterOf (component);
    // Null when the component has no parameter or the parameter does not report to the host;
    // gestures then do nothing.
    return index >= 0 && reportsToHost (index) ? plugin.parameterObject (index) : nullptr;
}

void PanelEditor::beginGesture (const juce::Component* component)
{
    // Ending first means the editor never holds two gestures at once.
    endGesture();
    openGesture = hostParameterOf (component);
    if (openGesture != nullptr)
        openGesture->beginChangeGesture();
}

void PanelEditor::endGesture()
{
    wheelGestureOpen = false;
    // std::exchange clears openGesture before endChangeGesture runs, so a call that reaches
    // endGesture again finds nothing left to end.
    if (openGesture != nullptr)
        std::exchange (openGesture, nullptr)->endChangeGesture();
}

void PanelEditor::writeFromControl (int parameter, float displayValue)
{
    plugin.setParameterScaled (parameter, displayValue);
}

void PanelEditor::addControl (const Control& control)
{
    // Toggles get no range; their label is the button text, and on refresh showToggle replaces the
    // table's name with the on or off word.
    if (control.kind == ControlKind::toggle)
    {
        auto button = std::make_unique<juce::ToggleButton>();
        button->setName (control.name);
        addAndMakeVisible (*button);
        button->setButtonText (juce::translate (control.label));
        button->addListener (this);
        controls.push_back (std::move (button));
        return;
    }

    // Knobs and sliders take their parameter's display range, step and skew, and show no text box.
    const auto& d = plugin.descriptorOf (control.parameter);
    auto slider = std::make_unique<Knob> (control.name);
    addAndMakeVisible (*slider);
    slider->setRange (d.displayMin, d.displayMax, d.step);
    // Only the slider kind is linear; knob, colourKnob and levelKnob are all rotary.
    slider->setSliderStyle (control.kind == ControlKind::slider ? juce::Slider::LinearHorizontal : juce::Slider::RotaryHorizontalVerticalDrag);
    slider->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // The skew applies only to logarithmic parameters; the others keep the slider's default linear
    // travel.
    if (d.scale == DisplayScale::logarithmic)
        slider->setSkewFactor (d.editorSkew);
    slider->addListener (this);
    controls.push_back (std::move (slider));
}

void PanelEditor::openPanel (float colourValue)
{
    // The height adds the strip below the design, where later parameters' controls and the meters
    // sit, as problemsOf requires.
    setSize (look.width, look.height + look.stripHeight);
    setLookAndFeel (&lookAndFeel);

    setPaletteColour (vk01LAF::accentColourId, look.accent);
    // A NaN colour value leaves mid, light and dark as the look-and-feel already had them.
    applyPalette (colourValue);
    setPaletteColour (vk01LAF::textColourId, juce::Colours::black);

    // Tooltips are filled once before the first tick, so they are right as soon as the panel
    // shows.
    tooltips = std::make_unique<HoverTooltips> (this, 600);
    showTooltips();
    startTimer (200);
}

void PanelEditor::setPaletteColour (int colourId, juce::Colour colour)
{
    // The panel's own paint reads its colours from the editor, the controls' drawing from the
    // look-and-feel: both get every palette colour.
    setColour (colourId, colour);
    lookAndFeel.setColour (colourId, colour);
}

void PanelEditor::applyPalette (float x)
{
    if (x != x)
        return;
    const auto palette = Palette::forColourValue (x);
    setPaletteColour (vk01LAF::midColourId, palette.mid);
    setPaletteColour (vk01LAF::lightColourId, palette.light);
    setPaletteColour (vk01LAF::darkColourId, palette.dark);
    repaint();
}

void PanelEditor::refresh()
{
    showMeterLevels();
    if (reductionMeter != nullptr)
        reductionMeter->show (plugin.reductionDb());
    if (correlationMeter != nullptr)
        correlationMeter->show (plugin.correlation());
    for (size_t i = 0; i < controls.size(); ++i)
    {
        const auto& control = table[i];
        // Visibility is rechecked every tick, so stereo-only controls appear or hide on the first
        // tick after the main input bus changes width.
        controls[i]->setVisible (! plugin.descriptorOf (control.parameter).stereoOnly || plugin.getMainBusNumInputChannels() >= 2);
        // Null for a toggle; it is dereferenced only in the slider kinds, which addControl always
        // builds as Knob.
        auto* slider = dynamic_cast<juce::Slider*> (controls[i].get());
        float value;
        switch (control.kind)
        {
            case ControlKind::knob:
            case ControlKind::slider:
                if (changedSinceShown (control.parameter, value))
                    showValue (*slider, value);
                break;
            case ControlKind::colourKnob:
                // The panel is repainted only when the colour changed.
                if (changedSinceShown (control.parameter, value))
                {
                    showValue (*slider, value);
                    applyPalette (value);
                }
                break;
            case ControlKind::levelKnob:
                // Repainted on every tick, so that the meters inside it move when the gain does not.
                showValue (*slider, plugin.getParameterScaled (control.parameter));
                slider->repaint();
                break;
            case ControlKind::toggle:
                // Toggles are read from the normalised value through switchedOn on every tick, not
                // through changedSinceShown.
                showToggle (*dynamic_cast<juce::ToggleButton*> (controls[i].get()), control.parameter);
                break;
        }
    }
}

bool PanelEditor::changedSinceShown (int index, float& value)
{
    value = plugin.getParameterScaled (index);
    // lastShown starts as NaN, which equals nothing, so the first refresh shows every value. A
    // stored NaN also reports changed on each tick, and showValue then ignores it. With 0.3 stored
    // twice, the first call returns true and the second returns false.
    if (value == lastShown[(size_t) index])
        return false;
    lastShown[(size_t) index] = value;
    return true;
}

void PanelEditor::showMeterLevels()
{
    lookAndFeel.setVuLevels (plugin.inLevel1.load (std::memory_order_relaxed),
                             plugin.inLevel2.load (std::memory_order_relaxed),
                             plugin.outLevel1.load (std::memory_order_relaxed),
                             plugin.outLevel2.load (std::memory_order_relaxed));
}

void PanelEditor::showValue (juce::Slider& slider, float value)
{
    if (value == value)
        slider.setValue (value, juce::dontSendNotification);
}

void PanelEditor::showToggle (juce::ToggleButton& button, int parameter)
{
    const auto& words = plugin.descriptorOf (parameter).shownWords;
    // The on and off words come from the descriptor, so the label always names the current state.
    const bool on = parameter_reading::switchedOn (plugin.getParameter (parameter));
    button.setName (on ? words.on : words.off);
    button.setToggleState (on, juce::dontSendNotification);
    button.repaint();
}

void PanelEditor::drawCaptions (juce::Graphics& g) const
{
    g.setColour (findColour (vk01LAF::textColourId));
    g.setFont (vk_fonts::font (18.0f));
    // Toggles are skipped because their label is already the button text; each caption fills
    // captionHeight directly below its control.
    for (const auto& control : table)
        if (control.kind != ControlKind::toggle && control.label != nullptr)
            g.drawText (juce::translate (control.label), control.bounds.getX(), control.bounds.getBottom(), control.bounds.getWidth(),
                        captionHeight, juce::Justification::centred, true);
}

std::vector<std::string> PanelEditor::problemsOf (const ControlTable& controlTable, const ProcessorDescription& description, const Look& panel)
{
    // An empty result means every check passed.
    std::vector<std::string> problems;
    const auto keyOf = [&] (int index) { return std::string (description.parameters[index].key); };
    const juce::Rectangle<int> design (0, 0, panel.width, panel.height), strip (0, panel.height, panel.width, panel.stripHeight);

    std::vector<int> controlsOf ((size_t) description.numParameters, 0);
    for (size_t i = 0; i < controlTable.size(); ++i)
    {
        const auto& c = controlTable[i];
        const std::string name = c.name != nullptr ? c.name : "a control";
        // An index out of range skips every later check for that row, since they all read its
        // descriptor.
        if (c.parameter < 0 || c.parameter >= description.numParameters)
        {
            problems.push_back (name + ": no parameter " + std::to_string (c.parameter));
            continue;
        }
        ++controlsOf[(size_t) c.parameter];
        const bool isToggle = description.parameters[c.parameter].isToggle();
        if (isToggle != (c.kind == ControlKind::toggle))
            problems.push_back (name + ": " + (isToggle ? "a switch (" + keyOf (c.parameter) + ") needs a toggle"
                                                        : "a toggle for a number (" + keyOf (c.parameter) + ")"));
        if (c.kind == ControlKind::toggle && c.label == nullptr)
            problems.push_back (name + ": a toggle without its button text");

        // A captioned control's area includes the caption below it, so captions count for both
        // containment and overlap.
        const auto area = [] (const Control& control)
        {
            return control.kind != ControlKind::toggle && control.label != nullptr
                       ? control.bounds.withHeight (control.bounds.getHeight() + captionHeight)
                       : control.bounds;
        };
        // Parameters from the first release must lie in the design area and any added later in the
        // strip: with height 300 and stripHeight 60, the strip runs from y 300 to 360.
        const bool released = description.parameters[c.parameter].since == firstReleaseVersion;
        if (c.bounds.isEmpty() || ! (released ? design : strip).contains (area (c)))
            problems.push_back (name + (released ? ": outside the design's area" : ": a later parameter's control outside the strip below the design"));
        // Comparing only with earlier rows checks each pair once and reports it on the later
        // control.
        for (size_t j = 0; j < i; ++j)
            if (area (c).intersects (area (controlTable[j])))
                problems.push_back (name + ": over " + (controlTable[j].name != nullptr ? controlTable[j].name : "another control"));
    }

    // The strip's meters: inside the strip, over no control and no other meter, and only for what
    // the plug-in reports.
    const auto checkMeter = [&] (const juce::Rectangle<int>& bounds, const std::string& what, bool reported)
    {
        if (bounds.isEmpty())
            return;
        if (! strip.contains (bounds))
            problems.push_back ("the " + what + " meter: outside the strip below the design");
        for (const auto& c : controlTable)
            if (bounds.intersects (c.bounds))
                problems.push_back ("the " + what + " meter: over " + (c.name != nullptr ? c.name : "a control"));
        if (! reported)
            problems.push_back ("a " + what + " meter for a plug-in that reports none");
    };
    checkMeter (panel.reductionMeter, "gain-reduction", description.reportsGainReduction);
    checkMeter (panel.correlationMeter, "correlation", description.reportsCorrelation);
    // Each meter was checked against the controls above; this covers the one pair left.
    if (panel.correlationMeter.intersects (panel.reductionMeter))
        problems.push_back ("the correlation meter: over the gain-reduction meter");

    for (int p = 0; p < description.numParameters; ++p)
    {
        // A parameter marked soundless may go without a control; any other needs exactly one.
        if (controlsOf[(size_t) p] == 0 && ! description.parameters[p].soundless)
            problems.push_back (keyOf (p) + ": shapes the sound and has no control");
        if (controlsOf[(size_t) p] > 1)
            problems.push_back (keyOf (p) + ": has " + std::to_string (controlsOf[(size_t) p]) + " controls");
    }
    return problems;
}

//==============================================================================
// A dark pill with a light three-pixel ring inside it, a dark band, the accent on its left, the
// title in light and the maker's word again in the text colour (two pixels right and one down, so
// it shows dark with a light edge).
void PanelEditor::drawTitleBar (juce::Graphics& g) const
{
    // The dark, light and dark layers are inset 3 pixels each, at 36, 30 and 24 pixels high, and
    // their rectangles start at x = 24, the centre of the left cap.
    const int rightX = look.titleRightX, barWidth = look.titleBarWidth;
    g.setColour (findColour (vk01LAF::darkColourId));
    g.fillEllipse (6.0f, 6.0f, 36.0f, 36.0f);
    g.fillEllipse ((float) rightX, 6.0f, 36.0f, 36.0f);
    g.fillRect (24, 6, barWidth, 36);

    g.setColour (findColour (vk01LAF::lightColourId));
    g.fillEllipse (9.0f, 9.0f, 30.0f, 30.0f);
    g.fillEllipse ((float) (rightX + 3), 9.0f, 30.0f, 30.0f);
    g.fillRect (24, 9, barWidth, 30);

    g.setColour (findColour (vk01LAF::darkColourId));
    g.fillEllipse ((float) (rightX + 6), 12.0f, 24.0f, 24.0f);
    g.fillRect (24, 12, barWidth, 24);

    g.setColour (findColour (vk01LAF::accentColourId));
    g.fillEllipse (12.0f, 12.0f, 24.0f, 24.0f);
    g.fillEllipse (120.0f, 12.0f, 24.0f, 24.0f);
    g.fillRect (24, 12, 108, 24);

    g.setFont (vk_fonts::font (30.0f));
    g.setColour (findColour (vk01LAF::lightColourId));
    g.drawText (juce::translate (look.title), 22, 9, 386, 30, juce::Justification::centredLeft, true);
    g.setColour (findColour (vk01LAF::textColourId));
    g.drawText (juce::translate ("velderkin"), 24, 10, 186, 30, juce::Justification::centredLeft, true);
}

// Mid outside, dark inside, 18 pixels high.
void PanelEditor::drawCreditPill (juce::Graphics& g) const
{
    // The inner layer is inset by 3 pixels: 12-pixel caps at 183 and 453 over the outer caps at
    // 180 and 450.
    const int y = look.creditY;
    g.setColour (findColour (vk01LAF::midColourId));
    g.fillEllipse (180.0f, (float) y, 18.0f, 18.0f);
    g.fillEllipse (450.0f, (float) y, 18.0f, 18.0f);
    g.fillRect (189, y, 270, 18);

    g.setColour (findColour (vk01LAF::darkColourId));
    g.fillEllipse (183.0f, (float) (y + 3), 12.0f, 12.0f);
    g.fillEllipse (453.0f, (float) (y + 3), 12.0f, 12.0f);
    g.fillRect (189, y + 3, 270, 12);
}

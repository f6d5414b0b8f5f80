#include "PluginProcessor.h"

#include "EditorDisplay.h"
#include "IndexedParameter.h"
#include "ProjectVersion.h"
#include "StateXml.h"

juce::AudioProcessor::BusesProperties PluginProcessor::busesFor (const ProcessorDescription& d)
{
    // Start on the widest configuration the plug-in accepts; hosts negotiate the others through
    // isBusesLayoutSupported.
    auto widest = d.channelConfigurations[0];
    for (int i = 1; i < d.numChannelConfigurations; ++i)
        if (d.channelConfigurations[i].outputs > widest.outputs)
            widest = d.channelConfigurations[i];

    auto buses = juce::AudioProcessor::BusesProperties()
                     .withInput ("Input", juce::AudioChannelSet::canonicalChannelSet (widest.inputs), true)
                     .withOutput ("Output", juce::AudioChannelSet::canonicalChannelSet (widest.outputs), true);

    // The key input, off until a host that routes one turns it on. Not in VST2: its hosts store
    // the pin counts with a session, and JUCE's VST2 wrapper would offer the key as more inputs.
    if (d.takesKey && juce::PluginHostType::getPluginLoadedAs() != juce::AudioProcessor::wrapperType_VST)
        buses = buses.withInput ("Sidechain", juce::AudioChannelSet::stereo(), false);
    return buses;
}

PluginProcessor::PluginProcessor (const ProcessorDescription& d)
    : ExtendedAudioProcessor (busesFor (d)),
      description (d),
      numParameters (d.numParameters),
      parameters (new std::atomic<float>[(size_t) d.numParameters])
{
    stateAttributeNames.add ("presetName");
    for (int i = 0; i < numParameters; ++i)
    {
        parameters[(size_t) i].store (d.parameters[i].startValue, std::memory_order_relaxed);
        objects.push_back (new IndexedParameter (d.parameters[i], parameters[(size_t) i]));
        stateAttributeNames.add (d.parameters[i].key);
    }
    for (auto kind : { MeterParameter::Kind::gainReduction, MeterParameter::Kind::correlation })
        if (kind == MeterParameter::Kind::gainReduction ? d.reportsGainReduction : d.reportsCorrelation)
        {
            meters.push_back (new MeterParameter (kind, static_cast<const MeterLevels&> (*this)));
            objects.push_back (meters.back());
        }

    // The tree takes each object in the hosts' order and owns it from then on.
    hostOrder.resize (objects.size());
    for (int i = 0; i < (int) objects.size(); ++i)
        hostOrder[(size_t) hostIndexOf (d, i)] = i;
    for (int index : hostOrder)
        addParameter (objects[(size_t) index]);
}

juce::AudioProcessorParameter* PluginProcessor::parameterObject (int storeIndex) const noexcept
{
    return storeIndex >= 0 && storeIndex < (int) objects.size() ? objects[(size_t) storeIndex] : nullptr;
}

int PluginProcessor::storeIndexOf (int hostIndex) const noexcept
{
    return hostIndex >= 0 && hostIndex < (int) hostOrder.size() ? hostOrder[(size_t) hostIndex] : -1;
}

MeterParameter* PluginProcessor::reductionMeter() const noexcept
{
    for (auto* m : meters)
        if (m->kind() == MeterParameter::Kind::gainReduction)
            return m;
    return nullptr;
}

MeterParameter* PluginProcessor::correlationMeter() const noexcept
{
    for (auto* m : meters)
        if (m->kind() == MeterParameter::Kind::correlation)
            return m;
    return nullptr;
}

PluginProcessor::~PluginProcessor() = default;

//==============================================================================
int PluginProcessor::getNumParameters() { return numParameters + (int) meters.size(); }

MeterParameter* PluginProcessor::meterAt (int index) const noexcept
{
    const int m = index - numParameters;
    return m >= 0 && m < (int) meters.size() ? meters[(size_t) m] : nullptr;
}

float PluginProcessor::getParameter (int index)
{
    if (isValidIndex (index))
        return parameters[(size_t) index].load (std::memory_order_relaxed);
    auto* meter = meterAt (index);
    return meter != nullptr ? meter->getValue() : 0.0f;
}

void PluginProcessor::setParameter (int index, float value)
{
    if (isValidIndex (index))
        parameters[(size_t) index].store (value, std::memory_order_relaxed);
}

const juce::String PluginProcessor::getParameterName (int index)
{
    if (isValidIndex (index))
        return description.parameters[index].key;
    auto* meter = meterAt (index);
    return meter != nullptr ? meter->getParameterID() : juce::String ("unknown");
}

const juce::String PluginProcessor::getParameterText (int index)
{
    if (auto* meter = meterAt (index))
        return meter->getCurrentValueAsText();
    return juce::String (getParameterScaled (index), 2);
}

float PluginProcessor::getParameterDefaultValue (int index)
{
    return isValidIndex (index) ? description.parameters[index].normalisedDefault : 0.0f;
}

//==============================================================================
float PluginProcessor::toDisplay (int index, float normalised) const
{
    return isValidIndex (index) ? description.parameters[index].displayOf (normalised) : normalised;
}

float PluginProcessor::toNormalised (int index, float displayValue) const
{
    return isValidIndex (index) ? description.parameters[index].normalisedOf (displayValue) : displayValue;
}

float PluginProcessor::getParameterScaled (int index)
{
    return toDisplay (index, getParameter (index));
}

void PluginProcessor::setParameterScaled (int index, float displayValue)
{
    if (isValidIndex (index))
        parameterObject (index)->setValueNotifyingHost (toNormalised (index, displayValue));
}

float PluginProcessor::getScaledParameter (int index)             { return getParameterScaled (index); }
void PluginProcessor::setScaledParameter (int index, float value) { setParameterScaled (index, value); }

float PluginProcessor::getParameterMin (int index)
{
    return isValidIndex (index) ? description.parameters[index].displayMin : 0.0f;
}

float PluginProcessor::getParameterMax (int index)
{
    return isValidIndex (index) ? description.parameters[index].displayMax : 1.0f;
}

float PluginProcessor::getParameterDefault (int index)
{
    return isValidIndex (index) ? description.parameters[index].displayDefault : 0.0f;
}

//==============================================================================
const juce::String PluginProcessor::getName() const { return description.name; }

const juce::String PluginProcessor::getInputChannelName (int channelIndex) const  { return juce::String (channelIndex + 1); }
const juce::String PluginProcessor::getOutputChannelName (int channelIndex) const { return juce::String (channelIndex + 1); }
bool PluginProcessor::isInputChannelStereoPair (int) const  { return true; }
bool PluginProcessor::isOutputChannelStereoPair (int) const { return true; }

bool PluginProcessor::acceptsMidi() const           { return false; }
bool PluginProcessor::producesMidi() const          { return false; }
double PluginProcessor::getTailLengthSeconds() const { return 0.0; }

bool PluginProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto ins = layouts.getMainInputChannels();
    const auto outs = layouts.getMainOutputChannels();

    // A key, where there is one, is off, mono or stereo, beside any main layout.
    for (int bus = 1; bus < layouts.inputBuses.size(); ++bus)
        if (const auto& key = layouts.inputBuses.getReference (bus); ! key.isDisabled() && key != juce::AudioChannelSet::mono()
                                                                      && key != juce::AudioChannelSet::stereo())
            return false;

    for (int i = 0; i < description.numChannelConfigurations; ++i)
        if (description.channelConfigurations[i].inputs == ins && description.channelConfigurations[i].outputs == outs)
            return true;

    return false;
}

void PluginProcessor::clearOutputsWithoutInput (juce::AudioBuffer<float>& buffer) const
{
    for (int ch = getMainBusNumInputChannels(); ch < std::min (getMainBusNumOutputChannels(), buffer.getNumChannels()); ++ch)
        buffer.clear (ch, 0, buffer.getNumSamples());
}

void PluginProcessor::handleVstHostCallbackAvailable (std::function<VstHostCallbackType>&&)
{
    if (vst2Hook != nullptr)
        vst2Hook (*this);
}

void PluginProcessor::prepareToPlay (double, int) {}
void PluginProcessor::releaseResources() {}

// An editor is offered where a display can show it (editor_display): on X11 only when the
// environment names one, so that a host never connects to a display nobody asked for.
bool PluginProcessor::hasEditor() const { return editor_display::available(); }

//==============================================================================
int PluginProcessor::getNumPrograms()                              { return description.numPrograms; }
int PluginProcessor::getCurrentProgram()                           { return currentProgram.load (std::memory_order_relaxed); }
void PluginProcessor::setCurrentProgram (int index)                { currentProgram.store (index, std::memory_order_relaxed); }
// Every program reads "Untitled": programs carry no settings, and hosts and validators reject a
// program without a name.
const juce::String PluginProcessor::getProgramName (int)           { return "Untitled"; }
void PluginProcessor::changeProgramName (int, const juce::String&) {}

//==============================================================================
void PluginProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    juce::XmlElement element (description.rootTag);
    saveStateToXML (element);
    state_xml::writeBlob (element, destData);

    // A state is always saved in a form the reader takes again. Only a preset name restored from a
    // hand-made or damaged state can make it too long (the reader takes raw characters that the
    // writer escapes, several bytes each): it is then saved cut to its longest beginning that fits.
    // The rest of the element takes a few hundred bytes, so an empty name always fits.
    if (destData.getSize() > (size_t) state_xml::maximumBlobSize)
    {
        const auto name = element.getStringAttribute ("presetName");
        const auto fits = [&] (int length)
        {
            element.setAttribute ("presetName", name.substring (0, length));
            state_xml::writeBlob (element, destData);
            return destData.getSize() <= (size_t) state_xml::maximumBlobSize;
        };

        int longest = 0, tooLong = name.length();
        while (tooLong - longest > 1)
        {
            const int middle = longest + (tooLong - longest) / 2;
            (fits (middle) ? longest : tooLong) = middle;
        }
        fits (longest);
    }
}

void PluginProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // The bytes come from a session file or a preset: read them strictly, in one pass, and ignore
    // the whole state unless it is exactly the shape this plug-in writes.
    if (auto element = state_xml::readBlob (data, sizeInBytes, description.rootTag, stateAttributeNames))
        loadStateFromXML (element.get());
}

bool PluginProcessor::acceptsState (const void* data, int sizeInBytes) const
{
    return state_xml::readBlob (data, sizeInBytes, description.rootTag, stateAttributeNames) != nullptr;
}

juce::String PluginProcessor::getPresetName() const
{
    const std::lock_guard<std::mutex> lock (presetNameLock);
    return presetName;
}

void PluginProcessor::saveStateToXML (juce::XmlElement& element)
{
    element.setAttribute ("pluginVersion", state_xml::formatNumber ((double) project_version::major));
    element.setAttribute ("presetName", getPresetName());

    for (int i = 0; i < numParameters; ++i)
        element.setAttribute (getParameterName (i), state_xml::formatNumber ((double) getParameter (i)));
}

void PluginProcessor::loadStateFromXML (const juce::XmlElement* element)
{
    if (element == nullptr || ! element->hasTagName (description.rootTag))
        return;

    {
        const auto name = element->getStringAttribute ("presetName");
        const std::lock_guard<std::mutex> lock (presetNameLock);
        presetName = name;
    }

    // A state saved before a parameter existed has no value for it: it gets the value under which
    // the plug-in plays as it did then (the row's absent value). A non-numeric value reads 0.0.
    // The value is stored as given, infinities and NaN included, so that a state always saves back
    // as it came (the engines decide how they read such values).
    for (int i = 0; i < numParameters; ++i)
    {
        const auto key = getParameterName (i);
        setParameter (i, element->hasAttribute (key) ? (float) state_xml::readNumber (element->getStringAttribute (key))
                                                     : description.parameters[i].absentValue);
    }

    announceRestoredValues();
}

void PluginProcessor::announceRestoredValues()
{
    // JUCE's VST2 wrapper forwards every announced value as audioMasterAutomate, which a VST2 host
    // in a writing automation mode records; VST2 hosts read the values back after a chunk instead.
    if (wrapperType == wrapperType_VST)
        return;

    // The listeners hear each value as a change (no gesture): the VST3 wrapper ignores it while the
    // host sets a state (the host reads the values back itself), JUCE's AU and AAX wrappers, where
    // they are built, pass it on to their hosts. The LV2 binding listens to nothing: an LV2 host's
    // controls are its own (Lv2Instance).
    for (int i = 0; i < numParameters; ++i)
        parameterObject (i)->sendValueChangedMessageToListeners (getParameter (i));
}

/*
 * Runs a plug-in from its ProcessorDescription table. The constructor makes one atomic normalised
 * value and one FrameParameter for each table entry. The indexed accessors read and write those
 * atomics directly, without telling the host. The scaled accessors pass through each entry's
 * toDisplay and toNormalised, and fall back to the raw value when a mapping is absent or the index
 * is out of range. State is an XML element with the description's root tag, written through
 * state_xml and loaded only when readBlob accepts it against the names gathered at construction.
 */
#include "FrameAudioProcessor.h"

#include "FrameParameter.h"
#include "StateXml.h"

juce::AudioProcessor::BusesProperties FrameAudioProcessor::busesFor (const ProcessorDescription& d)
{
    // Start on the widest configuration the plug-in accepts; hosts negotiate the others through
    // isBusesLayoutSupported.
    auto widest = d.channelConfigurations[0];
    // Entry 0 is read unconditionally, so the table must hold at least one configuration; ties
    // keep the earlier entry, e.g. 1→1, 2→2, 1→2 picks 2→2.
    for (int i = 1; i < d.numChannelConfigurations; ++i)
        if (d.channelConfigurations[i].outputs > widest.outputs)
            widest = d.channelConfigurations[i];

    return juce::AudioProcessor::BusesProperties()
        .withInput ("Input", juce::AudioChannelSet::canonicalChannelSet (widest.inputs), true)
        .withOutput ("Output", juce::AudioChannelSet::canonicalChannelSet (widest.outputs), true);
}

// busesFor takes d directly because the base class is built before description is set.
FrameAudioProcessor::FrameAudioProcessor (const ProcessorDescription& d)
    : ExtendedAudioProcessor (busesFor (d)),
      description (d),
      numParameters (d.numParameters),
      parameters (new std::atomic<float>[(size_t) d.numParameters])
{
    // The attribute names readBlob accepts: presetName, then each parameter key in index order.
    stateAttributeNames.add ("presetName");
    for (int i = 0; i < numParameters; ++i)
    {
        // Every value starts at 0, not at the table's start or default value, until the host or a
        // state load sets it.
        parameters[(size_t) i].store (0.0f, std::memory_order_relaxed);
        // Each FrameParameter is given its index and key; addParameter hands its ownership to the
        // processor.
        addParameter (new FrameParameter (*this, i, d.parameters[i].key));
        stateAttributeNames.add (d.parameters[i].key);
    }
}

FrameAudioProcessor::~FrameAudioProcessor() = default;

//==============================================================================
int FrameAudioProcessor::getNumParameters() { return numParameters; }

float FrameAudioProcessor::getParameter (int index)
{
    // Out-of-range indices read 0 and writes to them are dropped.
    return isValidIndex (index) ? parameters[(size_t) index].load (std::memory_order_relaxed) : 0.0f;
}

void FrameAudioProcessor::setParameter (int index, float value)
{
    if (isValidIndex (index))
        parameters[(size_t) index].store (value, std::memory_order_relaxed);
}

const juce::String FrameAudioProcessor::getParameterName (int index)
{
    return isValidIndex (index) ? juce::String (description.parameters[index].key) : juce::String ("unknown");
}

const juce::String FrameAudioProcessor::getParameterText (int index)
{
    // Display units with two decimals, e.g. a mapped value of -6.0206 reads "-6.02".
    return juce::String (getParameterScaled (index), 2);
}

float FrameAudioProcessor::getParameterDefaultValue (int index)
{
    return isValidIndex (index) ? description.parameters[index].normalisedDefault : 0.0f;
}

//==============================================================================
float FrameAudioProcessor::toDisplay (int index, float normalised) const
{
    // A parameter without a mapping shows its normalised value unchanged.
    if (! isValidIndex (index) || description.parameters[index].toDisplay == nullptr)
        return normalised;

    return description.parameters[index].toDisplay (normalised);
}

float FrameAudioProcessor::toNormalised (int index, float displayValue) const
{
    if (! isValidIndex (index) || description.parameters[index].toNormalised == nullptr)
        return displayValue;

    return description.parameters[index].toNormalised (displayValue);
}

float FrameAudioProcessor::getParameterScaled (int index)
{
    return toDisplay (index, getParameter (index));
}

void FrameAudioProcessor::setParameterScaled (int index, float displayValue)
{
    // Unlike setParameter, this goes through the parameter object so that the host hears of the
    // change.
    if (isValidIndex (index))
        getParameters()[index]->setValueNotifyingHost (toNormalised (index, displayValue));
}

// The AU binding's entry points, which here see display units rather than the base class's
// normalised values.
float FrameAudioProcessor::getScaledParameter (int index)             { return getParameterScaled (index); }
void FrameAudioProcessor::setScaledParameter (int index, float value) { setParameterScaled (index, value); }

float FrameAudioProcessor::getParameterMin (int index)
{
    return isValidIndex (index) ? description.parameters[index].displayMin : 0.0f;
}

float FrameAudioProcessor::getParameterMax (int index)
{
    return isValidIndex (index) ? description.parameters[index].displayMax : 1.0f;
}

float FrameAudioProcessor::getParameterDefault (int index)
{
    // Out of range this gives 0, where the base class gives 1.
    return isValidIndex (index) ? description.parameters[index].displayDefault : 0.0f;
}

//==============================================================================
const juce::String FrameAudioProcessor::getName() const { return description.name; }

// Channels are named by one-based number: channel 0 is "1".
const juce::String FrameAudioProcessor::getInputChannelName (int channelIndex) const  { return juce::String (channelIndex + 1); }
const juce::String FrameAudioProcessor::getOutputChannelName (int channelIndex) const { return juce::String (channelIndex + 1); }
bool FrameAudioProcessor::isInputChannelStereoPair (int) const  { return true; }
bool FrameAudioProcessor::isOutputChannelStereoPair (int) const { return true; }

bool FrameAudioProcessor::acceptsMidi() const           { return false; }
bool FrameAudioProcessor::producesMidi() const          { return false; }
double FrameAudioProcessor::getTailLengthSeconds() const { return 0.0; }

// Only an exact input/output pair from the table is accepted: with 1→1 and 2→2 listed, 1→2 is
// refused.
bool FrameAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto ins = layouts.getMainInputChannels();
    const auto outs = layouts.getMainOutputChannels();

    for (int i = 0; i < description.numChannelConfigurations; ++i)
        if (description.channelConfigurations[i].inputs == ins && description.channelConfigurations[i].outputs == outs)
            return true;

    return false;
}

void FrameAudioProcessor::prepareToPlay (double, int) {}
void FrameAudioProcessor::releaseResources() {}

bool FrameAudioProcessor::hasEditor() const { return true; }

//==============================================================================
int FrameAudioProcessor::getNumPrograms()                              { return description.numPrograms; }
// The program index is only recorded; no program's values are loaded here and every program name
// is empty.
int FrameAudioProcessor::getCurrentProgram()                           { return currentProgram.load (std::memory_order_relaxed); }
void FrameAudioProcessor::setCurrentProgram (int index)                { currentProgram.store (index, std::memory_order_relaxed); }
const juce::String FrameAudioProcessor::getProgramName (int)           { return {}; }
void FrameAudioProcessor::changeProgramName (int, const juce::String&) {}

//==============================================================================
void FrameAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // The element carries pluginVersion, presetName and every parameter's normalised value as
    // formatted numbers.
    juce::XmlElement element (description.rootTag);
    saveStateToXML (element);
    state_xml::writeBlob (element, destData);
}

void FrameAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // The bytes come from a session file or a preset: read them strictly, in one pass, and ignore
    // the whole state unless it is exactly the shape this plug-in writes.
    if (auto element = state_xml::readBlob (data, sizeInBytes, description.rootTag, stateAttributeNames))
        loadStateFromXML (element.get());
}

juce::String FrameAudioProcessor::getPresetName() const
{
    // presetName is only read or written under presetNameLock, and the copy returned is made while
    // the lock is held.
    const std::lock_guard<std::mutex> lock (presetNameLock);
    return presetName;
}

void FrameAudioProcessor::saveStateToXML (juce::XmlElement& element)
{
    element.setAttribute ("pluginVersion", state_xml::formatNumber (9.0));
    element.setAttribute ("presetName", getPresetName());

    for (int i = 0; i < numParameters; ++i)
        element.setAttribute (getParameterName (i), state_xml::formatNumber ((double) getParameter (i)));
}

void FrameAudioProcessor::loadStateFromXML (const juce::XmlElement* element)
{
    // A null element or one with another tag leaves the current state as it was.
    if (element == nullptr || ! element->hasTagName (description.rootTag))
        return;

    {
        // The attribute is read before the lock is taken, so the lock covers only the assignment.
        const auto name = element->getStringAttribute ("presetName");
        const std::lock_guard<std::mutex> lock (presetNameLock);
        presetName = name;
    }

    // A missing or non-numeric value reads 0.0; the value is stored as given, infinities and NaN
    // included, so that a state always saves back as it came (the engines decide how they read
    // such values).
    for (int i = 0; i < numParameters; ++i)
        setParameter (i, (float) state_xml::readNumber (element->getStringAttribute (getParameterName (i))));
}

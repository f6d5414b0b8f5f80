/*
 * Answers an AU host's parameter, factory-preset and class-info requests from an
 * ExtendedAudioProcessor. Host indices are checked against the processor's parameter list and
 * mapped to the store's index before values are read or written. Meters are reported read-only and
 * refused on write. Class info holds the state blob under stateKey, and restoreClassInfo applies
 * it after the base restore.
 */
#include "AuParameterLayer.h"

#include "processor/PluginProcessor.h"

namespace au_layer
{
const char* const stateKey = "jucePluginState";
const char* const dataKey = "data";

namespace
{
// JUCE's meter categories are those of its category group 2.
bool isMeter (const juce::AudioProcessorParameter& parameter)
{
    return ((unsigned int) parameter.getCategory() >> 16) == 2;
}

// AU hosts address parameters by their place in the host's list; the display-unit layer by the
// store's index.
int storeIndexOf (ExtendedAudioProcessor& processor, int index)
{
    // A processor that is not a PluginProcessor has no separate store order, so the host index is
    // used as is.
    if (auto* p = dynamic_cast<PluginProcessor*> (&processor))
        return p->storeIndexOf (index);
    return index;
}
} // namespace

bool ParameterAccess::isGlobalParameter (int scope, int index) const
{
    // Any other scope, and indices outside the list, are rejected by every accessor below.
    return scope == globalScope && index >= 0 && index < processor.getParameters().size();
}

int ParameterAccess::getParameterInfo (int scope, int index, ParameterInfo& info) const
{
    if (! isGlobalParameter (scope, index))
        return invalidParameterError;

    // The key, as the design gives AU hosts (VST2 and VST3 hosts are shown the readable name): the
    // parameter's ID.
    auto* parameter = processor.getParameters()[index];
    if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
        info.name = withId->getParameterID();
    else
        info.name = parameter->getName (256);
    // Range and default come through the store index, while the name and flags come from the
    // parameter at the host's index.
    const int stored = storeIndexOf (processor, index);
    info.minValue = processor.getParameterMin (stored);
    info.maxValue = processor.getParameterMax (stored);
    info.defaultValue = processor.getParameterDefault (stored);
    info.unit = genericUnit;
    info.flags = isReadable | isWritable | hasCFNameString;

    // A meter (the gain reduction) is read by the host and written by nobody.
    if (isMeter (*parameter))
    {
        // The flags are replaced, not added to, and the early return keeps the nonRealTime and
        // meta flags off meters.
        info.flags = isReadable | meterReadOnly | hasCFNameString;
        return noError;
    }

    // A parameter with no name, or one hosts may not automate, is marked non-real-time.
    if (info.name.isEmpty() || ! parameter->isAutomatable())
        info.flags |= nonRealTime;
    if (parameter->isMetaParameter())
        info.flags |= isGlobalMeta;

    return noError;
}

std::optional<float> ParameterAccess::getParameter (int scope, int index) const
{
    if (! isGlobalParameter (scope, index))
        return std::nullopt;
    return processor.getScaledParameter (storeIndexOf (processor, index));
}

bool ParameterAccess::setParameter (int scope, int index, float displayValue)
{
    // Host writes to a meter return false without touching it.
    if (! isGlobalParameter (scope, index) || isMeter (*processor.getParameters()[index]))
        return false;
    processor.setScaledParameter (storeIndexOf (processor, index), displayValue);
    return true;
}

juce::StringArray ParameterAccess::getFactoryPresetNames() const
{
    juce::StringArray names;
    for (int i = 0; i < processor.getNumPrograms(); ++i)
    {
        const auto name = processor.getProgramName (i);
        // An empty program name is listed as "Untitled".
        names.add (name.isEmpty() ? juce::String ("Untitled") : name);
    }
    return names;
}

bool ParameterAccess::chooseFactoryPreset (int index)
{
    if (index < 0 || index >= processor.getNumPrograms())
        return false;
    processor.setCurrentProgram (index);
    return true;
}

void ParameterAccess::saveClassInfo (juce::NamedValueSet& dictionary) const
{
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    dictionary.set (stateKey, juce::var (blob));
}

void ParameterAccess::restoreClassInfo (juce::NamedValueSet dictionary,
                                        const std::function<void (const juce::NamedValueSet&)>& baseRestore)
{
    // The dictionary is a copy, so removing the data entry leaves the caller's intact and the base
    // restore never sees it.
    dictionary.remove (dataKey);

    if (baseRestore)
        baseRestore (dictionary);

    // The blob is applied after the base restore; with no state entry, or a value that is not
    // binary, the processor is left as it is.
    if (auto* blob = dictionary.getVarPointer (stateKey))
        if (auto* block = blob->getBinaryData())
            processor.setStateInformation (block->getData(), (int) block->getSize());
}
}

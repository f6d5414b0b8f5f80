#include "AuParameterLayer.h"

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
} // namespace

bool ParameterAccess::isGlobalParameter (int scope, int index) const
{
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
    info.minValue = processor.getParameterMin (index);
    info.maxValue = processor.getParameterMax (index);
    info.defaultValue = processor.getParameterDefault (index);
    info.unit = genericUnit;
    info.flags = isReadable | isWritable | hasCFNameString;

    // A meter (the gain reduction) is read by the host and written by nobody.
    if (isMeter (*parameter))
    {
        info.flags = isReadable | meterReadOnly | hasCFNameString;
        return noError;
    }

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
    return processor.getScaledParameter (index);
}

bool ParameterAccess::setParameter (int scope, int index, float displayValue)
{
    if (! isGlobalParameter (scope, index) || isMeter (*processor.getParameters()[index]))
        return false;
    processor.setScaledParameter (index, displayValue);
    return true;
}

juce::StringArray ParameterAccess::getFactoryPresetNames() const
{
    juce::StringArray names;
    for (int i = 0; i < processor.getNumPrograms(); ++i)
    {
        const auto name = processor.getProgramName (i);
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
    dictionary.remove (dataKey);

    if (baseRestore)
        baseRestore (dictionary);

    if (auto* blob = dictionary.getVarPointer (stateKey))
        if (auto* block = blob->getBinaryData())
            processor.setStateInformation (block->getData(), (int) block->getSize());
}
}

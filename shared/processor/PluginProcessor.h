#pragma once

#include "BlockPart.h"
#include "ExtendedAudioProcessor.h"
#include "MeterLevels.h"
#include "MeterParameter.h"
#include "ParameterDescriptor.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

// The processor both plug-ins are built on: a fixed set of normalised float parameters addressed
// by index, their display-unit layer, fixed answers to the host's questions, and the XML state.
//
// Hosts see the parameters through one IndexedParameter object per index, which forwards to the
// indexed operations below; they override JUCE's indexed virtuals of the same names so that
// anything still calling those sees the same values.
//
// The meter levels (MeterLevels) are public: the editors read them directly.
//
// Threads: getParameter/setParameter and the display-unit operations are called from the audio
// thread, the message thread and host automation threads. Each value is one relaxed atomic float,
// read and written whole; nothing relies on ordering between parameters.
class PluginProcessor : public ExtendedAudioProcessor,
                        public MeterLevels,
                        public juce::VSTCallbackHandler
{
public:
    explicit PluginProcessor (const ProcessorDescription& description);
    ~PluginProcessor() override;

    //==============================================================================
    // Normalised store (VST2, VST3, LV2 and AAX hosts, the state). Out-of-range indexes read 0
    // and write nothing; values are stored unclamped.
    //
    // The host-facing count: the plug-in's own parameters (description.numParameters, the store,
    // the state, the LV2 controls) and after them, where the plug-in reports gain reduction, the
    // read-only meters VST2 and VST3 hosts see (meterParameters()). JUCE's wrappers take the
    // parameter objects as they are only while this count matches them.
    int getNumParameters() override;
    float getParameter (int index) override;
    void setParameter (int index, float value) override;
    const juce::String getParameterName (int index) override;
    const juce::String getParameterText (int index) override;
    using ExtendedAudioProcessor::getParameterName; // the (index, maximumLength) overloads
    using ExtendedAudioProcessor::getParameterText;
    float getParameterDefaultValue (int index) override;

    // Display units (editors). setParameterScaled stores through the parameter object's notifying
    // setter, so the host and other listeners hear about it.
    float getParameterScaled (int index);
    void setParameterScaled (int index, float displayValue);

    // The display-unit layer for the AU binding.
    float getScaledParameter (int index) override;
    void setScaledParameter (int index, float value) override;
    float getParameterMin (int index) override;
    float getParameterMax (int index) override;
    float getParameterDefault (int index) override;

    // Hosts see the parameter objects (getParameters()) in the order the product added them: the
    // parameters up to the version that added the meters, the meters, then later parameters
    // (ProcessorDescription::metersSince). Indexes everywhere else are the store's: the
    // parameters, then the meters. These translate between the two.
    juce::AudioProcessorParameter* parameterObject (int storeIndex) const noexcept;
    int storeIndexOf (int hostIndex) const noexcept;   // -1 outside the host's list

    // Everything about a parameter (a valid index), and about the plug-in.
    const ParameterDescriptor& descriptorOf (int index) const { return description.parameters[index]; }
    const ProcessorDescription& getDescription() const noexcept { return description; }

    // Forward and inverse mapping of one index, without touching the store.
    float toDisplay (int index, float normalised) const;
    float toNormalised (int index, float displayValue) const;

    //==============================================================================
    const juce::String getName() const override;
    const juce::String getInputChannelName (int channelIndex) const override;
    const juce::String getOutputChannelName (int channelIndex) const override;
    bool isInputChannelStereoPair (int index) const override;
    bool isOutputChannelStereoPair (int index) const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    double getTailLengthSeconds() const override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // Nothing to prepare here: the engines keep their state for the processor's whole life and
    // read the sample rate from the base class where they need it. A processor with something to
    // prepare (++quelvox brings its tables into memory) overrides these.
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;

    bool hasEditor() const override;

    //==============================================================================
    // Programs exist only to answer the host: each is named "Untitled" and selecting one changes
    // nothing.
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    //==============================================================================
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    // Whether setStateInformation would read these bytes rather than ignore them, for bindings
    // that must tell their host whether a state was loaded.
    bool acceptsState (const void* data, int sizeInBytes) const;

    // Adds "pluginVersion", "presetName" and one attribute per parameter key, in that order.
    void saveStateToXML (juce::XmlElement& element);
    // Restores from an element with this plug-in's root tag (any letter case); anything else is
    // ignored. A missing parameter attribute restores the parameter's absent value (0.0 for those
    // of the first release), a missing preset name an empty one.
    // Every restored value is then announced to the parameters' listeners, so that hosts' own
    // controls show it.
    void loadStateFromXML (const juce::XmlElement* element);

    juce::String getPresetName() const;

    // For offline renders, before the first block (hosts never call it): the processor as if it had
    // been playing at its present settings over silence for a while, its glides at their targets
    // and its detectors settled, so that a render starts without the fade-in the first block after
    // construction has in a host. Not on the audio thread; the sample rate is set.
    virtual void settle() {}

    // The read-only meter parameters (MeterParameter), from index description.numParameters on:
    // the gain reduction and the correlation, each where the description says the plug-in reports
    // it. reductionMeter() and correlationMeter() are null where there is none.
    const std::vector<MeterParameter*>& meterParameters() const noexcept { return meters; }
    MeterParameter* reductionMeter() const noexcept;
    MeterParameter* correlationMeter() const noexcept;

    // The gain the plug-in applies now where it turns the level down most (1 where it has no such
    // thing; the description says whether it has). For meters on the host's side; audio thread.
    virtual float appliedGain() const noexcept { return 1.0f; }

    // The small picture a host shows in its mixer strip (where the description says the plug-in
    // draws one), width x height pixels from (0, 0). The host's drawing thread, never the audio
    // thread: it reads the parameter store and the meters and nothing the audio thread writes
    // otherwise.
    virtual void paintInlineDisplay (juce::Graphics&, int /*width*/, int /*height*/) {}

    // A binding that cuts the host's block into slices says, before each call, which part of the
    // block the call is; without it every call is a whole block. Audio thread.
    void setNextBlockPart (BlockPart part) noexcept { nextBlockPart = part; }

    // JUCE's VST2 wrapper calls handleVstHostCallbackAvailable once the effect exists, before the
    // host sees it; the VST2 client (bindings/vst2) sets this hook, in the VST2 binary only, to put
    // its own process entry in front of the wrapper's. In every other format it stays null.
    using Vst2Hook = void (*) (juce::AudioProcessor&);
    static inline Vst2Hook vst2Hook = nullptr;
    void handleVstHostCallbackAvailable (std::function<VstHostCallbackType>&&) override;
    juce::pointer_sized_int handleVstManufacturerSpecific (juce::int32, juce::pointer_sized_int, void*, float) override { return 0; }

protected:
    // The part of the host's block this processBlock call is (and the next call a whole block
    // again, unless a binding says otherwise).
    BlockPart takeBlockPart (int numFrames) noexcept
    {
        const auto part = nextBlockPart.hostLength > 0 ? nextBlockPart : BlockPart::whole (numFrames);
        nextBlockPart = {};
        return part;
    }

    bool isValidIndex (int index) const noexcept { return index >= 0 && index < numParameters; }
    // The meter at a host index past the store, or null.
    MeterParameter* meterAt (int index) const noexcept;

    // The end of every block: outputs without a matching input are silent (JUCE's rule for them).
    void clearOutputsWithoutInput (juce::AudioBuffer<float>&) const;

    const ProcessorDescription& description;
    const int numParameters;

    // The normalised store, one entry per parameter index.
    std::unique_ptr<std::atomic<float>[]> parameters;

    // Owned by the parameter tree, like the indexed parameters.
    std::vector<MeterParameter*> meters;
    // Each store index's parameter object (the parameters, then the meters), and each host
    // position's store index.
    std::vector<juce::AudioProcessorParameter*> objects;
    std::vector<int> hostOrder;

    // Hosts may save and restore states from several threads at once; the name is the one member
    // they share that is not a single word. Never touched by the audio thread.
    juce::String presetName { "no preset" };
    mutable std::mutex presetNameLock;

    std::atomic<int> currentProgram { 0 };

private:
    BlockPart nextBlockPart;

    void announceRestoredValues();

    static BusesProperties busesFor (const ProcessorDescription&);

    // "presetName" and the parameter keys: the attributes a state is read for.
    juce::StringArray stateAttributeNames;

    bool silenceInProducesSilenceOut() const override { return false; }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginProcessor)
};

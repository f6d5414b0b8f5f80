// The processor behind the LV2 entry points: control ports in display units into the parameter
// store, the audio ports through processBlock, the meters out, the state as JUCE's LV2 wrapper kept
// it, and the editor as an X11 UI. Nothing here touches a display until a UI is made.

// The editor's window system is X11, whose declarations JUCE keeps behind this switch.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "Lv2Instance.h"
#include "Lv2Layout.h"
#include "Lv2Meters.h"
#include "Lv2StateText.h"
#include "PluginIdentity.h"
#include "processor/ChannelSlices.h"
#include "processor/EditorDisplay.h"
#include "processor/PluginProcessor.h"
#include "processor/StayLoaded.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_audio_plugin_client/utility/juce_LinuxMessageThread.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace lv2_binding
{
namespace
{
std::uint32_t bitsOf (float f)
{
    std::uint32_t u;
    std::memcpy (&u, &f, sizeof u);
    return u;
}

// A NaN no host writes: before the first block every port counts as changed.
constexpr std::uint32_t notYetRead = 0x7fbadbadu;

// The control values a state records beside itself, "key=value key=value ...": a value for each key
// it names that is a parameter's; nothing for a text that is not of this form.
std::vector<std::optional<float>> parseControls (const ProcessorDescription& d, const char* text, std::size_t size)
{
    std::vector<std::optional<float>> values ((size_t) d.numParameters);
    if (text == nullptr || size == 0 || size > 4096)
        return values;
    std::string all (text, strnlen (text, size));
    std::vector<std::optional<float>> read ((size_t) d.numParameters);
    size_t at = 0;
    while (at < all.size())
    {
        const auto end = std::min (all.find (' ', at), all.size());
        const auto item = all.substr (at, end - at);
        at = end + 1;
        if (item.empty())
            continue;
        const auto equals = item.find ('=');
        if (equals == std::string::npos)
            return values;
        const auto key = item.substr (0, equals), number = item.substr (equals + 1);
        char* stop = nullptr;
        const float value = std::strtof (number.c_str(), &stop);
        if (number.empty() || stop != number.c_str() + number.size())
            return values;
        for (int i = 0; i < d.numParameters; ++i)
            if (key == d.parameters[i].key)
                read[(size_t) i] = value;
    }
    return read;
}

//==============================================================================
class EditorUi final : public Ui,
                       private juce::Component,
                       private juce::AudioProcessorListener
{
public:
    EditorUi (PluginProcessor& p, std::vector<int> parameterPortsIn, void* parent, const UiHost& h)
        : processor (p), parameterPorts (std::move (parameterPortsIn)), host (h)
    {
        if (! editor_display::take())
            return;   // no window: the host is refused the UI
        editor.reset (processor.createEditor());
        setSize (editor->getWidth(), editor->getHeight());
        addAndMakeVisible (*editor);
        setOpaque (true);
        addToDesktop (0, parent);
        setVisible (true);
        processor.addListener (this);
        if (host.resize != nullptr)
            host.resize (host.resizeHandle, getWidth(), getHeight());
    }

    ~EditorUi() override
    {
        if (editor == nullptr)
            return;
        processor.removeListener (this);
        processor.editorBeingDeleted (editor.get());
        editor.reset();
        removeFromDesktop();
    }

    void* window() const override { return editor != nullptr ? getWindowHandle() : nullptr; }
    void idle() override          { loop->processPendingEvents(); }

private:
    // The editor writes the processor's store directly; the host hears each edit as a port write
    // (and a touch around a gesture), so that its own controls and automation follow. Only edits
    // on this thread reach it: writing from another thread is not allowed.
    // JUCE names a parameter by its place in the host's list; the ports go by the store's index.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int hostIndex, float normalised) override
    {
        const int index = processor.storeIndexOf (hostIndex);
        if (juce::MessageManager::existsAndIsCurrentThread() && index >= 0 && index < (int) parameterPorts.size())
            host.write (host.controller, (std::uint32_t) parameterPorts[(size_t) index],
                        portValueOf (processor.descriptorOf (index), normalised));
    }
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int hostIndex) override { touch (processor.storeIndexOf (hostIndex), true); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int hostIndex) override   { touch (processor.storeIndexOf (hostIndex), false); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    void touch (int index, bool grabbed)
    {
        if (host.touch != nullptr && index >= 0 && index < (int) parameterPorts.size())
            host.touch (host.touchHandle, (std::uint32_t) parameterPorts[(size_t) index], grabbed);
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    juce::SharedResourcePointer<juce::HostDrivenEventLoop> loop;
    PluginProcessor& processor;
    const std::vector<int> parameterPorts;
    const UiHost host;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

//==============================================================================
class ProcessorInstance final : public Instance
{
public:
    ProcessorInstance (std::unique_ptr<PluginProcessor> p, const Variant& variant, double rate, Log logIn, inline_display::QueueDraw redrawIn)
        : processor (std::move (p)),
          channels (variant.channels),
          keyChannels (variant.keyChannels),
          sampleRate (rate),
          log (logIn),
          redraw (processor->getDescription().drawsInlineDisplay ? redrawIn : inline_display::QueueDraw {}),
          ports (portsOf (processor->getDescription(), variant)),
          numParameters (processor->getDescription().numParameters),
          controls ((size_t) numParameters, nullptr),
          lastRead ((size_t) numParameters, notYetRead),
          shownByHost (new std::atomic<std::uint32_t>[(size_t) numParameters]),
          holdsRestored ((size_t) numParameters, 0),
          hostHadForState ((size_t) numParameters, 0.0f)
    {
        for (int i = 0; i < numParameters; ++i)
            shownByHost[(size_t) i].store (notYetRead, std::memory_order_relaxed);
        processor->setPlayConfigDetails (channels, channels, sampleRate, maximumBlock);
        // A key variant's processor has its key bus on, as wide as the variant's key ports, for
        // good: which ports the host connects can change on the audio thread, the layout cannot.
        if (keyChannels > 0)
        {
            auto layout = processor->getBusesLayout();
            if (layout.inputBuses.size() > 1)
            {
                layout.inputBuses.getReference (1) = juce::AudioChannelSet::canonicalChannelSet (keyChannels);
                processor->setBusesLayout (layout);
            }
        }
    }

    void connect (std::uint32_t port, void* data) noexcept override
    {
        if (port >= ports.size())
            return;
        const auto& p = ports[port];
        auto* value = static_cast<float*> (data);
        switch (p.kind)
        {
            case PortKind::audioIn:        inputs[port] = value; break;
            case PortKind::keyIn:          keys[p.item] = value; break;
            case PortKind::audioOut:       outputs[port - (std::uint32_t) channels] = value; break;
            case PortKind::control:        controls[(size_t) p.item] = value; break;
            case PortKind::level:          levels[p.item] = value; break;
            case PortKind::gainReduction:  reduction = value; break;
            case PortKind::correlation:    correlation = value; break;
        }
    }

    void activate() override   { processor->prepareToPlay (sampleRate, maximumBlock); }
    void deactivate() override { processor->releaseResources(); }

    void run (std::uint32_t frames) noexcept override
    {
        takeControls();
        processAudio ((int) std::min<std::uint32_t> (frames, 0x7fffffff));
        writeMeters();
        if (redraw.queueDraw != nullptr)
            askForPicture (frames);
    }

    inline_display::Surface* picture (std::uint32_t width, std::uint32_t maxHeight) override
    {
        // Square where the host allows, never below what a curve can be drawn in.
        const int w = (int) std::min<std::uint32_t> (width, (std::uint32_t) maximumPictureSide);
        const int h = std::min (w, (int) std::min<std::uint32_t> (maxHeight, (std::uint32_t) maximumPictureSide));
        if (! processor->getDescription().drawsInlineDisplay || w < minimumPictureSide || h < minimumPictureSide)
            return nullptr;

        // Drawing makes JUCE's graphics singletons (its typeface cache) in this binary.
        stayLoaded();
        juce::Image image (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
        {
            juce::Graphics g (image);
            processor->paintInlineDisplay (g, w, h);
        }
        // JUCE's ARGB pixels are premultiplied 32-bit values in native order, as the host wants
        // them; only the rows are copied out of JUCE's image, whose stride may differ.
        const juce::Image::BitmapData bitmap (image, juce::Image::BitmapData::readOnly);
        pictureBytes.resize ((size_t) (w * h * 4));
        for (int y = 0; y < h; ++y)
            std::memcpy (pictureBytes.data() + (size_t) (y * w * 4), bitmap.getLinePointer (y), (size_t) (w * 4));
        shownPicture = { pictureBytes.data(), w, h, w * 4 };
        return &shownPicture;
    }

    std::string stateText() override
    {
        juce::MemoryBlock blob;
        processor->getStateInformation (blob);
        return stateTextOf (blob);
    }

    std::string controlsText() override
    {
        std::string text;
        for (int i = 0; i < numParameters; ++i)
        {
            const auto bits = shownByHost[(size_t) i].load (std::memory_order_relaxed);
            if (bits == notYetRead)
                continue;
            float value;
            std::memcpy (&value, &bits, sizeof value);
            char number[32];
            const auto written = std::to_chars (std::begin (number), std::end (number), value);
            text += (text.empty() ? "" : " ") + std::string (processor->descriptorOf (i).key) + "=" + std::string (number, written.ptr);
        }
        return text;
    }

    // The restored values hold until the host moves a control. A move is measured from what each
    // control port holds when the state arrives: a value the host writes after that, before the
    // next block or later, is a move and wins, unless it is what the host had for this state:
    // the state's own setting (hosts such as lilv write a session's port values right after the
    // plug-in's state, to fewer digits than the state keeps), or the value the host's port held
    // when the state was saved (recorded beside it; for states from before that, what the ports
    // of that build showed: the ratio's slope). A value written before the restore is what the
    // state replaces. LV2 never runs restore() concurrently with run() (we do not claim
    // threadSafeRestore), so the ports can be read here.
    bool restore (const char* text, std::size_t size, const char* controlsRecorded, std::size_t controlsSize) override
    {
        const auto blob = blobOfStateText (text, size);
        if (! blob || ! processor->acceptsState (blob->getData(), (int) blob->getSize()))
            return false;

        processor->setStateInformation (blob->getData(), (int) blob->getSize());
        const auto recorded = parseControls (processor->getDescription(), controlsRecorded, controlsSize);
        for (int i = 0; i < numParameters; ++i)
        {
            const float* port = controls[(size_t) i];
            lastRead[(size_t) i] = port != nullptr ? bitsOf (*port) : notYetRead;
            shownByHost[(size_t) i].store (lastRead[(size_t) i], std::memory_order_relaxed);
            holdsRestored[(size_t) i] = 1;
            hostHadForState[(size_t) i] = recorded[(size_t) i].value_or (previousPortValueOf (processor->descriptorOf (i), processor->getParameter (i)));
        }
        checkAfterRestore = true;
        controlMoved = true;
        return true;
    }

    // The names of the parameters whose controls disagreed with a restored state (see run).
    void work (const void* data, std::size_t size) override
    {
        juce::StringArray differing;
        const auto* indexes = static_cast<const std::uint8_t*> (data);
        for (std::size_t k = 0; k < size; ++k)
            if (indexes[k] < numParameters)
                differing.add (processor->getParameterName (indexes[k]));
        if (differing.size() > 0 && log.warning != nullptr)
            log.warning (log.handle, (processor->getName() + ": the restored state differs from the host's controls ("
                                      + differing.joinIntoString (", ") + "); the state's values play until a control moves")
                                         .toRawUTF8());
    }

    std::unique_ptr<Ui> createUi (void* parent, const UiHost& host) override
    {
        std::vector<int> parameterPorts ((size_t) numParameters, -1);
        for (size_t port = 0; port < ports.size(); ++port)
            if (ports[port].kind == PortKind::control)
                parameterPorts[(size_t) ports[port].item] = (int) port;
        // Only on a display the environment names, and only with a window to show.
        if (! editor_display::available())
            return nullptr;
        auto ui = std::make_unique<EditorUi> (*processor, std::move (parameterPorts), parent, host);
        return ui->window() != nullptr ? std::move (ui) : nullptr;
    }

private:
    // Once per block: a control the host changed since it was last read goes into the store
    // through its inverse mapping (the engines then read it by their usual rules: NaN keeps what
    // they used, anything far out of range reads as the limit). The first block after a restore
    // sees the controls as the host has set them up: those that still show other settings than the
    // state are worth a line in the host's log, written by the host's worker thread.
    //
    // The loop that runs every block only compares bits; what a moved control or a restore asks
    // for is out of its way.
    void takeControls() noexcept
    {
        const float* const* controlPorts = controls.data();
        const std::uint32_t* last = lastRead.data();
        for (int i = 0; i < numParameters; ++i)
            if (const float* port = controlPorts[i]; port != nullptr && bitsOf (*port) != last[i])
                takeMovedControl (i, *port);
        if (checkAfterRestore)
            reportControlsAfterRestore();
    }

    __attribute__ ((noinline)) void takeMovedControl (int i, float value) noexcept
    {
        const auto bits = bitsOf (value);
        const auto& d = processor->descriptorOf (i);
        lastRead[(size_t) i] = bits;
        controlMoved = true;
        shownByHost[(size_t) i].store (bits, std::memory_order_relaxed);
        const bool whatTheHostHad = holdsRestored[(size_t) i]
                                 && (showsTheSameSetting (d, value, processor->getParameter (i))
                                     || samePortValue (d, value, hostHadForState[(size_t) i]));
        if (! whatTheHostHad)
        {
            holdsRestored[(size_t) i] = 0;
            processor->setParameter (i, normalisedOfPortValue (d, value));
        }
    }

    __attribute__ ((noinline)) void reportControlsAfterRestore() noexcept
    {
        std::uint8_t differing[maximumParameters];
        std::uint32_t numDiffering = 0;
        for (int i = 0; i < numParameters && numDiffering < (std::uint32_t) maximumParameters; ++i)
            if (const float* port = controls[(size_t) i];
                port != nullptr && ! showsTheSameSetting (processor->descriptorOf (i), *port, processor->getParameter (i)))
                differing[numDiffering++] = (std::uint8_t) i;
        if (numDiffering > 0 && log.scheduleWork != nullptr)
            log.scheduleWork (log.handle, differing, numDiffering);
        checkAfterRestore = false;
    }

    // Any channel pointers (ChannelSlices): distinct, present channels are processed in place in
    // the outputs, in one call whatever the length; anything else in slices, each in place in the
    // slice's outputs.
    void processAudio (int n) noexcept
    {
        // An empty block still lands the glides and decays the meters, as it does in every format.
        if (n <= 0)
        {
            float* none[2] = { silentChannels[0], silentChannels[1] };
            juce::AudioBuffer<float> empty (none, channels, 0);
            processor->processBlock (empty, midi);
            return;
        }

        // The key ports the host connected follow the main inputs: as they are, one for both
        // where a stereo key has one, none where it has none (the processor then hears its input).
        // A key is only read; one that shares an output's buffer makes that output go through
        // scratch, so that the key is read before it is overwritten.
        float* in[maximumChannels] = { const_cast<float*> (inputs[0]), const_cast<float*> (inputs[channels - 1]) };
        int numKeys = 0;
        for (int c = 0; c < keyChannels; ++c)
            if (keys[c] != nullptr)
                in[channels + numKeys++] = const_cast<float*> (keys[c]);
        if (numKeys == 1 && keyChannels == 2)
            in[channels + numKeys++] = in[channels];
        const int numIn = channels + numKeys;

        const auto inPlace = [this, numIn] (float** from, float** to, int length, BlockPart part)
        {
            float* buffers[maximumChannels];
            for (int c = 0; c < numIn; ++c)
                buffers[c] = c < channels ? to[c] : from[c];
            for (int c = 0; c < channels; ++c)
                if (to[c] != from[c])
                    std::memcpy (to[c], from[c], sizeof (float) * (size_t) length);
            processor->setNextBlockPart (part);
            juce::AudioBuffer<float> buffer (buffers, numIn, length);
            processor->processBlock (buffer, midi);
        };
        if (slices.plan (in, numIn, outputs, channels))
        {
            float* to[2] = { outputs[0], outputs[channels - 1] };
            inPlace (in, to, n, BlockPart::whole (n));
        }
        else
        {
            slices.run (in, numIn, outputs, channels, n, inPlace);
        }
    }

    // At most 30 times a second, and only when the picture would change: a control moved, or the
    // level or the reduction moved by half a dB (a factor of 1.06 either way).
    void askForPicture (std::uint32_t frames) noexcept
    {
        framesSincePicture += frames;
        if ((double) framesSincePicture < sampleRate / 30.0)
            return;
        const float level = std::max ({ processor->inLevel1.load (std::memory_order_relaxed),
                                        processor->inLevel2.load (std::memory_order_relaxed), 1.0e-4f });
        const float gain = std::max (processor->lowestGain.load (std::memory_order_relaxed), 1.0e-6f);
        const auto moved = [] (float now, float then) { return now > then * 1.06f || now < then * (1.0f / 1.06f); };
        if (! controlMoved && ! moved (level, pictureLevel) && ! moved (gain, pictureGain))
            return;
        controlMoved = false;
        pictureLevel = level;
        pictureGain = gain;
        framesSincePicture = 0;
        redraw.queueDraw (redraw.handle);
    }

    void writeMeters() noexcept
    {
        const std::atomic<float>* meters[] = { &processor->inLevel1, &processor->inLevel2, &processor->outLevel1, &processor->outLevel2 };
        for (int m = 0; m < 4; ++m)
            if (levels[m] != nullptr)
                *levels[m] = levelDb (meters[m]->load (std::memory_order_relaxed));
        if (reduction != nullptr)
            *reduction = reductionDb (processor->appliedGain());
        if (correlation != nullptr)
            *correlation = correlationNow();
    }

    // The engine takes its correlation sums in every few hundred frames: the division and the root
    // are done again only when they moved, not on every small block.
    float correlationNow() noexcept
    {
        const float sums[3] = { processor->productLR.load (std::memory_order_relaxed), processor->energyL.load (std::memory_order_relaxed),
                                processor->energyR.load (std::memory_order_relaxed) };
        if (std::memcmp (sums, correlationSums, sizeof sums) != 0)
        {
            std::memcpy (correlationSums, sums, sizeof sums);
            lastCorrelation = processor->correlation();
        }
        return lastCorrelation;
    }

    static constexpr int maximumBlock = 4096;
    static constexpr int maximumParameters = 64;   // the most controls one warning names

    static constexpr int maximumChannels = 4;   // two main inputs and two keys

    const std::unique_ptr<PluginProcessor> processor;
    const int channels;
    const int keyChannels;
    const double sampleRate;
    const Log log;
    const inline_display::QueueDraw redraw;
    const std::vector<Port> ports;
    const int numParameters;

    const float* inputs[2] = {};
    const float* keys[2] = {};
    float* outputs[2] = {};
    std::vector<const float*> controls;
    std::vector<std::uint32_t> lastRead;          // each control's bits when last read
    std::unique_ptr<std::atomic<std::uint32_t>[]> shownByHost;   // the same, for saving on another thread
    std::vector<std::uint8_t> holdsRestored;      // the parameter has its restored value, no move since
    std::vector<float> hostHadForState;           // what the host's port held for the restored state
    bool checkAfterRestore = false;
    float* levels[4] = {};
    float* reduction = nullptr;
    float* correlation = nullptr;
    float correlationSums[3] = {}, lastCorrelation = 0.0f;

    // The inline picture: what the audio thread last asked to be drawn, and the last one drawn.
    static constexpr int minimumPictureSide = 8, maximumPictureSide = 1024;
    bool controlMoved = true;
    std::uint64_t framesSincePicture = 0;
    float pictureLevel = 0.0f, pictureGain = 1.0f;
    std::vector<unsigned char> pictureBytes;
    inline_display::Surface shownPicture {};

    juce::MidiBuffer midi;
    ChannelSlices<float, maximumChannels> slices;
    float silentChannels[2][1] = {};
};
} // namespace

std::unique_ptr<Instance> Instance::create (int variant, double sampleRate, Log log, inline_display::QueueDraw redraw)
{
    const auto variants = variantsOf (pluginIdentity(), pluginDescription());
    if (variant < 0 || variant >= (int) variants.size() || variants[(size_t) variant].channels > 2)
        return nullptr;

    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_LV2);
    std::unique_ptr<juce::AudioProcessor> created (createPluginFilter());
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    auto* processor = dynamic_cast<PluginProcessor*> (created.get());
    if (processor == nullptr)
        return nullptr;
    created.release();
    return std::make_unique<ProcessorInstance> (std::unique_ptr<PluginProcessor> (processor), variants[(size_t) variant],
                                                sampleRate, log, redraw);
}
}

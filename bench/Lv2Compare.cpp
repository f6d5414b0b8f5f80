// Our LV2 builds against peer plug-ins from Debian, like for like, as a host runs them: every
// contender loaded by URI through JUCE's LV2 host in one process, set to the same settings (the
// peers' own parameters set to match ours), fed the same signal at 48 kHz, with the same
// automation, timed by the processing thread's CPU clock in rounds that alternate between
// contenders. One table: each contender's median ns per stereo frame (with the spread of its
// rounds) and its ratio to ours. Then the cost of one more instance: time to create it and the
// resident memory it adds, each contender instantiated 50 times through the plain LV2 C interface.
//
//   ++quelvox vs x42 darc (stereo), Calf Compressor, LSP Compressor Stereo, ZamCompX2
//     settings: threshold -20 dB, 2:1, fastest attack, release ~0.6 s, peak detection, hard knee,
//     channels linked, makeup 0 dB
//     cases: steady; RMS detection (where a peer has it); ++quelvox unlinked, at a 50 % mix and in
//     mid/side (whose channels are never linked);
//     threshold, ratio or knee automated every block; input and makeup gains automated every
//     block; each at blocks of 32, 64, 256 and 1024 frames; silence and denormal-level noise at 256
//   ++varimo vs x42 stereoroute (to mid/side), Calf Stereo Tools (LR > MS), an LV2 plug-in of the
//     benchmark's own that only multiplies both channels in place (the least any stereo LV2
//     plug-in can cost, through the same host), and that multiply called directly, without a host
//     (the host's own share shows as the difference between the two)
//     cases: steady; input and output gains automated every block; blocks 32..1024
//
// A peer without the parameter a case automates (darc has no knee and no makeup, stereoroute no
// gains) shows "-" there; the goal ratios for the knee use darc with its threshold automated.
// Last, the goals: each as our time over the reference's (below 1 means ours is cheaper).
//
//   build/release/bench/lv2_compare [seconds per round] [quelvox|varimo]
//
// A plug-in's name as the second argument runs only its group (the other's goals show "-").
//
// With VK_OTHER_QUELVOX="URI BUNDLE" another build of ++quelvox joins the group at our settings (a
// previous build, say, its bundle copied with its URIs renamed so that both load in one process),
// and a last goal compares our steady time with its.
#include "QuelvoxIdentity.h"
#include "QuelvoxParameters.h"
#include "VarimoIdentity.h"
#include "VarimoParameters.h"
#include "lv2/Lv2Layout.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dlfcn.h>
#include <functional>
#include <map>
#include <unordered_map>
#include <unistd.h>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int rounds = 7;

enum class Case { steady, rms, unlinked, mix, midSide, threshold, ratio, knee, gains, silence, denormals, width, switches };
const char* caseName (Case c)
{
    const char* names[] = { "steady", "steady, RMS detection", "steady, unlinked", "steady, 50 % mix", "steady, mid/side", "threshold automated",
                            "ratio automated", "knee automated", "gains automated", "silence", "denormal noise", "steady, width mode",
                            "steady, width + switches" };
    return names[(int) c];
}

// A parameter setting or automation range, by the host-visible name. Peers are given display
// values (matched through the host's text for the parameter) or a choice's text; ours over the
// display range our TTL gives.
struct Setting
{
    const char* name;
    double value;
    const char* choice = nullptr;
};

struct Automation
{
    const char* name;
    double low, high;   // the display range each block picks a value from
};

struct Contender
{
    const char* label;
    juce::String uri;
    const char* bundle;   // the folder name of its LV2 bundle
    std::vector<Setting> settings;
    std::map<Case, std::vector<Automation>> automations;   // cases that move parameters; absent = n/a
    const ProcessorDescription* description = nullptr;     // ours: the display mappings, by key
    std::map<Case, std::vector<Setting>> caseSettings {};  // settings of a steady case (RMS, mix, mid/side); absent = n/a

    std::unique_ptr<juce::AudioPluginInstance> instance {};
    std::map<std::pair<Case, int>, std::vector<double>> nsPerFrame {};
    double instanceMicros = -1.0, instanceKilobytes = -1.0;

    double median (Case which, int block) const;
};

//==============================================================================
// The floor under the host: both channels multiplied in place by a gain, the loop the compiler
// vectorises, behind a virtual processBlock and nothing else.
class MultiplyInPlace final : public juce::AudioPluginInstance
{
public:
    MultiplyInPlace() : AudioPluginInstance (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo())
                                                                .withOutput ("Out", juce::AudioChannelSet::stereo())) {}

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        {
            float* x = buffer.getWritePointer (ch);
            for (int k = 0; k < buffer.getNumSamples(); ++k)
                x[k] *= gain;
        }
    }

    const juce::String getName() const override                       { return "multiply, no host"; }
    void prepareToPlay (double, int) override                         {}
    void releaseResources() override                                  {}
    double getTailLengthSeconds() const override                      { return 0.0; }
    bool acceptsMidi() const override                                 { return false; }
    bool producesMidi() const override                                { return false; }
    juce::AudioProcessorEditor* createEditor() override               { return nullptr; }
    bool hasEditor() const override                                   { return false; }
    int getNumPrograms() override                                     { return 1; }
    int getCurrentProgram() override                                  { return 0; }
    void setCurrentProgram (int) override                             {}
    const juce::String getProgramName (int) override                  { return {}; }
    void changeProgramName (int, const juce::String&) override        {}
    void getStateInformation (juce::MemoryBlock&) override            {}
    void setStateInformation (const void*, int) override              {}
    void fillInPluginDescription (juce::PluginDescription& d) const override { d.name = getName(); }

private:
    float gain = 0.5f;
};

//==============================================================================
// A hosted parameter by its name, or by its control port's symbol (ours are given by key).
juce::AudioProcessorParameter* parameterNamed (juce::AudioPluginInstance& p, const juce::String& name)
{
    for (auto* param : p.getParameters())
    {
        auto* hosted = dynamic_cast<juce::AudioPluginInstance::HostedParameter*> (param);
        if (param->getName (100) == name || (hosted != nullptr && hosted->getParameterID() == "sym:" + name))
            return param;
    }
    return nullptr;
}

// The normalised value whose text is the display value, by bisection (the host's texts are
// monotonic in the value); a choice by its text.
float normalisedFor (juce::AudioProcessorParameter& p, double display, const char* choice)
{
    if (choice != nullptr)
    {
        const int steps = std::max (2, p.getNumSteps());
        for (int i = 0; i < steps; ++i)
        {
            const float v = (float) i / (float) (steps - 1);
            if (p.getText (v, 100) == choice)
                return v;
        }
        std::printf ("  (no choice '%s' for %s)\n", choice, p.getName (100).toRawUTF8());
        return 0.0f;
    }

    const auto valueAt = [&p] (float v) { return p.getText (v, 100).getDoubleValue(); };
    float lo = 0.0f, hi = 1.0f;
    const bool rising = valueAt (1.0f) >= valueAt (0.0f);
    for (int i = 0; i < 40; ++i)
    {
        const float mid = 0.5f * (lo + hi);
        if ((valueAt (mid) < display) == rising)
            lo = mid;
        else
            hi = mid;
    }
    return 0.5f * (lo + hi);
}

float normalised (Contender& c, const char* name, double display, const char* choice = nullptr)
{
    auto* p = parameterNamed (*c.instance, name);
    if (p == nullptr)
    {
        std::printf ("  (%s has no parameter '%s')\n", c.label, name);
        return 0.0f;
    }
    if (c.description != nullptr)
    {
        for (int i = 0; i < c.description->numParameters; ++i)
            if (juce::String (c.description->parameters[i].key) == name)
            {
                // An LV2 host normalises linearly over the port's range as the TTL gives it (the
                // ratio's port holds N of N:1).
                const auto range = lv2_binding::portRangeOf (c.description->parameters[i]);
                return juce::NormalisableRange<float> (range.minimum, range.maximum).convertTo0to1 ((float) display);
            }
    }
    return normalisedFor (*p, display, choice);
}

//==============================================================================
double threadSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
}

// The automation of a case as normalised values per block, precomputed (the same pseudo-random
// display values for every contender).
struct Moves
{
    std::vector<juce::AudioProcessorParameter*> params;
    std::vector<std::vector<float>> values;   // [block % count][param]
};

Moves movesFor (Contender& c, Case which)
{
    Moves m;
    const auto found = c.automations.find (which);
    if (found == c.automations.end())
        return m;
    juce::Random random (5);
    constexpr int distinct = 64;
    m.values.resize (distinct);
    for (const auto& a : found->second)
    {
        m.params.push_back (parameterNamed (*c.instance, a.name));
        for (auto& block : m.values)
            block.push_back (normalised (c, a.name, a.low + (a.high - a.low) * random.nextDouble()));
    }
    return m;
}

// Runs `frames` frames of `signal` (looped) through the plug-in in blocks of `block`, moving the
// case's parameters before every block; returns CPU ns per frame of this thread.
double timeRound (juce::AudioPluginInstance& plugin, const juce::AudioBuffer<float>& signal, int block, int frames,
                  const Moves& moves)
{
    juce::AudioBuffer<float> work (2, block);
    juce::MidiBuffer midi;
    const int blocksInSignal = signal.getNumSamples() / block;

    const double start = threadSeconds();
    for (int done = 0, b = 0; done < frames; done += block, ++b)
    {
        if (! moves.params.empty())
        {
            const auto& values = moves.values[(size_t) b % moves.values.size()];
            for (size_t i = 0; i < moves.params.size(); ++i)
                moves.params[i]->setValue (values[i]);
        }
        for (int ch = 0; ch < 2; ++ch)
            work.copyFrom (ch, 0, signal, ch, (b % blocksInSignal) * block, block);
        plugin.processBlock (work, midi);
        midi.clear();
    }
    return (threadSeconds() - start) * 1.0e9 / frames;
}

double median (std::vector<double> v)
{
    std::sort (v.begin(), v.end());
    return v[v.size() / 2];
}

double Contender::median (Case which, int block) const
{
    const auto found = nsPerFrame.find ({ which, block });
    return found == nsPerFrame.end() || found->second.empty() ? -1.0 : ::median (found->second);
}

double spreadPercent (const std::vector<double>& v)
{
    const auto [lo, hi] = std::minmax_element (v.begin(), v.end());
    return 50.0 * (*hi - *lo) / median (v);
}

//==============================================================================
// Instantiating through the plain LV2 C interface: the cost a host pays per instance. The
// descriptor is found by loading the binaries of the contender's bundle and asking each for the URI.
struct Lv2Entry
{
    juce::File bundle;
    const LV2_Descriptor* descriptor = nullptr;
};

Lv2Entry findDescriptor (const juce::String& uri, const juce::String& bundleName, const juce::StringArray& folders)
{
    for (const auto& folder : folders)
    {
        const auto bundle = juce::File (folder).getChildFile (bundleName);
        for (const auto& binary : bundle.findChildFiles (juce::File::findFiles, false, "*.so"))
        {
            void* library = dlopen (binary.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
            const auto entry = library != nullptr ? reinterpret_cast<LV2_Descriptor_Function> (dlsym (library, "lv2_descriptor")) : nullptr;
            for (uint32_t i = 0; entry != nullptr; ++i)
            {
                const auto* descriptor = entry (i);
                if (descriptor == nullptr)
                    break;
                if (uri == descriptor->URI)
                    return { bundle, descriptor };
            }
        }
    }
    return {};
}

long residentBytes()
{
    long pages = 0, resident = 0;
    if (auto* f = std::fopen ("/proc/self/statm", "r"))
    {
        if (std::fscanf (f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose (f);
    }
    return resident * sysconf (_SC_PAGESIZE);
}

// A host's URID map: a hash map, as real hosts keep one (JUCE's LV2 wrapper maps a URID per
// parameter, so a linear map would charge our instances for the host's search).
struct UridMap
{
    std::unordered_map<std::string, LV2_URID> ids;

    static LV2_URID map (LV2_URID_Map_Handle handle, const char* uri)
    {
        auto& self = *static_cast<UridMap*> (handle);
        return self.ids.emplace (uri, (LV2_URID) self.ids.size() + 1).first->second;
    }
};

// Per extra instance: microseconds to instantiate and activate, and kilobytes of resident memory.
std::pair<double, double> instanceCost (const juce::String& uri, const juce::String& bundleName, const juce::StringArray& folders)
{
    const auto where = findDescriptor (uri, bundleName, folders);
    const auto* descriptor = where.descriptor;
    if (descriptor == nullptr)
        return { -1.0, -1.0 };

    UridMap uridMap;
    LV2_URID_Map map { &uridMap, UridMap::map };
    const int32_t blockLength = 1024;
    const float rate = (float) sampleRate;
    const LV2_URID intType = map.map (map.handle, "http://lv2plug.in/ns/ext/atom#Int");
    const LV2_URID floatType = map.map (map.handle, "http://lv2plug.in/ns/ext/atom#Float");
    const LV2_Options_Option options[] = {
        { LV2_OPTIONS_INSTANCE, 0, map.map (map.handle, "http://lv2plug.in/ns/ext/buf-size#maxBlockLength"), sizeof (int32_t), intType, &blockLength },
        { LV2_OPTIONS_INSTANCE, 0, map.map (map.handle, "http://lv2plug.in/ns/ext/buf-size#minBlockLength"), sizeof (int32_t), intType, &blockLength },
        { LV2_OPTIONS_INSTANCE, 0, map.map (map.handle, "http://lv2plug.in/ns/ext/buf-size#nominalBlockLength"), sizeof (int32_t), intType, &blockLength },
        { LV2_OPTIONS_INSTANCE, 0, map.map (map.handle, "http://lv2plug.in/ns/lv2core#sampleRate"), sizeof (float), floatType, &rate },
        { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
    };
    const LV2_Feature mapFeature { LV2_URID__map, &map }, optionsFeature { LV2_OPTIONS__options, (void*) options };
    const LV2_Feature bounded { "http://lv2plug.in/ns/ext/buf-size#boundedBlockLength", nullptr };
    const LV2_Feature* features[] = { &mapFeature, &optionsFeature, &bounded, nullptr };

    constexpr int count = 50;
    std::vector<LV2_Handle> handles;
    const auto bundlePath = where.bundle.getFullPathName() + "/";
    // One first, so that what every instance shares (code pages, static tables) is in already.
    handles.push_back (descriptor->instantiate (descriptor, sampleRate, bundlePath.toRawUTF8(), features));
    if (handles.back() != nullptr && descriptor->activate != nullptr)
        descriptor->activate (handles.back());

    const long before = residentBytes();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i)
    {
        handles.push_back (descriptor->instantiate (descriptor, sampleRate, bundlePath.toRawUTF8(), features));
        if (handles.back() != nullptr && descriptor->activate != nullptr)
            descriptor->activate (handles.back());
    }
    const double micros = std::chrono::duration<double, std::micro> (std::chrono::steady_clock::now() - start).count() / count;
    const double kilobytes = (double) (residentBytes() - before) / 1024.0 / count;

    for (auto* h : handles)
        if (h != nullptr)
        {
            if (descriptor->deactivate != nullptr)
                descriptor->deactivate (h);
            descriptor->cleanup (h);
        }
    return { micros, kilobytes };
}

//==============================================================================
// Every contender loaded (the reference multiply when it has no URI) and set to its settings, or
// its detection settings for the RMS case.
void loadGroup (juce::LV2PluginFormat& format, std::vector<Contender>& group)
{
    for (auto& c : group)
    {
        juce::OwnedArray<juce::PluginDescription> types;
        if (c.uri.isEmpty())
            c.instance = std::make_unique<MultiplyInPlace>();
        else
            format.findAllTypesForFile (types, c.uri);
        juce::String error;
        if (! types.isEmpty())
            c.instance = format.createInstanceFromDescription (*types[0], sampleRate, 1024, error);
        if (c.instance == nullptr)
            continue;
        c.instance->setPlayConfigDetails (2, 2, sampleRate, 1024);
        c.instance->prepareToPlay (sampleRate, 1024);
    }
}

// The contender's own settings, or those of a steady case on top of them.
void applySettings (Contender& c, Case which = Case::steady)
{
    const auto found = c.caseSettings.find (which);
    for (const auto& setting : found != c.caseSettings.end() ? found->second : c.settings)
        if (auto* p = parameterNamed (*c.instance, setting.name))
            p->setValue (normalised (c, setting.name, setting.value, setting.choice));
}

// The signals the cases run: noise at about -9 dBFS RMS (every compressor works), silence, and
// noise below the smallest normal float.
struct Signals
{
    juce::AudioBuffer<float> noise { 2, 1024 * 32 }, silence { 2, 1024 * 32 }, denormals { 2, 1024 * 32 };

    Signals()
    {
        juce::Random random (11);
        silence.clear();
        for (int ch = 0; ch < 2; ++ch)
            for (int k = 0; k < noise.getNumSamples(); ++k)
            {
                const float r = random.nextFloat() * 2.0f - 1.0f;
                noise.setSample (ch, k, 0.5f * r);
                denormals.setSample (ch, k, 1.0e-39f * r);
            }
    }

    const juce::AudioBuffer<float>& forCase (Case which) const
    {
        return which == Case::silence ? silence : (which == Case::denormals ? denormals : noise);
    }
};

bool applies (const Contender& c, Case which)
{
    return which == Case::steady || which == Case::silence || which == Case::denormals || c.caseSettings.count (which) != 0
        || c.automations.count (which) != 0;
}

// One case at one block size: a warm-up, then rounds that alternate between the contenders.
void timeCase (std::vector<Contender>& group, Case which, int block, const juce::AudioBuffer<float>& signal, int framesPerRound)
{
    std::vector<Moves> moves;
    for (auto& c : group)
        moves.push_back (c.instance != nullptr ? movesFor (c, which) : Moves {});

    for (size_t i = 0; i < group.size(); ++i)
        if (group[i].instance != nullptr)
            timeRound (*group[i].instance, signal, block, framesPerRound / 4, moves[i]);
    for (int r = 0; r < rounds; ++r)
        for (size_t i = 0; i < group.size(); ++i)
            if (group[i].instance != nullptr && applies (group[i], which))
                group[i].nsPerFrame[{ which, block }].push_back (timeRound (*group[i].instance, signal, block, framesPerRound, moves[i]));
}

void printCase (const std::vector<Contender>& group, Case which, int block)
{
    const auto own = group.front().nsPerFrame.find ({ which, block });
    const double ours = own != group.front().nsPerFrame.end() && ! own->second.empty() ? median (own->second) : std::nan ("");
    std::printf ("%-20s %5d", caseName (which), block);
    for (const auto& c : group)
    {
        const auto found = c.nsPerFrame.find ({ which, block });
        if (found == c.nsPerFrame.end() || found->second.empty())
            std::printf (" %22s", "-");
        else
            std::printf (" %8.2f ±%3.0f%% %6.2fx", median (found->second), spreadPercent (found->second), median (found->second) / ours);
    }
    std::printf ("\n");
    std::fflush (stdout);
}

// What one more instance costs, each contender unloaded first.
void measureInstances (std::vector<Contender>& group, const juce::StringArray& folders)
{
    std::printf ("%-26s", "per extra instance");
    for (auto& c : group)
    {
        c.instance.reset();
        const auto [micros, kilobytes] = c.uri.isEmpty() ? std::pair<double, double> { -1.0, -1.0 }
                                                           : instanceCost (c.uri, c.bundle, folders);
        c.instanceMicros = micros;
        c.instanceKilobytes = kilobytes;
        if (micros < 0.0)
            std::printf (" %22s", "-");
        else
            std::printf (" %7.1f us %8.1f kB ", micros, kilobytes);
    }
    std::printf ("\n");
}

void runGroup (juce::LV2PluginFormat& format, std::vector<Contender>& group, const std::vector<Case>& cases,
               const std::vector<int>& blocks, double seconds, const juce::StringArray& folders)
{
    loadGroup (format, group);
    if (group.front().instance == nullptr)
    {
        std::printf ("could not load %s: build it first\n", group.front().label);
        return;
    }
    for (auto& c : group)
        if (c.instance != nullptr)
            applySettings (c);

    const Signals signals;
    std::printf ("\n%-26s", "case (block)");
    for (auto& c : group)
        std::printf (" %22s", c.label);
    std::printf ("\n");

    for (auto which : cases)
        for (int block : blocks)
        {
            if ((which == Case::silence || which == Case::denormals) && block != 256)
                continue;
            // A steady case's own settings (RMS detection, the mix, mid/side); after it, the
            // group's own settings again.
            for (auto& c : group)
                if (c.instance != nullptr && c.caseSettings.count (which) != 0)
                    applySettings (c, which);
            timeCase (group, which, block, signals.forCase (which), (int) (seconds * sampleRate));
            for (auto& c : group)
                if (c.instance != nullptr && c.caseSettings.count (which) != 0)
                {
                    applySettings (c);
                }
            printCase (group, which, block);
        }

    measureInstances (group, folders);
}
//==============================================================================
// Each goal as our median over the reference's, per block size, and whether it is met.
void printGoals (const std::vector<Contender>& dynamics, const std::vector<Contender>& stereo, const std::vector<int>& blocks)
{
    const auto& quelvox = dynamics[0];
    const auto& darc = dynamics[1];
    const auto& varimo = stereo[0];
    const auto& multiply = stereo[stereo.size() - 2];   // the multiply behind the same host

    struct Goal
    {
        const char* what;
        const Contender& ours;
        Case oursCase;
        const Contender& reference;
        Case referenceCase;
        double limit;
    };
    const Goal goals[] = {
        { "++quelvox threshold automated / darc threshold automated", quelvox, Case::threshold, darc, Case::threshold, 1.0 },
        { "++quelvox ratio automated / darc ratio automated", quelvox, Case::ratio, darc, Case::ratio, 1.0 },
        { "++quelvox knee automated / darc threshold automated", quelvox, Case::knee, darc, Case::threshold, 1.0 },
        { "++quelvox gains automated / darc input gain automated", quelvox, Case::gains, darc, Case::gains, 0.6 },
        { "++quelvox steady (peak, linked) / darc steady", quelvox, Case::steady, darc, Case::steady, 0.4 },
        { "++quelvox RMS / ++quelvox peak", quelvox, Case::rms, quelvox, Case::steady, 1.3 },
        { "++quelvox 50 % mix / ++quelvox fully wet", quelvox, Case::mix, quelvox, Case::steady, 1.1 },
        { "++quelvox mid/side / ++quelvox left/right (unlinked)", quelvox, Case::midSide, quelvox, Case::unlinked, 1.3 },
        { "++varimo gains automated / ++varimo steady", varimo, Case::gains, varimo, Case::steady, 2.0 },
        { "++varimo steady / multiply (LV2)", varimo, Case::steady, multiply, Case::steady, 2.0 },
        { "++varimo width mode / ++varimo steady (LR > MS)", varimo, Case::width, varimo, Case::steady, 1.2 },
        { "++varimo width + switches / ++varimo width mode", varimo, Case::switches, varimo, Case::width, 1.2 },
    };

    std::printf ("\ngoals: our time over the reference's%*s", 26, "");
    for (int block : blocks)
        std::printf ("  %5d    ", block);
    std::printf ("\n");
    for (const auto& g : goals)
    {
        std::printf ("%-58s <= %.1f", g.what, g.limit);
        for (int block : blocks)
        {
            const double ours = g.ours.median (g.oursCase, block), reference = g.reference.median (g.referenceCase, block);
            if (ours < 0.0 || reference <= 0.0)
                std::printf ("  %9s", "-");
            else
                std::printf ("  %5.2f %-3s", ours / reference, ours / reference <= g.limit ? "ok" : "NO");
        }
        std::printf ("\n");
    }
    // Our build over another build of the same plug-in, where one joined.
    const auto againstOther = [&] (const std::vector<Contender>& group, const Contender& ours, const char* otherLabel, const char* what)
    {
        for (const auto& other : group)
            if (juce::String (other.label) == otherLabel)
            {
                std::printf ("%-58s <= 1.05", what);
                for (int block : blocks)
                {
                    const double mine = ours.median (Case::steady, block), theirs = other.median (Case::steady, block);
                    if (mine < 0.0 || theirs <= 0.0)
                        std::printf ("  %9s", "-");
                    else
                        std::printf ("  %5.2f %-3s", mine / theirs, mine / theirs <= 1.05 ? "ok" : "NO");
                }
                std::printf ("\n");
            }
    };
    againstOther (stereo, varimo, "other ++varimo", "++varimo steady / other ++varimo steady");
    againstOther (dynamics, quelvox, "other ++quelvox", "++quelvox steady / other ++quelvox steady");
    std::printf ("%-58s <= 64 kB: %.1f kB %s; <= 100 us: %.1f us %s\n", "++quelvox per extra instance", quelvox.instanceKilobytes,
                 quelvox.instanceKilobytes <= 64.0 ? "ok" : "NO", quelvox.instanceMicros, quelvox.instanceMicros <= 100.0 ? "ok" : "NO");
}
} // namespace

int main (int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof (argv[1]) : 0.5;
    const juce::String only = argc > 2 ? argv[2] : "";

    // JUCE's LV2 host always scans ~/.lv2, where an installed older build would share our URIs:
    // point HOME at an empty folder so the build under test is the only one.
    const auto home = juce::File::createTempFile ("lv2-compare-home");
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    juce::LV2PluginFormat format;
    const juce::StringArray ourFolders { VK_VARIMO_LV2_DIR, VK_QUELVOX_LV2_DIR, VK_REFERENCE_LV2_DIR };
    juce::FileSearchPath paths;
    for (const auto& folder : ourFolders)
        paths.add (juce::File (folder));
    juce::StringArray folders (ourFolders);
    // Another build of a plug-in, named "URI BUNDLE" (its URIs renamed), joins the group.
    const auto otherBuild = [&] (const char* variable, juce::String& uri, juce::String& bundle)
    {
        if (const char* other = std::getenv (variable))
        {
            const auto words = juce::StringArray::fromTokens (other, " ", "");
            if (words.size() == 2 && juce::File (words[1]).isDirectory())
            {
                uri = words[0];
                bundle = juce::File (words[1]).getFileName();
                paths.add (juce::File (words[1]).getParentDirectory());
                folders.add (juce::File (words[1]).getParentDirectory().getFullPathName());
            }
        }
    };
    juce::String otherUri, otherBundle, otherVarimoUri, otherVarimoBundle;
    otherBuild ("VK_OTHER_QUELVOX", otherUri, otherBundle);
    otherBuild ("VK_OTHER_VARIMO", otherVarimoUri, otherVarimoBundle);
    folders.addArray ({ "/usr/lib/lv2", "/usr/local/lib/lv2", "/usr/lib/x86_64-linux-gnu/lv2" });
    format.searchPathsForPlugins (paths, true, false);

    std::printf ("%d rounds of %.2f s of stereo audio per contender and case, 48 kHz; CPU time of the processing\n"
                 "thread, median round in ns per frame, ± half the spread of the rounds, and the ratio to ours\n",
                 rounds, seconds);

    const std::vector<int> blocks { 32, 64, 256, 1024 };

    std::vector<Contender> dynamics;
    dynamics.push_back ({ "++quelvox", quelvox::identity.lv2Uri, "++quelvox.lv2",
                          { { "ratio", 2.0 }, { "threshold", -20.0 }, { "attack", 1.0 }, { "release", 0.6 }, { "softknee", 0.0 },
                            { "rmsorpeak", 0.0 }, { "stereolinked", 1.0 }, { "makeupgain", 0.0 }, { "ingain", 0.0 },
                            { "mix", 100.0 }, { "range", 81.0 }, { "stereomode", 0.0 } },
                          { { Case::threshold, { { "threshold", -30.0, -10.0 } } }, { Case::ratio, { { "ratio", 2.0, 4.0 } } },
                            { Case::knee, { { "softknee", 0.0, 1.0 } } },
                            { Case::gains, { { "ingain", -6.0, 6.0 }, { "makeupgain", 0.0, 12.0 } } } },
                          &quelvox::description,
                          { { Case::rms, { { "rmsorpeak", 1.0 } } }, { Case::unlinked, { { "stereolinked", 0.0 } } }, { Case::mix, { { "mix", 50.0 } } },
                            { Case::midSide, { { "stereomode", 1.0 } } } } });
    dynamics.push_back ({ "x42 darc (stereo)", "http://gareus.org/oss/lv2/darc#stereo", "darc.lv2",
                          { { "Threshold", -20.0 }, { "Ratio", 0.5 }, { "Attack Time", 0.001 }, { "Release Time", 0.6 },
                            { "Hold", 0.0, "Off" }, { "Input Gain", 0.0 } },
                          { { Case::threshold, { { "Threshold", -30.0, -10.0 } } }, { Case::ratio, { { "Ratio", 0.5, 0.75 } } },
                            { Case::gains, { { "Input Gain", -6.0, 6.0 } } } } });
    dynamics.push_back ({ "Calf Compressor", "http://calf.sourceforge.net/plugins/Compressor", "calf.lv2",
                          { { "Threshold", 0.1 }, { "Ratio", 2.0 }, { "Attack", 0.01 }, { "Release", 600.0 }, { "Makeup Gain", 1.0 },
                            { "Knee", 1.0 }, { "Detection", 0.0, "Peak" }, { "Stereo Link", 0.0, "Maximum" }, { "Input", 1.0 } },
                          { { Case::threshold, { { "Threshold", 0.0316, 0.316 } } }, { Case::ratio, { { "Ratio", 2.0, 4.0 } } },
                            { Case::knee, { { "Knee", 1.0, 4.0 } } },
                            { Case::gains, { { "Input", 0.5, 2.0 }, { "Makeup Gain", 1.0, 4.0 } } } } });
    dynamics.back().caseSettings = { { Case::rms, { { "Detection", 0.0, "RMS" } } } };
    dynamics.push_back ({ "LSP Compressor Stereo", "http://lsp-plug.in/plugins/lv2/compressor_stereo", "lsp-plugins.lv2",
                          { { "Attack threshold", 0.1 }, { "Ratio", 2.0 }, { "Attack time", 0.0 }, { "Release time", 600.0 },
                            { "Knee", 1.0 }, { "Makeup gain", 1.0 }, { "Sidechain mode", 0.0, "Peak" },
                            { "Sidechain source", 0.0, "Max" }, { "Sidechain reactivity", 0.0 } },
                          { { Case::threshold, { { "Attack threshold", 0.0316, 0.316 } } }, { Case::ratio, { { "Ratio", 2.0, 4.0 } } },
                            { Case::knee, { { "Knee", 0.0631, 1.0 } } },
                            { Case::gains, { { "Input gain", 0.5, 2.0 }, { "Makeup gain", 1.0, 4.0 } } } } });
    dynamics.back().caseSettings = { { Case::rms, { { "Sidechain mode", 0.0, "RMS" } } } };
    dynamics.push_back ({ "ZamCompX2", "urn:zamaudio:ZamCompX2", "ZamCompX2.lv2",
                          { { "Attack", 0.1 }, { "Release", 500.0 }, { "Knee", 0.0 }, { "Ratio", 2.0 }, { "Threshold", -20.0 },
                            { "Makeup", 0.0 }, { "Stereo Detection", 0.0, "On" } },
                          { { Case::threshold, { { "Threshold", -30.0, -10.0 } } }, { Case::ratio, { { "Ratio", 2.0, 4.0 } } },
                            { Case::knee, { { "Knee", 0.0, 8.0 } } }, { Case::gains, { { "Makeup", 0.0, 12.0 } } } } });
    if (otherUri.isNotEmpty())
    {
        const auto& ours = dynamics.front();
        dynamics.push_back ({ "other ++quelvox", otherUri, otherBundle.toRawUTF8(), ours.settings, ours.automations, ours.description,
                              ours.caseSettings });
    }
    if (only != "varimo")
        runGroup (format, dynamics,
              { Case::steady, Case::rms, Case::unlinked, Case::mix, Case::midSide, Case::threshold, Case::ratio, Case::knee, Case::gains, Case::silence,
                Case::denormals },
              blocks, seconds, folders);

    std::vector<Contender> stereo;
    // Its settings put back what the width and switch cases change, for the cases after them.
    stereo.push_back ({ "++varimo", varimo::identity.lv2Uri, "++varimo.lv2",
                        { { "widthmode", 0.0 }, { "sidegain", 0.0 }, { "swap", 0.0 }, { "invertleft", 0.0 } },
                        { { Case::gains, { { "ingain", -6.0, 6.0 }, { "outgain", -6.0, 6.0 } } } }, &varimo::description,
                        { { Case::width, { { "widthmode", 1.0 }, { "sidegain", 6.0 } } },
                          { Case::switches, { { "widthmode", 1.0 }, { "sidegain", 6.0 }, { "swap", 1.0 }, { "invertleft", 1.0 } } } } });
    if (otherVarimoUri.isNotEmpty())
    {
        // The previous build has only the plain cases.
        const auto& ours = stereo.front();
        stereo.push_back ({ "other ++varimo", otherVarimoUri, otherVarimoBundle.toRawUTF8(), ours.settings, ours.automations, &varimo::description });
    }
    stereo.push_back ({ "x42 stereoroute", "http://gareus.org/oss/lv2/stereoroute", "stereoroute.lv2",
                        { { "Channel Assignment", 0.0, "M/S: (L+R)/2, (L-R)/2 (to Mid/Side)" } }, {} });
    stereo.push_back ({ "Calf Stereo Tools", "http://calf.sourceforge.net/plugins/StereoTools", "calf.lv2",
                        { { "Mode", 0.0, "LR > MS (Stereo to Mid-Side)" } },
                        { { Case::gains, { { "Input Gain", 0.5, 2.0 }, { "Output Gain", 0.5, 2.0 } } } } });
    stereo.push_back ({ "multiply (LV2)", "https://velderkin.com/bench/multiply", "multiply.lv2", {}, {} });
    stereo.push_back ({ "multiply, no host", "", "", {}, {} });
    if (only != "quelvox")
        runGroup (format, stereo, { Case::steady, Case::width, Case::switches, Case::gains }, blocks, seconds, folders);

    printGoals (dynamics, stereo, blocks);

    home.deleteRecursively();
    return 0;
}

/*
 * Builds a fixed corpus of renders of the two plug-ins and returns their output as flat float
 * vectors. Each Spec names the plug-in, channel count, settings applied once before processing, a
 * cycle of block lengths, an optional per-block automation callback and a sample generator;
 * render() finds the plug-in by key, runs blocks until 4096 frames are produced and appends every
 * block's output, then the level meters read after each block. Automation and input draw from
 * separately seeded juce::Random objects, so each render repeats exactly and automation draws
 * never shift the input. renderAll() returns one Render per spec in table order.
 */
#include "RenderCorpus.h"

#include "Plugins.h"
#include "QuelvoxAudioProcessor.h"
#include "VarimoAudioProcessor.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace render_corpus
{
namespace
{
// Frames per channel in every render; the last block is cut short to land on it exactly.
constexpr int framesPerRender = 4096;

// What one render does: which plug-in and layout, the parameters before the first block, the
// block lengths (cycled), and what changes before each block.
struct Spec
{
    std::string name;
    const char* plugin;   // the plug-in's key
    int channels;
    // Pairs of parameter index and normalised value, written with setParameter before the first
    // block.
    std::vector<std::pair<int, float>> settings;
    // Cycled by block number; a 0 still counts as a block, so automation runs and processBlock
    // gets an empty buffer without frames advancing.
    std::vector<int> blockLengths;
    // Called before each block with the block number and the automation Random; null means no
    // changes.
    std::function<void (PluginProcessor&, int block, juce::Random&)> automate;
    // Called per channel and frame; channels are filled in turn for each block, so a generator
    // drawing from the Random gets its draws in that order.
    std::function<float (int channel, int frame, juce::Random&)> input;
};

// Uniform noise in [-0.8, 0.8), the same spread on each channel.
float noise (int, int, juce::Random& r) { return r.nextFloat() * 1.6f - 0.8f; }

// Tone bursts stepping between loud and quiet, so that the detector attacks and releases.
float bursts (int channel, int frame, juce::Random&)
{
    const float levels[] = { 0.9f, 0.05f, 0.5f, 0.002f, 1.0f, 0.2f };
    // The level steps every 700 frames through six values and repeats, and the second channel is
    // at 0.6 of the first.
    const float level = levels[(frame / 700) % 6] * (channel == 0 ? 1.0f : 0.6f);
    // 441 Hz at 44100 Hz is 100 frames per cycle; the phase is offset by the channel number in
    // radians.
    return level * (float) std::sin (2.0 * 3.141592653589793 * 441.0 * frame / 44100.0 + channel);
}

// Noise whose level steps, quieter on the second channel.
float steps (int channel, int frame, juce::Random& r)
{
    // The level toggles every 512 frames between 0.7 and 0.03, and the second channel is at a
    // quarter of the first.
    const float level = (frame / 512) % 2 == 0 ? 0.7f : 0.03f;
    return level * (channel == 0 ? 1.0f : 0.25f) * (r.nextFloat() * 2.0f - 1.0f);
}

// NaN and the infinities are written as parameter values by the hostile renders.
const float nan = std::numeric_limits<float>::quiet_NaN();
const float inf = std::numeric_limits<float>::infinity();

std::vector<Spec> specs()
{
    // These keys are matched against each plug-in's key in render().
    const char* const varimoPlugin = "varimo";
    const char* const quelvoxPlugin = "quelvox";
    return {
        { "varimo-defaults", varimoPlugin, 2, {}, { 512 }, nullptr, noise },
        { "varimo-decode-gains", varimoPlugin, 2,
          { { varimo::direction, 1.0f }, { varimo::midGain, 0.25f }, { varimo::sideGain, 0.625f },
            { varimo::inGain, 0.6f }, { varimo::outGain, 0.45f } }, { 64 }, nullptr, noise },
        { "varimo-automation", varimoPlugin, 2, {}, { 37, 64, 200, 1, 0, 511 },
          [] (PluginProcessor& p, int, juce::Random& r)
          {
              p.setParameter (varimo::inGain, r.nextFloat());
              // r * 1.2 - 0.1 spans [-0.1, 1.1), so the out gain is also written just outside 0..1
              // at both ends.
              p.setParameter (varimo::outGain, r.nextFloat() * 1.2f - 0.1f);
              p.setParameter (varimo::midGain, r.nextFloat());
              // Flips the direction in about one block in four.
              if (r.nextInt (4) == 0)
                  p.setParameter (varimo::direction, r.nextBool() ? 1.0f : 0.0f);
          }, noise },
        { "varimo-hostile-values", varimoPlugin, 2, { { varimo::inGain, 1.3f }, { varimo::midGain, -0.2f } }, { 256 },
          [] (PluginProcessor& p, int block, juce::Random&)
          {
              const float values[] = { nan, inf, 0.75f, -inf, 0.5f, 1.0e30f, 0.25f, nan };
              // Even blocks write the out gain, odd ones the side gain, with values cycling every
              // 8 blocks: block 3, for example, writes -inf to the side gain.
              p.setParameter (block % 2 == 0 ? varimo::outGain : varimo::sideGain, values[block % 8]);
          }, noise },

        { "quelvox-defaults-stereo", quelvoxPlugin, 2, {}, { 512 }, nullptr, bursts },
        { "quelvox-defaults-mono", quelvoxPlugin, 1, {}, { 512 }, nullptr, bursts },
        { "quelvox-rms-linked-knee", quelvoxPlugin, 2,
          { { quelvox::ratio, 0.2f }, { quelvox::threshold, 0.55f }, { quelvox::softKnee, 0.7f },
            { quelvox::rmsOrPeak, 1.0f }, { quelvox::detect, 0.4f }, { quelvox::attack, 0.5f },
            { quelvox::release, 0.1f } }, { 128 }, nullptr, steps },
        { "quelvox-expander-unlinked", quelvoxPlugin, 2,
          { { quelvox::ratio, 0.95f }, { quelvox::threshold, 0.5f }, { quelvox::softKnee, 1.0f },
            { quelvox::stereoLinked, 0.0f }, { quelvox::makeupGain, 0.0f } }, { 64 }, nullptr, steps },
        { "quelvox-curve-automation", quelvoxPlugin, 2, {}, { 32 },
          [] (PluginProcessor& p, int, juce::Random& r)
          {
              p.setParameter (quelvox::threshold, r.nextFloat());
              p.setParameter (quelvox::ratio, r.nextFloat());
              p.setParameter (quelvox::softKnee, r.nextFloat());
              // The make-up gain stays in the lowest 30 % of its normalised range.
              p.setParameter (quelvox::makeupGain, r.nextFloat() * 0.3f);
              p.setParameter (quelvox::inGain, r.nextFloat());
          }, bursts },
        { "quelvox-detector-automation", quelvoxPlugin, 2, { { quelvox::rmsOrPeak, 1.0f } }, { 100, 0, 1, 257, 64 },
          [] (PluginProcessor& p, int, juce::Random& r)
          {
              p.setParameter (quelvox::detect, r.nextFloat());
              p.setParameter (quelvox::rmsOrPeak, r.nextFloat());
              p.setParameter (quelvox::stereoLinked, r.nextFloat());
              p.setParameter (quelvox::attack, r.nextFloat());
              p.setParameter (quelvox::release, r.nextFloat());
          }, steps },
        { "quelvox-rate-change", quelvoxPlugin, 2, { { quelvox::attack, 0.3f } }, { 256 },
          [] (PluginProcessor& p, int block, juce::Random&)
          {
              // Called before every block with 256 frames; from block 8, frame 2048, the rate is
              // 96000, so the second half of the render runs at the new rate.
              p.setRateAndBufferSizeDetails (block < 8 ? 44100.0 : 96000.0, 256);
          }, bursts },
        { "quelvox-hostile-values", quelvoxPlugin, 2, {}, { 256 },
          [] (PluginProcessor& p, int block, juce::Random&)
          {
              const std::pair<int, float> writes[] = {
                  { quelvox::threshold, nan }, { quelvox::softKnee, inf }, { quelvox::makeupGain, nan },
                  { quelvox::ratio, -inf }, { quelvox::softKnee, 0.3f }, { quelvox::threshold, 0.5f },
                  { quelvox::makeupGain, 0.2f }, { quelvox::ratio, 0.4f }, { quelvox::inGain, inf },
                  { quelvox::inGain, 0.5f }, { quelvox::release, -5.0f }, { quelvox::release, 0.3f },
              };
              // One write per block, cycling through the twelve entries.
              const auto& [index, value] = writes[block % 12];
              p.setParameter (index, value);
          }, bursts },

        // 9.1.0: the mix, the range and the stereo mode (the renders above stay as they were).
        { "quelvox-parallel-midside-range", quelvoxPlugin, 2,
          { { quelvox::ratio, 0.2f }, { quelvox::threshold, 0.6f }, { quelvox::mix, 0.6f },
            { quelvox::range, quelvox::rangeFromDb (12.0f) }, { quelvox::stereoMode, 1.0f } }, { 128 }, nullptr, bursts },
        { "quelvox-parallel-expander-mono", quelvoxPlugin, 1,
          { { quelvox::ratio, 0.95f }, { quelvox::threshold, 0.5f }, { quelvox::mix, 0.3f },
            { quelvox::range, quelvox::rangeFromDb (30.0f) }, { quelvox::rmsOrPeak, 1.0f } }, { 64 }, nullptr, steps },
        { "quelvox-mix-range-mode-automation", quelvoxPlugin, 2, {}, { 100, 0, 1, 257, 64 },
          [] (PluginProcessor& p, int block, juce::Random& r)
          {
              const float hostile[] = { nan, inf, -inf, 1.0e30f, -2.0f };
              // The mix gets a hostile value on blocks with block % 7 == 3, for example block 10
              // gets hostile[1] = inf; only the chosen side of the conditional is evaluated, so
              // those blocks draw no random number.
              p.setParameter (quelvox::mix, block % 7 == 3 ? hostile[(block / 7) % 5] : r.nextFloat());
              p.setParameter (quelvox::range, block % 5 == 2 ? hostile[(block / 5) % 5] : r.nextFloat());
              p.setParameter (quelvox::stereoMode, block % 9 == 4 ? hostile[(block / 9) % 5] : r.nextFloat());
              p.setParameter (quelvox::threshold, r.nextFloat());
          }, steps },

        // 9.2.0: ++varimo's width mode and switches.
        { "varimo-width-switches", varimoPlugin, 2,
          { { varimo::widthMode, 1.0f }, { varimo::sideGain, varimo::midSideGainFromDb (6.0f) }, { varimo::invertLeft, 1.0f },
            { varimo::swap, 1.0f } }, { 128 }, nullptr, noise },
        { "varimo-switch-automation", varimoPlugin, 2, {}, { 100, 0, 1, 257, 64 },
          [] (PluginProcessor& p, int block, juce::Random& r)
          {
              const float hostile[] = { nan, inf, -inf, 1.0e30f, -2.0f };
              // Each switch gets a hostile value on blocks whose remainder mod 7 matches its
              // index's, so switches whose indices differ mod 7 are hit on different blocks.
              for (int index : { varimo::widthMode, varimo::mono, varimo::swap, varimo::invertLeft, varimo::invertRight, varimo::direction })
                  p.setParameter (index, block % 7 == index % 7 ? hostile[(block / 7) % 5] : r.nextFloat());
              p.setParameter (varimo::sideGain, r.nextFloat());
          }, noise },
    };
}

Render render (const Spec& spec)
{
    // The key must name an entry of test_support::plugins(), because the result of find_if is
    // dereferenced without a check.
    const auto& plugin = *std::find_if (test_support::plugins().begin(), test_support::plugins().end(),
                                        [&spec] (const auto& candidate) { return juce::String (candidate.key) == spec.plugin; });
    // Built at 44100 Hz with 512 as the block size, and each block length in the specs is at most
    // 512.
    auto p = plugin.createWith (spec.channels, 44100.0, 512);
    for (const auto& [index, value] : spec.settings)
        p->setParameter (index, value);

    // Fixed seeds make every render repeat exactly; keeping two generators stops the automation's
    // draws from shifting the input.
    juce::Random automation (1), source (2);
    juce::MidiBuffer midi;
    std::vector<float> meters;
    Render r { spec.name, {} };

    int frame = 0;
    for (int block = 0; frame < framesPerRender; ++block)
    {
        if (spec.automate)
            spec.automate (*p, block, automation);

        // Cycles through blockLengths by block number and trims the last block so the render ends
        // at exactly framesPerRender.
        const int n = std::min (spec.blockLengths[(size_t) block % spec.blockLengths.size()], framesPerRender - frame);
        juce::AudioBuffer<float> buffer (spec.channels, n);
        for (int ch = 0; ch < spec.channels; ++ch)
            for (int k = 0; k < n; ++k)
                buffer.setSample (ch, k, spec.input (ch, frame + k, source));
        p->processBlock (buffer, midi);

        for (int ch = 0; ch < spec.channels; ++ch)
            r.values.insert (r.values.end(), buffer.getReadPointer (ch), buffer.getReadPointer (ch) + n);
        for (const auto* level : { &p->inLevel1, &p->inLevel2, &p->outLevel1, &p->outLevel2 })
            meters.push_back (level->load());
        frame += n;
    }

    r.values.insert (r.values.end(), meters.begin(), meters.end());
    return r;
}
} // namespace

std::vector<Render> renderAll()
{
    std::vector<Render> renders;
    for (const auto& spec : specs())
        renders.push_back (render (spec));
    return renders;
}
}

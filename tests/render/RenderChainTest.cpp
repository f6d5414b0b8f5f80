// Chains: several plug-ins in one pass, each with its own settings, are the processors run one
// after another; "widen:DB" is ++varimo's width in one run; the summary and the plot show every
// stage.
#include "Catalogue.h"
#include "RenderToolRun.h"
#include "processor/FactoryPresets.h"

using namespace render_test;

namespace
{
double rms (const std::vector<double>& x)
{
    double sum = 0.0;
    for (double v : x)
        sum += v * v;
    return std::sqrt (sum / (double) x.size());
}

// Mid and side as ++varimo's matrix has them: half the sum, half the difference.
std::pair<std::vector<double>, std::vector<double>> midSide (const juce::AudioBuffer<float>& lr)
{
    std::vector<double> mid, side;
    for (int k = 0; k < lr.getNumSamples(); ++k)
    {
        mid.push_back (0.5 * (lr.getSample (0, k) + (double) lr.getSample (1, k)));
        side.push_back (0.5 * (lr.getSample (0, k) - (double) lr.getSample (1, k)));
    }
    return { mid, side };
}
} // namespace

TEST (RenderChain, StagesAreTheProcessorsInSeriesBitForBit)
{
    Folder folder;
    writeSignal (folder["in.wav"], 2, 48000.0, 24000, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    const juce::StringArray chains[] = {
        { "varimo:direction=lr2ms", "quelvox:ratio=4:1,stereolinked=unlinked,threshold=-30", "varimo:direction=ms2lr" },
        { "widen:6" },
        { "widen:-12" },
        { "quelvox:ratio=1:2,threshold=-40", "quelvox:ratio=4:1,makeupgain=0" },
        { "quelvox:ratio=4:1,threshold=-30", "varimo:sidegain=3" },
    };
    const auto input = readAudio (folder["in.wav"]);
    for (const auto& chain : chains)
    {
        SCOPED_TRACE (chain.joinIntoString (" "));
        juce::StringArray args (chain);
        args.addArray ({ "in.wav", "-o", "out.wav", "--block", "300", "-q" });
        const auto r = run (folder.dir, args);
        ASSERT_EQ (r.exitCode, 0) << r.err;
        expectBitIdentical (readAudio (folder["out.wav"]).samples, processInProcess (stagesOf (chain), input.samples, 48000.0, 300));
    }

    // A stage's own settings are --set's: the two forms render the same.
    ASSERT_EQ (run (folder.dir, { "quelvox:ratio=4:1,threshold=-30", "in.wav", "-o", "a.wav", "-q" }).exitCode, 0);
    ASSERT_EQ (run (folder.dir, { "quelvox", "--set", "ratio=4:1", "--set", "threshold=-30", "in.wav", "-o", "b.wav", "-q" }).exitCode, 0);
    EXPECT_TRUE (bytesOf (folder["a.wav"]) == bytesOf (folder["b.wav"]));
}

// widen:DB turns the side up or down by DB and leaves the mid as it was: left/right in, left/right
// out, from the first frame (a render starts as if the plug-ins had been playing: no fade-in).
TEST (RenderChain, WidenChangesTheSideOnly)
{
    Folder folder;
    writeSignal (folder["in.wav"], 2, 48000.0, 24000, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    const auto [midIn, sideIn] = midSide (readAudio (folder["in.wav"]).samples);
    for (const double db : { 6.0, -6.0, 12.0 })
    {
        SCOPED_TRACE (db);
        ASSERT_EQ (run (folder.dir, { "widen:" + juce::String (db), "in.wav", "-o", "out.wav", "-q" }).exitCode, 0);
        const auto [midOut, sideOut] = midSide (readAudio (folder["out.wav"]).samples);
        const auto firstBlock = [] (const std::vector<double>& x) { return std::vector<double> (x.begin(), x.begin() + 512); };
        EXPECT_NEAR (20.0 * std::log10 (rms (sideOut) / rms (sideIn)), db, 0.01);
        EXPECT_NEAR (20.0 * std::log10 (rms (firstBlock (sideOut)) / rms (firstBlock (sideIn))), db, 0.01);
        for (size_t k = 0; k < midIn.size(); ++k)
            ASSERT_NEAR (midOut[k], midIn[k], 1.0e-6) << k;
    }
}

// widen:DB is one ++varimo in width mode; it sounds as the chain it replaced, an encoding and a
// decoding ++varimo with the side gain on the decoder, within float rounding (one instance scales
// the side before halving it, the chain after).
TEST (RenderChain, WidenInOneInstanceIsTheEncoderAndDecoderChain)
{
    Folder folder;
    writeSignal (folder["in.wav"], 2, 48000.0, 24000, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    for (const char* db : { "6", "-12", "3.5", "0" })
    {
        SCOPED_TRACE (db);
        ASSERT_EQ (run (folder.dir, { juce::String ("widen:") + db, "in.wav", "-o", "one.wav", "--bits", "32", "-q" }).exitCode, 0);
        ASSERT_EQ (run (folder.dir, { "varimo:direction=lr2ms", juce::String ("varimo:direction=ms2lr,sidegain=") + db, "in.wav", "-o",
                                      "two.wav", "--bits", "32", "-q" })
                       .exitCode,
                   0);
        const auto one = readAudio (folder["one.wav"]).samples, two = readAudio (folder["two.wav"]).samples;
        ASSERT_EQ (one.getNumSamples(), two.getNumSamples());
        int differing = 0;
        for (int ch = 0; ch < 2; ++ch)
            for (int k = 0; k < one.getNumSamples(); ++k)
            {
                const float a = one.getSample (ch, k), b = two.getSample (ch, k);
                differing += a != b ? 1 : 0;
                ASSERT_LE (std::abs (a - b), 2.0e-7f * std::max (std::abs (a), std::abs (b)) + 1.0e-30f) << ch << " " << k;
            }
        RecordProperty (std::string ("differing samples at ") + db, differing);
    }
}

// Every render starts as if its stages had been playing at their settings: widen:0 and ++quelvox
// at unity (1:1, no makeup) give back the input from the first frame, the opening transient
// included; ++quelvox's makeup applies from frame 0 rather than gliding in.
TEST (RenderChain, RendersStartWithoutAFadeIn)
{
    Folder folder;
    auto input = swell (2, 9600);
    for (int k = 0; k < 64; ++k)   // an opening transient
        input.setSample (0, k, 0.9f * (k % 2 == 0 ? 1.0f : -1.0f));
    writeAudio (folder["in.wav"], input, 48000.0, SF_FORMAT_WAV | SF_FORMAT_FLOAT);

    struct Case
    {
        juce::StringArray stage;
        float gain;   // the output over the input from the first frame
    };
    const Case cases[] = {
        { { "widen:0" }, 1.0f },
        { { "quelvox:ratio=1:1,makeupgain=0" }, 1.0f },
        { { "quelvox:ratio=1:1,makeupgain=6" }, std::pow (10.0f, 0.3f) },
        { { "varimo:direction=lr2ms", "varimo:direction=ms2lr" }, 1.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stage.joinIntoString (" "));
        juce::StringArray args (c.stage);
        args.addArray ({ "in.wav", "-o", "out.wav", "--bits", "32", "-q" });
        ASSERT_EQ (run (folder.dir, args).exitCode, 0);
        const auto out = readAudio (folder["out.wav"]).samples;
        for (int ch = 0; ch < 2; ++ch)
            for (int k = 0; k < out.getNumSamples(); ++k)
                ASSERT_NEAR (out.getSample (ch, k), c.gain * input.getSample (ch, k), 1.0e-5f) << "channel " << ch << " frame " << k;
    }
}

// M/S compression as the README shows it: the summary names the three stages with their settings,
// and the plot stacks them.
TEST (RenderChain, SummaryAndPlotShowEveryStage)
{
    Folder folder;
    writeSignal (folder["mix.wav"], 2, 48000.0, 48000, SF_FORMAT_WAV | SF_FORMAT_PCM_24);
    const auto r = run (folder.dir, { "varimo:direction=lr2ms", "quelvox:ratio=4:1,stereolinked=unlinked", "varimo:direction=ms2lr",
                                      "mix.wav", "-o", "out.wav", "--plot", "out.png" });
    ASSERT_EQ (r.exitCode, 0) << r.err;
    EXPECT_TRUE (r.err.contains ("\n  1. ++varimo  midgain=0  sidegain=0  direction=lr2ms")) << r.err;
    EXPECT_TRUE (r.err.contains ("\n  2. ++quelvox  ratio=4:1  threshold=-20")) << r.err;
    EXPECT_TRUE (r.err.contains ("stereolinked=unlinked")) << r.err;
    EXPECT_TRUE (r.err.contains ("\n  3. ++varimo  midgain=0  sidegain=0  direction=ms2lr")) << r.err;

    const auto image = juce::ImageFileFormat::loadFrom (folder["out.png"]);
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), render::plotWidth);
    EXPECT_EQ (image.getHeight(), 2 * render::midSidePlotHeight + render::dynamicsPlotHeight);
}

// A factory preset is a state to start from: --preset and a stage's preset= render what the
// preset's values set one by one do, bit for bit; --set still applies after it; an unknown name
// lists the plug-in's presets and writes nothing (exit 2); `presets PLUGIN` lists them.
TEST (RenderChain, PresetsAreStatesToStartFrom)
{
    Folder folder;
    writeSignal (folder["in.wav"], 2, 48000.0, 24000, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    const auto& description = product::pluginWithKey ("quelvox")->description;
    const auto* preset = factory_presets::find (description, "bus glue");
    ASSERT_NE (preset, nullptr);

    juce::StringArray byHand { "quelvox" };
    for (const auto& setting : preset->settings)
        for (int i = 0; i < description.numParameters; ++i)
            if (juce::String (description.parameters[i].key) == setting.key)
                byHand.addArray ({ "--set", juce::String (setting.key) + "=" + render::typedValue (description.parameters[i], setting.display) });
    byHand.addArray ({ "in.wav", "-o", "hand.wav", "-q" });
    ASSERT_EQ (run (folder.dir, byHand).exitCode, 0);
    ASSERT_EQ (run (folder.dir, { "quelvox", "--preset", "Bus glue", "in.wav", "-o", "preset.wav", "-q" }).exitCode, 0);
    ASSERT_EQ (run (folder.dir, { "quelvox:preset=bus-glue", "in.wav", "-o", "stage.wav", "-q" }).exitCode, 0);
    const auto expected = processInProcess (stagesOf ({ "quelvox:preset=bus-glue" }), readAudio (folder["in.wav"]).samples, 48000.0, 512);
    expectBitIdentical (readAudio (folder["preset.wav"]).samples, expected);
    EXPECT_TRUE (bytesOf (folder["preset.wav"]) == bytesOf (folder["stage.wav"]));
    EXPECT_TRUE (bytesOf (folder["preset.wav"]) == bytesOf (folder["hand.wav"]));

    // --set after the preset wins.
    ASSERT_EQ (run (folder.dir, { "quelvox", "--preset", "bus-glue", "--set", "threshold=-40", "in.wav", "-o", "set.wav", "-q" }).exitCode, 0);
    EXPECT_FALSE (bytesOf (folder["set.wav"]) == bytesOf (folder["preset.wav"]));

    const auto unknown = run (folder.dir, { "quelvox", "--preset", "vocal", "in.wav", "-o", "none.wav" });
    EXPECT_EQ (unknown.exitCode, 2);
    EXPECT_TRUE (unknown.err.contains ("Vocal leveller")) << unknown.err;
    EXPECT_FALSE (folder["none.wav"].exists());
    EXPECT_EQ (run (folder.dir, { "quelvox", "--preset", "bass", "--state", "x.state", "in.wav", "-o", "none.wav" }).exitCode, 2);

    const auto listed = run (folder.dir, { "presets", "varimo" });
    EXPECT_EQ (listed.exitCode, 0);
    for (int p = 0; p < product::pluginWithKey ("varimo")->description.numPresets; ++p)
        EXPECT_NE (listed.out.find (product::pluginWithKey ("varimo")->description.presets[p].name), std::string::npos) << listed.out;
}

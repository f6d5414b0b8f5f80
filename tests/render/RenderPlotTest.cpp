// The plots: every series in its own area on its own scale, legends beside the data and never on
// it, the gain reduction on an axis of its own, an automation's sweep of the static curve shaded,
// and ++varimo's input and output side by side, each read both ways.
#include "RenderToolRun.h"

#include "Analysis.h"
#include "QuelvoxParameters.h"
#include "VarimoParameters.h"

using namespace render_test;

namespace
{
// The plot areas, as drawn (a few pixels inside their frames).
const juce::Rectangle<int> curveArea { 93, 93, 414, 424 }, levelArea { 643, 93, 524, 244 }, reductionArea { 643, 393, 524, 124 };
const juce::Rectangle<int> imageAreas[] = { { 93, 109, 494, 180 }, { 93, 343, 494, 84 }, { 93, 481, 494, 90 },
                                            { 673, 109, 494, 180 }, { 673, 343, 494, 84 }, { 673, 481, 494, 90 } };

juce::Image plotOf (const Folder& folder, const juce::StringArray& stageAndSettings, const char* input = "in.wav")
{
    juce::StringArray args (stageAndSettings);
    args.addArray ({ input, "-o", "out.wav", "--plot", "plot.png", "-q" });
    const auto r = run (folder.dir, args);
    EXPECT_EQ (r.exitCode, 0) << r.err;
    return juce::ImageFileFormat::loadFrom (folder["plot.png"]);
}

int countPixels (const juce::Image& image, juce::Rectangle<int> area, const std::function<bool (juce::Colour)>& matches)
{
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            n += matches (image.getPixelAt (x, y)) ? 1 : 0;
    return n;
}

bool saturated (juce::Colour c) { return c.getSaturation() > 0.3f; }
bool dark (juce::Colour c) { return c.getBrightness() < 0.35f; }

// The rows of `area` that hold a pixel near `colour`.
juce::Range<int> rowsWith (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
{
    int top = area.getBottom(), bottom = area.getY();
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = image.getPixelAt (x, y);
            if (std::abs (p.getRed() - colour.getRed()) + std::abs (p.getGreen() - colour.getGreen()) + std::abs (p.getBlue() - colour.getBlue()) < 40)
            {
                top = std::min (top, y);
                bottom = std::max (bottom, y);
            }
        }
    return { top, std::max (top, bottom) };
}
} // namespace

TEST (RenderPlot, EverySeriesIsDrawnInItsArea)
{
    Folder folder;
    writeSignal (folder["in.wav"], 2, 48000.0, 96000, SF_FORMAT_WAV | SF_FORMAT_PCM_24);

    const auto dynamics = plotOf (folder, { "quelvox", "--set", "threshold=-30", "--set", "ratio=4:1" });
    ASSERT_TRUE (dynamics.isValid());
    EXPECT_EQ (dynamics.getWidth(), render::plotWidth);
    EXPECT_EQ (dynamics.getHeight(), render::dynamicsPlotHeight);
    for (const auto& area : { curveArea, levelArea, reductionArea })
        EXPECT_GT (countPixels (dynamics, area, saturated), 400) << area.toString();

    const auto image = plotOf (folder, { "varimo", "--set", "sidegain=6" });
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getHeight(), render::midSidePlotHeight);
    for (const auto& area : imageAreas)
        EXPECT_GT (countPixels (image, area, saturated), 300) << area.toString();
}

// Legends and labels sit outside the plot areas: on silence, where no series draws, an area holds
// nothing dark (no text, no legend box), only its grid and faint lines.
TEST (RenderPlot, LegendsStayOffTheData)
{
    Folder folder;
    writeAudio (folder["silence.wav"], juce::AudioBuffer<float> (2, 48000), 48000.0, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    for (const auto& plugin : { "quelvox", "varimo" })
    {
        SCOPED_TRACE (plugin);
        const auto plot = plotOf (folder, { plugin }, "silence.wav");
        const std::vector<juce::Rectangle<int>> areas = juce::String (plugin) == "quelvox"
            ? std::vector<juce::Rectangle<int>> { levelArea, reductionArea }
            : std::vector<juce::Rectangle<int>> (std::begin (imageAreas), std::end (imageAreas));
        for (const auto& area : areas)
            EXPECT_EQ (countPixels (plot, area.reduced (2), dark), 0) << area.toString();
    }
}

// A few dB of gain reduction fill much of its own axis: on the level axis (72 dB) they were a few
// pixels.
TEST (RenderPlot, GainReductionHasAnAxisOfItsOwn)
{
    Folder folder;
    writeSignal (folder["in.wav"], 2, 48000.0, 96000, SF_FORMAT_WAV | SF_FORMAT_PCM_24);
    const auto plot = plotOf (folder, { "quelvox", "--set", "threshold=-12", "--set", "ratio=2:1", "--set", "makeupgain=0" });
    const auto rows = rowsWith (plot, reductionArea, juce::Colour (0xffd2462f));
    EXPECT_GT (rows.getLength(), reductionArea.getHeight() / 3) << rows.getStart() << ".." << rows.getEnd();
}

// An automated threshold sweeps the curve: the band between its lowest and highest curves is
// shaded; without automation there is no band.
TEST (RenderPlot, TheAutomatedRangeOfTheCurveIsShaded)
{
    Folder folder;
    writeSignal (folder["in.wav"], 2, 48000.0, 48000, SF_FORMAT_WAV | SF_FORMAT_PCM_24);
    const auto band = juce::Colour (0xfffbfaf7).interpolatedWith (juce::Colour (0xffc86ba8), 0.22f);
    const auto shaded = [band] (juce::Colour c)
    { return std::abs (c.getRed() - band.getRed()) + std::abs (c.getGreen() - band.getGreen()) + std::abs (c.getBlue() - band.getBlue()) < 12; };

    const auto automated = plotOf (folder, { "quelvox", "--set", "ratio=4:1", "--automate", "threshold=-50:-10" });
    const auto still = plotOf (folder, { "quelvox", "--set", "ratio=4:1" });
    EXPECT_GT (countPixels (automated, curveArea, shaded), 10000);
    EXPECT_LT (countPixels (still, curveArea, shaded), 200);
}

// ++varimo's analysis reads its input and its output both ways. Encoding left and right that move
// together at 0.5 and 0.25, the input's correlation is 1 and its mid (0.375) three times its side
// (0.125); the output, decoded for the analysis, has the same mid and, with the side turned up
// 12 dB, a side 12 dB louder, which decodes to left and right in opposition.
TEST (RenderPlot, VarimoAnalysisReadsInputAndOutputBothWays)
{
    const int n = 4800;
    auto analyser = render::midSideAnalyser (2, 48000.0);
    auto processor = render::pluginNamed ("varimo").create();
    processor->setParameter (varimo::sideGain, processor->toNormalised (varimo::sideGain, 12.0f));
    processor->setPlayConfigDetails (2, 2, 48000.0, n);
    processor->prepareToPlay (48000.0, n);
    juce::AudioBuffer<float> in (2, n), out (2, n);
    for (int k = 0; k < n; ++k)
    {
        in.setSample (0, k, (float) (0.5 * std::sin (k * 0.05)));
        in.setSample (1, k, (float) (0.25 * std::sin (k * 0.05)));   // correlated: mid 0.375, side 0.125
    }
    juce::MidiBuffer midi;
    out.makeCopyOf (in);
    processor->processBlock (out, midi);   // the first block fades the gains in
    out.makeCopyOf (in);
    processor->processBlock (out, midi);
    analyser->add (in, out, n, *processor);
    const auto a = analyser->finish();

    ASSERT_FALSE (a.imageIn.midDb.empty());
    const size_t w = a.imageIn.midDb.size() / 2;
    EXPECT_NEAR (a.imageIn.midDb[w] - a.imageIn.sideDb[w], 20.0 * std::log10 (3.0), 0.05);
    EXPECT_NEAR (a.imageIn.correlation[w], 1.0, 1.0e-4);
    EXPECT_NEAR (a.imageOut.midDb[w], a.imageIn.midDb[w], 0.05);
    EXPECT_NEAR (a.imageOut.sideDb[w] - a.imageIn.sideDb[w], 12.0, 0.05);
    // Mid 0.375 and side 0.5 decode to left 0.875 and right -0.125: opposed.
    EXPECT_NEAR (a.imageOut.correlation[w], -1.0, 1.0e-4);
}

// ++quelvox in mid/side is measured as it works: the mid's and the side's levels and reductions
// each. A loud mid over a threshold of -20 dB is turned well down while a side 23 dB quieter, under
// it, is left alone; in left/right there is no side series, and the plot draws the side's
// reduction in its own colour only in mid/side.
TEST (RenderPlot, QuelvoxInMidSideIsMeasuredAsMidAndSide)
{
    const int n = 48000;
    juce::AudioBuffer<float> in (2, n);
    for (int k = 0; k < n; ++k)
    {
        const float mid = 0.7f * std::sin ((float) k * 0.05f), side = 0.05f * std::sin ((float) k * 0.031f);
        in.setSample (0, k, mid + side);
        in.setSample (1, k, mid - side);
    }
    for (const bool ms : { true, false })
    {
        SCOPED_TRACE (ms ? "mid/side" : "left/right");
        auto processor = render::pluginNamed ("quelvox").create();
        processor->setParameterScaled (quelvox::threshold, -20.0f);
        processor->setParameterScaled (quelvox::ratio, 0.1f);
        processor->setParameterScaled (quelvox::makeupGain, 0.0f);
        processor->setParameter (quelvox::stereoMode, ms ? 1.0f : 0.0f);
        processor->setPlayConfigDetails (2, 2, 48000.0, n);
        processor->prepareToPlay (48000.0, n);
        juce::AudioBuffer<float> out;
        out.makeCopyOf (in);
        juce::MidiBuffer midi;
        processor->processBlock (out, midi);
        auto analyser = render::dynamicsAnalyser (2, 48000.0);
        analyser->add (in, out, n, *processor);
        const auto a = analyser->finish();

        ASSERT_EQ (a.midSide, ms);
        const size_t w = a.inputDb.size() - 2;
        if (! ms)
        {
            EXPECT_TRUE (a.sideInputDb.empty());
            continue;
        }
        ASSERT_EQ (a.sideInputDb.size(), a.inputDb.size());
        EXPECT_NEAR (a.inputDb[w], 20.0f * std::log10 (0.7f / std::sqrt (2.0f)), 0.3f);
        EXPECT_NEAR (a.sideInputDb[w], 20.0f * std::log10 (0.05f / std::sqrt (2.0f)), 0.3f);
        EXPECT_LT (a.gainReductionDb[w], -8.0f);
        EXPECT_NEAR (a.sideGainReductionDb[w], 0.0f, 0.1f);
    }

    Folder folder;
    writeSignal (folder["in.wav"], 2, 48000.0, 96000, SF_FORMAT_WAV | SF_FORMAT_PCM_24);
    const auto side = juce::Colour (0xffd98b2b);
    const auto reductionRows = [&] (const char* mode)
    {
        return rowsWith (plotOf (folder, { "quelvox", "--set", "threshold=-40", "--set", "ratio=4:1", "--set", juce::String ("stereomode=") + mode }),
                         reductionArea, side).getLength();
    };
    EXPECT_GT (reductionRows ("ms"), 10);
    EXPECT_EQ (reductionRows ("lr"), 0);
}

// A render of any length keeps a bounded number of windows: neighbours merge when they are all
// taken, the window grows to match, and the series still spans the whole render, its level where
// the signal's level is. (A render without --plot measures nothing at all.)
TEST (RenderPlot, LongRendersKeepABoundedSeries)
{
    constexpr double rate = 48000.0;
    constexpr int block = 4800;
    const double seconds = 1200.0;   // twenty minutes: 120,000 windows of 10 ms
    auto analyser = render::dynamicsAnalyser (1, rate);
    auto processor = render::pluginNamed ("quelvox").create();
    juce::AudioBuffer<float> in (1, block);
    for (int k = 0; k < block; ++k)
        in.setSample (0, k, k % 2 == 0 ? 0.5f : -0.5f);   // -6.02 dBFS throughout
    for (juce::int64 done = 0; done < (juce::int64) (seconds * rate); done += block)
        analyser->add (in, in, block, *processor);
    const auto a = analyser->finish();

    EXPECT_LE (a.inputDb.size(), 8192u);
    EXPECT_GE (a.inputDb.size(), 4096u);
    EXPECT_EQ (a.outputDb.size(), a.inputDb.size());
    EXPECT_EQ (a.gainReductionDb.size(), a.inputDb.size());
    EXPECT_NEAR (a.windowSeconds * (double) a.inputDb.size(), seconds, a.windowSeconds);
    for (float db : a.inputDb)
        ASSERT_NEAR (db, -6.0206f, 1.0e-3f);
}

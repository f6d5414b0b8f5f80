// Integer output as sox writes it: rounded to the nearest step, TPDF dither by default below 24
// bits (no offset, a flat noise floor of half a step RMS), clipping counted and reported with its
// peak, and --clip-error to make it a failure that leaves the target as it was.
#include "RenderToolRun.h"

#include "WordLength.h"

using namespace render_test;

namespace
{
constexpr double lsb16 = 1.0 / 32768.0;

struct Stats
{
    double mean = 0.0, rms = 0.0;
};

// ++varimo fades its gains in over the first block; the comparisons start after it.
constexpr int firstBlock = 512;

// The error of channel 0 of `out` against `in`, in steps of 16 bits.
Stats errorIn16BitSteps (const juce::AudioBuffer<float>& out, const juce::AudioBuffer<float>& in)
{
    Stats s;
    const int n = in.getNumSamples() - firstBlock;
    for (int k = firstBlock; k < in.getNumSamples(); ++k)
    {
        const double e = ((double) out.getSample (0, k) - in.getSample (0, k)) / lsb16;
        s.mean += e;
        s.rms += e * e;
    }
    s.mean /= n;
    s.rms = std::sqrt (s.rms / n);
    return s;
}

juce::AudioBuffer<float> constant (int frames, double value)
{
    juce::AudioBuffer<float> b (2, frames);
    for (int c = 0; c < 2; ++c)
        for (int k = 0; k < frames; ++k)
            b.setSample (c, k, (float) value);
    return b;
}
} // namespace

// Rounding to the nearest step, ties to even; the word's ends clip and are counted; full scale +1
// is one step beyond the largest positive word.
TEST (WordLength, RoundsToTheNearestStepAndCountsClipping)
{
    struct Case { double steps; int word; bool clipped; };
    const Case cases[] = {
        { 0.0, 0, false },      { 0.3, 0, false },       { 0.5, 0, false },       { 0.7, 1, false },    { 1.5, 2, false },
        { -0.3, 0, false },     { -0.5, 0, false },      { -0.7, -1, false },     { -1.5, -2, false },  { 32766.6, 32767, false },
        { 32767.4, 32767, false }, { 32767.5, 32767, true }, { 32768.0, 32767, true }, { 1.0e9, 32767, true },
        { -32768.0, -32768, false }, { -32768.4, -32768, false }, { -32768.6, -32768, true }, { -1.0e9, -32768, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.steps);
        render::WordLength word (16, false, 1);
        EXPECT_EQ (word.toWord ((float) (c.steps * lsb16)) >> 16, c.word);
        EXPECT_EQ (word.report().clipped, c.clipped ? 1 : 0);
    }
    render::WordLength word (16, false, 1);
    EXPECT_EQ (word.toWord (std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_EQ (word.toWord (0.5f), 16384 << 16);
    EXPECT_EQ (word.report().peak, 0.5f);
}

// A 16-bit render of signals below one step: dithered, the error has no offset and a flat floor of
// half a step RMS (quantisation's 1/12 of a step's power plus the dither's 1/6: -102 dBFS), and a
// DC of 0.3 steps survives as 0.3 steps on average; undithered, every sample is the nearest step,
// never half a step low as truncation made it.
TEST (WordLength, SixteenBitOutputIsDitheredWithoutOffset)
{
    Folder folder;
    const int frames = 96000;
    const double dc = 0.3 * lsb16;
    writeAudio (folder["dc.wav"], constant (frames, dc), 48000.0, SF_FORMAT_WAV | SF_FORMAT_FLOAT);

    // A -94 dBFS sine (0.66 steps) over a DC of its own, the case plain truncation turns into -1/0.
    juce::AudioBuffer<float> quiet (2, frames);
    for (int k = 0; k < frames; ++k)
        for (int c = 0; c < 2; ++c)
            quiet.setSample (c, k, (float) (std::pow (10.0, -94.0 / 20.0) * std::sin (2.0 * juce::MathConstants<double>::pi * 997.0 * k / 48000.0)));
    writeAudio (folder["quiet.wav"], quiet, 48000.0, SF_FORMAT_WAV | SF_FORMAT_FLOAT);

    // widen:0 is the identity (mid/side and back), so that the only change is the word length.
    for (const auto* name : { "dc.wav", "quiet.wav" })
    {
        SCOPED_TRACE (name);
        const auto in = readAudio (folder[name]).samples;
        ASSERT_EQ (run (folder.dir, { "widen:0", name, "-o", "dithered.wav", "--bits", "16", "-q" }).exitCode, 0);
        ASSERT_EQ (run (folder.dir, { "widen:0", name, "-o", "rounded.wav", "--bits", "16", "--no-dither", "-q" }).exitCode, 0);
        const auto dithered = readAudio (folder["dithered.wav"]), rounded = readAudio (folder["rounded.wav"]);
        ASSERT_EQ (dithered.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
        ASSERT_EQ (dithered.frames(), frames);

        const auto d = errorIn16BitSteps (dithered.samples, in);
        EXPECT_NEAR (d.mean, 0.0, 0.01);
        EXPECT_NEAR (d.rms, 0.5, 0.02);

        for (int k = firstBlock; k < frames; ++k)
            ASSERT_EQ (rounded.samples.getSample (0, k), (float) (std::nearbyint (in.getSample (0, k) / lsb16) * lsb16)) << k;
    }

    // The DC: dithered, the mean of the words is the input's 0.3 steps; rounded, it is gone.
    double ditheredMean = 0.0;
    ASSERT_EQ (run (folder.dir, { "widen:0", "dc.wav", "-o", "dithered.wav", "--bits", "16", "-q" }).exitCode, 0);
    const auto dcDithered = readAudio (folder["dithered.wav"]).samples;
    for (int k = firstBlock; k < frames; ++k)
        ditheredMean += dcDithered.getSample (1, k) / lsb16;
    EXPECT_NEAR (ditheredMean / (frames - firstBlock), 0.3, 0.01);

    // 24 bits are rounded without dither (its noise would lie 138 dB below full scale).
    ASSERT_EQ (run (folder.dir, { "widen:0", "quiet.wav", "-o", "deep.wav", "--bits", "24", "-q" }).exitCode, 0);
    const auto deep = readAudio (folder["deep.wav"]).samples;
    const auto in = readAudio (folder["quiet.wav"]).samples;
    for (int k = firstBlock; k < frames; ++k)
        ASSERT_EQ (deep.getSample (0, k), (float) (std::nearbyint (in.getSample (0, k) * 8388608.0) / 8388608.0)) << k;
}

// Clipping is counted exactly and reported on stderr with its peak; --clip-error makes it a
// failure (exit 1) that leaves an existing target byte for byte as it was.
TEST (WordLength, ClippingIsReportedAndCanFail)
{
    Folder folder;
    writeSignal (folder["loud.wav"], 2, 48000.0, 48000, SF_FORMAT_WAV | SF_FORMAT_PCM_24);
    ASSERT_EQ (run (folder.dir, { "quelvox", "loud.wav", "-o", "float.wav", "--set", "makeupgain=20", "--bits", "32", "-q" }).exitCode, 0);
    const auto reference = readAudio (folder["float.wav"]).samples;
    int beyond = 0;
    float peak = 0.0f;
    for (int c = 0; c < 2; ++c)
        for (int k = 0; k < reference.getNumSamples(); ++k)
        {
            const double steps = reference.getSample (c, k) * 32768.0;
            beyond += steps >= 32767.5 || steps < -32768.5 ? 1 : 0;
            peak = std::max (peak, std::abs (reference.getSample (c, k)));
        }
    ASSERT_GT (beyond, 1000);

    const auto r = run (folder.dir, { "quelvox", "loud.wav", "-o", "out.wav", "--set", "makeupgain=20", "--bits", "16", "--no-dither" });
    EXPECT_EQ (r.exitCode, 0);
    EXPECT_TRUE (r.err.contains ("out.wav: " + juce::String (beyond) + " samples clipped at full scale (peak "
                                 + juce::String::formatted ("%+.1f", 20.0 * std::log10 (peak)) + " dBFS)")) << r.err;

    const auto before = bytesOf (folder["out.wav"]);
    const auto names = folder.names();
    const auto failed = run (folder.dir, { "quelvox", "loud.wav", "-o", "out.wav", "--set", "makeupgain=24", "--bits", "16", "--clip-error" });
    EXPECT_EQ (failed.exitCode, 1);
    EXPECT_TRUE (failed.err.contains ("samples beyond full scale (--clip-error); nothing was replaced")) << failed.err;
    EXPECT_TRUE (bytesOf (folder["out.wav"]) == before);
    EXPECT_EQ (folder.names(), names);

    // A stream cannot be taken back: standard output carried the whole render, and the failure
    // says so rather than that nothing was replaced.
    const auto streamed = run (folder.dir, { "quelvox", "loud.wav", "-o", "-", "--set", "makeupgain=24", "--bits", "16", "--clip-error" });
    EXPECT_EQ (streamed.exitCode, 1);
    EXPECT_EQ (readAudioBytes (streamed.out).frames(), 48000);
    EXPECT_TRUE (streamed.err.contains ("the whole render had already gone to standard output")) << streamed.err;
    EXPECT_TRUE (streamed.err.contains ("written: standard output")) << streamed.err;
    EXPECT_FALSE (streamed.err.contains ("nothing was replaced")) << streamed.err;

    // Lossy formats take floats: clipping to full scale there is counted the same way.
    const auto lossy = run (folder.dir, { "quelvox", "loud.wav", "-o", "out.ogg", "--set", "makeupgain=20" });
    EXPECT_EQ (lossy.exitCode, 0);
    EXPECT_TRUE (lossy.err.contains ("samples clipped at full scale")) << lossy.err;
}

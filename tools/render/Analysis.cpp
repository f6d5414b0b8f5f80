#include "Analysis.h"

#include "QuelvoxParameters.h"
#include "VarimoParameters.h"
#include "processor/ParameterReading.h"

#include <cmath>
#include <limits>

namespace render
{
namespace
{
float toDb (double meanSquare)
{
    return meanSquare > 1.0e-20 ? (float) (10.0 * std::log10 (meanSquare)) : -200.0f;
}

// Two neighbouring entries of a series as one: their mean, or the one that is a number (a plot
// draws the mean of the entries in each pixel column, so it draws a halved series alike).
void halve (std::vector<float>& values)
{
    for (size_t i = 0; i + 1 < values.size(); i += 2)
    {
        const float a = values[i], b = values[i + 1];
        values[i / 2] = std::isnan (a) ? b : (std::isnan (b) ? a : 0.5f * (a + b));
    }
    values.resize (values.size() / 2);
}

// Frames gathered into windows of about 10 ms; `flush` turns a window's sums into entries. A
// render of any length keeps at most `capacity` windows: when they are all taken, neighbouring
// windows become one and windows are twice as long from then on, so a stream runs in flat memory
// and a plot of hours still has a few thousand points across its width.
class WindowedAnalyser : public Analyser
{
public:
    static constexpr size_t capacity = 8192;

    WindowedAnalyser (int channels, double sampleRate)
        : numChannels (channels), windowLength (std::max (1, (int) std::lround (0.01 * sampleRate)))
    {
        result.windowSeconds = (double) windowLength / sampleRate;
    }

    Analysis finish() override
    {
        if (frames > 0)
            flushWindow();
        return std::move (result);
    }

protected:
    // Called after each frame has been summed.
    void frameDone()
    {
        if (++frames == windowLength)
            flushWindow();
    }

    virtual void flush (double frameCount) = 0;
    // Every series the analyser fills, each with one entry per window.
    virtual std::vector<std::vector<float>*> series() = 0;

    const int numChannels;
    Analysis result;

private:
    void flushWindow()
    {
        flush ((double) frames);
        frames = 0;
        if (++windows < capacity)
            return;
        for (auto* s : series())
            halve (*s);
        windows /= 2;
        windowLength *= 2;
        result.windowSeconds *= 2.0;
    }

    juce::int64 windowLength;
    juce::int64 frames = 0;
    size_t windows = 0;
};

class DynamicsAnalyser final : public WindowedAnalyser
{
public:
    using WindowedAnalyser::WindowedAnalyser;

    void add (const juce::AudioBuffer<float>& in, const juce::AudioBuffer<float>& out, int n, PluginProcessor& processor) override
    {
        const double outsideGainDb = processor.getParameterScaled (quelvox::inGain) + processor.getParameterScaled (quelvox::makeupGain);
        // The mode is read per block, as the plug-in reads it; a stereo instance only.
        const bool midSide = numChannels == 2 && parameter_reading::switchedOn (processor.getParameter (quelvox::stereoMode));
        for (int k = 0; k < n; ++k)
        {
            if (midSide)
            {
                const double l = in.getSample (0, k), r = in.getSample (1, k);
                const double lo = out.getSample (0, k), ro = out.getSample (1, k);
                mid.add (0.5 * (l + r), 0.5 * (lo + ro));
                side.add (0.5 * (l - r), 0.5 * (lo - ro));
            }
            else
                for (int c = 0; c < numChannels; ++c)
                    mid.add (in.getSample (c, k), out.getSample (c, k));
            gainDbSum += outsideGainDb;
            windowHasMidSide = windowHasMidSide || midSide;
            frameDone();
        }
    }

private:
    // Squared samples of one signal over a window, in and out.
    struct Sums
    {
        double in = 0.0, out = 0.0, values = 0.0;

        void add (double x, double y) noexcept
        {
            in += x * x;
            out += y * y;
            values += 1.0;
        }
    };

    void flush (double n) override
    {
        const double gainDb = gainDbSum / n;
        push (mid, gainDb, result.inputDb, result.outputDb, result.gainReductionDb);
        if (windowHasMidSide && ! result.midSide)
        {
            // Windows before the first in mid/side had no side of their own.
            result.midSide = true;
            const auto nan = std::numeric_limits<float>::quiet_NaN();
            result.sideInputDb.assign (result.inputDb.size() - 1, nan);
            result.sideOutputDb.assign (result.inputDb.size() - 1, nan);
            result.sideGainReductionDb.assign (result.inputDb.size() - 1, nan);
        }
        if (result.midSide)
        {
            if (windowHasMidSide)
                push (side, gainDb, result.sideInputDb, result.sideOutputDb, result.sideGainReductionDb);
            else
                for (auto* s : { &result.sideInputDb, &result.sideOutputDb, &result.sideGainReductionDb })
                    s->push_back (std::numeric_limits<float>::quiet_NaN());
        }
        mid = side = {};
        gainDbSum = 0.0;
        windowHasMidSide = false;
    }

    static void push (const Sums& sums, double gainDb, std::vector<float>& inDbs, std::vector<float>& outDbs, std::vector<float>& reductions)
    {
        const double count = std::max (sums.values, 1.0);
        const float inDb = toDb (sums.in / count), outDb = toDb (sums.out / count);
        inDbs.push_back (inDb);
        outDbs.push_back (outDb);
        reductions.push_back (inDb > -100.0f ? outDb - inDb - (float) gainDb : std::numeric_limits<float>::quiet_NaN());
    }

    std::vector<std::vector<float>*> series() override
    {
        return { &result.inputDb, &result.outputDb, &result.gainReductionDb,
                 &result.sideInputDb, &result.sideOutputDb, &result.sideGainReductionDb };
    }

    Sums mid, side;   // in left/right, `mid` holds both channels
    double gainDbSum = 0.0;
    bool windowHasMidSide = false;
};

// Sums over one window of a stereo signal, read both ways.
struct ImageSums
{
    double mid = 0.0, side = 0.0, lr = 0.0, ll = 0.0, rr = 0.0;

    void add (double l, double r, double m, double s) noexcept
    {
        mid += m * m;
        side += s * s;
        lr += l * r;
        ll += l * l;
        rr += r * r;
    }

    void flushInto (StereoImage& image, double n)
    {
        image.midDb.push_back (toDb (mid / n));
        image.sideDb.push_back (toDb (side / n));
        const double norm = std::sqrt (ll * rr);
        image.correlation.push_back (norm > 1.0e-20 ? (float) (lr / norm) : 0.0f);
        *this = {};
    }
};

class MidSideAnalyser final : public WindowedAnalyser
{
public:
    using WindowedAnalyser::WindowedAnalyser;

    void add (const juce::AudioBuffer<float>& in, const juce::AudioBuffer<float>& out, int n, PluginProcessor& processor) override
    {
        // Decoding takes mid/side in and gives left/right out; encoding the other way round.
        const bool decoding = parameter_reading::switchedOn (processor.getParameter (varimo::direction));
        for (int k = 0; k < n; ++k)
        {
            addFrame (inSums, in.getSample (0, k), in.getSample (1, k), decoding);
            addFrame (outSums, out.getSample (0, k), out.getSample (1, k), ! decoding);
            frameDone();
        }
    }

private:
    static void addFrame (ImageSums& sums, double a, double b, bool midSide) noexcept
    {
        if (midSide)
            sums.add (a + b, a - b, a, b);
        else
            sums.add (a, b, 0.5 * (a + b), 0.5 * (a - b));
    }

    void flush (double n) override
    {
        inSums.flushInto (result.imageIn, n);
        outSums.flushInto (result.imageOut, n);
    }

    std::vector<std::vector<float>*> series() override
    {
        return { &result.imageIn.midDb, &result.imageIn.sideDb, &result.imageIn.correlation,
                 &result.imageOut.midDb, &result.imageOut.sideDb, &result.imageOut.correlation };
    }

    ImageSums inSums, outSums;
};
} // namespace

std::unique_ptr<Analyser> dynamicsAnalyser (int channels, double sampleRate)
{
    return std::make_unique<DynamicsAnalyser> (channels, sampleRate);
}

std::unique_ptr<Analyser> midSideAnalyser (int channels, double sampleRate)
{
    return std::make_unique<MidSideAnalyser> (channels, sampleRate);
}
}

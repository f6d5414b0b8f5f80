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

// Frames gathered into windows of about 10 ms; `flush` turns a window's sums into entries.
class WindowedAnalyser : public Analyser
{
public:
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

    const int numChannels;
    Analysis result;

private:
    void flushWindow()
    {
        flush ((double) frames);
        frames = 0;
    }

    const int windowLength;
    int frames = 0;
};

class DynamicsAnalyser final : public WindowedAnalyser
{
public:
    using WindowedAnalyser::WindowedAnalyser;

    void add (const juce::AudioBuffer<float>& in, const juce::AudioBuffer<float>& out, int n, PluginProcessor& processor) override
    {
        const double outsideGainDb = processor.getParameterScaled (quelvox::inGain) + processor.getParameterScaled (quelvox::makeupGain);
        for (int k = 0; k < n; ++k)
        {
            for (int c = 0; c < numChannels; ++c)
            {
                const double x = in.getSample (c, k), y = out.getSample (c, k);
                inSum += x * x;
                outSum += y * y;
            }
            gainDbSum += outsideGainDb;
            frameDone();
        }
    }

private:
    void flush (double n) override
    {
        const float inDb = toDb (inSum / (n * numChannels)), outDb = toDb (outSum / (n * numChannels));
        result.inputDb.push_back (inDb);
        result.outputDb.push_back (outDb);
        result.gainReductionDb.push_back (inDb > -100.0f ? outDb - inDb - (float) (gainDbSum / n)
                                                         : std::numeric_limits<float>::quiet_NaN());
        inSum = outSum = gainDbSum = 0.0;
    }

    double inSum = 0.0, outSum = 0.0, gainDbSum = 0.0;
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

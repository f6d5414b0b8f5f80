#include "QuelvoxEngine.h"

#include "processor/GainLaws.h"
#include "processor/ParameterReading.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

using namespace quelvox;

namespace
{
// A parameter has changed when it differs from the value last used as an ordered number; a NaN
// on either side counts as unchanged, so a NaN from a host never reaches the derived values.
inline bool changed (float now, float last) noexcept { return now < last || now > last; }

// A continuous parameter as the engine reads it: limited to its range, NaN left for changed().
inline float load (const std::atomic<float>* parameters, int index) noexcept
{
    return parameter_reading::limited (parameters[index].load (std::memory_order_relaxed));
}

// A ramp target: a NaN holds the ramp at `position`.
inline float rampTarget (const std::atomic<float>* parameters, int index, float position) noexcept
{
    return parameter_reading::limitedOr (parameters[index].load (std::memory_order_relaxed), position);
}

// No setting within the knobs' ranges lifts a level by more than 2.25 dB (the top of the knee).
// Settings far outside them, or a knee thinner than float resolution (whose weight then divides
// by almost nothing), could ask for any lift; the curve holds it here, so no entry is infinite.
constexpr float maximumLiftDb = 24.0f;

// A detected level above full scale counts as full scale, and so does one that is not a number.
inline float clampLevel (float v) noexcept { return v <= 1.0f ? v : 1.0f; }

// The meter rule in its two-test form: NaN samples leave the level alone. True when it rose.
inline bool raisePeak (float& level, float x) noexcept
{
    const float before = level;
    if (x > level)
        level = x;
    if (level < -x)
        level = -x;
    return level != before;
}

// A frame's values raise their meters; one channel feeds both meters of a kind.
template <int numChannels>
inline void raisePeaks (float& peak1, float& peak2, const float* values) noexcept
{
    if constexpr (numChannels == 1)
    {
        if (raisePeak (peak1, values[0]))
            peak2 = peak1;
    }
    else
    {
        raisePeak (peak1, values[0]);
        raisePeak (peak2, values[1]);
    }
}
} // namespace

// A gain ramp across one block: position and per-sample step in normalised units, and the gain
// law. A flat ramp gives the same power every sample, so it is taken once (identical result).
struct QuelvoxEngine::Ramp
{
    Ramp (float startPosition, float stepPerSample, float (*law) (float)) noexcept
        : position (startPosition), step (stepPerSample), gainFor (law), flat (law (startPosition))
    {
    }

    float gain() const noexcept { return step == 0.0f ? flat : gainFor (position); }
    void advance() noexcept     { position += step; }

    float position;
    const float step;
    float (*const gainFor) (float);
    const float flat;
};

QuelvoxEngine::QuelvoxEngine()
{
    lastParameters[inGain] = 0.5f;
    lastParameters[makeupGain] = 0.0f;
    CompInit();
}

QuelvoxEngine::~QuelvoxEngine()
{
    CompTerm();
}

//==============================================================================
void QuelvoxEngine::CompInit()
{
    rmsWindow = rmsCapacity;
    rmsScale = 65535.0f / (float) rmsCapacity;
    rmsSum = 0.0f;

    rmsBuffer = new float[rmsCapacity];
    sqrtTable = new float[sqrtTableSize];
    gainTable = new float[gainTableSize];
    levelDbTable = new float[gainTableSize];

    for (auto& c : channels)
        c = ChannelState {};
    rmsIndex = 0;

    std::fill (rmsBuffer, rmsBuffer + rmsCapacity, 0.0f);

    for (int i = 0; i < sqrtTableSize; ++i)
        sqrtTable[i] = (float) (std::sqrt ((double) i) / 256.0);

    for (int i = 0; i < gainTableSize; ++i)
        levelDbTable[i] = (float) (20.0 * std::log10 ((double) ((float) (i + 1) / 8192.0f)));

    // Unity until the first rebuild, so even an engine nobody initialised is harmless.
    std::fill (gainTable, gainTable + gainTableSize, 1.0f);
}

void QuelvoxEngine::CompTerm()
{
    for (auto* table : { &rmsBuffer, &sqrtTable, &gainTable, &levelDbTable })
    {
        delete[] *table;
        *table = nullptr;
    }
}

void QuelvoxEngine::initialiseDerivedValues (const std::atomic<float>* parameters)
{
    for (int index : { ratio, threshold, softKnee, attack, release, detect })
        lastParameters[index] = load (parameters, index);

    CompSetThreshold();   // builds the gain table too
    setRmsWindow();
    // attackCoef and releaseCoef wait for the first block that knows the sample rate.
}

//==============================================================================
void QuelvoxEngine::CompSetThreshold()
{
    const float t = lastParameters[threshold];
    const float k = lastParameters[softKnee];

    thresholdLin = (float) std::pow (10.0, (double) (3.0f * t - 3.0f));

    if (k == 0.0f)
    {
        kneeTop = kneeBottom = thresholdLin;
    }
    else
    {
        // The knee spans 12k dB centred on the threshold.
        kneeTop = (float) std::pow (10.0, (double) ((thresholdToDb (t) + 6.0f * k) * 0.05f));
        kneeBottom = (float) std::pow (10.0, (20.0 * std::log10 ((double) kneeTop) - 12.0 * (double) k) * 0.05);
    }

    kneeBottomDb = (float) (20.0 * std::log10 ((double) kneeBottom));

    CompInitGainTable();
}

void QuelvoxEngine::CompInitGainTable()
{
    const float k = lastParameters[softKnee];
    const float R = ratioToDisplay (lastParameters[ratio]);   // slope on the processed side
    const float T = thresholdToDb (lastParameters[threshold]);
    const float w = 12.0f * k;                                 // knee width, dB

    for (int i = 0; i < gainTableSize; ++i)
    {
        // Entry i is the gain for the level (i + 1) / 8192. Regions are decided on the linear
        // level; the curve itself is worked out in dB.
        const float x = (float) (i + 1) / 8192.0f;
        const float LdB = levelDbTable[i];
        float g;

        if (R > 1.0f)
        {
            // Downward expansion below the threshold: R dB down per dB of input.
            if (x > kneeTop)
            {
                gainTable[i] = 1.0f;
                continue;
            }
            g = (LdB - T) * (R - 1.0f);
            if (x > kneeBottom)
                g *= (T + 6.0f * k - LdB) / w;  // weighted by the distance below the knee top
        }
        else
        {
            // Compression above the threshold (R = 1 gives unity everywhere).
            if (x <= kneeBottom)
            {
                gainTable[i] = 1.0f;
                continue;
            }
            if (x > kneeTop)
                g = (T - LdB) * (1.0f - R);
            else
                g = (T - LdB) * (1.0f - R) * (LdB - kneeBottomDb) / w;
        }

        gainTable[i] = (float) std::pow (10.0, (double) std::fmin (g, maximumLiftDb) * 0.05);
    }
}

float QuelvoxEngine::CompRMSDetect (float x)
{
    if (rmsIndex >= rmsWindow || rmsIndex < 0)
        rmsIndex = 0;

    // A square that is not a number enters as full scale; one beyond the window length (only a
    // far-above-full-scale sample gives one) enters capped there. Either reads as full scale while
    // it is in the window, as it would uncapped, and the running sum stays finite and exact enough
    // to recover once the sample has left the window.
    float q = x * x;
    if (! (q <= (float) rmsWindow))
        q = std::isnan (q) ? 1.0f : (float) rmsWindow;

    rmsSum = (rmsSum - rmsBuffer[rmsIndex]) + q;
    rmsBuffer[rmsIndex] = q;
    ++rmsIndex;

    // Mean square times 65535 indexes the square-root table; rounding can leave the running sum
    // a hair below zero, which reads as silence.
    const float scaled = rmsSum * rmsScale;
    const int n = scaled >= 65535.0f ? 65535 : (scaled > 0.0f ? (int) scaled : 0);
    return sqrtTable[n];
}

//==============================================================================
void QuelvoxEngine::setAttackCoef (double sampleRate)
{
    // The envelope may rise 20 dB in the attack time.
    const double coef = std::pow (10.0, 1.0 / (attackSeconds (lastParameters[attack]) * sampleRate));
    // Values outside the knob's range can give a factor that shrinks (or overflows); a factor
    // below 1 would hold the envelope down for good.
    attackCoef = coef >= 1.0 ? (float) std::min (coef, (double) FLT_MAX) : 1.0f;
}

void QuelvoxEngine::setReleaseCoef (double sampleRate)
{
    // The envelope may fall 20 dB in the release time.
    const double coef = std::pow (0.1, 1.0 / (releaseSeconds (lastParameters[release]) * sampleRate));
    // A release time at or below zero (a value below the knob's range) gives a factor above 1,
    // which would grow the envelope past full scale and keep it there: hold it at 1 instead.
    releaseCoef = coef <= 1.0 ? (float) coef : 1.0f;
}

void QuelvoxEngine::setRmsWindow()
{
    const float samples = detectToSamples (lastParameters[detect]);
    const int64_t window = samples >= (float) rmsCapacity ? rmsCapacity
                         : (samples >= 1.0f ? (int64_t) samples : 1);

    rmsScale = 65535.0f / (float) window;

    if (window != rmsWindow)
    {
        // Squares beyond a shortened window would never be replaced; squares of a lengthened one
        // were never written. Start the new window from silence.
        rmsWindow = window;
        std::fill (rmsBuffer, rmsBuffer + rmsCapacity, 0.0f);
        rmsSum = 0.0f;
        rmsIndex = 0;
    }
}

//==============================================================================
float QuelvoxEngine::level (float x, bool rms)
{
    return clampLevel (rms ? CompRMSDetect (x) : std::abs (x));
}

// Clamps the level v into the band the advanced envelopes allow and updates them; returns the
// envelope.
float QuelvoxEngine::envelopeRule (float v, ChannelState& c) noexcept
{
    if (v < c.releaseEnv)
    {
        c.attackEnv = c.releaseEnv;
        return c.releaseEnv;
    }

    if (v > c.attackEnv)
    {
        c.releaseEnv = c.attackEnv;
        return c.attackEnv;
    }

    // The level moved no faster than the rates allow: follow it, with a floor on the envelopes
    // so that the factors can lift them again.
    c.attackEnv = c.releaseEnv = (v < 0.00001f ? 0.00001f : v);
    return v;
}

// The interpolated table value at e * 8191, averaged with the previous gain; full scale takes the
// last entry as it is.
float QuelvoxEngine::gainRule (float e, float previousGain) const noexcept
{
    // Inside 0..1 by the envelope invariants; the clamp keeps the lookup in the table whatever a
    // host stores.
    const float y = (e <= 1.0f ? (e >= 0.0f ? e : 0.0f) : 1.0f) * 8191.0f;
    const int i = (int) y;

    if (i >= gainTableSize - 1)
        return gainTable[gainTableSize - 1];

    return ((gainTable[i + 1] - gainTable[i]) * (y - (float) i) + gainTable[i] + previousGain) * 0.5f;
}

// Linked channels: each channel's envelope ends up in its release envelope (floored as the rule
// floors it); the louder one drives both gains and lifts the quieter one's release envelope. The
// attack envelopes stay separate.
void QuelvoxEngine::linkGains (const float* v, ChannelState& left, ChannelState& right) const noexcept
{
    envelopeRule (v[0], left);
    envelopeRule (v[1], right);
    float e;
    if (right.releaseEnv > left.releaseEnv)
        e = left.releaseEnv = right.releaseEnv;
    else
        e = right.releaseEnv = left.releaseEnv;
    left.gain = right.gain = gainRule (e, left.gain);
}

//==============================================================================
bool QuelvoxEngine::takeIfChanged (const std::atomic<float>* parameters, int index)
{
    const float now = load (parameters, index);
    if (! changed (now, lastParameters[index]))
        return false;
    lastParameters[index] = now;
    return true;
}

// Ratio rebuilds the table; threshold and knee move the knee first. A block in which ratio and
// threshold both changed builds it twice.
void QuelvoxEngine::updateCurve (const std::atomic<float>* parameters)
{
    if (takeIfChanged (parameters, ratio))
        CompInitGainTable();
    if (takeIfChanged (parameters, threshold))
        CompSetThreshold();
    if (takeIfChanged (parameters, softKnee))
        CompSetThreshold();
}

// Attack and release factors per sample at the host's current rate. They follow the rate too: a
// host that changes its rate gets the same times in seconds.
void QuelvoxEngine::updateEnvelopeFactors (const std::atomic<float>* parameters, double sampleRate)
{
    const bool attackChanged = takeIfChanged (parameters, attack);
    const bool releaseChanged = takeIfChanged (parameters, release);
    const bool knownRate = sampleRate > 0.0;
    const bool rateChanged = knownRate && sampleRate != coefSampleRate;

    if (knownRate && (attackChanged || rateChanged))
        setAttackCoef (sampleRate);
    if (knownRate && (releaseChanged || rateChanged))
        setReleaseCoef (sampleRate);
    if (rateChanged)
        coefSampleRate = sampleRate;
}

void QuelvoxEngine::updateRmsWindow (const std::atomic<float>* parameters)
{
    if (takeIfChanged (parameters, detect))
        setRmsWindow();
}

void QuelvoxEngine::process (float* const* io, int numChannels, int n, const std::atomic<float>* parameters,
                             double sampleRate, MeterLevels& meters)
{
    updateCurve (parameters);
    updateEnvelopeFactors (parameters, sampleRate);
    updateRmsWindow (parameters);

    // Detector mode and link hold for the whole block; exactly 0.5 means peak, unlinked.
    lastParameters[rmsOrPeak] = parameters[rmsOrPeak].load (std::memory_order_relaxed);
    lastParameters[stereoLinked] = parameters[stereoLinked].load (std::memory_order_relaxed);
    const BlockSettings block { lastParameters[rmsOrPeak] > 0.5f, lastParameters[stereoLinked] > 0.5f };

    // The gains glide from where the last block ended; an empty block takes no steps.
    const float r = n > 0 ? 1.0f / (float) n : 0.0f;
    const float inTarget = rampTarget (parameters, inGain, lastParameters[inGain]);
    const float makeupTarget = rampTarget (parameters, makeupGain, lastParameters[makeupGain]);
    inGainStep = (inTarget - lastParameters[inGain]) * r;
    makeupGainStep = (makeupTarget - lastParameters[makeupGain]) * r;

    // Mono or stereo; any other layout passes untouched, with ramps and meters standing still.
    if (numChannels != 1 && numChannels != 2)
        return;

    const Ramp inRamp (lastParameters[inGain], inGainStep, gain_laws::plusMinus20dB);
    const Ramp makeupRamp (lastParameters[makeupGain], makeupGainStep, makeupGainLinear);
    MeterPeaks peaks (meters);

    if (numChannels == 1)
        processChannels<1> (io, n, block, inRamp, makeupRamp, peaks);
    else
        processChannels<2> (io, n, block, inRamp, makeupRamp, peaks);

    peaks.storeTo (meters);

    // The ramps land on their targets (read again now), whatever float drift their steps
    // gathered, and the meters decay.
    lastParameters[inGain] = rampTarget (parameters, inGain, inTarget);
    lastParameters[makeupGain] = rampTarget (parameters, makeupGain, makeupTarget);
    meters.decayMeters();
}

// Per sample: the gains, the input meters, the envelopes advanced by their factors, the level
// (left before right: in RMS mode both channels feed the one ring, interleaved), the envelope and
// gain rules, the output and its meters.
template <int numChannels>
void QuelvoxEngine::processChannels (float* const* io, int n, BlockSettings block, Ramp inRamp, Ramp makeupRamp,
                                     MeterPeaks& peaks)
{
    const float attackFactor = attackCoef, releaseFactor = releaseCoef;
    ChannelState state[numChannels];
    std::copy (channels, channels + numChannels, state);

    for (int s = 0; s < n; ++s)
    {
        const float makeup = makeupRamp.gain();
        const float in = inRamp.gain();

        float x[numChannels], v[numChannels], y[numChannels];
        for (int c = 0; c < numChannels; ++c)
            x[c] = io[c][s] * in;
        raisePeaks<numChannels> (peaks.in1, peaks.in2, x);

        for (auto& c : state)
        {
            c.attackEnv *= attackFactor;
            c.releaseEnv *= releaseFactor;
        }

        for (int c = 0; c < numChannels; ++c)
            v[c] = level (x[c], block.rms);

        if (numChannels == 2 && block.linked)
            linkGains (v, state[0], state[numChannels - 1]);
        else
            for (int c = 0; c < numChannels; ++c)
                state[c].gain = gainRule (envelopeRule (v[c], state[c]), state[c].gain);

        for (int c = 0; c < numChannels; ++c)
            io[c][s] = y[c] = x[c] * state[c].gain * makeup;
        raisePeaks<numChannels> (peaks.out1, peaks.out2, y);

        inRamp.advance();
        makeupRamp.advance();
    }

    std::copy (state, state + numChannels, channels);
}

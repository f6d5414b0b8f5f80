#include "QuelvoxEngine.h"

#include "processor/ParameterReading.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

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

// -20..+20 dB from the ramp position of "ingain", 0..60 dB from that of "makeupgain".
inline float inGainFor (float position) noexcept     { return std::pow (10.0f, 2.0f * position - 1.0f); }
inline float makeupGainFor (float position) noexcept { return std::pow (10.0f, 3.0f * position); }

// The meter rule in its two-test form: NaN samples leave the level alone.
inline void raisePeak (float& level, float x) noexcept
{
    if (x > level)
        level = x;
    if (level < -x)
        level = -x;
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

    attackEnv1 = attackEnv2 = 1.0f;
    releaseEnv1 = releaseEnv2 = 0.0f;
    rmsIndex = 0;

    std::fill (rmsBuffer, rmsBuffer + rmsCapacity, 0.0f);

    for (int i = 0; i < sqrtTableSize; ++i)
        sqrtTable[i] = (float) (std::sqrt ((double) i) / 256.0);

    for (int i = 0; i < gainTableSize; ++i)
        levelDbTable[i] = (float) (20.0 * std::log10 ((double) ((float) (i + 1) / 8192.0f)));

    gain1 = gain2 = 1.0f;

    // Unity until the first rebuild, so even an engine nobody initialised is harmless.
    std::fill (gainTable, gainTable + gainTableSize, 1.0f);
}

void QuelvoxEngine::CompTerm()
{
    delete[] rmsBuffer;
    rmsBuffer = nullptr;
    delete[] sqrtTable;
    sqrtTable = nullptr;
    delete[] gainTable;
    gainTable = nullptr;
    delete[] levelDbTable;
    levelDbTable = nullptr;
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
        kneeTop = (float) std::pow (10.0, (double) (((60.0f * t - 60.0f) + 6.0f * k) * 0.05f));
        kneeBottom = (float) std::pow (10.0, (20.0 * std::log10 ((double) kneeTop) - 12.0 * (double) k) * 0.05);
    }

    kneeBottomDb = (float) (20.0 * std::log10 ((double) kneeBottom));

    CompInitGainTable();
}

void QuelvoxEngine::CompInitGainTable()
{
    const float r = lastParameters[ratio];
    const float t = lastParameters[threshold];
    const float k = lastParameters[softKnee];

    const float R = std::pow (10.0f, 2.20412f * r - 1.60206f);  // slope on the processed side
    const float T = 60.0f * t - 60.0f;                          // threshold, dB
    const float w = 12.0f * k;                                  // knee width, dB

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
    // The envelope may rise 20 dB in Ta seconds: Ta is 10 us per display unit.
    const double Ta = 0.00099 * (double) lastParameters[attack] + 0.00001;
    const double coef = std::pow (10.0, 1.0 / (Ta * sampleRate));
    // Values outside the knob's range can give a factor that shrinks (or overflows); a factor
    // below 1 would hold the envelope down for good.
    attackCoef = coef >= 1.0 ? (float) std::min (coef, (double) FLT_MAX) : 1.0f;
}

void QuelvoxEngine::setReleaseCoef (double sampleRate)
{
    // The envelope may fall 20 dB in Tr seconds.
    const double Tr = 1.9 * (double) lastParameters[release] + 0.1;
    const double coef = std::pow (0.1, 1.0 / (Tr * sampleRate));
    // A release time at or below zero (a value below the knob's range) gives a factor above 1,
    // which would grow the envelope past full scale and keep it there: hold it at 1 instead.
    releaseCoef = coef <= 1.0 ? (float) coef : 1.0f;
}

void QuelvoxEngine::setRmsWindow()
{
    const float samples = std::pow (2.0f, 6.0f * lastParameters[detect] + 6.0f);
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
float QuelvoxEngine::envelopeRule (float v, float& attackEnv, float& releaseEnv) noexcept
{
    if (v < releaseEnv)
    {
        attackEnv = releaseEnv;
        return releaseEnv;
    }

    if (v > attackEnv)
    {
        releaseEnv = attackEnv;
        return attackEnv;
    }

    // The level moved no faster than the rates allow: follow it, with a floor on the envelopes
    // so that the factors can lift them again.
    attackEnv = releaseEnv = (v < 0.00001f ? 0.00001f : v);
    return v;
}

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

//==============================================================================
void QuelvoxEngine::process (juce::AudioBuffer<float>& buffer, int numInputChannels, int numOutputChannels,
                             const std::atomic<float>* parameters, double sampleRate, MeterLevels& meters)
{
    const int n = buffer.getNumSamples();

    // Takes parameter `index` into lastParameters if it changed, reading it once.
    const auto update = [&] (int index)
    {
        const float now = load (parameters, index);
        if (! changed (now, lastParameters[index]))
            return false;
        lastParameters[index] = now;
        return true;
    };

    // 1-3. The static curve. A block in which ratio and threshold both changed builds it twice.
    if (update (ratio))
        CompInitGainTable();
    if (update (threshold))
        CompSetThreshold();
    if (update (softKnee))
        CompSetThreshold();

    // 4-5. Attack and release factors, per sample at the host's current rate. They follow the
    // rate too: a host that changes its rate gets the same times in seconds.
    const bool attackChanged = update (attack);
    const bool releaseChanged = update (release);
    const bool knownRate = sampleRate > 0.0;
    const bool rateChanged = knownRate && sampleRate != coefSampleRate;
    if (knownRate && (attackChanged || rateChanged))
        setAttackCoef (sampleRate);
    if (knownRate && (releaseChanged || rateChanged))
        setReleaseCoef (sampleRate);
    if (rateChanged)
        coefSampleRate = sampleRate;

    // 6. RMS window.
    if (update (detect))
        setRmsWindow();

    // 7. Detector mode and link for the whole block (exactly 0.5 means peak, unlinked).
    lastParameters[rmsOrPeak] = parameters[rmsOrPeak].load (std::memory_order_relaxed);
    lastParameters[stereoLinked] = parameters[stereoLinked].load (std::memory_order_relaxed);
    const bool rms = lastParameters[rmsOrPeak] > 0.5f;
    const bool linked = lastParameters[stereoLinked] > 0.5f;

    // 8. Gain ramps from where the last block ended; an empty block takes no steps.
    const float r = n > 0 ? 1.0f / (float) n : 0.0f;
    const float inTarget = rampTarget (parameters, inGain, lastParameters[inGain]);
    const float makeupTarget = rampTarget (parameters, makeupGain, lastParameters[makeupGain]);
    inGainStep = (inTarget - lastParameters[inGain]) * r;
    makeupGainStep = (makeupTarget - lastParameters[makeupGain]) * r;

    // 9. Mono, stereo, or (any other layout) untouched.
    if ((numInputChannels == 1 || numInputChannels == 2) && buffer.getNumChannels() >= numInputChannels)
    {
        const Ramp inRamp (lastParameters[inGain], inGainStep, inGainFor);
        const Ramp makeupRamp (lastParameters[makeupGain], makeupGainStep, makeupGainFor);
        MeterPeaks peaks (meters);

        if (numInputChannels == 1)
            processOneChannel (buffer.getWritePointer (0), n, rms, inRamp, makeupRamp, peaks);
        else
            processTwoChannels (buffer.getWritePointer (0), buffer.getWritePointer (1), n, rms, linked, inRamp, makeupRamp, peaks);

        peaks.storeTo (meters);

        // End of block: the ramps land on their targets (read again now), whatever float drift
        // their steps gathered, and the meters decay.
        lastParameters[inGain] = rampTarget (parameters, inGain, inTarget);
        lastParameters[makeupGain] = rampTarget (parameters, makeupGain, makeupTarget);
        meters.decayMeters();
    }

    // Outputs without a matching input are silent.
    for (int ch = numInputChannels; ch < std::min (numOutputChannels, buffer.getNumChannels()); ++ch)
        buffer.clear (ch, 0, n);
}

void QuelvoxEngine::processOneChannel (float* channel, int n, bool rms, Ramp inRamp, Ramp makeupRamp, MeterPeaks& peaks)
{
    const float attackFactor = attackCoef, releaseFactor = releaseCoef;
    float attackEnv = attackEnv1, releaseEnv = releaseEnv1, gain = gain1;

    for (int s = 0; s < n; ++s)
    {
        const float makeup = makeupRamp.gain();
        const float x = channel[s] * inRamp.gain();

        // One channel feeds both meters of a kind.
        if (x > peaks.in1)
            peaks.in1 = peaks.in2 = x;
        if (peaks.in1 < -x)
            peaks.in1 = peaks.in2 = -x;

        releaseEnv *= releaseFactor;
        attackEnv *= attackFactor;

        const float v = clampLevel (rms ? CompRMSDetect (x) : std::abs (x));
        gain = gainRule (envelopeRule (v, attackEnv, releaseEnv), gain);

        const float y = x * gain * makeup;

        if (y > peaks.out1)
            peaks.out1 = peaks.out2 = y;
        if (peaks.out1 < -y)
            peaks.out1 = peaks.out2 = -y;

        channel[s] = y;

        inRamp.advance();
        makeupRamp.advance();
    }

    attackEnv1 = attackEnv;
    releaseEnv1 = releaseEnv;
    gain1 = gain;
}

void QuelvoxEngine::processTwoChannels (float* left, float* right, int n, bool rms, bool linked,
                                        Ramp inRamp, Ramp makeupRamp, MeterPeaks& peaks)
{
    const float attackFactor = attackCoef, releaseFactor = releaseCoef;
    float attack1 = attackEnv1, release1 = releaseEnv1, attack2 = attackEnv2, release2 = releaseEnv2;
    float g1 = gain1, g2 = gain2;

    for (int s = 0; s < n; ++s)
    {
        const float makeup = makeupRamp.gain();
        const float inGainLin = inRamp.gain();
        const float xL = left[s] * inGainLin;
        const float xR = right[s] * inGainLin;

        raisePeak (peaks.in1, xL);
        raisePeak (peaks.in2, xR);

        attack1 *= attackFactor;
        attack2 *= attackFactor;
        release1 *= releaseFactor;
        release2 *= releaseFactor;

        // Left first: in RMS mode both channels feed the one ring, interleaved.
        const float vL = clampLevel (rms ? CompRMSDetect (xL) : std::abs (xL));
        const float vR = clampLevel (rms ? CompRMSDetect (xR) : std::abs (xR));

        if (linked)
        {
            // Each channel's envelope ends up in its release envelope (floored as the rule
            // floors it); the louder one drives both gains and lifts the quieter one's release.
            envelopeRule (vL, attack1, release1);
            envelopeRule (vR, attack2, release2);
            float e;
            if (release2 > release1)
            {
                release1 = release2;
                e = release2;
            }
            else
            {
                release2 = release1;
                e = release1;
            }
            g1 = g2 = gainRule (e, g1);
        }
        else
        {
            g1 = gainRule (envelopeRule (vL, attack1, release1), g1);
            g2 = gainRule (envelopeRule (vR, attack2, release2), g2);
        }

        const float yL = xL * g1 * makeup;
        const float yR = xR * g2 * makeup;

        raisePeak (peaks.out1, yL);
        left[s] = yL;
        raisePeak (peaks.out2, yR);
        right[s] = yR;

        inRamp.advance();
        makeupRamp.advance();
    }

    attackEnv1 = attack1;
    releaseEnv1 = release1;
    attackEnv2 = attack2;
    releaseEnv2 = release2;
    gain1 = g1;
    gain2 = g2;
}

#include "QuelvoxEngine.h"

#include "processor/GainRamp.h"
#include "processor/ParameterReading.h"
#include "processor/PowerOfTen.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <vector>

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

// Tables that depend on nothing but their index: built once per process, on first use (a local
// static is initialised once, whatever thread gets there first), and read by every instance.
const float* sharedSqrtTable()
{
    static const std::vector<float> table = []
    {
        std::vector<float> t ((size_t) QuelvoxEngine::sqrtTableSize);
        for (size_t i = 0; i < t.size(); ++i)
            t[i] = (float) (std::sqrt ((double) i) / 256.0);
        return t;
    }();
    return table.data();
}

// 20 log10 of each gain-table level (i + 1) / gainTableSize, the same for every curve.
const float* sharedLevelDbTable()
{
    static const std::vector<float> table = []
    {
        std::vector<float> t ((size_t) QuelvoxEngine::gainTableSize);
        for (size_t i = 0; i < t.size(); ++i)
            t[i] = (float) (20.0 * std::log10 ((double) ((float) (i + 1) / (float) QuelvoxEngine::gainTableSize)));
        return t;
    }();
    return table.data();
}

// A detected level above full scale counts as full scale, and so does one that is not a number.
inline float clampLevel (float v) noexcept { return v < 1.0f ? v : 1.0f; }

// A block's values raise their meters: each channel its own, or one channel both meters of a kind
// (the second with the first, when the first rose: frame by frame, the second follows the first
// whenever it rises, which over a block comes to the same).
template <int numChannels>
void raisePeaks (float& peak1, float& peak2, float* const* channels, int n) noexcept
{
    if constexpr (numChannels == 1)
    {
        const float raised = largestMagnitude (channels[0], n, peak1);
        peak2 = raised > peak1 ? raised : peak2;
        peak1 = raised;
    }
    else
    {
        peak1 = largestMagnitude (channels[0], n, peak1);
        peak2 = largestMagnitude (channels[1], n, peak2);
    }
}
} // namespace

QuelvoxEngine::QuelvoxEngine()
{
    lastParameters[inGain] = 0.5f;
    lastParameters[makeupGain] = 0.0f;
    // Fully wet, no limit: the sound from before the mix and the range, from the first frame.
    lastParameters[mix] = 1.0f;
    lastParameters[range] = 1.0f;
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
    rmsScale = (float) sqrtTableLast / (float) rmsCapacity;
    rmsSum = 0.0f;

    // The ring, the gain table and its stamps in one zeroed block (a stamp of 0 means "never
    // computed"). calloc takes memory the system hands out zeroed without touching it, so a new
    // instance costs no page faults for tables it may never use; prefault() brings them in before
    // the audio thread needs them. A second call zeroes the block it already has.
    if (tableMemory != nullptr)
        std::memset (tableMemory, 0, tableBytes);
    else if ((tableMemory = std::calloc (1, tableBytes)) == nullptr)
        throw std::bad_alloc();
    rmsBuffer = static_cast<float*> (tableMemory);
    gainTable = rmsBuffer + rmsCapacity;
    gainTableGeneration = reinterpret_cast<std::uint8_t*> (gainTable + gainTableSize);
    sqrtTable = sharedSqrtTable();
    levelDbTable = sharedLevelDbTable();

    for (auto& c : channels)
        c = ChannelState {};
    rmsIndex = 0;
    detectorFilter.reset();
}

void QuelvoxEngine::CompTerm()
{
    std::free (tableMemory);
    tableMemory = nullptr;
    rmsBuffer = nullptr;
    gainTable = nullptr;
    gainTableGeneration = nullptr;
}

// Writes every page of the instance's tables (each byte keeps its value), so that the first
// blocks take no page faults on the audio thread.
void QuelvoxEngine::prefault() noexcept
{
    auto* memory = static_cast<volatile unsigned char*> (tableMemory);
    for (size_t i = 0; i < tableBytes; i += 1024)
        memory[i] = memory[i];
}

void QuelvoxEngine::initialiseDerivedValues (const std::atomic<float>* parameters)
{
    for (int index : { ratio, threshold, softKnee, range, attack, release, detect })
        lastParameters[index] = load (parameters, index);
    inGainTarget = rampTarget (parameters, inGain, lastParameters[inGain]);
    makeupGainTarget = rampTarget (parameters, makeupGain, lastParameters[makeupGain]);
    mixTarget = rampTarget (parameters, mix, lastParameters[mix]);

    CompSetThreshold();   // builds the gain table too
    setRmsWindow();
    // attackCoef and releaseCoef wait for the first block that knows the sample rate.
}

void QuelvoxEngine::settle (const std::atomic<float>* parameters, double sampleRate)
{
    startBlock (parameters, sampleRate, 0, false);
    lastParameters[inGain] = inGainTarget = rampTarget (parameters, inGain, inGainTarget);
    lastParameters[makeupGain] = makeupGainTarget = rampTarget (parameters, makeupGain, makeupGainTarget);
    lastParameters[mix] = mixTarget = rampTarget (parameters, mix, mixTarget);

    std::fill (rmsBuffer, rmsBuffer + rmsCapacity, 0.0f);
    rmsSum = 0.0f;
    rmsIndex = 0;

    // A silent frame leaves both envelopes at their floor; the smoothed gain then settles on the
    // curve's value there (the gain rule's average of a value with itself).
    constexpr float floor = 0.00001f;
    const auto curve = curveReader();
    const float y = floor * (float) gainTableLast;
    const float settledGain = (curve.entry (1) - curve.entry (0)) * y + curve.entry (0);
    for (auto& c : channels)
        c = ChannelState { floor, floor, settledGain };
    detectorFilter.reset();
}

//==============================================================================
void QuelvoxEngine::CompSetThreshold()
{
    const float t = lastParameters[threshold];
    const float k = lastParameters[softKnee];

    // Powers and logarithms in double, rounded to float (power_of_ten gives exactly those).
    thresholdLin = power_of_ten::asFloat ((double) thresholdExponent (t));

    if (k == 0.0f)
    {
        kneeTop = kneeBottom = thresholdLin;
    }
    else
    {
        // The knee's top lies its half width above the threshold, its bottom its whole width
        // below the top.
        kneeTop = power_of_ten::asFloat ((double) ((thresholdToDb (t) + kneeHalfWidthDb (k)) * 0.05f));
        kneeBottom = power_of_ten::shiftedByDecibels ((double) kneeTop, 2.0 * kneeHalfWidthDb ((double) k));
    }

    kneeBottomDb = power_of_ten::decibelsAsFloat ((double) kneeBottom);

    CompInitGainTable();
}

// Takes the curve from the ratio, threshold and knee last taken and makes every entry stale; the
// entries follow when they are read (curveGain). A wrap of the generation clears the stamps, so a
// stamp from 256 changes ago can never pass for a current one.
void QuelvoxEngine::CompInitGainTable()
{
    curveKnee = lastParameters[softKnee];
    curveSlope = ratioToDisplay (lastParameters[ratio]);
    curveThresholdDb = thresholdToDb (lastParameters[threshold]);
    curveKneeWidth = 2.0f * kneeHalfWidthDb (curveKnee);
    curveFloorDb = rangeIsLimited (lastParameters[range]) ? -rangeToDb (lastParameters[range])
                                                          : -std::numeric_limits<float>::infinity();

    if (++generation == 0)
    {
        std::fill (gainTableGeneration, gainTableGeneration + gainTableSize, (std::uint8_t) 0);
        generation = 1;
    }
}

// Entry i of the curve: the gain for the level (i + 1) / gainTableSize. Regions are decided on the
// linear level; the curve itself is worked out in dB.
float QuelvoxEngine::curveGain (int i) const noexcept
{
    const float R = curveSlope, T = curveThresholdDb, k = curveKnee, w = curveKneeWidth;
    const float x = (float) (i + 1) / (float) gainTableSize;
    const float LdB = levelDbTable[i];
    float g;

    if (R > 1.0f)
    {
        // Downward expansion below the threshold: R dB down per dB of input.
        if (x > kneeTop)
            return 1.0f;
        g = (LdB - T) * (R - 1.0f);
        if (x > kneeBottom)
            g *= (T + kneeHalfWidthDb (k) - LdB) / w;  // weighted by the distance below the knee top
    }
    else
    {
        // Compression above the threshold (R = 1 gives unity everywhere).
        if (x <= kneeBottom)
            return 1.0f;
        if (x > kneeTop)
            g = (T - LdB) * (1.0f - R);
        else
            g = (T - LdB) * (1.0f - R) * (LdB - kneeBottomDb) / w;
    }

    // The range limits the reduction (without a limit the floor is minus infinity, which no
    // gain is below). A NaN gain (which no curve the engine can read gives) would take the
    // ceiling.
    if (g < curveFloorDb)
        g = curveFloorDb;
    return power_of_ten::asFloat ((double) (g <= maximumLiftDb ? g : maximumLiftDb) * 0.05);
}

float QuelvoxEngine::gainTableEntry (int i) const noexcept
{
    return curveReader().entry (i);
}

float QuelvoxEngine::appliedGain() const noexcept
{
    float gain = channelsProcessed > 0 ? channels[0].gain : 1.0f;
    for (int c = 1; c < channelsProcessed; ++c)
        gain = std::min (gain, channels[c].gain);
    return gain;
}

double QuelvoxEngine::settledGain (double level) const noexcept
{
    const double y = std::min (1.0, std::max (0.0, level)) * gainTableLast;
    const int i = (int) y;
    if (i >= gainTableLast)
        return gainTableEntry (gainTableLast);
    const double below = gainTableEntry (i), above = gainTableEntry (i + 1);
    return below + (above - below) * (y - i);
}

QuelvoxEngine::CurveReader QuelvoxEngine::curveReader() const noexcept
{
    return { *this, gainTable, gainTableGeneration, generation };
}

forcedinline float QuelvoxEngine::CurveReader::entry (int i) const noexcept
{
    return stamps[i] == generation ? table[i] : engine.computeEntry (i);
}

// Out of line: the loops read entries far more often than they compute them.
[[gnu::noinline]] float QuelvoxEngine::computeEntry (int i) const noexcept
{
    gainTable[i] = curveGain (i);
    gainTableGeneration[i] = generation;
    return gainTable[i];
}

float QuelvoxEngine::CompRMSDetect (float x)
{
    auto ring = rmsRing();
    const float level = ring.push<true> (rmsSquare (x, (float) rmsWindow));
    keep (ring);
    return level;
}

// A square that is not a number enters as full scale; one beyond the window length (only a
// far-above-full-scale sample gives one) enters capped there. Either reads as full scale while it
// is in the window, as it would uncapped, and the running sum stays finite and exact enough to
// recover once the sample has left the window.
inline float QuelvoxEngine::rmsSquare (float x, float windowLength) noexcept
{
    const float q = x * x;
    return q <= windowLength ? q : (q != q ? 1.0f : windowLength);
}

// The write position is kept inside the window from here on (it wraps after each write).
QuelvoxEngine::RmsRing QuelvoxEngine::rmsRing() const noexcept
{
    const int index = rmsIndex >= 0 && rmsIndex < rmsWindow ? rmsIndex : 0;
    return { rmsBuffer, sqrtTable, (int) rmsWindow, rmsScale, index, rmsSum };
}

void QuelvoxEngine::keep (const RmsRing& ring) noexcept
{
    rmsIndex = ring.index;
    rmsSum = ring.sum;
}

// Pushes a square into the window and reads the level: the square root, through the table, of the
// mean of the window's squares.
template <bool wrapping>
forcedinline float QuelvoxEngine::RmsRing::push (float q) noexcept
{
    sum = (sum - squares[index]) + q;
    squares[index] = q;
    ++index;
    if (wrapping && index == window)
        index = 0;

    // The mean square times the table's last index indexes the square-root table; rounding can
    // leave the running sum a hair below zero, which reads as silence. The sum is finite and at
    // most the window's length squared (every square is capped at the length), so the product
    // converts to int as it is.
    const int i = (int) (sum * scale);
    return roots[i < 0 ? 0 : (i > sqrtTableLast ? sqrtTableLast : i)];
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

    rmsScale = (float) sqrtTableLast / (float) window;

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
// Clamps the level v into the band the advanced envelopes allow and updates them; returns the
// envelope.
forcedinline float QuelvoxEngine::envelopeRule (float v, float& attackEnv, float& releaseEnv) noexcept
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

// The interpolated table value at e * gainTableLast, averaged with the previous gain; full scale
// takes the last entry as it is.
forcedinline float QuelvoxEngine::gainRule (const CurveReader& curve, float e, float previousGain) noexcept
{
    // Inside 0..1 by the envelope invariants; the clamp keeps the lookup in the table whatever a
    // host stores.
    const float y = (e <= 1.0f ? (e >= 0.0f ? e : 0.0f) : 1.0f) * (float) gainTableLast;
    const int i = (int) y;

    if (i >= gainTableLast)
        return curve.entry (gainTableLast);

    const float below = curve.entry (i), above = curve.entry (i + 1);
    return ((above - below) * (y - (float) i) + below + previousGain) * 0.5f;
}

// Linked channels: each channel's envelope ends up in its release envelope (floored as the rule
// floors it); the louder one drives both gains and lifts the quieter one's release envelope. The
// attack envelopes stay separate.
forcedinline void QuelvoxEngine::linkGains (const CurveReader& curve, const float* v, float* attackEnv, float* releaseEnv,
                                             float* gain) noexcept
{
    envelopeRule (v[0], attackEnv[0], releaseEnv[0]);
    envelopeRule (v[1], attackEnv[1], releaseEnv[1]);
    float e;
    if (releaseEnv[1] > releaseEnv[0])
        e = releaseEnv[0] = releaseEnv[1];
    else
        e = releaseEnv[1] = releaseEnv[0];
    gain[0] = gain[1] = gainRule (curve, e, gain[0]);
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

// Threshold and knee move the knee edges and then the curve, a ratio or range only the curve:
// whatever changed in a block, the curve is taken once.
void QuelvoxEngine::updateCurve (const std::atomic<float>* parameters)
{
    const bool ratioChanged = takeIfChanged (parameters, ratio);
    const bool thresholdChanged = takeIfChanged (parameters, threshold);
    const bool kneeChanged = takeIfChanged (parameters, softKnee);
    const bool rangeChanged = takeIfChanged (parameters, range);

    if (thresholdChanged || kneeChanged)
        CompSetThreshold();
    else if (ratioChanged || rangeChanged)
        CompInitGainTable();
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

// The filter follows its frequency and the host's rate (one setting for both channels).
void QuelvoxEngine::updateKeyFilter (const std::atomic<float>* parameters, double sampleRate)
{
    const bool frequencyChanged = takeIfChanged (parameters, keyFrequency);
    const bool rateChanged = sampleRate > 0.0 && sampleRate != filterSampleRate;
    if (rateChanged)
        filterSampleRate = sampleRate;
    if ((frequencyChanged || rateChanged) && filterSampleRate > 0.0)
        detectorFilter.setFrequency ((double) keyFrequencyToHz (lastParameters[keyFrequency]), filterSampleRate);
}

void QuelvoxEngine::process (float* const* io, int numChannels, int n, const std::atomic<float>* parameters,
                             double sampleRate, BlockPart part, MeterLevels& meters, Key key)
{
    // Mono or stereo; any other layout passes untouched, with ramps and meters standing still.
    const bool processed = numChannels == 1 || numChannels == 2;

    if (part.startsBlock())
        startBlock (parameters, sampleRate, part.hostLength, processed);
    if (! processed)
        return;
    channelsProcessed = numChannels;

    // Detector mode, link and stereo mode hold for the whole block; exactly 0.5 means peak,
    // unlinked, left/right. Mid and side are compressed each on its own (a mono instance has
    // neither).
    const bool midSide = numChannels == 2 && parameter_reading::switchedOn (lastParameters[stereoMode]);
    const BlockSettings block { parameter_reading::switchedOn (lastParameters[rmsOrPeak]),
                               ! midSide && parameter_reading::switchedOn (lastParameters[stereoLinked]) };
    MeterPeaks peaks (meters);

    // The key is heard where it is asked for and there (its first channels present); otherwise the
    // input is, as it always was. The filter starts from silence whenever it starts to run or
    // what it hears changes, rather than ring with what it heard before.
    const int keyChannels = key.channels == nullptr ? 0 : std::min (key.numChannels, 2);
    bool keyThere = keyChannels > 0;
    for (int c = 0; c < keyChannels; ++c)
        keyThere = keyThere && key.channels[c] != nullptr;
    const bool keyAsked = parameter_reading::switchedOn (lastParameters[keySource]);
    const auto heard = ! keyAsked ? Listening::input : (keyThere ? Listening::key : Listening::inputForMissingKey);
    const bool filtered = parameter_reading::switchedOn (lastParameters[keyFilter]) && filterSampleRate > 0.0;
    if (filtered && (! filterRan || (heard == Listening::key) != (listeningTo == Listening::key)))
        detectorFilter.reset();
    filterRan = filtered;
    listeningTo = heard;

    // A chunk at a time: the glides' values for the chunk, then its frames.
    constexpr int chunk = chunkLength;
    float* chunkChannels[2];
    const float* keyChunk[2] = {};
    for (int start = 0; start < n; start += chunk)
    {
        const int length = std::min (chunk, n - start);
        ChunkInputs inputs { inRamp.chunk (length), makeupRamp.chunk (length) };
        inputs.midSide = midSide;
        inputs.filtered = filtered;
        if (heard == Listening::key)
        {
            for (int c = 0; c < keyChannels; ++c)
                keyChunk[c] = key.channels[c] + start;
            inputs.key = keyChunk;
            inputs.numKeyChannels = keyChannels;
        }
        takeWetShares (length, inputs);
        const bool plain = ! inputs.mixed && ! inputs.midSide;
        for (int c = 0; c < numChannels; ++c)
            chunkChannels[c] = io[c] + start;

        const auto run = [&] (auto frames) { (this->*frames) (chunkChannels, length, inputs, peaks); };
        const auto pick = [&] (auto channelCount, auto linked)
        {
            constexpr int c = decltype (channelCount)::value;
            constexpr bool l = decltype (linked)::value;
            if (block.rms)
                plain ? run (&QuelvoxEngine::processFrames<c, true, l, true>) : run (&QuelvoxEngine::processFrames<c, true, l, false>);
            else
                plain ? run (&QuelvoxEngine::processFrames<c, false, l, true>) : run (&QuelvoxEngine::processFrames<c, false, l, false>);
        };
        if (numChannels == 1)
            pick (std::integral_constant<int, 1>(), std::false_type());
        else if (block.linked)
            pick (std::integral_constant<int, 2>(), std::true_type());
        else
            pick (std::integral_constant<int, 2>(), std::false_type());
    }

    peaks.storeTo (meters);

    // The reduction rises after the block's decay, so that the meter shows what is applied now.
    if (part.endsBlock (n))
        endBlock (parameters, meters);
    meters.lowerGain (appliedGain());
}

// Where the host's block starts: whatever the changed parameters derive, the switches, and the
// gain ramps from where the last block ended to this block's targets in equal steps over the
// host's whole block (an empty block takes no steps; a NaN target holds the ramp).
void QuelvoxEngine::startBlock (const std::atomic<float>* parameters, double sampleRate, int hostLength, bool processed)
{
    updateCurve (parameters);
    updateEnvelopeFactors (parameters, sampleRate);
    updateRmsWindow (parameters);
    updateKeyFilter (parameters, sampleRate);
    for (int index : { rmsOrPeak, stereoLinked, stereoMode, keySource, keyFilter })
        lastParameters[index] = parameters[index].load (std::memory_order_relaxed);

    if (! processed)
        return;

    const float r = hostLength > 0 ? 1.0f / (float) hostLength : 0.0f;
    inGainTarget = rampTarget (parameters, inGain, inGainTarget);
    makeupGainTarget = rampTarget (parameters, makeupGain, makeupGainTarget);
    mixTarget = rampTarget (parameters, mix, mixTarget);
    inRamp.start (lastParameters[inGain], (inGainTarget - lastParameters[inGain]) * r);
    makeupRamp.start (lastParameters[makeupGain], (makeupGainTarget - lastParameters[makeupGain]) * r);
    wetShare = lastParameters[mix];
    wetStep = (mixTarget - lastParameters[mix]) * r;
}

// The next n wet shares (n at most a chunk): one while the share stands still, otherwise frame by
// frame.
void QuelvoxEngine::takeWetShares (int n, ChunkInputs& inputs) noexcept
{
    if (wetStep == 0.0f)
    {
        inputs.mixed = wetShare != 1.0f;
        inputs.flatShare = wetShare;
        return;
    }
    for (int s = 0; s < n; ++s)
    {
        wetShares[s] = wetShare;
        wetShare += wetStep;
    }
    inputs.mixed = true;
    inputs.wetShares = wetShares;
}

// Where the host's block ends: the ramps land on their targets (read again now), whatever float
// drift their steps gathered, and the meters decay.
void QuelvoxEngine::endBlock (const std::atomic<float>* parameters, MeterLevels& meters)
{
    lastParameters[inGain] = inGainTarget = rampTarget (parameters, inGain, inGainTarget);
    lastParameters[makeupGain] = makeupGainTarget = rampTarget (parameters, makeupGain, makeupGainTarget);
    lastParameters[mix] = mixTarget = rampTarget (parameters, mix, mixTarget);
    meters.decayMeters();
}

// The frames in passes. The input gain, what detection needs of each sample (a magnitude or a
// square) and the meters treat frames independently and run over the whole chunk (vectorised);
// the RMS window's running sum, the envelopes and the smoothed gain carry from frame to frame and
// run frame by frame. Every value is computed as a frame-by-frame loop would: the input x =
// sample * input gain; then per frame the level (|x|, or the RMS level), the envelopes advanced by
// their factors, the envelope and gain rules; then the output x * gain * makeup. Everything the
// serial pass touches lives in locals and goes back to the members once.
//
// In mid/side the channels are encoded after the input gain (mid half the sum, side half the
// difference) and decoded after the makeup (left the sum, right the difference), so that the
// detector, the envelopes and the gains work on mid and side, as the renderer's chain of an
// encoding ++varimo, an unlinked ++quelvox and a decoding ++varimo would. Below fully wet, the
// dry signal is the input after the input gain, in step with the wet (the engine has no delay),
// and the output is wet * share + dry * (1 - share): exactly the wet at 1, exactly the dry at 0.
template <int numChannels, bool rms, bool linked, bool plain>
void QuelvoxEngine::processFrames (float* const* io, int n, const ChunkInputs& inputs, MeterPeaks& peaks)
{
    applyInputGain<numChannels> (io, n, inputs.inGains, peaks);

    float dry[numChannels][chunkLength];
    if constexpr (! plain)
    {
        if (inputs.mixed)
            for (int c = 0; c < numChannels; ++c)
                std::copy (io[c], io[c] + n, dry[c]);
        if (numChannels == 2 && inputs.midSide)
            encodeMidSide (io, n);
    }

    // What the detector hears: the input after its gain, or the key; then, where it is on, the
    // filter, in scratch.
    float gains[linked ? 1 : numChannels][chunkLength];   // one per channel, or one for both when linked
    float values[numChannels * chunkLength];
    float scratch[numChannels][chunkLength];
    const float* pointers[numChannels];
    const float* const* heard = inputs.key == nullptr ? io : detectorInput<numChannels> (n, inputs, scratch, pointers);
    if (inputs.filtered)
    {
        // Both channels in one loop, so that their loop-carried paths run side by side.
        const auto filter = detectorFilter.coefficients();
        KeyFilter::State memory[numChannels];
        for (int c = 0; c < numChannels; ++c)
            memory[c] = detectorFilter.stateOf (c);
        for (int s = 0; s < n; ++s)
            for (int c = 0; c < numChannels; ++c)
                scratch[c][s] = filter.step (memory[c], heard[c][s]);
        for (int c = 0; c < numChannels; ++c)
        {
            detectorFilter.keep (c, memory[c]);
            pointers[c] = scratch[c];
        }
        heard = pointers;
    }
    detectionValues<numChannels, rms> (heard, n, values);
    envelopesAndGains<numChannels, rms, linked> (values, n, gains);

    applyGainAndMakeup<numChannels, linked> (io, n, gains, inputs.makeupGains);

    if constexpr (! plain)
    {
        if (numChannels == 2 && inputs.midSide)
            decodeMidSide (io, n);
        if (inputs.mixed)
            mixWithDry<numChannels> (io, dry, n, inputs);
    }
    raisePeaks<numChannels> (peaks.out1, peaks.out2, io, n);
}

// The input gain, in place, and the input meters.
template <int numChannels>
forcedinline void QuelvoxEngine::applyInputGain (float* const* io, int n, const float* inGains, MeterPeaks& peaks) noexcept
{
    for (int c = 0; c < numChannels; ++c)
        for (int s = 0; s < n; ++s)
            io[c][s] *= inGains[s];
    raisePeaks<numChannels> (peaks.in1, peaks.in2, io, n);
}

// What the detector hears when it is not simply the input after its gain: the key (one channel
// heard by both channels, two by a mono instance as their mid, two encoded to mid and side where
// the instance works on them), in scratch where it takes work; the key itself is only read. Only
// called with a key.
template <int numChannels>
const float* const* QuelvoxEngine::detectorInput (int n, const ChunkInputs& inputs, float (*scratch)[chunkLength],
                                                  const float** pointers) noexcept
{
    const float* const* key = inputs.key;
    const bool twoKeys = inputs.numKeyChannels >= 2;
    if constexpr (numChannels == 1)
    {
        pointers[0] = key[0];
        if (twoKeys)
        {
            for (int s = 0; s < n; ++s)
                scratch[0][s] = (key[0][s] + key[1][s]) * 0.5f;
            pointers[0] = scratch[0];
        }
    }
    else
    {
        pointers[0] = key[0];
        pointers[1] = twoKeys ? key[1] : key[0];
        if (inputs.midSide)
        {
            for (int s = 0; s < n; ++s)
            {
                const float l = pointers[0][s], r = pointers[1][s];
                scratch[0][s] = (l + r) * 0.5f;
                scratch[1][s] = (l - r) * 0.5f;
            }
            pointers[0] = scratch[0];
            pointers[1] = scratch[1];
        }
    }
    return pointers;
}

// What detection needs of each sample, frame-major (values[s * numChannels + c]): its magnitude,
// or in RMS mode its square. A magnitude above full scale counts as full scale, and so does one
// that is not a number; an RMS level never exceeds the table's last root (just below 1).
template <int numChannels, bool rms>
forcedinline void QuelvoxEngine::detectionValues (const float* const* from, int n, float* values) const noexcept
{
    const float windowLength = (float) rmsWindow;
    for (int s = 0; s < n; ++s)
        for (int c = 0; c < numChannels; ++c)
            values[s * numChannels + c] = rms ? rmsSquare (from[c][s], windowLength) : clampLevel (std::abs (from[c][s]));
}

// The one serial pass: the RMS sum, the envelopes and the gains, frame by frame, on locals.
template <int numChannels, bool rms, bool linked>
forcedinline void QuelvoxEngine::envelopesAndGains (const float* values, int n, float (*gains)[chunkLength]) noexcept
{
    constexpr int gainChannels = linked ? 1 : numChannels;
    const float attackFactor = attackCoef, releaseFactor = releaseCoef;
    const auto curve = curveReader();
    auto ring = rmsRing();

    float attackEnv[numChannels], releaseEnv[numChannels], gain[numChannels];
    for (int c = 0; c < numChannels; ++c)
    {
        attackEnv[c] = channels[c].attackEnv;
        releaseEnv[c] = channels[c].releaseEnv;
        gain[c] = channels[c].gain;
    }

    const auto frame = [&] (int s, auto wrapping)
    {
        // Left before right: in RMS mode both channels feed the one ring, interleaved.
        float v[numChannels];
        for (int c = 0; c < numChannels; ++c)
            v[c] = rms ? ring.template push<wrapping> (values[s * numChannels + c]) : values[s * numChannels + c];

        for (int c = 0; c < numChannels; ++c)
        {
            attackEnv[c] *= attackFactor;
            releaseEnv[c] *= releaseFactor;
        }

        if constexpr (linked)
            linkGains (curve, v, attackEnv, releaseEnv, gain);
        else
            for (int c = 0; c < numChannels; ++c)
                gain[c] = gainRule (curve, envelopeRule (v[c], attackEnv[c], releaseEnv[c]), gain[c]);

        for (int c = 0; c < gainChannels; ++c)
            gains[c][s] = gain[c];
    };

    // In RMS mode the frames run in stretches whose pushes all fit before the ring's end, without
    // a check for it; the position wraps after a stretch, and a frame that straddles the end (an
    // odd window in stereo) checks each push.
    for (int s = 0; s < n;)
    {
        if (rms && ring.index == ring.window)
            ring.index = 0;
        const int clear = rms ? std::min (n, s + (ring.window - ring.index) / numChannels) : n;
        if (clear == s)
            frame (s++, std::true_type());
        for (; s < clear; ++s)
            frame (s, std::false_type());
    }

    for (int c = 0; c < numChannels; ++c)
        channels[c] = { attackEnv[c], releaseEnv[c], gain[c] };
    keep (ring);
}

// The gain and the makeup.
template <int numChannels, bool linked>
forcedinline void QuelvoxEngine::applyGainAndMakeup (float* const* io, int n, const float (*gains)[chunkLength],
                                                     const float* makeupGains) noexcept
{
    for (int c = 0; c < numChannels; ++c)
        for (int s = 0; s < n; ++s)
            io[c][s] = io[c][s] * gains[linked ? 0 : c][s] * makeupGains[s];
}

// As ++varimo encodes and decodes at unity gains (its "LR > MS" and "MS > LR").
void QuelvoxEngine::encodeMidSide (float* const* io, int n) noexcept
{
    float* a = io[0];
    float* b = io[1];
    for (int s = 0; s < n; ++s)
    {
        const float l = a[s], r = b[s];
        a[s] = (l + r) * 0.5f;
        b[s] = (l - r) * 0.5f;
    }
}

void QuelvoxEngine::decodeMidSide (float* const* io, int n) noexcept
{
    float* a = io[0];
    float* b = io[1];
    for (int s = 0; s < n; ++s)
    {
        const float m = a[s], d = b[s];
        a[s] = m + d;
        b[s] = m - d;
    }
}

template <int numChannels>
void QuelvoxEngine::mixWithDry (float* const* io, const float (*dry)[chunkLength], int n, const ChunkInputs& inputs) noexcept
{
    if (const float* shares = inputs.wetShares)
    {
        for (int c = 0; c < numChannels; ++c)
            for (int s = 0; s < n; ++s)
                io[c][s] = io[c][s] * shares[s] + dry[c][s] * (1.0f - shares[s]);
        return;
    }
    const float wet = inputs.flatShare, dryShare = 1.0f - wet;
    for (int c = 0; c < numChannels; ++c)
        for (int s = 0; s < n; ++s)
            io[c][s] = io[c][s] * wet + dry[c][s] * dryShare;
}

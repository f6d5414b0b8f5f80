#pragma once

#include "KeyFilter.h"
#include "QuelvoxParameters.h"
#include "processor/BlockPart.h"
#include "processor/GainRamp.h"
#include "processor/MeterLevels.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <limits>

// ++quelvox's signal path: a static curve held in a gain table (its reduction limited by the
// range), a peak or RMS detector whose envelope is slew-limited by attack and release factors,
// optional stereo linking or mid/side work, input and makeup gains that glide across each block,
// and the wet share mixed with the dry input (after the input gain), gliding too. The detector
// listens to the input after its gain or, when asked to and a key is there, to the key as it
// arrives; either through an optional high-pass filter (KeyFilter) that the audio never passes.
//
// Audio thread only. At the start of each block the engine recomputes what depends on any
// parameter that differs from the value it last used (lastParameters); the setters never touch the
// engine, so no other thread ever sees a half-built table. Tests and tools reach it through its
// public steps: a block, one RMS detection, the curve's entries and the gain it settles at.
class QuelvoxEngine
{
public:
    static constexpr int sqrtTableSize = 65536;
    static constexpr int sqrtTableLast = sqrtTableSize - 1;
    // Entry i holds the gain for the level (i + 1) / gainTableSize; a level e reads the table at
    // e * gainTableLast.
    static constexpr int gainTableSize = 8192;
    static constexpr int gainTableLast = gainTableSize - 1;
    static constexpr int rmsCapacity = 4096;
    // Frames per pass through the sample loops (the ramps' gains come a chunk at a time).
    static constexpr int chunkLength = GainRamp::chunkCapacity;

    // Zeroes lastParameters (the input-gain ramp starts at 0.5, 0 dB) and calls CompInit.
    QuelvoxEngine();
    ~QuelvoxEngine();

    // Computes every derived value that does not need the sample rate from the current parameters,
    // so that the engine is valid before its first block, and takes the gain targets as the ones
    // last used (a NaN stored before any block reads as them). The ramp positions stay where the
    // constructor put them.
    void initialiseDerivedValues (const std::atomic<float>* parameters);

    // As after a while of silence at the present settings (an offline render's start, as a host's
    // pre-roll leaves the engine): everything derived from the parameters computed, the glides at
    // their targets, the RMS window empty, each channel's envelopes at the floor one silent frame
    // leaves them at and its gain the curve's for that level.
    void settle (const std::atomic<float>* parameters, double sampleRate);

    // The key signal beside the block: its channels (each as long as the block, read only), none
    // where the host has no key connected or its bus is off. Any count: one is heard by both
    // channels of a stereo instance, two by a mono instance as their mid (half the sum), and
    // channels beyond two are not read.
    struct Key
    {
        const float* const* channels = nullptr;
        int numChannels = 0;
    };

    // Where the detector listened in the last block: its input, the key, or its input because
    // the key was asked for but none was there.
    enum class Listening
    {
        input,
        key,
        inputForMissingKey
    };

    // n frames in place on `channels` (one or two of them; any other count passes untouched), the
    // part `part` of the host's block. `parameters` is the processor's normalised store.
    void process (float* const* io, int numChannels, int n, const std::atomic<float>* parameters,
                  double sampleRate, BlockPart part, MeterLevels& meters, Key key);
    void process (float* const* io, int numChannels, int n, const std::atomic<float>* parameters,
                  double sampleRate, BlockPart part, MeterLevels& meters)
    {
        process (io, numChannels, n, parameters, sampleRate, part, meters, Key {});
    }

    Listening listening() const noexcept { return listeningTo; }

    //==============================================================================
    // The tables and the detector's state, fresh: the constructor calls it, and calling it again
    // starts the engine over in the memory it has. CompTerm frees the memory (the destructor).
    void CompInit();
    void CompTerm();

    // Not on the audio thread: brings the instance's tables into memory (prepareToPlay calls it).
    void prefault() noexcept;

    // Pushes x squared into the RMS window and reads the window's RMS level through the
    // square-root table.
    float CompRMSDetect (float x);

    //==============================================================================
    // Entry i of the static curve: the linear gain for the detector level (i + 1) / gainTableSize,
    // for the ratio, threshold and knee last taken. Computed the first time it is read after they
    // change, and kept until they change again; always the value a full rebuild would give.
    float gainTableEntry (int i) const noexcept;

    // The gain the engine settles at for a steady detector level (linear, full scale 1): the
    // table read between its entries as the gain rule reads it (worked out in double).
    double settledGain (double level) const noexcept;

    // The gain the curve applies after the last frame on the channel it turns down most (above 1
    // where it lifts). For meters.
    float appliedGain() const noexcept;

private:
    // What one channel carries from sample to sample: the two envelopes and the smoothed gain.
    struct ChannelState
    {
        float attackEnv = 1.0f, releaseEnv = 0.0f, gain = 1.0f;
    };

    void CompSetThreshold();
    void CompInitGainTable();

    struct BlockSettings
    {
        bool rms, linked;
    };

    // What a chunk's frames need beyond the curve: the two gains' values frame by frame; whether
    // the output is mixed with the dry signal (below fully wet anywhere in the chunk), with the
    // wet share frame by frame or, while it stands still, one share; and whether the channels are
    // mid and side.
    struct ChunkInputs
    {
        const float* inGains;
        const float* makeupGains;
        bool mixed = false;
        float flatShare = 1.0f;
        const float* wetShares = nullptr;   // null: flatShare throughout
        bool midSide = false;
        // What the detector listens to instead of the input after its gain: the key's channels at
        // the chunk's start (null: the input), and whether its input goes through the filter.
        const float* const* key = nullptr;
        int numKeyChannels = 0;
        bool filtered = false;
    };

    // The RMS window for a loop to keep in registers: the squares, the square roots, the window
    // and its scale, the write position and the running sum (the members rmsIndex and rmsSum take
    // the last two back).
    struct RmsRing
    {
        float* squares;
        const float* roots;
        int window;
        float scale;
        int index;
        float sum;

        // Without `wrapping` the caller knows the push stays short of the ring's end.
        template <bool wrapping>
        float push (float square) noexcept;
    };
    RmsRing rmsRing() const noexcept;
    void keep (const RmsRing&) noexcept;
    static float rmsSquare (float x, float windowLength) noexcept;

    // Reads the gain table for a loop, computing a stale entry when it is read.
    struct CurveReader
    {
        const QuelvoxEngine& engine;
        const float* table;
        const std::uint8_t* stamps;
        std::uint8_t generation;

        float entry (int i) const noexcept;
    };
    CurveReader curveReader() const noexcept;
    float computeEntry (int i) const noexcept;

    void startBlock (const std::atomic<float>* parameters, double sampleRate, int hostLength, bool processed);
    void endBlock (const std::atomic<float>* parameters, MeterLevels&);
    void updateCurve (const std::atomic<float>* parameters);
    void updateEnvelopeFactors (const std::atomic<float>* parameters, double sampleRate);
    void updateRmsWindow (const std::atomic<float>* parameters);
    void updateKeyFilter (const std::atomic<float>* parameters, double sampleRate);
    bool takeIfChanged (const std::atomic<float>* parameters, int index);

    void setAttackCoef (double sampleRate);
    void setReleaseCoef (double sampleRate);
    void setRmsWindow();

    // A chunk of frames in passes: input gain, (the dry copy, mid/side encoding), detection
    // values, the serial envelope and gain pass, gain and makeup, (decoding, the mix). `plain`:
    // left/right and fully wet, the passes in brackets left out.
    template <int numChannels, bool rms, bool linked, bool plain>
    void processFrames (float* const* io, int n, const ChunkInputs&, MeterPeaks&);
    template <int numChannels>
    static void applyInputGain (float* const* io, int n, const float* inGains, MeterPeaks&) noexcept;
    template <int numChannels>
    const float* const* detectorInput (int n, const ChunkInputs&, float (*scratch)[chunkLength], const float** pointers) noexcept;
    template <int numChannels, bool rms>
    void detectionValues (const float* const* from, int n, float* values) const noexcept;
    template <int numChannels, bool rms, bool linked>
    void envelopesAndGains (const float* values, int n, float (*gains)[chunkLength]) noexcept;
    template <int numChannels, bool linked>
    static void applyGainAndMakeup (float* const* io, int n, const float (*gains)[chunkLength], const float* makeupGains) noexcept;
    static void encodeMidSide (float* const* io, int n) noexcept;
    static void decodeMidSide (float* const* io, int n) noexcept;
    template <int numChannels>
    static void mixWithDry (float* const* io, const float (*dry)[chunkLength], int n, const ChunkInputs&) noexcept;
    void takeWetShares (int n, ChunkInputs&) noexcept;

    float curveGain (int i) const noexcept;
    static float envelopeRule (float v, float& attackEnv, float& releaseEnv) noexcept;
    static float gainRule (const CurveReader&, float e, float previousGain) noexcept;
    static void linkGains (const CurveReader&, const float* v, float* attackEnv, float* releaseEnv, float* gain) noexcept;

    // The instance's own tables, in one block allocated by CompInit and freed by CompTerm: the RMS ring,
    // and the gain table with the generation each entry was computed for. The entries are a cache
    // of curveGain: a change of the curve moves `generation` on, which makes every
    // entry stale at once, and an entry is computed again when it is next read.
    static constexpr size_t tableBytes = sizeof (float) * (rmsCapacity + gainTableSize) + gainTableSize;
    void* tableMemory = nullptr;
    float* rmsBuffer = nullptr;
    float* gainTable = nullptr;
    std::uint8_t* gainTableGeneration = nullptr;
    std::uint8_t generation = 1;

    // Tables that depend on nothing but their index, shared by every instance of the process:
    // sqrt(i) / 256 for the RMS reading, and 20 log10 of each gain-table level.
    const float* sqrtTable = nullptr;
    const float* levelDbTable = nullptr;

    // The curve the gain table follows: slope R, threshold T in dB, knee amount k and width w in dB
    // (set by CompInitGainTable), with the knee edges. Until the first curve, unity everywhere.
    float curveSlope = 1.0f, curveThresholdDb = 0.0f, curveKnee = 0.0f, curveKneeWidth = 0.0f;
    // The range as the lowest gain in dB the curve gives (minus infinity: no limit).
    float curveFloorDb = -std::numeric_limits<float>::infinity();

    // The parameter values the derived state was last computed from. Entries 5 (makeupgain),
    // 10 (ingain) and 11 (mix) are also the positions of the three glides; 7, 8 and 13 hold this
    // block's detector mode, link switch and stereo mode.
    float lastParameters[quelvox::numParameters] {};

    float thresholdLin = 1.0f;
    float kneeTop = 1.0f, kneeBottom = 1.0f, kneeBottomDb = 0.0f;
    // Until a sample rate is known the envelopes may neither grow nor shrink.
    float attackCoef = 1.0f, releaseCoef = 1.0f;
    double coefSampleRate = 0.0;   // the rate attackCoef and releaseCoef were computed for
    int64_t rmsWindow = rmsCapacity;
    float rmsScale = (float) sqrtTableLast / (float) rmsCapacity;

    int rmsIndex = 0;
    float rmsSum = 0.0f;
    ChannelState channels[2];
    int channelsProcessed = 0;
    // The gain targets of the host block in hand; a NaN target reads as the one used before.
    float inGainTarget = 0.5f, makeupGainTarget = 0.0f;
    GainRamp inRamp { gain_laws::plusMinus20dB }, makeupRamp { quelvox::makeupGainLaw };
    // The wet share glides in equal float steps from its position (lastParameters[mix]) to its
    // target over the host's block, as the gains' positions do.
    float mixTarget = 1.0f, wetShare = 1.0f, wetStep = 0.0f;
    float wetShares[chunkLength];

    // The detector's filter, for the frequency and rate it was last set to
    // (lastParameters[keyFrequency]); entries 14 and 15 hold this block's key and filter switches.
    KeyFilter detectorFilter;
    double filterSampleRate = 0.0;
    bool filterRan = false;
    Listening listeningTo = Listening::input;

    JUCE_DECLARE_NON_COPYABLE (QuelvoxEngine)
};

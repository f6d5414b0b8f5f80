#pragma once

#include "QuelvoxParameters.h"
#include "processor/MeterLevels.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>
#include <memory>

// ++quelvox's signal path: a static curve held in a gain table, a peak or RMS detector whose
// envelope is slew-limited by attack and release factors, optional stereo linking, and input and
// makeup gains that glide across each block.
//
// Threads: everything here runs on the audio thread, inside processBlock. Derived values are
// recomputed at the start of a block for each parameter that differs from the value last used
// (lastParameters); the setters never touch the engine, so no other thread ever sees a half-built
// table. The const accessors at the end are for tests and tools.
class QuelvoxEngine
{
public:
    static constexpr int sqrtTableSize = 65536;
    static constexpr int gainTableSize = 8192;
    static constexpr int rmsCapacity = 4096;

    // Zeroes lastParameters (the input-gain ramp starts at 0.5, 0 dB) and calls CompInit.
    QuelvoxEngine();
    ~QuelvoxEngine();

    // Computes every derived value that does not need the sample rate from the current
    // parameters, so the engine is valid before its first block. The ramp positions are left
    // where the constructor put them.
    void initialiseDerivedValues (const std::atomic<float>* parameters);

    // One block, in place. `parameters` is the processor's normalised store.
    void process (juce::AudioBuffer<float>& buffer, int numInputChannels, int numOutputChannels,
                  const std::atomic<float>* parameters, double sampleRate, MeterLevels& meters);

    //==============================================================================
    void CompInit();
    void CompTerm();
    void CompSetThreshold();
    void CompInitGainTable();
    float CompRMSDetect (float x);

    //==============================================================================
    float gainTableEntry (int i) const noexcept   { return gainTable[i]; }
    float sqrtTableEntry (int i) const noexcept   { return sqrtTable[i]; }
    float lastParameter (int i) const noexcept    { return lastParameters[i]; }
    float getThresholdLin() const noexcept        { return thresholdLin; }
    float getKneeTop() const noexcept             { return kneeTop; }
    float getKneeBottom() const noexcept          { return kneeBottom; }
    float getKneeBottomDb() const noexcept        { return kneeBottomDb; }
    float getAttackCoef() const noexcept          { return attackCoef; }
    float getReleaseCoef() const noexcept         { return releaseCoef; }
    int64_t getRmsWindow() const noexcept         { return rmsWindow; }
    float getRmsSum() const noexcept              { return rmsSum; }
    float getGain1() const noexcept               { return gain1; }
    float getGain2() const noexcept               { return gain2; }
    float getAttackEnv1() const noexcept          { return attackEnv1; }
    float getReleaseEnv1() const noexcept         { return releaseEnv1; }
    float getAttackEnv2() const noexcept          { return attackEnv2; }
    float getReleaseEnv2() const noexcept         { return releaseEnv2; }

private:
    void setAttackCoef (double sampleRate);
    void setReleaseCoef (double sampleRate);
    void setRmsWindow();

    // The envelope rule: clamps the level v into the band the advanced envelopes allow and
    // updates them. Returns the envelope; see processOneChannel/processTwoChannels for linking.
    static float envelopeRule (float v, float& attackEnv, float& releaseEnv) noexcept;
    // The gain rule: interpolated table lookup at e * 8191, averaged with the previous gain.
    float gainRule (float e, float previousGain) const noexcept;

    // The sample loops. The ramps are copies: the block's end puts the positions on their targets.
    struct Ramp;
    void processOneChannel (float* channel, int n, bool rms, Ramp inRamp, Ramp makeupRamp, MeterPeaks& peaks);
    void processTwoChannels (float* left, float* right, int n, bool rms, bool linked,
                             Ramp inRamp, Ramp makeupRamp, MeterPeaks& peaks);

    // Tables, allocated once by CompInit and freed by CompTerm.
    float* rmsBuffer = nullptr;
    float* sqrtTable = nullptr;
    float* gainTable = nullptr;
    // 20 log10 of each gain-table level, the same for every rebuild: taken once here so that a
    // rebuild costs only its powers.
    float* levelDbTable = nullptr;

    // The parameter values the derived state was last computed from. Entries 5 (makeupgain) and
    // 10 (ingain) are also the positions of the two gain ramps; 7 and 8 hold this block's
    // detector mode and link switch.
    float lastParameters[quelvox::numParameters] {};

    float thresholdLin = 1.0f;
    float kneeTop = 1.0f, kneeBottom = 1.0f, kneeBottomDb = 0.0f;
    // Until a sample rate is known the envelopes may neither grow nor shrink.
    float attackCoef = 1.0f, releaseCoef = 1.0f;
    double coefSampleRate = 0.0;   // the rate attackCoef and releaseCoef were computed for
    int64_t rmsWindow = rmsCapacity;
    float rmsScale = 65535.0f / (float) rmsCapacity;

    int rmsIndex = 0;
    float rmsSum = 0.0f;
    float attackEnv1 = 1.0f, releaseEnv1 = 0.0f;
    float attackEnv2 = 1.0f, releaseEnv2 = 0.0f;
    float gain1 = 1.0f, gain2 = 1.0f;
    float inGainStep = 0.0f, makeupGainStep = 0.0f;

    JUCE_DECLARE_NON_COPYABLE (QuelvoxEngine)
};

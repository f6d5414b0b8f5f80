// ++varimo as a one-instance stereo tool: the width mode (encode, mid and side gains, decode), the
// switches where the plug-in handles left and right (polarity, swap, mono), and the correlation
// meter.
#include "TestSupport.h"
#include "VarimoAudioProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using test_support::process;
using test_support::Stereo;

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 256;

// A ++varimo at these display values, its glides settled (no first-block fade-in).
std::unique_ptr<VarimoAudioProcessor> varimoWith (std::initializer_list<std::pair<int, float>> displayValues)
{
    auto p = std::make_unique<VarimoAudioProcessor>();
    p->setPlayConfigDetails (2, 2, rate, block);
    p->prepareToPlay (rate, block);
    for (auto [index, value] : displayValues)
        p->setParameter (index, p->toNormalised (index, value));
    p->settle();
    return p;
}

double gainOf (double db) { return std::pow (10.0, db / 20.0); }

// What the design of the switches says one frame becomes, in double precision: the input gain,
// then where left and right come in (encoding, width) polarity, swap and mono before the matrix;
// where they go out (decoding) after it, before the output gain.
struct Setting
{
    const char* name;
    float direction, width, mono, swap, invertLeft, invertRight;
    float midDb = 0.0f, sideDb = 0.0f, inDb = 0.0f, outDb = 0.0f;
};

void switchPair (double& l, double& r, const Setting& s)
{
    l *= s.invertLeft > 0.5f ? -1.0 : 1.0;
    r *= s.invertRight > 0.5f ? -1.0 : 1.0;
    if (s.swap > 0.5f)
        std::swap (l, r);
    if (s.mono > 0.5f)
        l = r = 0.5 * (l + r);
}

std::pair<double, double> expectedFrame (double l, double r, const Setting& s)
{
    const double gIn = gainOf (s.inDb), gOut = gainOf (s.outDb), mid = gainOf (s.midDb), side = gainOf (s.sideDb);
    double a = l * gIn, b = r * gIn;
    if (s.width > 0.5f)
    {
        switchPair (a, b, s);
        const double m = 0.5 * (a + b) * mid, sd = 0.5 * (a - b) * side;
        return { (m + sd) * gOut, (m - sd) * gOut };
    }
    if (s.direction > 0.5f)
    {
        double x = a * mid + b * side, y = a * mid - b * side;
        switchPair (x, y, s);
        return { x * gOut, y * gOut };
    }
    switchPair (a, b, s);
    return { 0.5 * (a + b) * mid * gOut, 0.5 * (a - b) * side * gOut };
}
} // namespace

TEST (VarimoStereoTool, EveryModeAndSwitchDoesWhatItSays)
{
    const Setting settings[] = {
        { "width +6 dB", 0, 1, 0, 0, 0, 0, 0.0f, 6.0f },
        { "width -12 dB, mid +3", 0, 1, 0, 0, 0, 0, 3.0f, -12.0f },
        { "width with gains", 1, 1, 0, 0, 0, 0, -2.0f, 4.0f, 5.0f, -7.0f },
        { "encode, left inverted", 0, 0, 0, 0, 1, 0 },
        { "encode, swapped", 0, 0, 0, 1, 0, 0, 1.0f, -1.0f },
        { "encode, mono", 0, 0, 1, 0, 0, 0 },
        { "decode, right inverted", 1, 0, 0, 0, 0, 1 },
        { "decode, swapped and mono", 1, 0, 1, 1, 0, 0, 0.0f, 3.0f },
        { "decode, both inverted", 1, 0, 0, 0, 1, 1, 2.0f, 0.0f, 0.0f, 4.0f },
        { "width, mono", 0, 1, 1, 0, 0, 0, 0.0f, 6.0f },
        { "width, swapped, left inverted", 0, 1, 0, 1, 1, 0, 0.0f, -3.0f },
    };
    const auto input = Stereo::noise (block * 3, 4, 0.5f);
    for (const auto& s : settings)
    {
        SCOPED_TRACE (s.name);
        auto p = varimoWith ({ { varimo::direction, s.direction }, { varimo::widthMode, s.width }, { varimo::mono, s.mono },
                               { varimo::swap, s.swap }, { varimo::invertLeft, s.invertLeft }, { varimo::invertRight, s.invertRight },
                               { varimo::midGain, s.midDb }, { varimo::sideGain, s.sideDb }, { varimo::inGain, s.inDb },
                               { varimo::outGain, s.outDb } });
        auto out = input;
        process (*p, out, block);
        for (int k = 0; k < input.size(); ++k)
        {
            const auto [l, r] = expectedFrame (input.left[(size_t) k], input.right[(size_t) k], s);
            ASSERT_NEAR (out.left[(size_t) k], l, 1.0e-5 * (1.0 + std::abs (l))) << k;
            ASSERT_NEAR (out.right[(size_t) k], r, 1.0e-5 * (1.0 + std::abs (r))) << k;
        }
    }
}

// The width mode with the side gain on is the chain of an encoding and a decoding instance with
// that side gain on the decoder, within float rounding.
TEST (VarimoStereoTool, WidthModeIsTheEncoderAndDecoderChain)
{
    const auto input = Stereo::noise (block * 8, 9, 0.7f);
    for (float sideDb : { -12.0f, -3.0f, 0.0f, 4.5f, 12.0f })
    {
        SCOPED_TRACE (sideDb);
        auto one = varimoWith ({ { varimo::widthMode, 1.0f }, { varimo::sideGain, sideDb } });
        auto encoder = varimoWith ({});
        auto decoder = varimoWith ({ { varimo::direction, 1.0f }, { varimo::sideGain, sideDb } });
        auto a = input, b = input;
        process (*one, a, block);
        process (*encoder, b, block);
        process (*decoder, b, block);
        for (int k = 0; k < input.size(); ++k)
        {
            ASSERT_NEAR (a.left[(size_t) k], b.left[(size_t) k], 2.0e-7f * std::abs (b.left[(size_t) k]) + 1.0e-30f) << k;
            ASSERT_NEAR (a.right[(size_t) k], b.right[(size_t) k], 2.0e-7f * std::abs (b.right[(size_t) k]) + 1.0e-30f) << k;
        }
    }
}

// The correlation of left and right where the plug-in handles them: +1 for the same signal, -1
// for a signal against its inverse, near 0 for independent noise, 0 in silence; in width mode and
// when decoding it is the output's (a mono fold reads +1), when encoding the input's. A block of
// NaN or infinite samples leaves it finite, and it reads true again once the audio is (the meter
// takes its sums in every few hundred frames).
TEST (VarimoStereoTool, CorrelationMeterReadsLeftAndRight)
{
    const auto noise = Stereo::noise (block * 40, 11, 0.5f);
    const auto same = Stereo { noise.left, noise.left };
    auto opposed = same;
    for (auto& x : opposed.right)
        x = -x;
    const auto correlationAfter = [] (std::initializer_list<std::pair<int, float>> settings, Stereo signal)
    {
        auto p = varimoWith (settings);
        process (*p, signal, block);
        return p->correlation();
    };

    EXPECT_NEAR (correlationAfter ({}, same), 1.0f, 1.0e-5f);
    EXPECT_NEAR (correlationAfter ({}, opposed), -1.0f, 1.0e-5f);
    EXPECT_NEAR (correlationAfter ({}, noise), 0.0f, 0.1f);
    EXPECT_EQ (correlationAfter ({}, Stereo::constant (block * 4, 0.0f, 0.0f)), 0.0f);
    EXPECT_NEAR (correlationAfter ({ { varimo::widthMode, 1.0f }, { varimo::mono, 1.0f } }, noise), 1.0f, 1.0e-5f);
    EXPECT_NEAR (correlationAfter ({ { varimo::widthMode, 1.0f }, { varimo::invertRight, 1.0f } }, same), -1.0f, 1.0e-5f);
    // Decoding a mid-only signal gives left and right the same.
    EXPECT_NEAR (correlationAfter ({ { varimo::direction, 1.0f } }, Stereo { noise.left, std::vector<float> (noise.left.size(), 0.0f) }),
                 1.0f, 1.0e-5f);

    auto p = varimoWith ({});
    for (float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        auto hostile = Stereo::constant (block, bad, 0.5f);
        process (*p, hostile, block);
        EXPECT_TRUE (std::isfinite (p->correlation()));
        auto good = Stereo { std::vector<float> (same.left.begin(), same.left.begin() + block * 4),
                             std::vector<float> (same.left.begin(), same.left.begin() + block * 4) };
        process (*p, good, block);
        EXPECT_NEAR (p->correlation(), 1.0f, 1.0e-5f);
    }
}

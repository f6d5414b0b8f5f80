// The bindings' one rule for a host's channel pointers (ChannelSlices): which blocks go through as
// they are, and that a sliced block's parts cover it, read its inputs (or silence) and reach every
// output, a repeated one ending with the later channel's samples.
#include "processor/ChannelSlices.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
constexpr int frames = 1300;   // two whole slices and a short one

struct Host
{
    std::vector<float> a = std::vector<float> (frames), b = std::vector<float> (frames), c = std::vector<float> (frames);
    Host()
    {
        for (int k = 0; k < frames; ++k)
        {
            a[(size_t) k] = (float) k;
            b[(size_t) k] = 10000.0f + (float) k;
            c[(size_t) k] = -1.0f;
        }
    }
};
} // namespace

TEST (ChannelSlices, WhichBlocksGoThroughAsTheyAre)
{
    struct Case
    {
        const char* name;
        int in0, in1, out0, out1;   // 0 null, 1 a, 2 b, 3 c
        bool direct;
    };
    const Case cases[] = {
        { "in place", 1, 2, 1, 2, true },
        { "an input missing", 0, 2, 1, 2, false },
        { "an output missing", 1, 2, 1, 0, false },
        { "one output twice", 1, 2, 3, 3, false },
        { "an output that is the other channel's input", 1, 2, 2, 1, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Host host;
        float* pick[] = { nullptr, host.a.data(), host.b.data(), host.c.data() };
        float* in[] = { pick[c.in0], pick[c.in1] };
        float* out[] = { pick[c.out0], pick[c.out1] };
        ChannelSlices<float, 2> slices;
        EXPECT_EQ (slices.plan (in, 2, out, 2), c.direct);
    }

    // Separate, distinct channels go through as they are.
    Host host;
    std::vector<float> d ((size_t) frames);
    float* in[] = { host.a.data(), host.b.data() };
    float* out[] = { host.c.data(), d.data() };
    ChannelSlices<float, 2> slices;
    EXPECT_TRUE (slices.plan (in, 2, out, 2));
}

// Each slice doubles its inputs into its outputs (the second channel also adds 1).
TEST (ChannelSlices, SlicesCoverTheBlockAndReachEveryOutput)
{
    const auto process = [] (std::vector<BlockPart>& parts)
    {
        return [&parts] (float** in, float** out, int length, BlockPart part)
        {
            parts.push_back (part);
            EXPECT_LE (length, BlockPart::sliceLength);
            for (int k = 0; k < length; ++k)
            {
                const float x0 = in[0][k], x1 = in[1][k];
                out[0][k] = 2.0f * x0;
                out[1][k] = 2.0f * x1 + 1.0f;
            }
        };
    };

    {
        SCOPED_TRACE ("an output that is the other channel's input, a missing input");
        Host host;
        float* in[] = { host.a.data(), nullptr };
        float* out[] = { host.c.data(), host.a.data() };
        ChannelSlices<float, 2> slices;
        ASSERT_FALSE (slices.plan (in, 2, out, 2));
        std::vector<BlockPart> parts;
        slices.run (in, 2, out, 2, frames, process (parts));
        ASSERT_EQ (parts.size(), 3u);
        for (size_t i = 0; i < parts.size(); ++i)
        {
            EXPECT_EQ (parts[i].start, (int) i * BlockPart::sliceLength);
            EXPECT_EQ (parts[i].hostLength, frames);
        }
        for (int k = 0; k < frames; ++k)
        {
            ASSERT_EQ (host.c[(size_t) k], 2.0f * (float) k) << k;   // read before the other channel overwrote it
            ASSERT_EQ (host.a[(size_t) k], 1.0f) << k;               // silence, doubled, plus 1
        }
    }
    {
        SCOPED_TRACE ("one output twice, a missing output");
        Host host;
        float* in[] = { host.a.data(), host.b.data() };
        float* out[] = { host.c.data(), host.c.data() };
        ChannelSlices<float, 2> slices;
        ASSERT_FALSE (slices.plan (in, 2, out, 2));
        std::vector<BlockPart> parts;
        slices.run (in, 2, out, 2, frames, process (parts));
        for (int k = 0; k < frames; ++k)
            ASSERT_EQ (host.c[(size_t) k], 2.0f * (10000.0f + (float) k) + 1.0f) << k;

        float* missing[] = { host.c.data(), nullptr };
        ASSERT_FALSE (slices.plan (in, 2, missing, 2));
        slices.run (in, 2, missing, 2, frames, process (parts));
        for (int k = 0; k < frames; ++k)
            ASSERT_EQ (host.c[(size_t) k], 2.0f * (float) k) << k;
    }
}

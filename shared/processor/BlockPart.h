#pragma once

#include "GainRamp.h"

// Where one processBlock call lies in the host's block. A binding may cut a host's block into
// slices (the VST2 client and the LV2 binding do, for blocks whose outputs need scratch channels); the engines read
// their parameters and set their glides where the host's block starts, glide across all of it,
// and land the glides and decay the meters where it ends, so that the samples come out the same
// however the block was cut.
struct BlockPart
{
    int start = 0;        // the call's first frame within the host's block
    int hostLength = 0;   // the host's block, in frames

    // The length of the slices a binding cuts. The engines work a chunk of frames at a time (their
    // ramps' gains, their vectorised passes); a slice that starts where a chunk of the whole block
    // would start computes every frame exactly as the whole block.
    static constexpr int sliceLength = 512;

    static constexpr BlockPart whole (int numFrames) noexcept { return { 0, numFrames }; }

    constexpr bool startsBlock() const noexcept { return start == 0; }
    constexpr bool endsBlock (int numFrames) const noexcept { return start + numFrames >= hostLength; }
};

static_assert (BlockPart::sliceLength % GainRamp::chunkCapacity == 0);

#pragma once

#include "BlockPart.h"

#include <algorithm>

// The one rule the bindings keep for a host's channel pointers (the VST2 client, the LV2 binding).
// Distinct, present channels, separate or in place, go through in one call whatever the block's
// length. Otherwise the block goes in slices of BlockPart::sliceLength frames: an output that is
// missing, repeats an earlier output or is another channel's input is written into scratch and
// copied out after each slice (a repeated output ends with the later channel's samples), and a
// missing input reads silence. Each slice says which part of the host's block it is, so that the
// processor's glides span the host's block as they do when it goes through whole.
//
// Audio thread: no allocation; the scratch lives in this object (on the stack of a call, or in an
// instance).
template <typename Sample, int maximumChannels>
class ChannelSlices
{
public:
    // Whether the block can go through as the host gave it; otherwise run() it in slices.
    bool plan (Sample* const* inputs, int numIn, Sample* const* outputs, int numOut) noexcept
    {
        bool direct = numIn <= maximumChannels && numOut <= maximumChannels;
        for (int j = 0; j < numIn && j < maximumChannels; ++j)
            direct = direct && inputs != nullptr && inputs[j] != nullptr;
        for (int i = 0; i < numOut && i < maximumChannels; ++i)
        {
            needsScratch[i] = outputs == nullptr || outputs[i] == nullptr;
            for (int j = 0; j < i && ! needsScratch[i]; ++j)
                needsScratch[i] = outputs[j] == outputs[i];
            for (int j = 0; j < numIn && inputs != nullptr && ! needsScratch[i]; ++j)
                needsScratch[i] = j != i && inputs[j] == outputs[i];
            direct = direct && ! needsScratch[i];
        }
        return direct;
    }

    // Calls process (Sample** in, Sample** out, int length, BlockPart part) for each slice of a
    // block of numFrames that plan() did not let through (at most maximumChannels each way).
    template <typename Process>
    void run (Sample* const* inputs, int numIn, Sample* const* outputs, int numOut, int numFrames, Process&& process) noexcept
    {
        for (int start = 0; start < numFrames; start += BlockPart::sliceLength)
        {
            const int length = std::min (BlockPart::sliceLength, numFrames - start);
            Sample* in[maximumChannels] = {};
            Sample* out[maximumChannels] = {};
            for (int j = 0; j < numIn; ++j)
                in[j] = inputs != nullptr && inputs[j] != nullptr ? inputs[j] + start : silence;
            for (int i = 0; i < numOut; ++i)
                out[i] = needsScratch[i] ? scratch[i] : outputs[i] + start;

            process (in, out, length, BlockPart { start, numFrames });

            for (int i = 0; i < numOut; ++i)
                if (needsScratch[i] && outputs != nullptr && outputs[i] != nullptr)
                    std::copy (scratch[i], scratch[i] + length, outputs[i] + start);
        }
    }

private:
    bool needsScratch[maximumChannels] = {};
    Sample scratch[maximumChannels][BlockPart::sliceLength];
    Sample silence[BlockPart::sliceLength] = {};
};

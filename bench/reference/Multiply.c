/* The least any stereo LV2 plug-in can cost: both channels multiplied by a half, in a plug-in of
   its own, so that the benchmark's floor runs through the same host as every contender. */
#include <lv2/core/lv2.h>

#include <stdint.h>
#include <stdlib.h>

typedef struct
{
    const float* in[2];
    float* out[2];
} Multiply;

static LV2_Handle instantiate (const LV2_Descriptor* d, double rate, const char* bundle, const LV2_Feature* const* features)
{
    (void) d; (void) rate; (void) bundle; (void) features;
    return calloc (1, sizeof (Multiply));
}

static void connect (LV2_Handle handle, uint32_t port, void* data)
{
    Multiply* m = (Multiply*) handle;
    if (port < 2)
        m->in[port] = (const float*) data;
    else if (port < 4)
        m->out[port - 2] = (float*) data;
}

static void run (LV2_Handle handle, uint32_t frames)
{
    Multiply* m = (Multiply*) handle;
    for (int c = 0; c < 2; ++c)
        for (uint32_t k = 0; k < frames; ++k)
            m->out[c][k] = m->in[c][k] * 0.5f;
}

static void cleanup (LV2_Handle handle)
{
    free (handle);
}

static const LV2_Descriptor descriptor = { "https://velderkin.com/bench/multiply", instantiate, connect, NULL, run, NULL, cleanup, NULL };

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    return index == 0 ? &descriptor : NULL;
}

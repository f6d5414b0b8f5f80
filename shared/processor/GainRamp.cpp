#include "GainRamp.h"

void GainRamp::fill (float* gains, int n) noexcept
{
    if (isFlat())
    {
        const float g = flatGain();
        for (int k = 0; k < n; ++k)
            gains[k] = g;
        return;
    }

    float p = current;
    for (int k = 0; k < n; ++k)
    {
        gains[k] = law.gain (p);
        p += perFrame;
    }
    current = p;
}

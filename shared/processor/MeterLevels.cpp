#include "MeterLevels.h"

#include <cstring>

// Eight values at a time in two vectors of four (SSE on x86-64, NEON on ARM): a maximum does not
// depend on the order it is taken in. "v > m ? v : m" keeps m for a NaN v, lane by lane.
float largestMagnitude (const float* values, int n, float floor) noexcept
{
    float m = floor;
    int k = 0;
#if defined(__GNUC__)
    typedef float Float4 __attribute__ ((vector_size (16)));
    Float4 a = { floor, floor, floor, floor }, b = a;
    for (; k + 8 <= n; k += 8)
    {
        Float4 x, y;
        std::memcpy (&x, values + k, sizeof x);
        std::memcpy (&y, values + k + 4, sizeof y);
        a = x > a ? x : a;
        a = -x > a ? -x : a;
        b = y > b ? y : b;
        b = -y > b ? -y : b;
    }
    for (int j = 0; j < 4; ++j)
    {
        m = a[j] > m ? a[j] : m;
        m = b[j] > m ? b[j] : m;
    }
#endif
    for (; k < n; ++k)
    {
        m = values[k] > m ? values[k] : m;
        m = -values[k] > m ? -values[k] : m;
    }
    return m;
}

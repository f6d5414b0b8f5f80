#include "QuelvoxPresets.h"

// ++quelvox's factory presets, in display units: the ratio as the slope above (compression) or
// below (expansion) the threshold, 0.25 for 4:1 and 4 for 1:4; the threshold, makeup, input gain
// and range in dB; the attack in tens of microseconds (100 is 1 ms, the slowest); the release in
// seconds; the RMS window in samples; the knee from 0 (hard) to 1 (the full ±6 dB); switches 0/1.
namespace quelvox
{
const FactoryPreset factoryPresets[numFactoryPresets] = {
    { "Vocal leveller",
      { { "ratio", 1.0f / 3.0f }, { "threshold", -24.0f }, { "attack", 100.0f }, { "release", 0.4f }, { "rmsorpeak", 1.0f },
        { "detect", 1024.0f }, { "softknee", 0.5f }, { "makeupgain", 6.0f } } },
    { "Vocal peaks",
      { { "ratio", 1.0f / 6.0f }, { "threshold", -12.0f }, { "attack", 10.0f }, { "release", 0.15f }, { "softknee", 0.2f },
        { "makeupgain", 3.0f } } },
    { "Bass",
      { { "ratio", 0.25f }, { "threshold", -20.0f }, { "attack", 50.0f }, { "release", 0.3f }, { "rmsorpeak", 1.0f },
        { "detect", 2048.0f }, { "softknee", 0.5f }, { "makeupgain", 6.0f } } },
    { "Drum punch",
      { { "ratio", 0.25f }, { "threshold", -18.0f }, { "attack", 100.0f }, { "release", 0.12f }, { "makeupgain", 5.0f } } },
    { "Parallel drums",
      { { "ratio", 0.1f }, { "threshold", -30.0f }, { "attack", 10.0f }, { "release", 0.1f }, { "makeupgain", 12.0f },
        { "mix", 40.0f } } },
    { "Bus glue",
      { { "ratio", 0.5f }, { "threshold", -18.0f }, { "attack", 100.0f }, { "release", 0.3f }, { "rmsorpeak", 1.0f },
        { "detect", 512.0f }, { "softknee", 1.0f }, { "makeupgain", 2.0f } } },
    { "Gentle master",
      { { "ratio", 1.0f / 1.5f }, { "threshold", -12.0f }, { "attack", 100.0f }, { "release", 0.8f }, { "rmsorpeak", 1.0f },
        { "detect", 2048.0f }, { "softknee", 1.0f }, { "makeupgain", 1.0f } } },
    { "Limiter-like",
      { { "ratio", 0.025f }, { "threshold", -3.0f }, { "attack", 1.0f }, { "release", 0.1f }, { "makeupgain", 2.0f } } },
    { "Gentle expander",
      { { "ratio", 1.5f }, { "threshold", -45.0f }, { "attack", 10.0f }, { "release", 0.3f }, { "softknee", 0.5f },
        { "makeupgain", 0.0f }, { "range", 12.0f } } },
    { "Noise gate",
      { { "ratio", 4.0f }, { "threshold", -50.0f }, { "attack", 1.0f }, { "release", 0.15f }, { "makeupgain", 0.0f },
        { "range", 40.0f } } },
    { "Dialogue leveller",
      { { "ratio", 0.4f }, { "threshold", -26.0f }, { "attack", 100.0f }, { "release", 0.6f }, { "rmsorpeak", 1.0f },
        { "detect", 2048.0f }, { "softknee", 0.8f }, { "makeupgain", 8.0f } } },
};
}

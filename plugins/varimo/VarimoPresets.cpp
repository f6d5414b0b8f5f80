#include "VarimoPresets.h"

// ++varimo's factory presets, in display units: gains in dB, switches 0/1.
namespace varimo
{
const FactoryPreset factoryPresets[numFactoryPresets] = {
    { "Widen +3 dB", { { "widthmode", 1.0f }, { "sidegain", 3.0f } } },
    { "Widen +6 dB", { { "widthmode", 1.0f }, { "sidegain", 6.0f } } },
    { "Narrow -6 dB", { { "widthmode", 1.0f }, { "sidegain", -6.0f } } },
    // Everything folded to mid: what a mono playback system will make of the mix.
    { "Mono compatibility check", { { "widthmode", 1.0f }, { "mono", 1.0f } } },
    { "Swap left and right", { { "widthmode", 1.0f }, { "swap", 1.0f } } },
    { "M/S encode", { { "direction", 0.0f } } },
    { "M/S decode", { { "direction", 1.0f } } },
};
}

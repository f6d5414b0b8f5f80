#pragma once

#include "Renderer.h"

#include <vector>

// ++quelvox's static curve, read from the engine's own gain table: for a steady input level, the
// output level once the envelope and the gain have settled, with the input and makeup gains.
namespace render
{
struct CurvePoint
{
    double inputDb, outputDb;
};

// From `fromDb` to `toDb` (input levels at the plug-in's input, dB relative to full scale) in steps
// of `stepDb`, for the settings given (++quelvox only).
std::vector<CurvePoint> staticCurve (const RenderSettings&, double fromDb, double toDb, double stepDb);

// The settled output level for one input level, as above, from a processor whose engine has taken
// its parameters.
double settledOutputDb (PluginProcessor& quelvoxProcessor, double inputDb);
}

#pragma once

#include "Chain.h"

#include <vector>

// ++quelvox's static curve, read from the engine's own gain table: for a steady input level, the
// output level once the envelope and the gain have settled, with the input and makeup gains.
namespace render
{
struct CurvePoint
{
    double inputDb, outputDb;
};

struct StaticCurve
{
    std::vector<CurvePoint> points;
    double thresholdDb = 0.0;       // where the curve bends
    double kneeHalfWidthDb = 0.0;   // how far either side of it the knee reaches
};

// From `fromDb` to `toDb` (input levels at the plug-in's input, dB relative to full scale) in steps
// of `stepDb`, for the settings given. A range that does not run upwards in at most 100,000
// positive steps is a UsageError.
StaticCurve quelvoxStaticCurve (const Stage&, double fromDb, double toDb, double stepDb);
}

/*
 * Draws analysis results as fixed-size images with JUCE graphics and writes them out as PNG.
 * plotDynamics and plotMidSide each start from canvas, which makes the image, fills the background
 * and writes the title and settings line; they then lay out panels at fixed pixel rectangles. Each
 * panel is an Axes value. It maps data values to pixels, draws the grid, tick labels and axis
 * names, and plots time series averaged per pixel column. Legends and headings go in a strip above
 * each panel. stackPlots joins finished images vertically, and writePng encodes one into a
 * TargetFile.
 */
#include "Plot.h"

#include "lookandfeel/Fonts.h"

#include <cmath>
#include <limits>

namespace render
{
namespace
{
const juce::Colour background (0xfffbfaf7), ink (0xff1d1f24), grid (0xffdedbd3), faint (0xff8b8f98);
const juce::Colour inputColour (0xff4a78b5), outputColour (0xffc86ba8), reductionColour (0xffd2462f), sideColour (0xffd98b2b),
    widthColour (0xff3f9a6b);

using Legend = std::vector<std::pair<juce::String, juce::Colour>>;

// A 1, 2 or 5 times a power of ten near range / count.
double niceStep (double range, int count)
{
    // Worked: a range of 72 over 6 ticks gives raw 12 and power 10; 12 exceeds 10 but not 20, so
    // the step is 20. A range of 60 over 8 gives raw 7.5 and a step of 10.
    const double raw = range / count;
    const double power = std::pow (10.0, std::floor (std::log10 (raw)));
    for (double m : { 1.0, 2.0, 5.0, 10.0 })
        if (raw <= m * power)
            return m * power;
    return 10.0 * power;
}

juce::String tickText (double v, double step)
{
    // Decimals follow the step: 0.5 or 0.2 give one, and steps of 1 or more give none. The epsilon
    // keeps a step of exactly 0.1 at one decimal despite rounding in log10. Values within a
    // millionth of a step of zero print as 0, so rounding built up in the tick loop never shows as
    // a tiny or negative zero.
    const int decimals = step >= 1.0 ? 0 : (int) std::ceil (-std::log10 (step) - 1.0e-9);
    return juce::String (std::abs (v) < step * 1.0e-6 ? 0.0 : v, decimals);
}

// One plot area with its value ranges.
struct Axes
{
    juce::Rectangle<float> area;
    double x0, x1, y0, y1;

    // x is not clamped, but y clamps to [y0, y1], so values beyond the range are drawn on the top
    // or bottom edge.
    float x (double v) const { return area.getX() + (float) ((v - x0) / (x1 - x0)) * area.getWidth(); }
    float y (double v) const { return area.getBottom() - (float) ((juce::jlimit (y0, y1, v) - y0) / (y1 - y0)) * area.getHeight(); }

    void draw (juce::Graphics& g, const juce::String& xLabel, const juce::String& yLabel, int yTicks = 8) const
    {
        g.setFont (vk_fonts::font (15.0f));
        const double xs = niceStep (x1 - x0, 8), ys = niceStep (y1 - y0, yTicks);
        // Ticks start at the first multiple of the step at or above the lower bound. The tolerance
        // lets the last tick land on the upper bound despite rounding in the repeated additions.
        for (double v = std::ceil (x0 / xs) * xs; v <= x1 + xs * 1.0e-6; v += xs)
        {
            g.setColour (grid);
            g.drawVerticalLine ((int) x (v), area.getY(), area.getBottom());
            g.setColour (ink);
            g.drawText (tickText (v, xs), juce::Rectangle<float> (x (v) - 30.0f, area.getBottom() + 4.0f, 60.0f, 16.0f),
                        juce::Justification::centredTop);
        }
        for (double v = std::ceil (y0 / ys) * ys; v <= y1 + ys * 1.0e-6; v += ys)
        {
            g.setColour (grid);
            g.drawHorizontalLine ((int) y (v), area.getX(), area.getRight());
            g.setColour (ink);
            g.drawText (tickText (v, ys), juce::Rectangle<float> (area.getX() - 48.0f, y (v) - 8.0f, 42.0f, 16.0f),
                        juce::Justification::centredRight);
        }
        g.setColour (ink);
        g.drawRect (area, 1.0f);
        g.setFont (vk_fonts::font (17.0f));
        if (xLabel.isNotEmpty())
            g.drawText (xLabel, juce::Rectangle<float> (area.getX(), area.getBottom() + 20.0f, area.getWidth(), 20.0f),
                        juce::Justification::centred);

        // The save state restores the transform when the function returns. The label rectangle is
        // centred on the rotation point, 56 px left of the area, so after the quarter turn it
        // reads bottom to top beside the axis.
        juce::Graphics::ScopedSaveState save (g);
        g.addTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi, area.getX() - 56.0f, area.getCentreY()));
        g.drawText (yLabel, juce::Rectangle<float> (area.getX() - 56.0f - area.getHeight() / 2.0f, area.getCentreY() - 10.0f,
                                                    area.getHeight(), 20.0f),
                    juce::Justification::centred);
    }

    // A series over time, one point per pixel column (the mean of the windows in it); NaN and
    // values below the axis leave gaps or sit on the axis.
    void series (juce::Graphics& g, const std::vector<float>& values, double windowSeconds, juce::Colour colour, float thickness) const
    {
        if (values.empty())
            return;
        const int columns = std::max (1, (int) area.getWidth());
        juce::Path path;
        bool drawing = false;
        for (int col = 0; col < columns; ++col)
        {
            // Worked: with windowSeconds 0.01, a column from 0.025 to 0.05 s averages windows 2, 3
            // and 4. Time is divided by windowSeconds as it stands, so window 0 sits at time 0.
            // When first lies past the end of values, last is smaller than first and the column
            // becomes a gap.
            const double t0 = x0 + (x1 - x0) * col / columns, t1 = x0 + (x1 - x0) * (col + 1) / columns;
            const auto first = (size_t) std::max (0.0, std::floor (t0 / windowSeconds));
            // At least one window is taken, so a column narrower than a window is not left empty.
            const auto last = std::min (values.size(), (size_t) std::max (first + 1.0, std::ceil (t1 / windowSeconds)));
            double sum = 0.0;
            int count = 0;
            for (size_t i = first; i < last; ++i)
                if (std::isfinite (values[i]))
                {
                    sum += values[i];
                    ++count;
                }
            // A column with no finite value ends the subpath, so the next column with data starts
            // a new one instead of bridging the gap.
            if (count == 0)
            {
                drawing = false;
                continue;
            }
            const juce::Point<float> p (area.getX() + (float) col + 0.5f, y (sum / count));
            if (drawing)
                path.lineTo (p);
            else
                path.startNewSubPath (p);
            drawing = true;
        }
        juce::Graphics::ScopedSaveState save (g);
        // The clip keeps the stroke's thickness inside the frame.
        g.reduceClipRegion (area.toNearestInt());
        g.setColour (colour);
        g.strokePath (path, juce::PathStrokeType (thickness));
    }

    void line (juce::Graphics& g, double value, juce::Colour colour) const
    {
        g.setColour (colour);
        g.drawHorizontalLine ((int) y (value), area.getX(), area.getRight());
    }
};

// The legend in a strip just above a plot area, right-aligned: outside the data, always.
void legendAbove (juce::Graphics& g, juce::Rectangle<float> area, const Legend& entries)
{
    g.setFont (vk_fonts::font (15.0f));
    float right = area.getRight();
    const float y = area.getY() - 22.0f;
    // Entries are placed leftwards from the right edge, so walking them in reverse leaves them in
    // their given order from left to right. Each takes its text width plus 4 px, a 22 px swatch 6
    // px before the text, and 16 px before the next entry.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it)
    {
        const float textWidth = g.getCurrentFont().getStringWidthFloat (it->first) + 4.0f;
        right -= textWidth;
        g.setColour (ink);
        g.drawText (it->first, juce::Rectangle<float> (right, y, textWidth, 18.0f), juce::Justification::centredLeft);
        right -= 28.0f;
        g.setColour (it->second);
        g.fillRect (right, y + 7.0f, 22.0f, 4.0f);
        right -= 16.0f;
    }
}

void heading (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& text)
{
    g.setColour (ink);
    g.setFont (vk_fonts::font (17.0f));
    g.drawText (text, juce::Rectangle<float> (area.getX(), area.getY() - 22.0f, area.getWidth(), 18.0f), juce::Justification::centredLeft);
}

juce::Image canvas (const PlotInfo& info, int height, std::unique_ptr<juce::Graphics>& g)
{
    // The Graphics handed back draws into this image. The caller draws its panels below the title
    // and settings lines, which end at y 54.
    juce::Image image (juce::Image::RGB, plotWidth, height, true);
    g = std::make_unique<juce::Graphics> (image);
    g->fillAll (background);
    g->setColour (ink);
    g->setFont (vk_fonts::font (22.0f));
    g->drawText (info.title, 20, 10, plotWidth - 40, 26, juce::Justification::centredLeft);
    g->setFont (vk_fonts::font (15.0f));
    g->setColour (faint);
    g->drawText (info.settings, 20, 36, plotWidth - 40, 18, juce::Justification::centredLeft);
    return image;
}

double durationOf (const Analysis& a, size_t windows)
{
    // At least one window long, so an analysis without windows still gives the axes a nonzero time
    // span.
    return std::max (a.windowSeconds, a.windowSeconds * (double) windows);
}

double highest (const std::vector<float>& values, double atLeast)
{
    // Non-finite values are skipped, and the seed acts as a floor: highest (values, 0) never
    // returns less than 0.
    double top = atLeast;
    for (float v : values)
        if (std::isfinite (v))
            top = std::max (top, (double) v);
    return top;
}

double lowest (const std::vector<float>& values, double atMost)
{
    double bottom = atMost;
    for (float v : values)
        if (std::isfinite (v))
            bottom = std::min (bottom, (double) v);
    return bottom;
}

// A dB axis's top: the loudest level rounded up to 6 dB, at least 0; 72 dB below it.
std::pair<double, double> levelRange (double loudest)
{
    // Worked: a loudest level of 4 dB gives a top of 6 and a bottom of -72; a loudest level of -3
    // dB rounds to a top of 0. The min keeps the bottom at -72 or lower.
    const double top = std::ceil (loudest / 6.0) * 6.0;
    return { std::min (-72.0, top - 72.0), top };
}

juce::Path curvePath (const Axes& axes, const StaticCurve& curve)
{
    juce::Path path;
    for (size_t i = 0; i < curve.points.size(); ++i)
    {
        const juce::Point<float> p (axes.x (curve.points[i].inputDb), axes.y (curve.points[i].outputDb));
        if (i == 0)
            path.startNewSubPath (p);
        else
            path.lineTo (p);
    }
    return path;
}

// The band an automation sweeps: along the lowest of its curves and back along the highest, with
// the curve at the end dashed.
void drawAutomatedBand (juce::Graphics& g, const Axes& axes, const std::vector<StaticCurve>& curves)
{
    // Every curve is indexed by the first curve's point positions. The list must not be empty, and
    // every curve needs at least as many points as the first, at the same input levels.
    const auto& inputs = curves.front().points;
    const auto outputAt = [&curves] (size_t i, bool highest)
    {
        double v = curves.front().points[i].outputDb;
        for (const auto& c : curves)
            v = highest ? std::max (v, c.points[i].outputDb) : std::min (v, c.points[i].outputDb);
        return v;
    };
    juce::Path band;
    // The lower edge is traced forward along the inputs and the upper edge backward, so closing
    // the subpath gives one filled shape.
    band.startNewSubPath (axes.x (inputs[0].inputDb), axes.y (outputAt (0, false)));
    for (size_t i = 1; i < inputs.size(); ++i)
        band.lineTo (axes.x (inputs[i].inputDb), axes.y (outputAt (i, false)));
    for (size_t i = inputs.size(); i-- > 0;)
        band.lineTo (axes.x (inputs[i].inputDb), axes.y (outputAt (i, true)));
    band.closeSubPath();
    g.setColour (outputColour.withAlpha (0.22f));
    g.fillPath (band);

    const float dashes[] = { 4.0f, 4.0f };
    juce::Path end;
    // createDashedStroke yields the outline of the dashes, which is why the result is filled
    // rather than stroked.
    juce::PathStrokeType (2.0f).createDashedStroke (end, curvePath (axes, curves.back()), dashes, 2);
    g.setColour (outputColour);
    g.fillPath (end);
}

// The static curve, square in dB, with the line of no change, the threshold and the knee; an
// automation's sweep is the shaded band between the lowest and the highest curve it passes.
void drawCurve (juce::Graphics& g, const PlotInfo& info, juce::Rectangle<float> area)
{
    const auto& curve = info.curve;
    const auto& points = curve.points;
    // With no points, the input axis defaults to -60 .. 0 dB.
    const double from = points.empty() ? -60.0 : points.front().inputDb, to = points.empty() ? 0.0 : points.back().inputDb;
    double low = from, high = to;
    const auto widen = [&low, &high] (const StaticCurve& c)
    {
        for (const auto& p : c.points)
        {
            low = std::min (low, p.outputDb);
            high = std::max (high, p.outputDb);
        }
    };
    widen (curve);
    for (const auto& c : info.automatedCurves)
        widen (c);
    // The output axis covers the inputs and every curve's outputs, but reaches at most 60 dB below
    // the lowest input. Worked: inputs of -60 .. 0 with outputs down to -70 give low -70 and high
    // 0, a step of 10, and an axis of -70 .. 0.
    low = std::max (low, from - 60.0);
    const double ys = niceStep (high - low, 8);
    const Axes axes { area, from, to, std::floor (low / ys) * ys, std::ceil (high / ys) * ys };
    axes.draw (g, "input level (dB)", "output level (dB)");

    Legend legend { { "static curve", outputColour } };
    {
        // The clip holds only while drawing inside the area. The legend lies outside the area and
        // is drawn after the state is restored.
        juce::Graphics::ScopedSaveState save (g);
        g.reduceClipRegion (axes.area.toNearestInt());
        if (curve.kneeHalfWidthDb > 0.0)
        {
            g.setColour (reductionColour.withAlpha (0.08f));
            g.fillRect (juce::Rectangle<float>::leftTopRightBottom (axes.x (curve.thresholdDb - curve.kneeHalfWidthDb), axes.area.getY(),
                                                                    axes.x (curve.thresholdDb + curve.kneeHalfWidthDb), axes.area.getBottom()));
        }
        if (! info.automatedCurves.empty())
        {
            drawAutomatedBand (g, axes, info.automatedCurves);
            // With automation, the static curve is relabelled as the start and the band gets a
            // translucent swatch. The threshold entry is appended in either case.
            legend = { { "curve at the start", outputColour }, { "automated range", outputColour.withAlpha (0.35f) } };
        }
        const float dashes[] = { 6.0f, 5.0f };
        g.setColour (faint);
        // The line of no change, where output equals input, uses the same values on both axes.
        g.drawDashedLine ({ axes.x (from), axes.y (from), axes.x (to), axes.y (to) }, dashes, 2, 1.5f);
        g.setColour (reductionColour);
        g.drawDashedLine ({ axes.x (curve.thresholdDb), axes.area.getY(), axes.x (curve.thresholdDb), axes.area.getBottom() },
                          dashes, 2, 1.5f);
        g.setColour (outputColour);
        g.strokePath (curvePath (axes, curve), juce::PathStrokeType (3.0f));
    }
    legend.push_back ({ "threshold " + juce::String (curve.thresholdDb, 1), reductionColour });
    legendAbove (g, axes.area, legend);
}

// The input and output levels over time, and under them the gain reduction on an axis of its own;
// in mid/side the mid's and the side's.
void drawDynamicsOverTime (juce::Graphics& g, const Analysis& analysis, juce::Rectangle<float> levelArea,
                           juce::Rectangle<float> reductionArea)
{
    const bool ms = analysis.midSide;
    const double seconds = durationOf (analysis, analysis.inputDb.size());
    // The levels start from 0 dB, so the top never drops below 0. In mid/side the side's levels
    // are folded in, so all four series share one axis.
    double loudest = highest (analysis.outputDb, highest (analysis.inputDb, 0.0));
    if (ms)
        loudest = std::max (loudest, highest (analysis.sideOutputDb, highest (analysis.sideInputDb, 0.0)));
    const auto [bottom, top] = levelRange (loudest);
    const Axes levels { levelArea, 0.0, seconds, bottom, top };
    levels.draw (g, {}, "level (dB)", 6);
    levels.series (g, analysis.inputDb, analysis.windowSeconds, inputColour, 1.5f);
    levels.series (g, analysis.outputDb, analysis.windowSeconds, outputColour, 1.5f);
    if (ms)
    {
        levels.series (g, analysis.sideInputDb, analysis.windowSeconds, sideColour, 1.5f);
        levels.series (g, analysis.sideOutputDb, analysis.windowSeconds, widthColour, 1.5f);
        legendAbove (g, levels.area, { { "mid in", inputColour }, { "mid out", outputColour }, { "side in", sideColour }, { "side out", widthColour } });
    }
    else
        legendAbove (g, levels.area, { { "input", inputColour }, { "output", outputColour } });

    // Reduction is negative; the axis reaches a little below the deepest, at least 6 dB, and above
    // 0 only where the gain rose.
    double deepest = -lowest (analysis.gainReductionDb, 0.0), rise = highest (analysis.gainReductionDb, 0.0);
    if (ms)
    {
        deepest = std::max (deepest, -lowest (analysis.sideGainReductionDb, 0.0));
        rise = std::max (rise, highest (analysis.sideGainReductionDb, 0.0));
    }
    // Worked: a deepest reduction of 12 dB gives a span of 13.2, a step of 5 and a bottom of -15.
    // The top stays at 0 unless the gain rose by more than 0.5 dB; above that it rounds up to a
    // whole step.
    const double span = std::max (6.0, deepest * 1.1);
    const double step = niceStep (span, 4);
    const Axes reduction { reductionArea, 0.0, seconds, -std::ceil (span / step) * step, rise > 0.5 ? std::ceil (rise / step) * step : 0.0 };
    // Only this lower panel carries the time label, because both panels share the same time range.
    reduction.draw (g, "time (s)", "gain change (dB)", 4);
    reduction.line (g, 0.0, faint);
    reduction.series (g, analysis.gainReductionDb, analysis.windowSeconds, reductionColour, 2.0f);
    if (ms)
    {
        reduction.series (g, analysis.sideGainReductionDb, analysis.windowSeconds, sideColour, 2.0f);
        legendAbove (g, reduction.area, { { "mid gain reduction", reductionColour }, { "side gain reduction", sideColour } });
    }
    else
        legendAbove (g, reduction.area, { { "gain reduction", reductionColour } });
}

// One side of ++varimo's plot: mid and side levels, correlation and width of one signal.
void drawImage (juce::Graphics& g, const StereoImage& image, const Analysis& analysis, double seconds, std::pair<double, double> levelRange,
                float x, float width, const juce::String& title)
{
    // The three panels sit at fixed heights in a column starting at x. The level range comes from
    // the caller so that the input and output columns share one scale.
    const Axes levels { { x, 106.0f, width, 186.0f }, 0.0, seconds, levelRange.first, levelRange.second };
    heading (g, { x, 84.0f, width, 0.0f }, title);
    levels.draw (g, {}, "level (dB)", 6);
    levels.series (g, image.midDb, analysis.windowSeconds, inputColour, 1.5f);
    levels.series (g, image.sideDb, analysis.windowSeconds, sideColour, 1.5f);
    legendAbove (g, levels.area, { { "mid", inputColour }, { "side", sideColour } });

    const Axes correlation { { x, 340.0f, width, 90.0f }, 0.0, seconds, -1.0, 1.0 };
    correlation.draw (g, {}, "correlation", 4);
    correlation.line (g, 0.0, faint);
    correlation.series (g, image.correlation, analysis.windowSeconds, outputColour, 1.5f);
    legendAbove (g, correlation.area, { { "left/right correlation", outputColour } });

    // Width: the side's level over the mid's, where both are above silence.
    std::vector<float> widthDb (image.midDb.size());
    // Width is NaN unless both levels are above -150 dB, which leaves gaps in the series. sideDb
    // must be at least as long as midDb. Values outside -36 .. 12 are drawn on the axis edge.
    for (size_t i = 0; i < widthDb.size(); ++i)
        widthDb[i] = image.midDb[i] > -150.0f && image.sideDb[i] > -150.0f ? image.sideDb[i] - image.midDb[i]
                                                                           : std::numeric_limits<float>::quiet_NaN();
    const Axes widthAxes { { x, 478.0f, width, 96.0f }, 0.0, seconds, -36.0, 12.0 };
    widthAxes.draw (g, "time (s)", "width (dB)", 4);
    widthAxes.line (g, 0.0, faint);
    widthAxes.series (g, widthDb, analysis.windowSeconds, widthColour, 1.5f);
    legendAbove (g, widthAxes.area, { { "side over mid", widthColour } });
}
} // namespace

juce::Image plotDynamics (const Analysis& analysis, const PlotInfo& info)
{
    std::unique_ptr<juce::Graphics> g;
    auto image = canvas (info, dynamicsPlotHeight, g);
    // The layout is fixed: the curve panel on the left, and the level and gain panels stacked on
    // the right, all within dynamicsPlotHeight.
    drawCurve (*g, info, { 90.0f, 90.0f, 420.0f, 430.0f });
    drawDynamicsOverTime (*g, analysis, { 640.0f, 90.0f, 530.0f, 250.0f }, { 640.0f, 390.0f, 530.0f, 130.0f });
    return image;
}

juce::Image plotMidSide (const Analysis& analysis, const PlotInfo& info)
{
    std::unique_ptr<juce::Graphics> g;
    auto image = canvas (info, midSidePlotHeight, g);
    // The duration comes from the input's mid series. The loudest of all four level series sets
    // one range for both columns.
    const double seconds = durationOf (analysis, analysis.imageIn.midDb.size());
    const double loudest = std::max ({ highest (analysis.imageIn.midDb, 0.0), highest (analysis.imageIn.sideDb, 0.0),
                                       highest (analysis.imageOut.midDb, 0.0), highest (analysis.imageOut.sideDb, 0.0) });
    const auto range = levelRange (loudest);
    drawImage (*g, analysis.imageIn, analysis, seconds, range, 90.0f, 500.0f, "input");
    drawImage (*g, analysis.imageOut, analysis, seconds, range, 670.0f, 500.0f, "output");
    return image;
}

juce::Image stackPlots (const std::vector<juce::Image>& plots)
{
    int height = 0;
    for (const auto& p : plots)
        height += p.getHeight();
    // Each plot is drawn at full width below the one before it, and a 2 px grid-coloured rule is
    // painted over its last two rows. The image is at least 1 px tall, so an empty list still
    // gives a valid image.
    juce::Image all (juce::Image::RGB, plotWidth, std::max (1, height), true);
    juce::Graphics g (all);
    int y = 0;
    for (const auto& p : plots)
    {
        g.drawImageAt (p, 0, y);
        y += p.getHeight();
        g.setColour (grid);
        g.fillRect (0, y - 2, plotWidth, 2);
    }
    return all;
}

void writePng (const juce::Image& image, TargetFile& file)
{
    juce::MemoryOutputStream png;
    // The image is encoded into memory first, so nothing reaches the file when encoding fails.
    if (! juce::PNGImageFormat().writeImageToStream (image, png))
        throw std::runtime_error ("the plot could not be encoded");
    file.write (png.getData(), png.getDataSize());
}
}

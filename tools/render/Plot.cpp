#include "Plot.h"

#include "lookandfeel/Fonts.h"

#include <cmath>
#include <limits>

namespace render
{
namespace
{
const juce::Colour background (0xfffbfaf7), ink (0xff1d1f24), grid (0xffdedbd3), faint (0xff8b8f98);
const juce::Colour inputColour (0xff4a78b5), outputColour (0xffc86ba8), reductionColour (0xffd2462f), sideColour (0xffd98b2b);

// A 1, 2 or 5 times a power of ten near range / count.
double niceStep (double range, int count)
{
    const double raw = range / count;
    const double power = std::pow (10.0, std::floor (std::log10 (raw)));
    for (double m : { 1.0, 2.0, 5.0, 10.0 })
        if (raw <= m * power)
            return m * power;
    return 10.0 * power;
}

juce::String tickText (double v, double step)
{
    const int decimals = step >= 1.0 ? 0 : (int) std::ceil (-std::log10 (step) - 1.0e-9);
    return juce::String (std::abs (v) < step * 1.0e-6 ? 0.0 : v, decimals);
}

// One plot area with its value ranges.
struct Axes
{
    juce::Rectangle<float> area;
    double x0, x1, y0, y1;

    float x (double v) const { return area.getX() + (float) ((v - x0) / (x1 - x0)) * area.getWidth(); }
    float y (double v) const { return area.getBottom() - (float) ((juce::jlimit (y0, y1, v) - y0) / (y1 - y0)) * area.getHeight(); }

    void draw (juce::Graphics& g, const juce::String& xLabel, const juce::String& yLabel) const
    {
        g.setFont (vk_fonts::font (15.0f));
        const double xs = niceStep (x1 - x0, 8), ys = niceStep (y1 - y0, 8);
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
        g.drawText (xLabel, juce::Rectangle<float> (area.getX(), area.getBottom() + 22.0f, area.getWidth(), 20.0f),
                    juce::Justification::centred);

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
            const double t0 = x0 + (x1 - x0) * col / columns, t1 = x0 + (x1 - x0) * (col + 1) / columns;
            const auto first = (size_t) std::max (0.0, std::floor (t0 / windowSeconds));
            const auto last = std::min (values.size(), (size_t) std::max (first + 1.0, std::ceil (t1 / windowSeconds)));
            double sum = 0.0;
            int count = 0;
            for (size_t i = first; i < last; ++i)
                if (std::isfinite (values[i]))
                {
                    sum += values[i];
                    ++count;
                }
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
        g.setColour (colour);
        g.strokePath (path, juce::PathStrokeType (thickness));
    }
};

void legend (juce::Graphics& g, juce::Rectangle<float> area, const std::vector<std::pair<juce::String, juce::Colour>>& entries,
             bool atBottom = false)
{
    const float rowHeight = 20.0f, width = 190.0f, height = rowHeight * (float) entries.size() + 10.0f;
    juce::Rectangle<float> box (area.getRight() - width - 10.0f, atBottom ? area.getBottom() - height - 10.0f : area.getY() + 10.0f,
                                width, height);
    g.setColour (background.withAlpha (0.92f));
    g.fillRect (box);
    g.setColour (faint);
    g.drawRect (box, 1.0f);
    g.setFont (vk_fonts::font (15.0f));
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const float y = box.getY() + 5.0f + rowHeight * (float) i;
        g.setColour (entries[i].second);
        g.fillRect (box.getX() + 8.0f, y + rowHeight / 2.0f - 2.0f, 26.0f, 4.0f);
        g.setColour (ink);
        g.drawText (entries[i].first, juce::Rectangle<float> (box.getX() + 42.0f, y, width - 48.0f, rowHeight), juce::Justification::centredLeft);
    }
}

juce::Image canvas (const PlotInfo& info, juce::Graphics*& g, std::unique_ptr<juce::Graphics>& owner)
{
    juce::Image image (juce::Image::RGB, plotWidth, plotHeight, true);
    owner = std::make_unique<juce::Graphics> (image);
    g = owner.get();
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
    return std::max (a.windowSeconds, a.windowSeconds * (double) windows);
}

double highest (const std::vector<float>& values, double atLeast)
{
    double top = atLeast;
    for (float v : values)
        if (std::isfinite (v))
            top = std::max (top, (double) v);
    return top;
}
} // namespace

namespace
{
// The static curve, square in dB, with the line of no change, the threshold and the knee.
void drawCurve (juce::Graphics& g, const StaticCurve& curve, juce::Rectangle<float> area)
{
    const auto& points = curve.points;
    const double from = points.empty() ? -60.0 : points.front().inputDb, to = points.empty() ? 0.0 : points.back().inputDb;
    double low = from, high = to;
    for (const auto& p : points)
    {
        low = std::min (low, p.outputDb);
        high = std::max (high, p.outputDb);
    }
    low = std::max (low, from - 60.0);
    const double ys = niceStep (high - low, 8);
    const Axes axes { area, from, to, std::floor (low / ys) * ys, std::ceil (high / ys) * ys };
    axes.draw (g, "input level (dB)", "output level (dB)");

    {
        juce::Graphics::ScopedSaveState save (g);
        g.reduceClipRegion (axes.area.toNearestInt());
        if (curve.kneeHalfWidthDb > 0.0)
        {
            g.setColour (reductionColour.withAlpha (0.08f));
            g.fillRect (juce::Rectangle<float>::leftTopRightBottom (axes.x (curve.thresholdDb - curve.kneeHalfWidthDb), axes.area.getY(),
                                                                    axes.x (curve.thresholdDb + curve.kneeHalfWidthDb), axes.area.getBottom()));
        }
        const float dashes[] = { 6.0f, 5.0f };
        g.setColour (faint);
        g.drawDashedLine ({ axes.x (from), axes.y (from), axes.x (to), axes.y (to) }, dashes, 2, 1.5f);
        g.setColour (reductionColour);
        g.drawDashedLine ({ axes.x (curve.thresholdDb), axes.area.getY(), axes.x (curve.thresholdDb), axes.area.getBottom() },
                          dashes, 2, 1.5f);
        juce::Path path;
        for (size_t i = 0; i < points.size(); ++i)
        {
            const juce::Point<float> p (axes.x (points[i].inputDb), axes.y (points[i].outputDb));
            if (i == 0)
                path.startNewSubPath (p);
            else
                path.lineTo (p);
        }
        g.setColour (outputColour);
        g.strokePath (path, juce::PathStrokeType (3.0f));
    }
    legend (g, axes.area, { { "static curve", outputColour }, { "no change", faint },
                            { "threshold " + juce::String (curve.thresholdDb, 1) + " dB", reductionColour } },
            true);
}

// Levels and gain reduction over time, on one dB scale.
void drawDynamicsOverTime (juce::Graphics& g, const Analysis& analysis, juce::Rectangle<float> area)
{
    const double seconds = durationOf (analysis, analysis.inputDb.size());
    const double top = std::ceil (highest (analysis.outputDb, highest (analysis.inputDb, 0.0)) / 6.0) * 6.0;
    const Axes axes { area, 0.0, seconds, std::min (-72.0, top - 72.0), top };
    axes.draw (g, "time (s)", "level, gain reduction (dB)");
    {
        juce::Graphics::ScopedSaveState save (g);
        g.reduceClipRegion (axes.area.toNearestInt());
        g.setColour (faint);
        g.drawHorizontalLine ((int) axes.y (0.0), axes.area.getX(), axes.area.getRight());
        axes.series (g, analysis.inputDb, analysis.windowSeconds, inputColour, 1.5f);
        axes.series (g, analysis.outputDb, analysis.windowSeconds, outputColour, 1.5f);
        axes.series (g, analysis.gainReductionDb, analysis.windowSeconds, reductionColour, 2.0f);
    }
    legend (g, axes.area, { { "input level", inputColour }, { "output level", outputColour }, { "gain reduction", reductionColour } });
}
} // namespace

juce::Image plotDynamics (const Analysis& analysis, const PlotInfo& info)
{
    juce::Graphics* g = nullptr;
    std::unique_ptr<juce::Graphics> owner;
    auto image = canvas (info, g, owner);
    drawCurve (*g, info.curve, { 90.0f, 70.0f, 420.0f, 450.0f });
    drawDynamicsOverTime (*g, analysis, { 640.0f, 70.0f, 530.0f, 450.0f });
    return image;
}

juce::Image plotMidSide (const Analysis& analysis, const PlotInfo& info)
{
    juce::Graphics* g = nullptr;
    std::unique_ptr<juce::Graphics> owner;
    auto image = canvas (info, g, owner);

    const double seconds = durationOf (analysis, analysis.midDb.size());
    const double top = std::ceil (highest (analysis.sideDb, highest (analysis.midDb, 0.0)) / 6.0) * 6.0;
    const Axes levels { { 90.0f, 70.0f, 1080.0f, 250.0f }, 0.0, seconds, std::min (-72.0, top - 72.0), top };
    levels.draw (*g, {}, "level (dB)");
    {
        juce::Graphics::ScopedSaveState save (*g);
        g->reduceClipRegion (levels.area.toNearestInt());
        levels.series (*g, analysis.midDb, analysis.windowSeconds, inputColour, 1.5f);
        levels.series (*g, analysis.sideDb, analysis.windowSeconds, sideColour, 1.5f);
    }
    legend (*g, levels.area, { { "mid", inputColour }, { "side", sideColour } });

    const Axes correlation { { 90.0f, 370.0f, 1080.0f, 150.0f }, 0.0, seconds, -1.0, 1.0 };
    correlation.draw (*g, "time (s)", "L/R correlation");
    {
        juce::Graphics::ScopedSaveState save (*g);
        g->reduceClipRegion (correlation.area.toNearestInt());
        g->setColour (faint);
        g->drawHorizontalLine ((int) correlation.y (0.0), correlation.area.getX(), correlation.area.getRight());
        correlation.series (*g, analysis.correlation, analysis.windowSeconds, outputColour, 1.5f);
    }
    legend (*g, correlation.area, { { "correlation", outputColour } });
    return image;
}

void writePng (const juce::Image& image, const juce::File& target)
{
    writeAtomically (target, [&image] (std::unique_ptr<juce::OutputStream> stream)
    {
        juce::PNGImageFormat png;
        return png.writeImageToStream (image, *stream);
    });
}
}

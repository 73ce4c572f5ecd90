#pragma once
// The frequency axis of the graphs: the mapping between frequency and
// column (logarithmic or linear), the grid lines, ticks and labels of a
// logarithmic axis, and their drawing. The layout (which lines, ticks and
// labels, where) is computed without a canvas so it can be checked without
// pixels; Draw only paints it.
//
// Columns are measured from the left edge of the plot area. A frequency that
// is not positive (or not finite) never reaches the logarithm: it maps to the
// column of the smallest frequency the mapping knows (1e-38 x A).
// Threads: a plain value, used by one thread at a time.

#include "YWin/ICanvas.h"

#include <climits>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace sonbex::ywin {
class YGraphics;
}

namespace sonbex::views {

// The logarithmic mapping x = round(C ln(f / A)) - B and its reverse
// f = A e^((x + B) / C), the exponent saturating at 30 and -87.4982335338.
struct LogMapping {
    double a = 1.0;  // reference frequency (Hz)
    double b = 0.0;  // scroll offset (device units)
    double c = 1.0;  // device units per neper

    int ToX(double f) const;
    double ToF(double x) const;
    // The unrounded column, for callers that decimate in device space.
    double ToXExact(double f) const;
};

// ln(f), with f <= 0, NaN or values below 1e-38 taken as ln(1e-38).
double SafeLog(double f);
// Half away from zero, clamped to the int range.
// Inline and without a library call: the plots round every sample they draw.
inline int RoundHalfAway(double v) {
    if (!(v > -2147483648.0)) return v != v ? 0 : INT_MIN;  // NaN, and below the range
    if (v >= 2147483647.0) return INT_MAX;
    const int t = static_cast<int>(v);  // toward zero, exact in this range
    const double f = v - t;
    return f >= 0.5 ? t + 1 : f <= -0.5 ? t - 1 : t;
}

// "%.2lf" below 0.1 Hz, "%.1lf" below 1 Hz, "%.0lf" below 1 kHz, "%.0lfK"
// below 1 MHz, "%.0lfM" above.
std::string FrequencyLabel(double f);

struct GridLine {
    double f = 0.0;
    int x = 0;           // column from the plot's left edge
    bool solid = false;  // the lines at 1 x 10^k
};
struct Tick {
    double f = 0.0;
    int x = 0;
    bool isLong = false;
};
struct AxisLabel {
    double f = 0.0;
    std::string text;
    int left = 0;  // the text's left column (plot-relative)
    int width = 0;
};

class YFreqGraph {
public:
    using TextWidth = std::function<int(std::string_view)>;

    // Sets the range and fits the mapping to `width` device units: A = fmin,
    // B = 0, C = width / ln(fmax / fmin) (logarithmic), or the linear
    // constants. Ranges that are not usable (fmin <= 0, fmax <= fmin, not
    // finite) become 20 Hz .. 20 kHz.
    void SetRange(double fmin, double fmax, int width, bool logarithmic = true);
    double FMin() const { return fmin_; }
    double FMax() const { return fmax_; }
    int Width() const { return width_; }
    bool IsLogarithmic() const { return log_; }
    const LogMapping& Mapping() const { return map_; }

    int ToX(double f) const;  // plot-relative column
    double ToXExact(double f) const;
    double ToF(int x) const;
    bool IsInside(int x) const { return x >= 0 && x <= width_; }

    // The layout of a logarithmic axis. Labels need the width of a text and
    // leave room for the unit "Hz" at the right end.
    std::vector<GridLine> GridLines() const;
    std::vector<Tick> Ticks(int tickHeight, const TextWidth& textWidth) const;
    std::vector<AxisLabel> Labels(const TextWidth& textWidth) const;
    // The long and short tick heights of a tick height parameter t.
    static int LongTick(int t);
    static int ShortTick(int t);

    struct Style {
        ywin::YColor gridColor = 0xC0C0C0;
        ywin::YColor axisColor = 0;
        bool drawGrid = true;
        bool solidGrid = false;
        int tickHeight = 9;
    };
    // Paints grid, ticks, labels and "Hz" for the plot rectangle `plot`.
    void Draw(ywin::YGraphics& g, const ywin::YRect& plot, const Style& style) const;

private:
    double DecadeStart() const;

    double fmin_ = 20.0;
    double fmax_ = 20000.0;
    int width_ = 1;
    bool log_ = true;
    LogMapping map_;
    double linK_ = 1.0;  // columns per Hz of the linear mapping
};

// The stand-alone logarithmic scale of the waterfall and sonograph views,
// fitted to fmin..fmax over `span` device units so that fmin falls on unit 0.
class YLogScale {
public:
    void Fit(double fmin, double fmax, int span);
    int ToX(double f) const { return map_.ToX(f); }
    double ToF(int x) const { return map_.ToF(x); }
    const LogMapping& Mapping() const { return map_; }

private:
    LogMapping map_;
};

// The product name drawn in the top right corner of every plot area.
void DrawSonbexLogo(ywin::YGraphics& g, const ywin::YRect& plot, ywin::YColor colour);

}  // namespace sonbex::views

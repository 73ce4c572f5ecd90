// The graph views' redraw cost: a frequency graph of 10 sets x 10k points
// (magnitude and phase), one 10k-point curve, an impulse view of 1M samples,
// and a cursor readout (which draws nothing). The canvas only counts what
// it is given, so the figures are the model's own work: mapping every point
// and reducing it to at most a few points per device column.

#include "Sonbex/Curves/CurveDocument.h"
#include "Sonbex/Views/FreqGraphModel.h"
#include "Sonbex/Views/MeasGraphModel.h"
#include "YWin/YGraphics.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

using namespace sonbex;

// This canvas has fixed 1200 × 700 bounds and measures text as 7 × 13 per character. `points` sums
// the vertices of polylines and polygons, and `calls` counts lines and text. Fills, rectangles,
// ellipses and bitmaps are not counted at all.
class CountingCanvas : public ywin::ICanvas {
public:
    ywin::YRect Bounds() const override { return {0, 0, 1200, 700}; }
    void SetPen(const ywin::YPen&) override {}
    void SetBrush(const ywin::YBrush&) override {}
    void SetFont(const ywin::YFont&) override {}
    void Line(ywin::YPoint, ywin::YPoint) override { ++calls; }
    void Polyline(const std::vector<ywin::YPoint>& p) override { points += p.size(); }
    void Polygon(const std::vector<ywin::YPoint>& p) override { points += p.size(); }
    void Rectangle(const ywin::YRect&) override {}
    void Ellipse(const ywin::YRect&) override {}
    void FillRect(const ywin::YRect&, ywin::YColor) override {}
    void Text(ywin::YPoint, std::string_view, unsigned, ywin::YColor) override { ++calls; }
    ywin::YTextSize MeasureText(std::string_view s) const override { return {int(s.size()) * 7, 13}; }
    void Bitmap(const ywin::YBitmap&, const ywin::YRect&, bool) override {}
    void SetClip(const ywin::YRect&) override {}
    void ResetClip() override {}
    std::size_t points = 0, calls = 0;
};

// The same three vectors are refilled for every set and handed to AddCurve by pointer. Each set is
// offset by s dB and by s radians of phase, so the sets differ.
std::unique_ptr<curves::CurveDocument> Response(int sets, int n) {
    auto doc = std::make_unique<curves::CurveDocument>(curves::CurveFileType::Sxf);
    YDoubleVec f(n), mag(n), ph(n);
    for (int s = 0; s < sets; ++s) {
        for (int i = 0; i < n; ++i) {
            // The axis is logarithmic from 10 Hz (i = 0) to 20 kHz (i = n−1).
            f[i] = 10.0 * std::pow(2000.0, i / (n - 1.0));
            mag[i] = 85.0 + s - 12.0 * std::log10(1.0 + std::pow(60.0 / f[i], 4.0)) + std::sin(i * 0.05);
            ph[i] = std::remainder(-2.0 * M_PI * f[i] * 2e-4 + s, 2.0 * M_PI);
        }
        curves::CurveInput in;
        in.frequency = &f;
        in.magnitude = &mag;
        in.phase = &ph;
        doc->frequency.AddCurve("Set " + std::to_string(s), nullptr, in, nullptr, true, true);
    }
    return doc;
}

void Redraw(benchmark::State& state, views::FreqGraphModel& m) {
    // One canvas serves every iteration, so `points` accumulates. A fresh YGraphics wraps it for
    // each redraw.
    CountingCanvas canvas;
    for (auto _ : state) {
        ywin::YGraphics g(canvas);
        m.Draw(g, canvas.Bounds(), 0);
    }
    // This is the average per redraw. For example, 240000 points over 100 iterations gives 2400.
    state.counters["points_drawn_per_redraw"] = double(canvas.points) / double(state.iterations());
}

void BM_FreqGraph10x10k(benchmark::State& state) {
    // The document is static, so it is built once for every run of this benchmark. The model is
    // made anew on each call.
    static auto doc = Response(10, 10000);
    views::FreqGraphModel m(*doc);
    m.options.thd = false;
    Redraw(state, m);
}
BENCHMARK(BM_FreqGraph10x10k)->Unit(benchmark::kMillisecond);

void BM_FreqGraphOneCurve10k(benchmark::State& state) {
    static auto doc = Response(1, 10000);
    views::FreqGraphModel m(*doc);
    // Unlike the ten-set case, this sets the phase option to 0, so the figure shows the cost of
    // the single magnitude curve.
    m.options.phase = 0;
    m.options.thd = false;
    Redraw(state, m);
}
BENCHMARK(BM_FreqGraphOneCurve10k)->Unit(benchmark::kMillisecond);

void BM_ImpulseView1M(benchmark::State& state) {
    static auto doc = [] {
        auto d = std::make_unique<curves::CurveDocument>(curves::CurveFileType::Sxp);
        d->impulse.header.settings.SetSampleRate(48000.0);
        // 1 << 20 is 1048576 samples, about 21.8 s at 48 kHz. They decay with a 0.2 s time
        // constant.
        d->impulse.samples.Resize(1 << 20);
        for (int i = 0; i < (1 << 20); ++i)
            d->impulse.samples[i] = std::exp(-i / 48000.0 / 0.2) * std::sin(i * 0.013);
        return d;
    }();
    views::MeasGraphModel m(*doc);
    CountingCanvas canvas;
    for (auto _ : state) {
        ywin::YGraphics g(canvas);
        m.Draw(g, canvas.Bounds(), 0);
    }
    state.counters["points_drawn_per_redraw"] = double(canvas.points) / double(state.iterations());
}
BENCHMARK(BM_ImpulseView1M)->Unit(benchmark::kMillisecond);

void BM_CursorReadout(benchmark::State& state) {
    static auto doc = Response(10, 10000);
    views::FreqGraphModel m(*doc);
    // x starts at 100 and steps through 201, 302, … For example, 908 gives 1009, then 9 + 101 =
    // 110. After the first call it stays within 101..1100, inside the 1200-wide rectangle, so
    // successive readouts hit different columns.
    int x = 100;
    for (auto _ : state) {
        benchmark::DoNotOptimize(m.Readout({0, 0, 1200, 700}, x));
        x = x % 1000 + 101;
    }
}
// A readout is measured in microseconds, since it does far less work than a redraw.
BENCHMARK(BM_CursorReadout)->Unit(benchmark::kMicrosecond);

}  // namespace

// The cumulative spectral decay: 50 slices of a 64k-sample impulse with a
// 5 ms window at 48 kHz; 400 slices with a 100 ms window at 96 kHz; and a CSD
// of 100 slices of 1000 points drawn as a waterfall and (first drawing, no
// cache) as a sonogram at 800 x 600.

#include "Sonbex/PostProcessing/CalcCSD.h"
#include "Sonbex/Views/CsdGraph.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>

namespace {

using namespace sonbex;

// The response is the sum of three decaying sines: 1 kHz fading at 300/s, 180 Hz at half amplitude
// fading at 80/s, and 7 kHz at 0.3 amplitude fading at 900/s.
YDoubleVec Resonances(int n, double fs) {
    YDoubleVec h(n);
    for (int i = 0; i < n; ++i) {
        const double t = i / fs;
        h[i] = std::exp(-300 * t) * std::sin(2 * std::numbers::pi * 1000 * t) +
               0.5 * std::exp(-80 * t) * std::sin(2 * std::numbers::pi * 180 * t) +
               0.3 * std::exp(-900 * t) * std::sin(2 * std::numbers::pi * 7000 * t);
    }
    return h;
}

void RunCsd(benchmark::State& state, int n, double fs, double tw, int curves, double length) {
    // The impulse is built once, outside the timed loop, so only Compute is measured.
    const YDoubleVec h = Resonances(n, fs);
    postprocessing::CsdParams p;
    p.sampleRate = fs;
    p.timeWindow = tw;
    p.curves = curves;
    p.length = length;
    p.startFrequency = 20;
    p.stopFrequency = 20000;
    p.pointsPerOctave = 24;
    p.windowType = 2;
    p.halfWindow = true;
    for (auto _ : state) {
        // Each iteration fills a fresh slice vector. Any status other than Ok marks the run as
        // failed.
        std::vector<curves::CsdSlice> slices;
        if (postprocessing::CalcCSD::Compute(h, p, slices) != postprocessing::CalcCSD::Status::Ok)
            state.SkipWithError("CSD failed");
        benchmark::DoNotOptimize(slices.data());
    }
}

// 65536 samples at 48 kHz span about 1.37 s of response.
void BM_Csd50Slices64k5ms(benchmark::State& state) { RunCsd(state, 65536, 48000, 0.005, 50, 0.003); }
BENCHMARK(BM_Csd50Slices64k5ms)->Unit(benchmark::kMillisecond)->UseRealTime();

// At 96 kHz the same 65536 samples span only about 0.68 s, while the window is 20 times longer
// than in the 5 ms case.
void BM_Csd400Slices100ms96k(benchmark::State& state) { RunCsd(state, 65536, 96000, 0.1, 400, 0.05); }
BENCHMARK(BM_Csd400Slices100ms96k)->Unit(benchmark::kMillisecond)->UseRealTime();

// Draws nothing; text is measured as 6 x 12 per character.
class NullCanvas : public ywin::ICanvas {
public:
    // The bounds are fixed at 800 × 600, the same rectangle the benchmarks pass to Draw.
    ywin::YRect Bounds() const override { return {0, 0, 800, 600}; }
    void SetPen(const ywin::YPen&) override {}
    void SetBrush(const ywin::YBrush&) override {}
    void SetFont(const ywin::YFont&) override {}
    // `ops` counts one per primitive, one per vertex and one per bitmap pixel. It is a total that
    // DoNotOptimize can hold on to, not a measure of drawing time.
    void Line(ywin::YPoint, ywin::YPoint) override { ++ops; }
    void Polyline(const std::vector<ywin::YPoint>& p) override { ops += p.size(); }
    void Polygon(const std::vector<ywin::YPoint>& p) override { ops += p.size(); }
    void Rectangle(const ywin::YRect&) override { ++ops; }
    void Ellipse(const ywin::YRect&) override { ++ops; }
    void FillRect(const ywin::YRect&, ywin::YColor) override { ++ops; }
    void Text(ywin::YPoint, std::string_view, unsigned, ywin::YColor) override { ++ops; }
    ywin::YTextSize MeasureText(std::string_view s) const override {
        return {static_cast<int>(6 * s.size()), 12};
    }
    // A bitmap adds its whole pixel count, so a rasterised sonogram weighs far more here than a
    // line.
    void Bitmap(const ywin::YBitmap& b, const ywin::YRect&, bool) override { ops += b.pixels.size(); }
    void SetClip(const ywin::YRect&) override {}
    void ResetClip() override {}
    std::size_t ops = 0;
};

// The set has 100 slices of 1000 points each, from 20 Hz (i = 0) to 20 kHz (i = 999), at
// 20·1000^(i/999). Each slice is 0.4 dB below the previous one (slice 99 is at −39.6). Each slice
// also falls off in a parabola over octaves around 1 kHz: at 20 Hz, log2(0.02) ≈ −5.64, which
// squared and scaled by 6/8 gives about −23.9 dB. A ripple of ±2 is added on top.
curves::CsdSet Large() {
    curves::CsdSet set;
    for (int k = 0; k < 100; ++k) {
        curves::CsdSlice s;
        s.frequency.Resize(1000);
        s.level.Resize(1000);
        for (int i = 0; i < 1000; ++i) {
            const double f = 20.0 * std::pow(1000.0, i / 999.0);
            s.frequency[i] = f;
            s.level[i] =
                -0.4 * k - 6 * std::pow(std::log2(f / 1000), 2) / 8 + 2 * std::sin(i * 0.05 + k * 0.1);
        }
        // Each slice is moved into the set, so its 1000-point vectors are not built twice.
        set.slices.push_back(std::move(s));
    }
    set.parameter = 0.01;
    return set;
}

void BM_Waterfall100x1000(benchmark::State& state) {
    views::CsdGraphModel model;
    model.SetMagnitudeRange(60);
    model.SetCsd(Large());
    NullCanvas canvas;
    for (auto _ : state) model.Draw(canvas, {0, 0, 800, 600}, false);
    benchmark::DoNotOptimize(canvas.ops);
}
BENCHMARK(BM_Waterfall100x1000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The sonogram mode and its range are given through the settings passed to the constructor. The
// waterfall benchmark instead calls SetMagnitudeRange on a default model.
void BM_SonogramFirstDraw100x1000(benchmark::State& state) {
    views::CsdViewSettings view;
    view.sonograph = true;
    view.magnitudeRange = 60;
    views::CsdGraphModel model(view);
    model.SetCsd(Large());
    NullCanvas canvas;
    for (auto _ : state) {
        model.Rescale();  // a changed scale: traced and rasterised again
        model.Draw(canvas, {0, 0, 800, 600}, false);
    }
    benchmark::DoNotOptimize(canvas.ops);
}
BENCHMARK(BM_SonogramFirstDraw100x1000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

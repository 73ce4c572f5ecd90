// The curve calculators: four curves of 100k points each (10 Hz .. 20 kHz,
// slightly different ranges) added on their common axis, averaged plainly,
// and one of them tail-corrected. The target for the sum is below 100 ms.

#include "Sonbex/PostProcessing/CurveCalc.h"
#include "Sonbex/PostProcessing/TailCorrection.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

using namespace sonbex::postprocessing;

// The frequencies are spaced logarithmically: f = f1·(f2/f1)^(i/(n−1)). For example, n = 3, f1 =
// 10 and f2 = 1000 give 10, 100 and 1000 Hz. The first point is f1, the last is f2, and n must be
// at least 2 for the exponent to be defined.
CalcSource MakeCurve(int n, double f1, double f2, double delay) {
    CalcSource s;
    s.frequency.Resize(n);
    s.magnitude.Resize(n);
    s.phase.Resize(n);
    for (int i = 0; i < n; ++i) {
        const double f = f1 * std::pow(f2 / f1, i / (n - 1.0));
        s.frequency[i] = f;
        // The level is 85 minus a roll-off term that grows below 60 Hz, plus a ripple of ±1. At f
        // = 60 the log term is log10(2) ≈ 0.301, so the level is about 85 − 3.6 before the ripple.
        s.magnitude[i] = 85.0 - 12.0 * std::log10(1.0 + std::pow(60.0 / f, 4.0)) + std::sin(i * 0.01);
        // This is the phase of a pure delay, wrapped by std::remainder into [−π, π].
        s.phase[i] = std::remainder(-2.0 * M_PI * f * delay, 2.0 * M_PI);
    }
    return s;
}

std::vector<CalcSource> FourCurves() {
    std::vector<CalcSource> c;
    // The starts run 10..13 Hz, the stops 20000..19700 Hz and the delays 0.1..0.4 ms. No two axes
    // are equal, so each sum has to work on the common range.
    for (int k = 0; k < 4; ++k) c.push_back(MakeCurve(100000, 10.0 + k, 20000.0 - 100 * k, 1e-4 * (k + 1)));
    return c;
}

void BM_AddFourCurves100k(benchmark::State& state) {
    const std::vector<CalcSource> curves = FourCurves();
    for (auto _ : state) {
        CalcResult r;
        // a + b, then (a + b) + c, then + d: three two-curve sums on common axes.
        bool ok = CalcTwoCurves(curves[0], curves[1], CurveOperation::Add, r);
        for (int k = 2; ok && k < 4; ++k) {
            // The running sum is rebuilt from the previous result before r is passed in again as
            // the output.
            const CalcSource sum{r.frequency, r.magnitude, r.phase};
            ok = CalcTwoCurves(sum, curves[k], CurveOperation::Add, r);
        }
        // A failed step ends the loop early (ok is false) and marks the run as an error instead of
        // timing it.
        if (!ok) state.SkipWithError("the sum failed");
        benchmark::DoNotOptimize(r.magnitude.Data());
    }
}
BENCHMARK(BM_AddFourCurves100k)->Unit(benchmark::kMillisecond);

void BM_AverageFourCurves100k(benchmark::State& state) {
    const std::vector<CalcSource> curves = FourCurves();
    const CalcSource* p[] = {&curves[0], &curves[1], &curves[2], &curves[3]};
    for (auto _ : state) {
        CalcResult r;
        // The registration passes Arg(0) and Arg(1), so this measures the complex and the
        // non-complex average as two separate runs.
        if (!AverageCurves(p, state.range(0) != 0, r)) state.SkipWithError("the average failed");
        benchmark::DoNotOptimize(r.magnitude.Data());
    }
}
BENCHMARK(BM_AverageFourCurves100k)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_TailCorrection100k(benchmark::State& state) {
    const CalcSource c = MakeCurve(100000, 20.0, 20000.0, 1e-4);
    sonbex::curves::ImpedanceSet z;
    z.frequency = c.frequency;
    z.magnitude = c.magnitude;
    z.phase = c.phase;
    for (auto _ : state) {
        // ZTailCorrection gets `work`, not `z`, so every iteration starts from the same
        // uncorrected data.
        sonbex::curves::ImpedanceSet work = z;
        if (!ZTailCorrection(work, {10.0, 40.0, 30000.0, 15000.0, 3.0})) state.SkipWithError("failed");
        benchmark::DoNotOptimize(work.magnitude.Data());
    }
}
BENCHMARK(BM_TailCorrection100k)->Unit(benchmark::kMillisecond);

}  // namespace

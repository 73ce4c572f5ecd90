// The importer and the plain exports: a 100k-line FRD text classified and
// parsed (the result vectors only, no minimum phase), and 100k points
// exported as frequency-response text, impedance text and impulse text.

#include "Sonbex/Curves/Export.h"
#include "Sonbex/Curves/YImportCurve.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

namespace {

using namespace sonbex::curves;

// This one count sizes every data set here, and the import check compares the parsed point count
// with it.
constexpr int kPoints = 100000;

// The text is a comment line starting with '*', then one line per point: frequency, level and
// phase (wrapped to ±180), tab-separated and ending in CRLF. The frequencies run from 10 Hz to 20
// kHz on a logarithmic axis.
std::string FrdText() {
    std::string text = "* 100k points\r\n";
    // 96 bytes is well above the longest line written here, which is about 30 characters.
    char line[96];
    for (int i = 0; i < kPoints; ++i) {
        const double f = 10.0 * std::pow(2000.0, i / (kPoints - 1.0));
        std::snprintf(line, sizeof line, "%.4f\t%.4f\t%.4f\r\n", f, 85.0 + std::sin(i * 0.01),
                      std::remainder(-f * 0.01, 360.0));
        text += line;
    }
    return text;
}

void BM_ImportFrd100k(benchmark::State& state) {
    // The text is built once, outside the timed loop.
    const std::string text = FrdText();
    for (auto _ : state) {
        YImportCurve r;
        // The check fails if the import fails or if the point count differs from kPoints. That
        // catches lines lost while parsing.
        if (!r.ImportBytes(text, "big.frd") || r.frequency.Size() != kPoints)
            state.SkipWithError("import failed");
        benchmark::DoNotOptimize(r.magnitude.Data());
    }
    // Giving the byte count lets the report show the parse rate as throughput as well as time.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ImportFrd100k)->Unit(benchmark::kMillisecond);

void BM_ExportFrequencyText100k(benchmark::State& state) {
    YDoubleVec f(kPoints), m(kPoints), p(kPoints);
    for (int i = 0; i < kPoints; ++i) {
        f[i] = 10.0 * std::pow(2000.0, i / (kPoints - 1.0));
        m[i] = 85.0 + std::sin(i * 0.01);
        // Unlike the degrees in the FRD text, this phase is in radians, wrapped into [−π, π].
        p[i] = std::remainder(-f[i] * 1e-4, 2 * M_PI);
    }
    YFreqGraphCurve set;
    CurveInput in;
    in.frequency = &f;
    in.magnitude = &m;
    in.phase = &p;
    // The set is filled once, before the loop. If it fails, SkipWithError stops the loop from
    // running, so no time is reported for an empty set.
    if (!set.SetCurves("b", nullptr, in, nullptr, 0, true)) state.SkipWithError("set");
    for (auto _ : state) benchmark::DoNotOptimize(FrequencyResponseText(set, PhaseVariant::Measured));
}
BENCHMARK(BM_ExportFrequencyText100k)->Unit(benchmark::kMillisecond);

void BM_ExportImpedanceText100k(benchmark::State& state) {
    ImpedanceSet s;
    s.frequency = YDoubleVec(kPoints);
    s.magnitude = YDoubleVec(kPoints);
    s.phase = YDoubleVec(kPoints);
    for (int i = 0; i < kPoints; ++i) {
        s.frequency[i] = 10.0 * std::pow(2000.0, i / (kPoints - 1.0));
        s.magnitude[i] = 6.0 + std::sin(i * 0.001);
        s.phase[i] = 0.5 * std::cos(i * 0.001);
    }
    for (auto _ : state) benchmark::DoNotOptimize(ImpedanceText(s, false));
}
BENCHMARK(BM_ExportImpedanceText100k)->Unit(benchmark::kMillisecond);

void BM_ExportImpulseText100k(benchmark::State& state) {
    YDoubleVec x(kPoints);
    // This is a decaying sine of 100k samples, exported at a stated rate of 48 kHz.
    for (int i = 0; i < kPoints; ++i) x[i] = std::sin(i * 0.37) * std::exp(-i * 1e-4);
    for (auto _ : state) benchmark::DoNotOptimize(ImpulseText(x, 48000.0, false));
}
BENCHMARK(BM_ExportImpulseText100k)->Unit(benchmark::kMillisecond);

}  // namespace

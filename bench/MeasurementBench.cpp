// The impulse-to-frequency computation of a 1 s impulse at 48 kHz (automatic
// FFT size, 48 points per octave, minimum phase and group delays; target
// below 30 ms), and a whole simulated 1 s log-sweep measurement on the
// simulated card (target below 0.5 s).

#include "Platform/RecordingPrompt.h"
#include "Sonbex/Measurement/MeasRun.h"
#include "Sonbex/Measurement/YStdAnalyzer.h"
#include "Sonbex/PostProcessing/PIRAnalyzer.h"
#include "Sonbex/Shell/GlobalConfig.h"
#include "Waveform/YWaveformModules.h"
#include "YWave/Sim/YSimCard.h"
#include "YWave/Sim/YSimDevices.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

using namespace sonbex;

void BM_AnalyseOneSecondImpulse(benchmark::State& state) {
    const int n = 48000;
    YDoubleVec pir(n);
    // A decaying resonance after 100 samples of delay.
    for (int i = 100; i < n; ++i)
        pir[i] =
            std::exp(-(i - 100) / 2000.0) * std::cos(2 * 3.141592653589793 * 440.0 * (i - 100) / 48000.0);
    postprocessing::PirSettings s;
    s.sampleRate = 48000;
    s.timeWindow = 1.0;
    s.pointsPerOctave = 48;
    s.windowType = 2;
    s.halfWindow = true;
    postprocessing::YPIRAnalyzer a;
    YDoubleVec axis, mag, phase, minPhase, gd, minGd;
    for (auto _ : state) {
        postprocessing::PirSettings run = s;
        benchmark::DoNotOptimize(a.Analyse(pir, run, axis, mag, phase, &minPhase, &gd, &minGd, false));
    }
    state.counters["fft_exponent"] = a.LastFftExponent();
}
BENCHMARK(BM_AnalyseOneSecondImpulse)->Unit(benchmark::kMillisecond);

void BM_SimulatedSweepMeasurement(benchmark::State& state) {
    YWaveformModules modules{YWaveformModules::Options{}};
    modules.Init(48000, 2, 2, 16, 1, 0.5, 0.5);
    measurement::MeasConfig settings;
    settings.SetF64(measurement::off::kSampleRate, 48000);
    settings.SetU16(measurement::off::kModuleId, 1003);  // the log sine sweep, about 1 s by default
    settings.SetU16(measurement::off::kAverages, 1);
    settings.SetF64(measurement::off::kLevelA, 0.5);
    settings.SetF64(measurement::off::kLevelB, 0.5);
    platform::RecordingPrompt prompt;
    for (auto _ : state) {
        YSimCardConfig c;
        c.latencySamples = 64;
        c.deviceUnderTest = [](double rate) {
            return std::make_unique<YSimClosedBox>(YSimClosedBoxParams{}, rate);
        };
        YSimCard card(c);
        measurement::MeasureRequest r;
        r.settings = settings;
        r.devices = &card;
        r.modules = &modules;
        r.prompt = &prompt;
        shell::CollectingResultSink sink;
        measurement::YStdAnalyzer analyzer(sink, shell::kOpenFrequencyWindow);
        measurement::MeasRun run(std::move(r));
        benchmark::DoNotOptimize(run.Run(analyzer));
    }
    state.counters["stimulus_frames"] = modules.Find(1003) ? modules.Find(1003)->GetFrameCount() : 0;
}
BENCHMARK(BM_SimulatedSweepMeasurement)->Unit(benchmark::kMillisecond);

}  // namespace

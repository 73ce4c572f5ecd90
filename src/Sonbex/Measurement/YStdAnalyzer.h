#pragma once
// The analyzer of every normal measurement: frequency responses (from a
// module's transfer function, or from its impulse response through the
// impulse-to-frequency computation), impulse responses, impedance curves
// (with the jig's calculation and its calibration; two curves for the T/S
// types) and polar data sets, handed to the result sink with the routing
// switches of the run's snapshot. Magnitudes stay linear until the
// impedance calculation has used them; they become dB only for frequency
// curves.
//
// Threads: the measurement thread; the sink may be called from it.

#include "Sonbex/Measurement/YAnalyzerBase.h"
#include "Sonbex/Measurement/YMicComp.h"
#include "Sonbex/Shell/ResultSink.h"
#include "YLib/YSmooth.h"

#include <filesystem>
#include <memory>

namespace sonbex::platform {
class SettingsStore;
}

namespace sonbex::measurement {

// What the analysis does to its results beyond the stimulus's own analysis,
// taken when the run starts. Whether each applies is the settings record's
// choice: the microphone flag, and the analyzer flags for the adaptive
// impulse filter and the smoothing of responses and of impedance curves.
struct AnalyzerProcessing {
    std::filesystem::path calibrationDir;           // the impedance calibrations; empty: none applied
    std::shared_ptr<const MicResponse> microphone;  // the compensation in force; null: none
    int smoothFraction = 3;                         // 1/N octave
    int smoothMethod = YSmooth::kAverage;
    int pirFilterMethod = 0;  // of the adaptive impulse filter
};

// The smoothing and impulse-filter choices last made in the program's
// dialogs, as the settings store keeps them; the rest left empty.
AnalyzerProcessing AnalyzerProcessingFromStore(platform::SettingsStore& store);

class YStdAnalyzer : public YAnalyzerBase {
public:
    // `routingFlags`: the global flags of the run's snapshot.
    YStdAnalyzer(shell::IResultSink& sink, std::uint32_t routingFlags, AnalyzerProcessing processing = {});

    // What was delivered (and taken) by the last analysis.
    int Delivered() const { return delivered_; }

protected:
    bool AnalyzeMeasurement() override;

private:
    bool AnalyzePolar();
    bool AnalyzeImpedance();
    bool AnalyzeResponse();
    bool Deliver(shell::ResultKind kind, std::shared_ptr<const shell::IResultData> data);
    // A module's frequency response, or the impulse's through Analyse; the
    // magnitude in dB. False after a reported failure.
    bool Response(const ResponseList& r, YDoubleVec& axis, YDoubleVec& mag, YDoubleVec& phase);
    // The microphone compensation and the smoothing of a frequency response
    // (magnitude in dB, phase in radians, further curves plain), as the
    // settings choose.
    void Finish(const YDoubleVec& axis, YDoubleVec& mag, YDoubleVec& phase,
                std::initializer_list<YDoubleVec*> further = {}) const;
    // The adaptive filter on an impulse response, when the settings choose it.
    void Clean(YDoubleVec& pir) const;

    shell::IResultSink& sink_;
    std::uint32_t flags_;
    AnalyzerProcessing processing_;
    int delivered_ = 0;
};

}  // namespace sonbex::measurement

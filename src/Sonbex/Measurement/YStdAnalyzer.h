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
#include "Sonbex/Shell/ResultSink.h"

#include <filesystem>
#include <functional>

namespace sonbex::measurement {

class YStdAnalyzer : public YAnalyzerBase {
public:
    // `routingFlags`: the global flags of the run's snapshot; `calibrationDir`:
    // where the impedance calibrations live (empty: none are applied).
    YStdAnalyzer(shell::IResultSink& sink, std::uint32_t routingFlags,
                 std::filesystem::path calibrationDir = {});

    // Optional post-processing of a frequency response before delivery (the
    // microphone compensation and smoothing of the settings), in place on
    // magnitude (dB) and phase.
    std::function<void(const YDoubleVec& frequency, YDoubleVec& magnitude, YDoubleVec& phase)> compensate;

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

    shell::IResultSink& sink_;
    std::uint32_t flags_;
    std::filesystem::path calibrationDir_;
    int delivered_ = 0;
};

}  // namespace sonbex::measurement

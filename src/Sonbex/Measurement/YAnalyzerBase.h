#pragma once
// The analysis after a run: the passes the run produced are loaded one by
// one from their recordings and handed to the stimulus module's own
// analysis, which gives back the tagged result list of the stimulus
// interface (impulse responses, or a frequency axis with magnitude, phase
// and distortion curves). The concrete analyzers decide what becomes of
// them: YStdAnalyzer delivers data sets to the result sink; the calibration
// analyzers keep their vectors for their procedures.
//
// Threads: the measurement thread, after the last pass (the engine's
// recordings stay until the next run or the engine's end).

#include "Sonbex/Curves/AcquireDate.h"
#include "Sonbex/Curves/SettingsBlock.h"
#include "Sonbex/Measurement/ImpedanceSettings.h"
#include "Sonbex/Measurement/MeasConfig.h"
#include "Sonbex/PostProcessing/PIRAnalyzer.h"
#include "Sonbex/PostProcessing/YImpedanceCalc.h"
#include "Waveform/IWaveform.h"

#include <string>
#include <vector>

namespace sonbex::platform {
class IPrompt;
}

namespace sonbex::measurement {

class YMeasEngine;

inline constexpr const char* kAnalysisFailed = "Failed to analyze the measurement data ! ";
inline constexpr const char* kPirAnalysisFailed = "Failed to analyze the PIR ! \nCheck your settings ! ";
inline constexpr const char* kWindowInitFailed = "Failed to initialize the measurement window ! ";
inline constexpr const char* kCouldntCreateWindow = "Could'nt create a window ! ";
inline constexpr const char* kPassNotLoaded = "Failed to load the recording of a measurement pass ! ";

// The passes a run of these settings produces: 2 for the T/S types, the
// polar plan's count for the polar types, else 1.
int PassesFor(const MeasConfig& settings);

class YAnalyzerBase : public postprocessing::YPIRAnalyzer {
public:
    // Records the time, works out the passes, sets the impedance mode, runs
    // AnalyzeMeasurement and releases the recordings and the module's
    // analysis data. False for a null engine or a failed analysis.
    bool Analyze(const std::string& title, YMeasEngine* engine);

    int Passes() const { return passes_; }
    // What the last analysis has to tell beyond its results (a log sweep too
    // short for every harmonic asked for), else empty.
    const std::string& Notice() const { return notice_; }
    const curves::AcquireDate& Date() const { return date_; }

protected:
    virtual bool AnalyzeMeasurement() = 0;

    // The pass file into one float vector per input channel. False (the
    // list emptied) when the file cannot be read.
    bool LoadRecording(int pass);
    void ReleaseRecording();
    // Loads the pass, lets the module analyse it and releases the
    // recording. False when either fails.
    bool AnalysePass(int pass, ResponseList& out);

    // The window, start and axis settings of the run.
    postprocessing::PirSettings Pir() const;
    const MeasConfig& Settings() const;
    curves::SettingsBlock Block() const;
    platform::IPrompt& Prompt() const;
    void Report(const char* text) const;

    // Frequency-response results of a module: the tagged entries of the
    // first (measured) channel; `which` 1 takes the second pair (the
    // reference channel of a two-channel analysis).
    static bool IsTransfer(const ResponseList& r) {
        return !r.empty() && r[0].tag == ResponseEntry::kFrequency;
    }
    static const YDoubleVec* Entry(const ResponseList& r, int tag, int which = 0);

    YMeasEngine* engine_ = nullptr;
    std::string title_;
    int passes_ = 0;
    std::string notice_;
    curves::AcquireDate date_;
    std::vector<std::vector<float>> recordings_;
};

}  // namespace sonbex::measurement

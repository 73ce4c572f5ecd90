#pragma once
// "Compute FFT...": the frequency response of a stored impulse response,
// computed with the impulse's own settings (as the dialog leaves them, or
// as stored for the quick FFT button) on a logarithmic axis, with magnitude,
// phase, minimum phase, group delay and minimum group delay. The settings a
// file brings are limited first (start frequency above 0, FFT exponent
// automatic or 10..20, window 0..6, a time window inside the impulse, an
// offset inside it); Auto mode's start and the flags go back into the
// impulse's settings.
//
// Threads: any; one object per computation.

#include "Sonbex/Curves/CurveResults.h"
#include "Sonbex/PostProcessing/PIRAnalyzer.h"
#include "Sonbex/Shell/ResultSink.h"

#include <memory>
#include <string>

namespace sonbex::postprocessing {

inline constexpr const char* kStartBelowStop = "The start frequency must be lower than the stop frequency ! ";
inline constexpr const char* kUntitled = "Untitled";

// The stored settings as the computation takes them: clamped, the axis
// logarithmic (the table and linear flags are not used).
PirSettings FftSettingsOf(const curves::SettingsBlock& settings, int impulseSamples);

class CalcFFT : public YPIRAnalyzer {
public:
    // The computation with `settings` (already edited: the dialog's values,
    // or FftSettingsOf for the quick button). On success the result carries
    // a copy of `block` with the start offset and the analyzer flags that
    // the analysis used, and `block` is updated the same way. Null when the
    // impulse cannot be analysed.
    std::shared_ptr<curves::FrequencyResult> Compute(const YDoubleVec& pir, PirSettings settings,
                                                     curves::SettingsBlock& block);

    // Computes and hands the result to the sink as a frequency response,
    // titled (or "Untitled"), with an all-zero date. False when nothing was
    // added.
    bool ComputeAndDeliver(const curves::ImpulseRecord& pir, const PirSettings& settings,
                           curves::SettingsBlock& block, shell::IResultSink& sink,
                           std::uint32_t routingFlags);
};

// Writes the edited settings into a block: start mode, window index, half
// window and add-delay flags, start offset, time window, axis; the linear
// and table flags of the generator cleared.
void StoreFftSettings(const PirSettings& settings, curves::SettingsBlock& block);

}  // namespace sonbex::postprocessing

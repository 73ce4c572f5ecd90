#pragma once
// The sound card's linearity calibration: two loop-back measurements of the
// card itself (output cable-connected to input 1), one in the time domain
// (white MLS) and one in the frequency domain (log sine sweep up to
// round(0.49896 x rate)), each kept as the card's transfer spectrum, scaled
// to 1 at min(rate / 8, 1000 Hz), in a file per hardware setting:
//   <folder>/LC_<out>_<in>_<line>_<rate>_<bits>_<flags & 15>_<t|f>.lcl
// with the stored devices (0 the default, n device n-1) and input line.
//
// The stimulus modules ask it (as their ICalibration) for the correction of
// their transform size: the time-domain one for the impulse modules (flags
// 1), the frequency-domain one for the sweeps and tones (flags 0), resampled
// from the stored size when the sizes differ. It answers only while the
// settings in force have "Use linearity calibration" on and the file exists.
//
// .lcl layout (little-endian): "SXLC", u32 version 1, f64 sample rate, u32 n
// (a power of two, 8 ... 2^24), then n/2 + 1 bins of (f64 re, f64 im); the
// count is checked against the file size before anything is allocated.
//
// Threads: CompensationSpectrum may be called from any thread; it reads an
// immutable snapshot that Configure and Suspend swap whole. Run belongs to
// the calibration's thread.

#include "Sonbex/Measurement/CalibrationRunner.h"
#include "Sonbex/Measurement/MeasConfig.h"
#include "Waveform/ICalibration.h"
#include "YLib/YComplexVec.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class YWaveformModules;
namespace sonbex::platform {
class IPrompt;
}

namespace sonbex::measurement {

// One stored loop-back response.
struct LinearitySpectrum {
    double sampleRate = 0;
    int bins = 0;                // n, a power of two
    std::vector<YComplex> half;  // bins 0 ... n/2
};
std::string EncodeLinearity(const LinearitySpectrum& s);
bool DecodeLinearity(std::string_view bytes, LinearitySpectrum& out);
// The spectrum on 2^order bins: the stored one when the sizes agree, else
// interpolated (magnitude linearly, phase by the step between neighbours).
bool ResampleLinearity(const LinearitySpectrum& s, int order, YComplexVec& out);

// "LC_0_0_0_44100_16_1_t.lcl" for devices 0/0, line 0, 44100 Hz, 16 bits,
// flags 1, time domain.
std::string LinearityFileName(const MeasConfig& config, bool timeDomain);

// Replaces the files `first` and `second` as one change: true when both new
// contents are in place; false (with `error`) when both targets are as they
// were, a missing one still missing. Leaves no temporary file behind.
bool CommitPair(const std::filesystem::path& first, std::string_view firstBytes,
                const std::filesystem::path& second, std::string_view secondBytes, std::string& error);

inline constexpr const char* kLinearityConnect =
    "Have you connected a cable between input and output and adjusted the levels ? ";
inline constexpr const char* kLinearitySuccess = "The calibration procedure was successful ! ";
inline constexpr const char* kLinearitySaveFailed = "Couldn't save the calibration to the disk ! ";
inline constexpr const char* kLinearityFailed =
    "The calibration procedure failed, please check your settings and hardware ! ";

class YCalibrate : public ICalibration {
public:
    explicit YCalibrate(std::filesystem::path folder);

    std::filesystem::path FilePath(const MeasConfig& config, bool timeDomain) const;
    bool Exists(const MeasConfig& config, bool timeDomain) const;

    // The settings the next runs use: loads the two files of that hardware
    // setting when "Use linearity calibration" is on.
    void Configure(const MeasConfig& config);
    // While suspended (the calibration measuring itself) nothing is answered.
    void Suspend(bool on);

    bool CompensationSpectrum(int order, int flags, YComplexVec& out) override;

    // The procedure: asks kLinearityConnect, measures both stages through
    // `runner`, and only when both succeeded replaces the pair of files (a
    // failure in either keeps the old pair). `status` hears the status texts.
    // Reports the outcome through `prompt` and returns whether it succeeded.
    enum class Outcome { Done, Refused, Failed, SaveFailed };
    Outcome Run(ICalibrationRunner& runner, YWaveformModules& modules, const MeasConfig& config,
                platform::IPrompt& prompt, const std::function<void(const std::string&)>& status = {});

    // One stage alone: the normalised transfer spectrum of the card.
    static bool MeasureStage(ICalibrationRunner& runner, YWaveformModules& modules, const MeasConfig& config,
                             bool timeDomain, LinearitySpectrum& out, std::string& error);

    // Why the last Run failed (for the headless program and the log).
    const std::string& LastError() const { return lastError_; }

private:
    struct State {
        bool suspended = false;
        std::shared_ptr<const LinearitySpectrum> time, freq;
    };
    std::filesystem::path folder_;
    std::shared_ptr<const State> state_;
    std::string lastError_;
};

}  // namespace sonbex::measurement

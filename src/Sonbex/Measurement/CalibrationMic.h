#pragma once
// The microphone calibrator: the response of an unknown microphone derived
// from a calibrated (reference) one. Both are measured in turn in the same
// place with the dual-channel transfer (the drive on input 2 as reference);
// the unknown's response is the reference's plus the difference of the two
// measurements, point by point on the reference file's frequencies,
// referred to its value at the first point at or above 1 kHz. Its
// sensitivity follows from the reference's and the difference at that point,
// so the written .DAT reads back to the right absolute level.
//
// Threads: the calibration's thread.

#include "Sonbex/Measurement/CalibrationRunner.h"
#include "Sonbex/Measurement/MeasConfig.h"
#include "Sonbex/Measurement/YMicComp.h"

#include <filesystem>
#include <optional>
#include <string>

class YWaveformModules;
namespace sonbex::platform {
class IPrompt;
}

namespace sonbex::measurement {

inline constexpr const char* kMicRateTooLow = "The sample rate must be 44.1 kHz or higher ! ";
inline constexpr const char* kMicNeedsDual =
    "You must use Dual Channel FFT mode when calibrating microphones ! ";
inline constexpr const char* kMicUnsaved =
    "You havn't saved the last calibration, do you want to save it before you continue ? ";
inline constexpr const char* kMicConnectReference =
    "Connect the calibrated microphone. \n\nNote: You should have at least a 10 dB headroom.\n\nPress "
    "<Enter> "
    "when finished...";
inline constexpr const char* kMicConnectUnknown =
    "Disconnect the calibrated microphone and and connect the new unknown microphone. \n\nPress <Enter> when "
    "finished...";
inline constexpr const char* kMicMeasureFailed =
    "The measurement failed, please check your settings and hardware ! ";
inline constexpr const char* kMicSaveFailed = "Couldn't create the new microphone calibration file ! ";
inline constexpr const char* kMicTooFewPoints =
    "The calibration file needs at least two points of different frequencies above 0 Hz ! ";

// Empty when the calibrator can open with these settings, else the message.
std::string CheckMicCalibratorSettings(const MeasConfig& config);
// "This calibration file require a sample rate that is > 44192 Hz ! ..."
std::string MicRateMessage(double highestFrequency);

class YMicCalibrator {
public:
    // Reads the reference microphone's file; empty on success, else the
    // message (the file is then refused and the previous one kept).
    std::string LoadReference(const std::filesystem::path& file, double sampleRate, double sensitivity = 0);
    std::string UseReference(MicResponse reference, double sampleRate);
    const std::optional<MicResponse>& Reference() const { return reference_; }
    int OneKilohertzIndex() const { return oneKhz_; }

    // The two measurements as magnitude (linear) and phase (radians) on any
    // frequency axis; they are interpolated onto the reference's axis.
    struct Measurement {
        std::vector<double> frequency, magnitude, phase;
    };
    bool Derive(const Measurement& reference, const Measurement& unknown);
    // The last derived microphone (sensitivity in V/Pa); empty before one.
    const std::optional<MicResponse>& Result() const { return result_; }
    bool Saved() const { return saved_; }
    // The user chose not to save the last result: the next Go does not ask.
    void ForgetUnsaved() { saved_ = true; }
    bool Save(const std::filesystem::path& file);

    // "Go": asks for each microphone in turn and measures through `runner`
    // (the log sine sweep over the reference's range, dual channel). When
    // the last result is unsaved the user is asked first; a Yes saves it to
    // `saveTo`. False when cancelled or failed (reported through `prompt`).
    bool Go(ICalibrationRunner& runner, YWaveformModules& modules, const MeasConfig& config,
            platform::IPrompt& prompt, const std::filesystem::path& saveTo = {});

private:
    std::optional<MicResponse> reference_;
    std::optional<MicResponse> result_;
    int oneKhz_ = 0;
    bool saved_ = true;
};

}  // namespace sonbex::measurement

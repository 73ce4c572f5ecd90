#pragma once
// The sound card's level calibration (the wizard of "Calibration - Step ..."
// pages): relates digital full scale to volts with a voltmeter.
//
// The test signal is a 1 kHz sine at digital full scale; the output voltage
// reference (Vref) is its RMS voltage at full output. The output control is
// then set to half and a quarter of its range and the voltmeter read again:
// when the drops in dB are the same number of dB per control unit at both
// settings (within 0.2 dB), the mixer follows a dB law of that step size;
// otherwise the mixer's own law of its control (linear, cubic, a card's
// table) is kept and the step is 0. The loop-back input gain is the recorded
// level of the sine over the level played, averaged over the settings that
// did not clip.
//
// Around the wizard the mixer keeps its calibration file consistent: Begin
// moves the current file aside ("name_") and applies the defaults, Finish
// writes the new values into the record and the .mcl file, Cancel restores
// the file that was moved aside. A file left aside by an interrupted wizard
// is put back by the mixer the next time it loads a calibration.
//
// Threads: the calibration's thread (the mixer may be shared, it guards
// itself).

#include "Sonbex/Measurement/CalibrationRunner.h"
#include "Sonbex/Measurement/MeasConfig.h"
#include "YWave/YMixer.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace sonbex::measurement {

inline constexpr const char* kLevelStep1Text =
    "This test require a DMM with RMS AC voltage mode. You will also need a stereo cable that you connect "
    "between the output and input on your soundcard, and the left channel must also be connected to the DMM "
    "so you can measure the output voltage (use a splitter cable).\r\n\r\nPress Next to continue...";
inline constexpr const char* kLevelSignalNote =
    "The test signal is a 1 kHz sine at digital full scale: its RMS voltage at full output is the output "
    "voltage reference.";
inline constexpr const char* kLevelEnterVolts = "Enter measured value (Volt RMS)";
inline constexpr const char* kLevelInputGainText =
    "Calibrating input gain...\n\nAbort with the Escape key...";
inline constexpr const char* kLevelInputGainFailed = "Failed to calibrate the input gain ! ";
inline constexpr const char* kLevelNoInputControl =
    "Your mixer has no input level setting available !\n\nThis means that you have to set the input gain "
    "manually\nlike on Terratec EWX2496...";
// The wizard's own text for a card that cannot be opened or started (a run
// that fails later is the engine's kWaveEngineError).
inline constexpr const char* kLevelWaveEngineInitError = "Wave engine initialization error ! ";
inline constexpr const char* kNoSamplesRecorded =
    "No samples has been recorded ! \n\nCheck your soundcard settings... ";

inline constexpr const char* kLevelSetupTitle = "Calibration - Step 1";
inline constexpr const char* kLevelInputGainTitle = "Calibration - Input Gain";
inline constexpr const char* kLevelFinalTitle = "Calibration - Final";
inline constexpr const char* kLevelMaxOutput = "Averaged max output (Volt RMS)";
inline constexpr const char* kLevelAveragedGain = "Averaged input gain (ratio)";
inline constexpr const char* kLevelStepSize = "Output slider step size (dB)";

// The mixer's view of the record: devices, input line, mixers and flags (the
// calibration values stay the mixer's, which reads them from its .mcl).
YMixerHardware MixerHardwareOf(const MeasConfig& config, YMixerHardware base);
// The choices the "Level's" window makes (input line, input and output
// mixer) into the record; the changed bit is set when one differs.
void StoreMixerChoice(const YMixerHardware& hardware, MeasConfig& config);

// What the wizard tells the user of a failed step: the runner's reasons
// become kLevelWaveEngineInitError or kNoSamplesRecorded, the wizard's own
// texts stay, and a cancelled run says nothing (empty).
std::string LevelRunMessage(const std::string& error);

// "Calibration - Step 2 (Full output level)", "... Step 3 (Half output
// level)", "... Step 4 (Quarter output level)".
std::string LevelStepTitle(int step);

// One output setting of the wizard.
struct LevelStep {
    double fraction = 1;                  // of the control's range
    std::uint32_t value = 0;              // the control's value
    std::uint32_t unitsBelowMax = 0;      // control units below its maximum
    double predicted = 1;                 // the amplitude the control's own law gives (relative to full)
    double volts = 0;                     // read on the voltmeter, V RMS
    std::array<double, 2> recordedRms{};  // the loop-back inputs, full-scale units
};

struct LevelFit {
    double outputVoltageReference = 0;  // V RMS of a full-scale sine at full output
    double inputGain = 0;               // recorded over played full-scale level; 0 when unknown
    double stepDb = 0;                  // dB per control unit; 0 the control's own law
    bool ok = false;
};
// Needs the full-output step first and at least one more.
LevelFit FitLevelCalibration(const std::vector<LevelStep>& steps);

class CalSoundcardGuide {
public:
    CalSoundcardGuide(YMixer& mixer, ICalibrationRunner& runner, CalibrationCard card);

    // Moves the current calibration aside, ends a running level test, loads
    // the "SPL" preset and locks the pan sliders.
    void Begin();
    // Step 0 full, 1 half, 2 quarter: sets the output control and plays the
    // test signal (its loop-back level is recorded). False with the message.
    bool PlayStep(int step, std::string& error);
    void EnterVolts(int step, double volts);
    const std::vector<LevelStep>& Steps() const { return steps_; }
    // The input page: whether the mixer has an input level control (else
    // kLevelNoInputControl applies and no input setting is recorded).
    bool HasInputControl() const;
    // The "Calibration - Input Gain" page: the output back at full, the test
    // signal played 6 dB below full scale, and the loop-back gain is the
    // level recorded on input 1 over the level played. False (with
    // kLevelInputGainFailed or the run's reason) when nothing usable came back.
    bool CalibrateInputGain(std::string& error);
    double InputGain() const { return inputGain_; }
    // The steps' fit, with the input page's gain when it was measured.
    LevelFit Fit() const;
    // "&Finish": the values into the record (Vref, input full scale, step,
    // the input setting, hardware flag bit 6) and the mixer's file.
    bool Finish(MeasConfig& config);
    // Cancel: the moved file comes back, the record is left as it was.
    void Cancel();

private:
    YMixer& mixer_;
    ICalibrationRunner& runner_;
    CalibrationCard card_;
    std::vector<LevelStep> steps_;
    double inputGain_ = 0;
    bool begun_ = false;
};

}  // namespace sonbex::measurement

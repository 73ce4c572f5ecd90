/*
 * Maps the measurement record to and from the mixer's hardware description, and drives the
 * sound-card level wizard. CalSoundcardGuide shares steps_, inputGain_ and begun_ across its
 * calls. The calls must come in this order: Begin; PlayStep for steps 0 to 2, each followed by
 * EnterVolts; optionally CalibrateInputGain; then Finish or Cancel. FitLevelCalibration turns the
 * played steps and voltmeter readings into Vref, the dB step and the loop-back gain, which Finish
 * writes into the mixer's calibration and the record.
 */
#include "Sonbex/Measurement/CalibrationLevel.h"

#include <algorithm>
#include <cmath>

namespace sonbex::measurement {

namespace {
// The control fraction for each step index: 0 is full, 1 is half and 2 is a quarter.
constexpr double kFractions[] = {1.0, 0.5, 0.25};
constexpr double kSineRms = 0.7071067811865476;  // of a full-scale sine
constexpr double kFitToleranceDb = 0.2;
// The wizard's own error texts, which LevelRunMessage passes through unchanged.
constexpr const char* kNoOutputControl = "the mixer has no output level control";
constexpr const char* kOutputNotSet = "the output level cannot be set";
constexpr const char* kStepsInOrder = "the steps come in order";
constexpr const char* kCancelled = "cancelled";
}  // namespace

// Only the device, line, mixer and flag fields come from the record. Every other field of `hw`,
// such as the calibration values, is kept as passed.
YMixerHardware MixerHardwareOf(const MeasConfig& c, YMixerHardware hw) {
    hw.inputDevice = c.U16(off::kInDevice);
    hw.outputDevice = c.U16(off::kOutDevice);
    hw.inputLine = c.U16(off::kMixerInputLine);
    hw.inputMixer = c.I16(off::kMixerIn);
    hw.outputMixer = c.I16(off::kMixerOut);
    hw.flags = c.HardwareFlags();
    return hw;
}

void StoreMixerChoice(const YMixerHardware& hw, MeasConfig& c) {
    const bool same = c.U16(off::kMixerInputLine) == hw.inputLine && c.I16(off::kMixerIn) == hw.inputMixer &&
                      c.I16(off::kMixerOut) == hw.outputMixer;
    // When all three choices already match, the record and its changed bit are left alone.
    if (same) return;
    c.SetU16(off::kMixerInputLine, std::uint16_t(hw.inputLine));
    c.SetI16(off::kMixerIn, std::int16_t(hw.inputMixer));
    c.SetI16(off::kMixerOut, std::int16_t(hw.outputMixer));
    c.SetChanged(true);
}

std::string LevelRunMessage(const std::string& error) {
    // Checked in this order: a cancel is silent, an error beginning with the no-samples text maps
    // to kNoSamplesRecorded, the wizard's own texts pass through, and anything else becomes the
    // init error.
    if (error == kCancelled) return {};
    if (error.rfind("No samples has been recorded", 0) == 0) return kNoSamplesRecorded;
    for (const char* own : {kLevelInputGainFailed, kNoOutputControl, kOutputNotSet, kStepsInOrder})
        if (error == own) return error;
    return kLevelWaveEngineInitError;
}

std::string LevelStepTitle(int step) {
    static const char* const names[] = {"Full", "Half", "Quarter"};
    // Only the name is clamped, so step 5 reads "Step 7 (Quarter output level)".
    return "Calibration - Step " + std::to_string(step + 2) + " (" + names[std::clamp(step, 0, 2)] +
           " output level)";
}

LevelFit FitLevelCalibration(const std::vector<LevelStep>& steps) {
    LevelFit fit;
    if (steps.size() < 2 || steps[0].fraction != 1.0 || !(steps[0].volts > 0)) return fit;
    const double full = steps[0].volts;
    fit.outputVoltageReference = full;
    // A dB law: the same dB per unit at every setting.
    double sumStep = 0;
    int n = 0;
    bool usable = true;
    for (std::size_t k = 1; k < steps.size(); ++k) {
        const LevelStep& s = steps[k];
        // A step with no reading, or one left at the maximum, rules out the dB law but still
        // counts toward the gain below.
        if (!(s.volts > 0) || s.unitsBelowMax == 0) {
            usable = false;
            continue;
        }
        // Gives the dB per control unit for this step. With 1 V at full, a half step 50 units
        // below max reading 0.5 V gives 6.02 / 50 = 0.120, and a quarter step 100 units below
        // reading 0.25 V gives 12.04 / 100 = 0.120; the mean fits both steps and becomes stepDb.
        // If the quarter reads 0.3 V instead, it gives 0.105 and a mean of 0.1125. The half step
        // then misses its predicted -5.6 dB by 0.4, so stepDb is 0.
        sumStep += -20.0 * std::log10(s.volts / full) / s.unitsBelowMax;
        ++n;
    }
    double step = n > 0 ? sumStep / n : 0.0;
    bool db = usable && n > 0 && step > 0;
    for (std::size_t k = 1; db && k < steps.size(); ++k) {
        const LevelStep& s = steps[k];
        const double predicted = -step * s.unitsBelowMax;
        if (std::abs(20.0 * std::log10(s.volts / full) - predicted) > kFitToleranceDb) db = false;
    }
    fit.stepDb = db ? step : 0.0;
    // The loop-back gain at the settings that neither clipped nor came back
    // too faint for the input's resolution.
    double gain = 0;
    int g = 0;
    for (const LevelStep& s : steps) {
        const double played = kSineRms * s.volts / full;
        // Example: at full output the played level is 0.7071, so a recorded 0.3536 adds a gain of
        // 0.5.
        if (!(played > 0) || !(s.recordedRms[0] > 0.01) || s.recordedRms[0] > 0.69) continue;
        gain += s.recordedRms[0] / played;
        ++g;
    }
    fit.inputGain = g > 0 ? gain / g : 0.0;
    // ok needs only a valid first step; stepDb and inputGain may still be 0.
    fit.ok = true;
    return fit;
}

CalSoundcardGuide::CalSoundcardGuide(YMixer& mixer, ICalibrationRunner& runner, CalibrationCard card)
    : mixer_(mixer), runner_(runner), card_(card) {}

void CalSoundcardGuide::Begin() {
    mixer_.ResetCalibration();
    mixer_.StopLevelTest();
    mixer_.LoadPreset(0);
    YMixerSettings s = mixer_.Settings();
    s.lockedPan = true;
    mixer_.SetSettings(s);
    steps_.clear();
    begun_ = true;
}

bool CalSoundcardGuide::HasInputControl() const {
    MixerLine line;
    return mixer_.Line(YMixerRole::Input, line) && line.Usable();
}

bool CalSoundcardGuide::PlayStep(int step, std::string& error) {
    // A step can be replayed but not skipped: step may equal the number already played. The resize
    // drops that step and every later one before anything can fail.
    if (step < 0 || step > 2 || std::size_t(step) > steps_.size()) {
        error = kStepsInOrder;
        return false;
    }
    steps_.resize(std::size_t(step));
    LevelStep s;
    s.fraction = kFractions[step];
    // The master output carries the step; the PCM control below it stays at
    // its maximum.
    MixerLine master, wave;
    const bool hasMaster = mixer_.Line(YMixerRole::MasterOut, master) && master.Usable();
    const bool hasWave = mixer_.Line(YMixerRole::Wave, wave) && wave.Usable();
    const YMixerRole role = hasMaster ? YMixerRole::MasterOut : YMixerRole::Wave;
    const MixerLine& line = hasMaster ? master : wave;
    if (!hasMaster && !hasWave) {
        error = kNoOutputControl;
        return false;
    }
    if (hasMaster && hasWave) mixer_.SetVolume(YMixerRole::Wave, wave.maximum, wave.maximum);
    const double range = double(line.maximum - line.minimum);
    // Example: a 0 to 65535 control at half gives lround(32767.5) = 32768, which is 32767 units
    // below max.
    s.value = line.minimum + std::uint32_t(std::lround(s.fraction * range));
    s.unitsBelowMax = line.maximum - s.value;
    s.predicted = YMixerFraction(line, s.value);
    if (!mixer_.SetVolume(role, s.value, s.value)) {
        error = kOutputNotSet;
        return false;
    }
    // The step is kept only when the tone played and its loop-back levels were recorded.
    if (!runner_.Tone(1000.0, 1.0, 0.5, card_, s.recordedRms, error)) return false;
    steps_.push_back(s);
    return true;
}

bool CalSoundcardGuide::CalibrateInputGain(std::string& error) {
    for (YMixerRole role : {YMixerRole::MasterOut, YMixerRole::Wave}) {
        MixerLine line;
        if (mixer_.Line(role, line) && line.Usable()) mixer_.SetVolume(role, line.maximum, line.maximum);
    }
    constexpr double kAmplitude = 0.5;
    std::array<double, 2> rms{};
    if (!runner_.Tone(1000.0, kAmplitude, 0.5, card_, rms, error)) return false;
    // Example: 0.3 recorded for the played 0.3536 gives a gain of about 0.85. Any failure leaves
    // inputGain_ unchanged.
    const double gain = rms[0] / (kSineRms * kAmplitude);
    if (!(rms[0] > 1e-4) || rms[0] > 0.69 || !std::isfinite(gain)) {
        error = kLevelInputGainFailed;
        return false;
    }
    inputGain_ = gain;
    return true;
}

LevelFit CalSoundcardGuide::Fit() const {
    LevelFit fit = FitLevelCalibration(steps_);
    // Prefers the input page's measured gain over the one averaged from the steps.
    if (inputGain_ > 0) fit.inputGain = inputGain_;
    return fit;
}

void CalSoundcardGuide::EnterVolts(int step, double volts) {
    // Readings for steps not yet played are ignored.
    if (step >= 0 && std::size_t(step) < steps_.size()) steps_[std::size_t(step)].volts = volts;
}

bool CalSoundcardGuide::Finish(MeasConfig& config) {
    const LevelFit fit = Fit();
    if (!fit.ok) return false;
    YMixerHardware hw = mixer_.Hardware();
    hw.outputVoltageReference = fit.outputVoltageReference;
    if (fit.inputGain > 0) hw.inputFullScale = fit.inputGain;
    hw.stepDb = fit.stepDb;
    hw.calibratedInputSetting = kNoInputSetting;
    MixerLine input;
    std::uint32_t l = 0, r = 0;
    if (mixer_.Line(YMixerRole::Input, input) && input.Usable() && mixer_.GetVolume(YMixerRole::Input, l, r))
        hw.calibratedInputSetting = std::int32_t(std::max(l, r));
    if (fit.stepDb != 0.0)
        hw.flags |= kHwLogCalibration;
    else
        hw.flags &= ~kHwLogCalibration;
    // The output control back at full before the new law takes over.
    for (YMixerRole role : {YMixerRole::MasterOut, YMixerRole::Wave}) {
        MixerLine line;
        if (mixer_.Line(role, line) && line.Usable()) mixer_.SetVolume(role, line.maximum, line.maximum);
    }
    mixer_.SetHardware(hw);
    // A failed save returns with begun_ still set and the record untouched, so Cancel can still
    // restore the moved file.
    if (!mixer_.SaveCalibration()) return false;
    mixer_.SavePreset(mixer_.Mode());
    config.SetF64(off::kLevelVoltRef, hw.outputVoltageReference);
    config.SetF64(off::kInputFullScale, hw.inputFullScale);
    config.SetF64(off::kLevelThird, hw.stepDb);
    config.SetI32(off::kLevelMixer, hw.calibratedInputSetting);
    config.Set(kHwCalibratedLevel, fit.stepDb != 0.0);
    mixer_.SelectLines();
    // Cleared so that a later Cancel does nothing.
    begun_ = false;
    return true;
}

void CalSoundcardGuide::Cancel() {
    if (!begun_) return;
    mixer_.RestoreCalibration();
    mixer_.SelectLines();
    begun_ = false;
}

}  // namespace sonbex::measurement

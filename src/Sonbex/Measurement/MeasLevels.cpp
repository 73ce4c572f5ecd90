/*
 * MixerLevels forwards the run's level calls to the YMixer it holds. PrepareRun picks preset 1 for
 * impedance runs and 0 otherwise, and SaveLevelPreset later saves into that same preset.
 */
#include "Sonbex/Measurement/MeasLevels.h"

#include "YWave/YMixer.h"

namespace sonbex::measurement {

void MixerLevels::PrepareRun(bool impedance) {
    mixer_.StopLevelTest();
    mixer_.SelectLines();
    mode_ = impedance ? 1 : 0;
    mixer_.LoadPreset(mode_);
}

bool MixerLevels::CheckPeaks(const YBlockPeaks& peaks) { return mixer_.CheckPeaks(peaks); }

double MixerLevels::OutputLevel() { return mixer_.GetOutputFraction(); }

bool MixerLevels::SetOutputLevel(double level) { return mixer_.SetOutputVoltage(level, true); }

void MixerLevels::SaveLevelPreset() { mixer_.SavePreset(mode_); }

}  // namespace sonbex::measurement

#pragma once
// The impedance fields of the settings record, as the jig conversion and its
// calibration files take them.

#include "Sonbex/Measurement/MeasConfig.h"
#include "Sonbex/PostProcessing/YImpedanceCalc.h"

namespace sonbex::measurement {

// The jig: its box, method, resistors and divider.
postprocessing::ImpedanceSetup ImpedanceSetupOf(const MeasConfig& settings);
// The analysis setting a jig calibration belongs to.
postprocessing::CalibrationSetting CalibrationSettingOf(const MeasConfig& settings);

}  // namespace sonbex::measurement

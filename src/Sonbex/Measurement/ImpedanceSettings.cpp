/*
 * Copies the impedance-jig and analysis fields of a settings record into the post-processing setup
 * types. Each function reads the record by offset and fills one struct.
 */
#include "Sonbex/Measurement/ImpedanceSettings.h"

namespace sonbex::measurement {

postprocessing::ImpedanceSetup ImpedanceSetupOf(const MeasConfig& c) {
    postprocessing::ImpedanceSetup s;
    s.measurementBox = c.I16(off::kMeasBox);
    s.method = c.I16(off::kZMethod);
    s.r1 = c.F64(off::kCcResistor);
    s.r2 = c.F64(off::kCvResistor);
    s.divider = c.F64(off::kCvRatio);
    return s;
}

postprocessing::CalibrationSetting CalibrationSettingOf(const MeasConfig& c) {
    postprocessing::CalibrationSetting s;
    // The stimulus counts as known only when the module id is nonzero.
    s.stimulusKnown = c.ModuleId() != 0;
    s.stimulusId = c.ModuleId();
    // These are the raw stored device numbers (0 for the default, n for device n-1), not the
    // -1-based InDevice values.
    s.inputDevice = c.U16(off::kInDevice);
    s.outputDevice = c.U16(off::kOutDevice);
    s.sampleRate = c.SampleRate();
    s.bitsPerSample = c.Bits();
    s.fftWindow = c.FftWindow();
    s.halfWindow = c.Has(kAnaHalfWindow);
    // The record stores the window in seconds; the setting takes milliseconds.
    s.timeWindowMs = c.TimeWindow() * 1000.0;
    s.fftSize = c.FftSize();
    s.startHz = c.StartFrequency();
    s.stopHz = c.StopFrequency();
    s.pointsPerOctave = c.PointsPerOctave();
    s.linearSweep = c.Has(kGenLinearSweep);
    s.linearPoints = c.Points();
    // The axis is logarithmic exactly when the sweep is not linear.
    s.logAxis = !c.Has(kGenLinearSweep);
    return s;
}

}  // namespace sonbex::measurement

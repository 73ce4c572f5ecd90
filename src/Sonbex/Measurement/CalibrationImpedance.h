#pragma once
// The impedance-jig calibration: a known resistor measured through the jig
// gives the jig's calibration factor (the resistor over the measured |Z|,
// averaged over the axis). A factor from 0.8 to 1.2 is accepted and the
// calibration file of the exact analysis setting (.zcl, see
// YImpedanceCalc) is replaced by the new one; any other factor, or a failed
// run, leaves the previous calibration as it was.
//
// Threads: Run belongs to the calibration's thread; the rest are pure.

#include "Sonbex/Measurement/CalibrationRunner.h"
#include "Sonbex/Measurement/ImpedanceSettings.h"
#include "Sonbex/Measurement/MeasConfig.h"
#include "Sonbex/PostProcessing/YImpedanceCalc.h"

#include <filesystem>
#include <functional>
#include <string>

class YWaveformModules;
namespace sonbex::platform {
class IPrompt;
}

namespace sonbex::measurement {

inline constexpr const char* kNoSupportedHardware = "There is no supported hardware ! ";
inline constexpr const char* kJigErrorCaption = "Sonbex 3 Error";
inline constexpr const char* kNoCalibrationResistor =
    "You havn't entered a value for the calibration resistor !";
inline constexpr const char* kNoSeriesResistor = "You havn't entered a value for the series resistor !";
inline constexpr const char* kBadDividerRatio = "The divider ratio must be between 0.0001 and 1 !";
inline constexpr const char* kJigFailed = "Calibration failed ! ";

// What the dialog shows when it opens.
struct JigOpening {
    bool usable = true;          // false: kNoSupportedHardware, the dialog closes
    bool seriesEditable = true;  // the series resistor field
    bool ratioEditable = true;   // the divider ratio field and "Calc. &Ratio"
    double seriesOhms = 0, dividerRatio = 1;
};
JigOpening OpenJig(const MeasConfig& config);

struct JigEntry {
    double calibrationOhms = 0, seriesOhms = 0, dividerRatio = 1;
};
// Empty when the entry can be used; else the message, with `field` 0 the
// calibration resistor, 1 the series resistor, 2 the ratio.
std::string CheckJigEntry(const MeasConfig& config, const JigEntry& entry, int* field = nullptr);
// The entry's series resistor (and ratio) stored in the record.
void StoreJigEntry(MeasConfig& config, const JigEntry& entry);

// The ratio of a resistive divider, R3 over R2 + R3 (the "Calc. &Ratio"
// calculator); 0 unless both are above 0.
double DividerRatio(double r2, double r3);

// 0.8 <= factor <= 1.2.
bool JigFactorAccepted(double factor);
std::string JigSuccessText(double factor);
std::string JigRefusedText(double factor);

class YZCalibration {
public:
    struct Result {
        bool measured = false;  // the run and the computation worked
        bool accepted = false;  // the factor was in range and the file written
        double factor = 0;
        std::filesystem::path file;
    };

    explicit YZCalibration(std::filesystem::path calibrationFolder);

    // From a measured impedance curve of the known resistor: the factor, and
    // when accepted the new calibration in place of the old one.
    Result Commit(const MeasConfig& config, const std::vector<double>& frequency,
                  const std::vector<double>& ohms, const std::vector<double>& phase,
                  double calibrationOhms) const;

    // The whole procedure: checks and stores the entry, measures the
    // resistor with the measurement type set to impedance (the type is put
    // back afterwards), commits and reports through `prompt`.
    Result Run(ICalibrationRunner& runner, YWaveformModules& modules, MeasConfig& config,
               const JigEntry& entry, platform::IPrompt& prompt,
               const std::function<void(const std::string&)>& status = {}) const;

private:
    std::filesystem::path folder_;
};

}  // namespace sonbex::measurement

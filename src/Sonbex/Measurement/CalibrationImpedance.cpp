/*
 * Backs the impedance-jig calibration dialog and its run. OpenJig gives the opening state from the
 * record's impedance setup, and CheckJigEntry and StoreJigEntry validate and save the user's
 * entry. YZCalibration::Run does the checks, the measurement and Commit in that order, on a copy
 * of the record whose type is set to impedance. YImpedanceCalc turns the five returned responses
 * into a curve, and Commit averages the factor and writes the calibration file in the folder given
 * at construction.
 */
#include "Sonbex/Measurement/CalibrationImpedance.h"

#include "Platform/IPrompt.h"
#include "Platform/NumberText.h"
#include "Waveform/YWaveformModules.h"

#include <cmath>

namespace sonbex::measurement {

namespace {
constexpr int kSweepModule = 1003;
}

// Method 0 is a fixed box with both fields locked: box 1 gives 470 ohms, boxes 2 and 3 give 68
// ohms, and any other box makes the jig unusable. Method 1 locks only the ratio and takes r1. Any
// other method leaves both fields editable, with r2 and the stored divider.
JigOpening OpenJig(const MeasConfig& c) {
    JigOpening o;
    const auto s = ImpedanceSetupOf(c);
    if (s.method == 0) {
        o.seriesEditable = o.ratioEditable = false;
        if (s.measurementBox < 1 || s.measurementBox > 3) {
            o.usable = false;
            return o;
        }
        o.seriesOhms = s.measurementBox == 1 ? 470.0 : 68.0;
    } else if (s.method == 1) {
        o.ratioEditable = false;
        o.seriesOhms = s.r1;
    } else {
        o.seriesOhms = s.r2;
        o.dividerRatio = s.divider;
    }
    return o;
}

std::string CheckJigEntry(const MeasConfig& c, const JigEntry& e, int* field) {
    const int method = c.I16(off::kZMethod);
    const auto fail = [&](int f, const char* text) {
        if (field) *field = f;
        return std::string(text);
    };
    // The negated comparisons also reject NaN. Checks run in field order, so `field` names the
    // first bad one. Method 0 needs no series resistor, and only method 2 checks the ratio, which
    // must lie in (0, 1]: 0.5 passes, while 0 and 1.5 fail.
    if (!(e.calibrationOhms > 0) || !std::isfinite(e.calibrationOhms)) return fail(0, kNoCalibrationResistor);
    if (method != 0 && (!(e.seriesOhms > 0) || !std::isfinite(e.seriesOhms)))
        return fail(1, kNoSeriesResistor);
    if (method == 2 && !(e.dividerRatio > 0 && e.dividerRatio <= 1)) return fail(2, kBadDividerRatio);
    return {};
}

// Method 0 stores nothing, since its series resistor comes from the box.
void StoreJigEntry(MeasConfig& c, const JigEntry& e) {
    const int method = c.I16(off::kZMethod);
    if (method == 1) c.SetF64(off::kCcResistor, e.seriesOhms);
    if (method == 2) {
        c.SetF64(off::kCvResistor, e.seriesOhms);
        c.SetF64(off::kCvRatio, e.dividerRatio);
    }
}

// Example: r2 = 9 and r3 = 1 give 1 / 10 = 0.1. A zero, negative or non-finite value gives 0.
double DividerRatio(double r2, double r3) {
    if (!(r2 > 0) || !(r3 > 0) || !std::isfinite(r2) || !std::isfinite(r3)) return 0.0;
    return r3 / (r2 + r3);
}

bool JigFactorAccepted(double factor) {
    // The limits themselves count as success; the slack covers a factor that
    // is 0.8 or 1.2 in its four shown decimals.
    return factor >= 0.8 - 1e-9 && factor <= 1.2 + 1e-9;
}

std::string JigSuccessText(double factor) {
    return "Success !!\n\nCalibration factor: " + platform::FormatFixed(factor, 4) + "   ";
}

std::string JigRefusedText(double factor) {
    return "Calibration failed ! \n\nYou have probably selected\nthe wrong hardware setting\nor entered a "
           "wrong "
           "value for\nthe calibration resistor...\n\nCalibration factor: " +
           platform::FormatFixed(factor, 4) + "  ";
}

YZCalibration::YZCalibration(std::filesystem::path calibrationFolder)
    : folder_(std::move(calibrationFolder)) {}

YZCalibration::Result YZCalibration::Commit(const MeasConfig& config, const std::vector<double>& frequency,
                                            const std::vector<double>& ohms, const std::vector<double>& phase,
                                            double calibrationOhms) const {
    Result r;
    const std::size_t n = frequency.size();
    // An empty axis, mismatched lengths, a non-positive resistor or any bad |Z| sample returns the
    // default result, with measured false.
    if (n == 0 || ohms.size() != n || phase.size() != n || !(calibrationOhms > 0)) return r;
    double sum = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (!(ohms[i] > 0) || !std::isfinite(ohms[i])) return r;
        sum += calibrationOhms / ohms[i];
    }
    r.measured = true;
    // The factor is the mean of resistor over |Z|. For example, a 10 ohm resistor read as 9.8 and
    // 10.2 gives (1.0204 + 0.9804) / 2, about 1.0004. An out-of-range factor returns with measured
    // true, accepted false and no file written.
    r.factor = sum / double(n);
    if (!JigFactorAccepted(r.factor)) return r;
    // Written beside the old calibration and renamed over it: a file that
    // cannot be written leaves the old one.
    const postprocessing::YImpedanceCalc calc(ImpedanceSetupOf(config), CalibrationSettingOf(config),
                                              folder_);
    r.file = calc.CalibrationPath(false);
    r.accepted = calc.WriteCalibration(frequency, ohms, phase, calibrationOhms, nullptr, false);
    // A failed write is reported as a failed run, not as a refused factor.
    if (!r.accepted) r.measured = false;
    return r;
}

YZCalibration::Result YZCalibration::Run(ICalibrationRunner& runner, YWaveformModules& modules,
                                         MeasConfig& config, const JigEntry& entry, platform::IPrompt& prompt,
                                         const std::function<void(const std::string&)>& status) const {
    using platform::PromptIcon;
    Result r;
    if (!OpenJig(config).usable) {
        prompt.Show(kNoSupportedHardware, PromptIcon::Error, platform::PromptButtons::Ok, kJigErrorCaption);
        return r;
    }
    if (const std::string why = CheckJigEntry(config, entry); !why.empty()) {
        prompt.Show(why, PromptIcon::Warning);
        return r;
    }
    // The entry goes into the caller's record before measuring, so it stays stored even when the
    // run fails.
    StoreJigEntry(config, entry);
    // The run is an impedance measurement: the impedance level preset and
    // input routing apply. The record's own type is put back afterwards.
    MeasConfig run = config;
    run.SetU16(off::kMeasType, kTypeImpedance);
    IWaveform* m = modules.Find(run.ModuleId());
    // Falls back to module kSweepModule when the configured module is missing or is not a
    // frequency module.
    if (!m || m->GetCategory() != kCategoryFrequency) m = modules.Find(kSweepModule);
    if (!m || !m->SetFormat(run.SampleRate(), 2, 2, run.Bits(), 1, 1.0, 1.0)) {
        prompt.Show(kJigFailed, PromptIcon::Error);
        return r;
    }
    CalibrationCard card = CalibrationCardOf(run);
    card.dualChannel = true;
    card.averages = std::max(1, run.Averages());
    if (status) status("Measuring...");
    ResponseList responses;
    std::string error;
    // Both inputs as they were recorded, on one axis: input 1 across the
    // jig's load, input 2 the drive. The jig formulas take the drive as
    // channel A and the load as channel B.
    m->SetMode(1);
    const bool measured = runner.Measure(*m, card, responses, error);
    m->SetMode(0);
    // Five responses are needed: the axis, then the magnitude and phase of input 1, then those of
    // input 2.
    if (!measured || responses.size() < 5) {
        if (status) status("Idle...");
        prompt.Show(kJigFailed, PromptIcon::Error);
        return r;
    }
    if (status) status("Analyzing...");
    const auto values = [&](int i) {
        return std::vector<double>(responses[i].data.begin(), responses[i].data.end());
    };
    std::vector<double> freq = values(0), b = values(1), pb = values(2), a = values(3), pa = values(4);
    const postprocessing::YImpedanceCalc calc(ImpedanceSetupOf(run), CalibrationSettingOf(run), folder_);
    if (b.size() != freq.size() || pb.size() != freq.size() ||
        !calc.ComputeImpedance(freq, a, pa, b, pb, false, false)) {
        if (status) status("Idle...");
        prompt.Show(kJigFailed, PromptIcon::Error);
        return r;
    }
    // a and pa, as left by ComputeImpedance, go to Commit as the magnitude and phase, together
    // with the impedance-type copy `run`.
    r = Commit(run, freq, a, pa, entry.calibrationOhms);
    if (status) status("Idle...");
    // A failed run or write shows kJigFailed, an accepted factor shows the success text, and an
    // out-of-range factor shows the refusal with its value.
    if (!r.measured)
        prompt.Show(kJigFailed, PromptIcon::Error);
    else if (r.accepted)
        prompt.Show(JigSuccessText(r.factor), PromptIcon::Information);
    else
        prompt.Show(JigRefusedText(r.factor), PromptIcon::Error);
    return r;
}

}  // namespace sonbex::measurement

// The impedance-jig calibration on the simulated card: a known resistor
// behind a constant-current jig.

#include "Sonbex/Measurement/CalibrationImpedance.h"

#include "CalibrationSupport.h"
#include "Sonbex/Measurement/MeasLevels.h"
#include "YWave/Sim/YSimMixer.h"
#include "YWave/YMixer.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace calibration_test;
using namespace sonbex::measurement;
using sonbex::platform::PromptAnswer;

namespace {

// With these values the device under test scales the drive by 8 / 108 ≈ 0.074, the divider of
// resistor and series resistance.
constexpr double kSeries = 100.0, kResistor = 8.0;

// Records the settings each run was given.
class WatchingRunner : public ICalibrationRunner {
public:
    // Holds only a reference, so the wrapped runner must outlive this object.
    explicit WatchingRunner(ICalibrationRunner& inner) : inner_(inner) {}
    bool Measure(IWaveform& s, const CalibrationCard& c, ResponseList& r, std::string& error) override {
        // Records the type before delegating, so types gets one entry per Measure call, in order,
        // whether or not the inner run succeeds.
        types.push_back(c.record.MeasurementType());
        return inner_.Measure(s, c, r, error);
    }
    bool Tone(double f, double a, double s, const CalibrationCard& c, std::array<double, 2>& rms,
              std::string& error) override {
        // Tones are passed through and not recorded.
        return inner_.Tone(f, a, s, c, rms, error);
    }
    std::vector<int> types;

private:
    ICalibrationRunner& inner_;
};

// Reads the whole file as bytes; a file that cannot be opened yields an empty string.
std::string Contents(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct JigRig : Rig {
    JigRig() {
        // The jig's input sees the resistor's share of the drive.
        Device(
            [](double) { return std::make_unique<YSimGainDelay>(kResistor / (kSeries + kResistor), 0.0); });
        // Method 1 lets box 0 run; EntriesAndHardwareAreChecked shows that method 0 with box 0 is
        // refused as unsupported hardware.
        config.SetI16(off::kZMethod, 1);
        config.SetI16(off::kMeasBox, 0);
        config.SetU16(off::kModuleId, 1003);
        // The record starts as a frequency measurement, so the tests can check that the jig's
        // impedance run does not leave its own type in it.
        config.SetU16(off::kMeasType, kTypeFrequency);
        config.SetU16(off::kAverages, 1);
    }
};

TEST(JigCalibration, FactorOfTheExactResistorAndOfWrongSeriesResistors) {
    // An exact run first stores a good calibration; each case then enters a wrong series
    // resistance against the same measured jig.
    JigRig rig;
    YZCalibration jig(rig.dir);
    WatchingRunner runner(rig.runner);
    rig.prompt.Script(PromptAnswer::Ok);
    // The entry is resistor, series resistance and divider ratio, matching fields 0, 1 and 2 that
    // CheckJigEntry reports.
    const auto exact = jig.Run(runner, rig.modules, rig.config, {kResistor, kSeries, 1}, rig.prompt);
    ASSERT_TRUE(exact.measured);
    EXPECT_TRUE(exact.accepted);
    EXPECT_NEAR(exact.factor, 1.0, 5e-4);
    EXPECT_EQ(rig.prompt.Prompts().back().text, JigSuccessText(exact.factor));
    // Fixed format: four decimals followed by trailing spaces.
    EXPECT_EQ(JigSuccessText(1.0), "Success !!\n\nCalibration factor: 1.0000   ");
    // The run was an impedance measurement; the record keeps its own type.
    EXPECT_EQ(runner.types, std::vector<int>{kTypeImpedance});
    EXPECT_EQ(rig.config.MeasurementType(), kTypeFrequency);
    ASSERT_TRUE(fs::is_regular_file(exact.file));
    const std::string good = Contents(exact.file);

    // The series resistor entered 10 % high: the factor is 1 / 1.1, inside
    // the accepted range; 30 % high gives 1 / 1.3, which is refused.
    const struct {
        double entered, factor;
        bool accepted;
    } cases[] = {{1.1, 1 / 1.1, true}, {1.3, 1 / 1.3, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE("series resistor x " + std::to_string(c.entered));
        // Before the refused case the exact bytes are written back, so the later comparison proves
        // the refused run left the file alone rather than matching the accepted 1.1 case's output.
        if (!c.accepted) std::ofstream(exact.file, std::ios::binary) << good;
        rig.prompt.Script(PromptAnswer::Ok);
        const auto r =
            jig.Run(runner, rig.modules, rig.config, {kResistor, kSeries * c.entered, 1}, rig.prompt);
        ASSERT_TRUE(r.measured);
        EXPECT_EQ(r.accepted, c.accepted);
        EXPECT_NEAR(r.factor, c.factor, 5e-4);
        EXPECT_EQ(rig.prompt.Prompts().back().text,
                  c.accepted ? JigSuccessText(r.factor) : JigRefusedText(r.factor));
        // The entered series resistance is saved to the record whether or not the factor is
        // accepted.
        EXPECT_EQ(rig.config.F64(off::kCcResistor), kSeries * c.entered);  // the entry is stored
        // A refused calibration leaves the previous one as it was.
        if (!c.accepted) {
            EXPECT_TRUE(Contents(exact.file) == good);
        }
    }
    EXPECT_TRUE(rig.prompt.Unexpected().empty());
}

TEST(JigCalibration, LimitsOfTheFactor) {
    const struct {
        double factor;
        bool accepted;
    } cases[] = {{0.8, true}, {1.2, true}, {1.0, true}, {0.7999, false}, {1.2001, false}, {0.0, false}};
    for (const auto& c : cases) EXPECT_EQ(JigFactorAccepted(c.factor), c.accepted) << c.factor;

    // Exactly 0.8 and 1.2 through the commit: the file is written.
    JigRig rig;
    YZCalibration jig(rig.dir);
    for (double factor : {0.8, 1.2}) {
        // A measured impedance of kResistor / factor must give back that factor, e.g. 0.8 → 10 Ω →
        // 8 / 10 = 0.8, the same at 100 Hz and 1 kHz.
        const std::vector<double> f{100, 1000}, z{kResistor / factor, kResistor / factor}, p{0, 0};
        const auto r = jig.Commit(rig.config, f, z, p, kResistor);
        EXPECT_TRUE(r.accepted) << factor;
        EXPECT_NEAR(r.factor, factor, 1e-12);
    }
}

TEST(JigCalibration, EntriesAndHardwareAreChecked) {
    JigRig rig;
    int field = -1;
    // field names the offending entry: 0 the resistor, 1 the series resistance, 2 the ratio.
    EXPECT_EQ(CheckJigEntry(rig.config, {0, 100, 1}, &field), kNoCalibrationResistor);
    EXPECT_EQ(field, 0);
    EXPECT_EQ(CheckJigEntry(rig.config, {8, 0, 1}, &field), kNoSeriesResistor);
    EXPECT_EQ(field, 1);
    rig.config.SetI16(off::kZMethod, 2);
    // Under method 2 a ratio of 1.5 is refused and 1.0 passes; an empty string means the entry is
    // accepted, and the field pointer may be omitted.
    EXPECT_EQ(CheckJigEntry(rig.config, {8, 100, 1.5}, &field), kBadDividerRatio);
    EXPECT_EQ(field, 2);
    EXPECT_EQ(CheckJigEntry(rig.config, {8, 100, 1.0}), "");

    const struct {
        int box;
        bool usable;
        double series;
    } boxes[] = {{0, false, 0}, {1, true, 470}, {2, true, 68}, {3, true, 68}};
    rig.config.SetI16(off::kZMethod, 0);
    for (const auto& b : boxes) {
        rig.config.SetI16(off::kMeasBox, std::int16_t(b.box));
        const JigOpening o = OpenJig(rig.config);
        EXPECT_EQ(o.usable, b.usable) << b.box;
        if (b.usable) {
            EXPECT_EQ(o.seriesOhms, b.series) << b.box;
        }
        EXPECT_FALSE(o.seriesEditable);
    }
    rig.config.SetI16(off::kMeasBox, 0);
    YZCalibration jig(rig.dir);
    rig.prompt.Script(PromptAnswer::Ok);
    // With method 0 and box 0 the run stops before measuring, and the only prompt is the hardware
    // error.
    const auto r = jig.Run(rig.runner, rig.modules, rig.config, {8, 100, 1}, rig.prompt);
    EXPECT_FALSE(r.measured);
    ASSERT_EQ(rig.prompt.Prompts().size(), 1u);
    EXPECT_EQ(rig.prompt.Prompts()[0].text, kNoSupportedHardware);
    EXPECT_EQ(rig.prompt.Prompts()[0].caption, kJigErrorCaption);
}

// The jig is measured with the impedance level preset: the runner has the
// mixer select its lines and load the "Z" preset before the run.
TEST(JigCalibration, RunsWithTheImpedanceLevelPreset) {
    // Sets up a real mixer over the simulated card, stores distinct levels in preset 1 and leaves
    // preset 0 loaded with the master at maximum, so only a run that loads preset 1 ends at z.
    JigRig rig;
    YSimMixer simMixer;
    simMixer.Attach(rig.card);
    YMixer mixer({&simMixer}, &rig.card, {rig.dir / "Mixer", rig.dir / "Calibration"});
    YMixerHardware hw;
    hw.inputDevice = hw.outputDevice = 1;
    mixer.SetHardware(hw);
    mixer.SelectLines();
    MixerLine master;
    ASSERT_TRUE(mixer.Line(YMixerRole::MasterOut, master) && master.Usable());
    // The "Z" preset has the master at a third of its range; "SPL" is in force.
    const std::uint32_t z = master.minimum + (master.maximum - master.minimum) / 3;
    ASSERT_TRUE(mixer.SetVolume(YMixerRole::MasterOut, z, z));
    mixer.SavePreset(1);
    mixer.LoadPreset(0);
    // After preset 0 is loaded the master is raised to maximum, so a later reading of z can only
    // come from reloading preset 1.
    ASSERT_TRUE(mixer.SetVolume(YMixerRole::MasterOut, master.maximum, master.maximum));
    ASSERT_EQ(mixer.Mode(), 0);

    MixerLevels levels(mixer);
    // levels is a local, so the runner keeps a pointer that stays valid only within this test.
    rig.runner.SetLevels(&levels);
    YZCalibration jig(rig.dir);
    rig.prompt.Script(PromptAnswer::Ok);
    EXPECT_TRUE(jig.Run(rig.runner, rig.modules, rig.config, {kResistor, kSeries, 1}, rig.prompt).measured);
    // Afterwards the mixer is in mode 1 with the preset's master level, and the record still holds
    // its frequency type.
    EXPECT_EQ(mixer.Mode(), 1);
    std::uint32_t left = 0, right = 0;
    ASSERT_TRUE(mixer.GetVolume(YMixerRole::MasterOut, left, right));
    EXPECT_EQ(left, z);
    EXPECT_EQ(rig.config.MeasurementType(), kTypeFrequency);
}

}  // namespace

// The level calibration wizard against the simulated card's mixer, with the
// card's output voltage read by a simulated voltmeter.

#include "Sonbex/Measurement/CalibrationLevel.h"

#include "CalibrationSupport.h"
#include "Sonbex/Measurement/YMeasEngine.h"
#include "YWave/Sim/YSimMixer.h"

#include <gtest/gtest.h>

using namespace calibration_test;
using namespace sonbex::measurement;

namespace {

constexpr double kFullScaleVolts = 1.5;  // RMS of a full-scale sine at full output

struct LevelRig : Rig {
    // The simulated mixer is attached to the card before the YMixer over it is built.
    explicit LevelRig(YSimMixerConfig mixerConfig) : mixer(std::move(mixerConfig)) {
        mixer.Attach(card);
        MakeLevel();
    }
    void MakeLevel() {
        // Called again after a calibration, so a fresh YMixer has to read the calibration folder
        // instead of relying on state held in memory.
        level.reset();
        level = std::make_unique<YMixer>(std::vector<IMixerBackend*>{&mixer}, &card,
                                         YMixer::Folders{dir / "Mixer", dir / "Calibration"});
        YMixerHardware hw;
        hw.inputDevice = hw.outputDevice = 1;
        level->SetHardware(hw);
        YMixerSettings s;
        s.inputLocked = false;
        level->SetSettings(s);
        level->SelectLines();
    }
    // Plays every step and reads the voltmeter.
    void Steps(CalSoundcardGuide& guide) {
        // Three steps, 0 to 2; each voltmeter reading is the full-scale voltage times the
        // simulated mixer's current left gain, e.g. a gain of 0.5 gives 0.75 V.
        for (int step = 0; step < 3; ++step) {
            std::string error;
            // ASSERT inside a void helper returns only from Steps, and the calling test goes on
            // after the failure is logged.
            ASSERT_TRUE(guide.PlayStep(step, error)) << error;
            guide.EnterVolts(step, kFullScaleVolts * mixer.OutputGain()[0]);
        }
    }
    YSimMixer mixer;
    std::unique_ptr<YMixer> level;
};

YSimMixerConfig Law(YMixerLaw law, double dbPerUnit = 0.0) {
    // dbPerUnit matters only for the dB law; the default of 0 is used for the others.
    YSimMixerConfig c;
    c.law = law;
    c.dbPerUnit = dbPerUnit;
    return c;
}

// A dB-law mixer must fit its own step per unit, while linear and cubic laws fit a step of 0; the
// calibrated-level flag is set only when the step is nonzero.
TEST(LevelCalibration, DbLawMixerGivesItsStepAndLinearLawTheLinearModel) {
    const struct {
        const char* name;
        YSimMixerConfig mixer;
        double step;
    } cases[] = {{"dB law 0.75 dB per unit", Law(YMixerLaw::Db, 0.75), 0.75},
                 {"dB law 0.5 dB per unit", Law(YMixerLaw::Db, 0.5), 0.5},
                 {"linear law", Law(YMixerLaw::Linear), 0.0},
                 {"cubic law", Law(YMixerLaw::Cubic), 0.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LevelRig rig(c.mixer);
        CalSoundcardGuide guide(*rig.level, rig.runner, rig.Card());
        guide.Begin();
        rig.Steps(guide);
        // The guide has to report an input control before the input gain can be calibrated.
        ASSERT_TRUE(guide.HasInputControl());
        std::string error;
        ASSERT_TRUE(guide.CalibrateInputGain(error)) << error;
        const LevelFit fit = guide.Fit();
        ASSERT_TRUE(fit.ok);
        EXPECT_NEAR(fit.outputVoltageReference, kFullScaleVolts, 1e-9);
        EXPECT_NEAR(fit.stepDb, c.step, 1e-6);
        EXPECT_NEAR(fit.inputGain, 1.0, 1e-3);  // the loop-back at the input's maximum
        ASSERT_TRUE(guide.Finish(rig.config));
        EXPECT_NEAR(rig.config.F64(off::kLevelVoltRef), kFullScaleVolts, 1e-9);
        EXPECT_NEAR(rig.config.F64(off::kLevelThird), c.step, 1e-6);
        EXPECT_NEAR(rig.config.F64(off::kInputFullScale), 1.0, 1e-3);
        EXPECT_EQ(rig.config.Has(kHwCalibratedLevel), c.step != 0.0);
        EXPECT_NE(rig.config.I32(off::kLevelMixer), kNoInputSetting);
        // The mixer reads its new calibration back, and sets volts by it.
        rig.MakeLevel();
        EXPECT_EQ(rig.level->LoadCalibration(), 2);
        EXPECT_NEAR(rig.level->Hardware().stepDb, c.step, 1e-6);
        // Asking for a quarter of full scale (−12.04 dB) must land within one step for a dB law,
        // or within 0.2 dB for the others, of the requested voltage.
        ASSERT_TRUE(rig.level->SetOutputVoltage(kFullScaleVolts / 4, false));
        EXPECT_NEAR(20 * std::log10(kFullScaleVolts * rig.mixer.OutputGain()[0] / (kFullScaleVolts / 4)), 0.0,
                    c.step > 0 ? c.step : 0.2);
    }
}

TEST(LevelCalibration, CancelAndAnInterruptedWizardKeepTheOldCalibration) {
    LevelRig rig(Law(YMixerLaw::Db, 0.75));
    // A calibration with a recognisable reference of 3.25 V is saved first, so its survival can be
    // checked afterwards.
    YMixerHardware hw = rig.level->Hardware();
    hw.outputVoltageReference = 3.25;
    rig.level->SetHardware(hw);
    ASSERT_TRUE(rig.level->SaveCalibration());
    const fs::path file = rig.level->CalibrationPath();
    fs::path aside = file;
    // The set-aside copy has the calibration's path with "_" appended.
    aside += "_";
    {
        CalSoundcardGuide guide(*rig.level, rig.runner, rig.Card());
        guide.Begin();
        // Begin moves the saved calibration aside for as long as the wizard is open, and Cancel
        // moves it back.
        EXPECT_FALSE(fs::exists(file));
        EXPECT_TRUE(fs::exists(aside));
        guide.Cancel();
    }
    EXPECT_TRUE(fs::exists(file));
    EXPECT_FALSE(fs::exists(aside));
    EXPECT_EQ(rig.level->Hardware().outputVoltageReference, 3.25);

    // The program ends inside the wizard: the file stays aside as "name_"
    // and is put back when the mixer next loads its calibration.
    {
        // The guide is destroyed without Cancel or Finish.
        CalSoundcardGuide guide(*rig.level, rig.runner, rig.Card());
        guide.Begin();
    }
    rig.MakeLevel();
    EXPECT_EQ(rig.level->LoadCalibration(), 1);
    EXPECT_TRUE(fs::exists(file));
    EXPECT_FALSE(fs::exists(aside));
    EXPECT_EQ(rig.level->Hardware().outputVoltageReference, 3.25);
}

TEST(LevelCalibration, FitNeedsTheFullStepAndUsableReadings) {
    // Neither an empty list nor a full-level step alone is enough to fit.
    EXPECT_FALSE(FitLevelCalibration({}).ok);
    LevelStep full;
    full.volts = 2.0;
    LevelStep half;
    half.fraction = 0.5;
    half.unitsBelowMax = 50;
    half.volts = 0;  // not entered
    EXPECT_FALSE(FitLevelCalibration({full}).ok);
    // A half step whose volts were never entered (0) still gives a fit, but with a step of 0 dB.
    const LevelFit fit = FitLevelCalibration({full, half});
    EXPECT_TRUE(fit.ok);
    EXPECT_EQ(fit.stepDb, 0.0);
    // Titles count from 2, so step index 0 reads "Step 2" and index 2 reads "Step 4".
    EXPECT_EQ(LevelStepTitle(0), "Calibration - Step 2 (Full output level)");
    EXPECT_EQ(LevelStepTitle(2), "Calibration - Step 4 (Quarter output level)");
}

// The wizard's texts beside the engine's (both headers in one file).
TEST(LevelCalibration, FailuresAreToldInTheWizardsWords) {
    // A cancel shows nothing, a no-samples error maps to the fixed text, both start and open
    // failures map to the init error, and other messages pass through unchanged.
    EXPECT_STREQ(kWaveEngineError, "Wave engine error ! ");
    const struct {
        std::string error, shown;
    } cases[] = {{"cancelled", ""},
                 {"No samples has been recorded ! (10 of 4800)", kNoSamplesRecorded},
                 {"the sound card did not start", kLevelWaveEngineInitError},
                 {"cannot open the device", kLevelWaveEngineInitError},
                 {kLevelInputGainFailed, kLevelInputGainFailed},
                 {"the mixer has no output level control", "the mixer has no output level control"}};
    for (const auto& c : cases) EXPECT_EQ(LevelRunMessage(c.error), c.shown) << c.error;
    EXPECT_STREQ(kLevelWaveEngineInitError, "Wave engine initialization error ! ");
}

TEST(LevelCalibration, MixerFollowsTheRecordsDevicesAndKeepsItsCalibration) {
    MeasConfig c;
    c.SetInDevice(2);
    c.SetOutDevice(-1);
    c.SetU16(off::kMixerInputLine, 3);
    c.SetI16(off::kMixerIn, -1);
    c.SetI16(off::kMixerOut, 4);
    c.SetU32(off::kHardwareFlags, kHwDontMuteInputs | kHwDualChannel);
    YMixerHardware base;
    base.stepDb = 0.75;
    base.outputVoltageReference = 1.5;
    // Device numbers come out one higher than in the record (2 → 3, −1 → 0); line, mixers and
    // flags are copied, and stepDb and the voltage reference come from base.
    const YMixerHardware hw = MixerHardwareOf(c, base);
    EXPECT_EQ(hw.inputDevice, 3);
    EXPECT_EQ(hw.outputDevice, 0);
    EXPECT_EQ(hw.inputLine, 3);
    EXPECT_EQ(hw.inputMixer, -1);
    EXPECT_EQ(hw.outputMixer, 4);
    EXPECT_EQ(hw.flags, kHwDontMuteInputs | kHwDualChannel);
    EXPECT_EQ(hw.stepDb, 0.75);
    EXPECT_EQ(hw.outputVoltageReference, 1.5);

    // The "Level's" window's choices go back into the record: only a change
    // marks it changed, and the record then gives them back.
    c.SetChanged(false);
    // Storing values identical to the record's own leaves its changed flag clear.
    StoreMixerChoice(hw, c);
    EXPECT_FALSE(c.IsChanged());
    YMixerHardware chosen = hw;
    chosen.inputLine = 1;
    chosen.inputMixer = 2;
    chosen.outputMixer = -1;
    StoreMixerChoice(chosen, c);
    EXPECT_TRUE(c.IsChanged());
    const YMixerHardware back = MixerHardwareOf(c, base);
    EXPECT_EQ(back.inputLine, 1);
    EXPECT_EQ(back.inputMixer, 2);
    EXPECT_EQ(back.outputMixer, -1);
    // Only the line and mixer choices are written back; the devices still come from the record.
    EXPECT_EQ(back.inputDevice, 3) << "the devices stay the settings' own";
}

}  // namespace

// The level calibration wizard on the simulated card, whose mixer follows a
// dB law of 0.75 dB per control unit; the voltmeter reads the card's output
// (1.5 V RMS for a full-scale sine at full output) times the mixer's gain.

#include "../../../YWin/GuiTestApp.h"

#include "Platform/RecordingPrompt.h"
#include "Sonbex/Measurement/ui/LevelCalibrationWizard.h"
#include "Waveform/YWaveformModules.h"
#include "YWave/Sim/YSimCard.h"
#include "YWave/Sim/YSimMixer.h"
#include "YWave/YMixer.h"

#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace sonbex::measurement;

namespace {

// This is the card's output level for a full-scale sine at full output, and the level the wizard
// should find as Vref.
constexpr double kFullScaleVolts = 1.5;

YSimCardConfig Card() {
    YSimCardConfig c;
    // A little noise on both channels keeps the measurements realistic without disturbing the
    // results checked below.
    c.noiseRms = {1e-7, 1e-7};
    return c;
}

YSimMixerConfig DbLaw() {
    YSimMixerConfig c;
    c.law = YMixerLaw::Db;
    // Each control unit moves the level by 0.75 dB, the step the wizard has to find.
    c.dbPerUnit = 0.75;
    return c;
}

struct WizardRig {
    WizardRig() : card(Card()), simMixer(DbLaw()), modules(YWaveformModules::Options{}) {
        sonbex::test::GuiApp();
        char name[] = "/tmp/levelwizard-XXXXXX";
        dir = mkdtemp(name);
        // The simulated mixer is attached to the card before the YMixer built over it.
        simMixer.Attach(card);
        mixer = std::make_unique<YMixer>(std::vector<IMixerBackend*>{&simMixer}, &card,
                                         YMixer::Folders{dir / "Mixer", dir / "Calibration"});
        YMixerSettings s;
        // The rig starts with the input unlocked.
        s.inputLocked = false;
        mixer->SetSettings(s);
        MeasConfig& c = settings.Edit();
        c.SetF64(off::kSampleRate, 48000);
        c.SetU16(off::kBits, 16);
        c.SetInDevice(0);
        c.SetOutDevice(0);
        modules.Init(48000, 2, 2, 16, 1, 1.0, 1.0);
        // The mixer's hardware is taken from the settings' devices before its lines are selected.
        mixer->SetHardware(MixerHardwareOf(c, mixer->Hardware()));
        mixer->SelectLines();
    }
    ~WizardRig() {
        // The mixer is released before its Mixer and Calibration folders, inside dir, are deleted.
        mixer.reset();
        fs::remove_all(dir);
    }
    CalibrationDialogHost Host() {
        CalibrationDialogHost h{settings, modules, card, prompt, dir};
        h.mixer = mixer.get();
        // Dialogs aren't modal, so the test can go on driving the wizard while it is open.
        h.modalDialogs = false;
        return h;
    }
    // Plays the three output steps, reading the voltmeter at each.
    void Steps(LevelCalibrationWizard& wizard) {
        for (int step = 0; step < 3; ++step) {
            SCOPED_TRACE("step " + std::to_string(step));
            // Each page plays its signal on the worker, so the test waits until the wizard is
            // idle.
            ASSERT_TRUE(sonbex::test::ServeUntil([&] { return !wizard.Busy(); }));
            ASSERT_EQ(wizard.CurrentPage(), LevelCalibrationWizard::kFullStep + step);
            EXPECT_EQ(wizard.PageTitle()->text().toStdString(), LevelStepTitle(step));
            ASSERT_TRUE(wizard.VoltsField(step)->isEnabled());
            // This stands in for the user's voltmeter reading: 1.5 V times the left channel's
            // present output gain.
            const double volts = kFullScaleVolts * simMixer.OutputGain()[0];
            // Twelve significant digits keep the reading from being rounded before the wizard uses
            // it.
            wizard.VoltsField(step)->setText(QString::number(volts, 'g', 12));
            wizard.Next();
        }
    }

    YSimCard card;
    YSimMixer simMixer;
    std::unique_ptr<YMixer> mixer;
    MeasSettings settings;
    YWaveformModules modules;
    sonbex::platform::RecordingPrompt prompt;
    fs::path dir;
};

TEST(LevelCalibrationWizard, DbLawMixerGivesItsStepAndTheCalibrationIsStored) {
    WizardRig rig;
    LevelCalibrationWizard wizard(rig.Host());
    ASSERT_TRUE(wizard.RunOnThread(rig.prompt, false, "level wizard"));
    // The first page only explains; Next begins the output steps.
    EXPECT_EQ(wizard.PageTitle()->text(), "Calibration - Step 1");
    wizard.Next();
    rig.Steps(wizard);
    ASSERT_TRUE(sonbex::test::ServeUntil(
        [&] { return !wizard.Busy() && wizard.CurrentPage() == LevelCalibrationWizard::kFinalPage; }));
    EXPECT_EQ(wizard.PageTitle()->text(), "Calibration - Final");
    // Vref and the step are given with four decimals; the loop-back gain is checked only to 2e-3
    // because it is measured through the noisy input.
    EXPECT_EQ(wizard.FinalField(0)->text(), "1.5000");                // Vref, V RMS
    EXPECT_EQ(wizard.FinalField(2)->text(), "0.7500");                // dB per unit
    EXPECT_NEAR(wizard.FinalField(1)->text().toDouble(), 1.0, 2e-3);  // the loop-back gain

    wizard.Finish();
    ASSERT_TRUE(sonbex::test::ServeUntil([&] { return wizard.Result() >= 0; }));
    // Finish completes on the worker, so the result is awaited.
    EXPECT_EQ(wizard.Result(), QDialog::Accepted);
    wizard.StopWorker();
    // A clean run asks nothing of the user.
    EXPECT_TRUE(rig.prompt.Prompts().empty());

    const MeasConfig& c = rig.settings.Config();
    // The wizard's results land in the settings, which are marked as changed for saving.
    EXPECT_NEAR(c.F64(off::kLevelVoltRef), kFullScaleVolts, 1e-9);
    EXPECT_NEAR(c.F64(off::kLevelThird), 0.75, 1e-6);
    EXPECT_NEAR(c.F64(off::kInputFullScale), 1.0, 2e-3);
    // A calibrated input setting has been recorded.
    EXPECT_NE(c.I32(off::kLevelMixer), kNoInputSetting);
    EXPECT_TRUE(c.Has(kHwCalibratedLevel));
    EXPECT_TRUE(rig.settings.IsChanged());

    // The mixer's .mcl holds the same 32 bytes, and no moved-aside copy is left.
    const fs::path mcl = rig.mixer->CalibrationPath();
    std::ifstream in(mcl, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    YLevelCalibration stored;
    // The file is read back with YLevelCalibration, and its step, Vref and input setting must
    // match the settings.
    ASSERT_TRUE(stored.FromBytes(bytes)) << mcl;
    EXPECT_NEAR(stored.stepDb, 0.75, 1e-6);
    EXPECT_NEAR(stored.outputVoltageReference, kFullScaleVolts, 1e-9);
    EXPECT_EQ(stored.calibratedInputSetting, c.I32(off::kLevelMixer));
    EXPECT_FALSE(fs::exists(fs::path(mcl.string() + "_")));
}

// A calibration of 3.25 V is saved first, so cancelling has something to put back.
TEST(LevelCalibrationWizard, CancelPutsTheOldCalibrationBack) {
    WizardRig rig;
    YMixerHardware hw = rig.mixer->Hardware();
    hw.outputVoltageReference = 3.25;
    rig.mixer->SetHardware(hw);
    ASSERT_TRUE(rig.mixer->SaveCalibration());
    const fs::path mcl = rig.mixer->CalibrationPath();
    // A copy of the settings is kept to compare against after the cancel.
    const MeasConfig before = rig.settings.Snapshot();

    LevelCalibrationWizard wizard(rig.Host());
    ASSERT_TRUE(wizard.RunOnThread(rig.prompt, false, "level wizard"));
    wizard.Next();
    ASSERT_TRUE(sonbex::test::ServeUntil([&] { return !wizard.Busy(); }));
    EXPECT_EQ(wizard.CurrentPage(), LevelCalibrationWizard::kFullStep);
    // Cancelling while the worker is on a step page is the case that must undo the calibration
    // already in progress.
    wizard.reject();  // while the test signal plays for the voltmeter
    wizard.StopWorker();
    // The old .mcl is in place with no leftover copy, the mixer holds 3.25 V again, and the
    // settings are unchanged and not marked.
    EXPECT_TRUE(fs::exists(mcl));
    EXPECT_FALSE(fs::exists(fs::path(mcl.string() + "_")));
    EXPECT_EQ(rig.mixer->Hardware().outputVoltageReference, 3.25);
    EXPECT_EQ(rig.settings.Config().F64(off::kLevelVoltRef), before.F64(off::kLevelVoltRef));
    EXPECT_FALSE(rig.settings.IsChanged());
    EXPECT_TRUE(rig.prompt.Prompts().empty());
}

}  // namespace

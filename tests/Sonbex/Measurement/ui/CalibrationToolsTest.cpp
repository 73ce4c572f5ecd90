// The calibrations in the frame: the Measurement menu's "&Microphone
// calibrator..." and the settings sheet's calibration buttons are enabled
// and open their dialogs; the impedance dialog's "&Level's" asks the frame
// for the levels window and "Calc. &Ratio" fills in the divider ratio.

#include "MeasurementFrameTest.h"

#include "Platform/RecordingPrompt.h"
#include "Platform/ScriptedFileChooser.h"
#include "Platform/SettingsStore.h"
#include "Sonbex/Measurement/ui/CalibrationDialogs.h"
#include "Sonbex/Measurement/ui/LevelCalibrationWizard.h"
#include "Sonbex/Measurement/ui/MeasSettingsIds.h"
#include "Sonbex/Measurement/ui/MeasurementSubsystem.h"
#include "Sonbex/Measurement/ui/MicCalibratorDialog.h"
#include "Sonbex/Shell/CommandTable.h"
#include "Sonbex/Shell/GlobalConfig.h"
#include "Sonbex/Shell/HelpService.h"
#include "Sonbex/Shell/ui/SonbexApp.h"
#include "YWave/Sim/YSimMixer.h"
#include "YWave/YMixer.h"
#include "YWin/YDialogItems.h"

#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <unistd.h>

namespace sonbex::measurement {
namespace {
namespace fs = std::filesystem;
using platform::PromptAnswer;

class CalibrationsInFrame : public test::MeasurementFrameTest {
protected:
    void SetUp() override {
        // The order matters: the app exists before the subsystem built over it, the subsystem
        // before the tools and the mixer, and the mixer is handed to the subsystem before the app
        // starts.
        FrameTest::SetUp();
        WriteConfig(shell::GlobalConfig{});
        MakeApp();
        subsystem_ = std::make_unique<MeasurementSubsystem>(*app_, SubsystemOptions());
        tools_ = std::make_unique<CalibrationTools>(*subsystem_, app_->Prompt(), home_ / "Calibration");
        simMixer_.Attach(subsystem_->SimulatedCard());
        mixer_ = std::make_unique<YMixer>(std::vector<IMixerBackend*>{&simMixer_}, &subsystem_->Devices(),
                                          YMixer::Folders{home_ / "Mixer", home_ / "Calibration"});
        subsystem_->SetMixer(mixer_.get());
        // The levels command is replaced by a counter, so the test sees the request without
        // opening the levels window.
        app_->SetCommandHandler(shell::cmd::kLevels, [this] { ++levelsAsked_; });
        app_->Start();
    }
    // The tools, built over the subsystem, are reset before the frame's teardown; the mixer they
    // were given is released last.
    void TearDown() override {
        tools_.reset();
        MeasurementFrameTest::TearDown();
        mixer_.reset();
    }

    std::unique_ptr<CalibrationTools> tools_;
    YSimMixer simMixer_;
    std::unique_ptr<YMixer> mixer_;
    int levelsAsked_ = 0;
};

TEST_F(CalibrationsInFrame, MenuCommandAndSheetButtonsOpenTheirDialogs) {
    EXPECT_TRUE(app_->IsEnabled(shell::cmd::kMicCalibrator));
    // 48 kHz with dual channel is what the microphone calibrator's settings check accepts, so the
    // command opens its dialog instead of refusing.
    subsystem_->Settings().Edit().SetF64(off::kSampleRate, 48000);
    subsystem_->Settings().Edit().Set(kHwDualChannel, true);
    ASSERT_TRUE(app_->ExecuteCommand(shell::cmd::kMicCalibrator));
    auto* mic = dynamic_cast<MicCalibratorDialog*>(tools_->OpenDialog());
    ASSERT_NE(mic, nullptr);
    EXPECT_TRUE(mic->Opened());
    EXPECT_TRUE(mic->IsOpen());

    ASSERT_TRUE(app_->ExecuteCommand(shell::cmd::kMeasurementSettings));
    ASSERT_NE(subsystem_->Sheet(), nullptr);
    // Every calibration button on the sheet must be enabled, not just present.
    for (int id : {ids::kCalibrateLevels, ids::kCalibrateLinearity, ids::kCalibrateZ}) {
        QWidget* button = ywin::FindItem(subsystem_->Sheet(), id);
        ASSERT_NE(button, nullptr) << id;
        EXPECT_TRUE(button->isEnabled()) << id;
    }
    ywin::FindItemAs<QPushButton>(subsystem_->Sheet(), ids::kCalibrateLevels)->click();
    auto* wizard = dynamic_cast<LevelCalibrationWizard*>(tools_->OpenDialog());
    ASSERT_NE(wizard, nullptr);
    EXPECT_EQ(wizard->CurrentPage(), LevelCalibrationWizard::kSetup);
    // The sheet is closed so that it doesn't outlive the test.
    subsystem_->Sheet()->reject();
}

// The mixer follows the measurement settings: their devices, line and
// mixers before a run, and the "Level's" window's choices back into them.
TEST_F(CalibrationsInFrame, TheMixerFollowsTheSettingsAndTheSettingsKeepItsChoices) {
    MeasConfig& c = subsystem_->Settings().Edit();
    c.SetInDevice(0);
    c.SetOutDevice(0);
    c.SetU16(off::kMixerInputLine, 1);
    subsystem_->ApplySettingsToMixer();
    // Device 0 in the settings shows up as device 1 in the mixer's hardware.
    EXPECT_EQ(mixer_->Hardware().inputDevice, 1);
    EXPECT_EQ(mixer_->Hardware().outputDevice, 1);
    EXPECT_EQ(mixer_->Hardware().inputLine, 1);
    YMixerHardware chosen = mixer_->Hardware();
    chosen.inputLine = 0;
    chosen.outputMixer = 0;
    // The changed flag is cleared first, so IsChanged afterwards proves that TakeMixerChoice
    // marked the settings.
    c.SetChanged(false);
    subsystem_->TakeMixerChoice(chosen);
    EXPECT_EQ(c.U16(off::kMixerInputLine), 0);
    EXPECT_EQ(c.I16(off::kMixerOut), 0);
    EXPECT_TRUE(subsystem_->Settings().IsChanged());
}

TEST_F(CalibrationsInFrame, ImpedanceDialogAsksForTheLevelsAndCalculatesTheRatio) {
    MeasConfig& c = subsystem_->Settings().Edit();
    c.SetI16(off::kZMethod, 2);  // constant voltage: series resistor and divider ratio
    c.SetF64(off::kCvResistor, 1000);
    tools_->CalibrateImpedance();
    auto* dialog = dynamic_cast<ZCalibrationDialog*>(tools_->OpenDialog());
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->Opened());

    auto* levels = ywin::FindItemAs<QPushButton>(dialog, 1496);
    ASSERT_NE(levels, nullptr);
    ASSERT_TRUE(levels->isEnabled());
    // The button sends the frame's levels command and doesn't open a window itself.
    levels->click();
    EXPECT_EQ(levelsAsked_, 1);

    auto* ratio = ywin::FindItemAs<QLineEdit>(dialog, 1493);
    // Item 1495 must be enabled under the constant-voltage method for CalcRatio to be reachable.
    ASSERT_TRUE(ywin::FindItem(dialog, 1495)->isEnabled());
    // An accepted pair sets the ratio to R3 / (R2 + R3): 4700 / 9400 = 0.5 and 3000 / 4000 = 0.75;
    // a refused pair leaves the previous 0.5.
    const struct {
        const char *r2, *r3;
        const char* refused;  // the message, or null when accepted
        const char* ratio;    // the field afterwards
    } cases[] = {{"4700", "4700", nullptr, "0.5"},
                 {"0", "4700", kR2NotPositive, "0.5"},
                 {"1000", "-3", kR3NotPositive, "0.5"},
                 {"1000", "3000", nullptr, "0.75"}};
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.r2) + " / " + k.r3);
        dialog->CalcRatio();
        CalcDivRatio* calc = dialog->RatioCalculator();
        ASSERT_NE(calc, nullptr);
        calc->R2()->setText(k.r2);
        calc->R3()->setText(k.r3);
        const std::size_t prompts = prompt_.Prompts().size();
        // The refusal prompt appears during accept(), so its answer must be scripted beforehand.
        if (k.refused) prompt_.Script(PromptAnswer::Ok);
        calc->accept();
        if (k.refused) {
            ASSERT_EQ(prompt_.Prompts().size(), prompts + 1);
            EXPECT_EQ(prompt_.Prompts().back().text, k.refused);
            // After a refusal the calculator stays open, so it is rejected to close it without
            // changing the ratio.
            calc->reject();
        }
        // The calculator closes asynchronously, so events are served until the dialog no longer
        // has one.
        ASSERT_TRUE(test::ServeUntil([&] { return dialog->RatioCalculator() == nullptr; }));
        EXPECT_EQ(ratio->text(), k.ratio);
    }
    // The resistors are remembered for the next time.
    dialog->CalcRatio();
    // The last accepted pair comes back when the calculator is reopened, shown with four decimals.
    EXPECT_EQ(dialog->RatioCalculator()->R2()->text(), "1000.0000");
    EXPECT_EQ(dialog->RatioCalculator()->R3()->text(), "3000.0000");
}

}  // namespace
}  // namespace sonbex::measurement

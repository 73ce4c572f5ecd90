// The "Microphone Calibrator" dialog on the simulated card: a flat reference
// microphone of 10 mV/Pa, then an unknown one of 20 mV/Pa in the same place.

#include "../../../YWin/GuiTestApp.h"

#include "Platform/RecordingPrompt.h"
#include "Platform/ScriptedFileChooser.h"
#include "Sonbex/Measurement/MicFiles.h"
#include "Sonbex/Measurement/ui/MicCalibratorDialog.h"
#include "Waveform/YWaveformModules.h"
#include "YWave/Sim/YSimCard.h"
#include "YWave/Sim/YSimDevices.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace sonbex::measurement;
using sonbex::platform::PromptAnswer;

namespace {

// Sound pressure at both microphones per unit of drive. Multiplied by a microphone's V/Pa, it
// gives the simulated gain.
constexpr double kPressure = 2.0;  // Pa per unit of drive at the microphones

// Holds what a calibrator dialog needs: a temporary folder with a flat reference microphone file,
// a dual-channel simulated card at 48000 Hz, and a scripted prompt and file chooser.
struct MicDialogRig {
    MicDialogRig() : modules(YWaveformModules::Options{}) {
        // The GUI application must exist before the dialog is used. mkdtemp replaces the X's in
        // place, so the template must be a writable array.
        sonbex::test::GuiApp();
        char name[] = "/tmp/micdialog-XXXXXX";
        dir = mkdtemp(name);
        card.Config().noiseRms = {1e-7, 1e-7};
        // The reference microphone on the first run, the unknown one on the second.
        card.Config().deviceUnderTest = [this](double) {
            const double mvPerPa = runs++ % 2 == 0 ? 10.0 : 20.0;
            return std::make_unique<YSimGainDelay>(mvPerPa / 1000 * kPressure, 0.0);
        };
        MeasConfig& c = settings.Edit();
        c.SetF64(off::kSampleRate, 48000);
        c.SetU16(off::kBits, 16);
        c.SetInDevice(-1);
        c.SetOutDevice(-1);
        c.Set(kHwDualChannel, true);
        modules.Init(48000, 2, 2, 16, 1, 1.0, 1.0);
        MicResponse r;  // 1/6 octave on 1 kHz, 20 Hz to 20 kHz, flat
        // n from -34 to 26 gives 61 points a sixth of an octave apart, from 1000·2^(-34/6) ≈ 19.7
        // Hz to 1000·2^(26/6) ≈ 20.2 kHz.
        for (int n = -34; n <= 26; ++n) {
            r.frequency.push_back(1000 * std::pow(2.0, n / 6.0));
            r.magnitude.push_back(0.0);
            r.phase.push_back(0.0);
        }
        r.sensitivity = 0.010;
        EXPECT_TRUE(WriteMicDat(dir / "reference.dat", r));
    }
    // Removes the temporary folder together with every file the test wrote into it.
    ~MicDialogRig() { fs::remove_all(dir); }
    // Dialogs open modeless, and file requests go to the scripted chooser.
    CalibrationDialogHost Host() {
        CalibrationDialogHost h{settings, modules, card, prompt, dir};
        h.chooser = &chooser;
        h.modalDialogs = false;
        return h;
    }

    // Read and advanced by the card's device-under-test callback, so it starts at 0 for each rig.
    int runs = 0;
    YSimCard card;
    MeasSettings settings;
    YWaveformModules modules;
    sonbex::platform::RecordingPrompt prompt;
    sonbex::platform::ScriptedFileChooser chooser;
    fs::path dir;
};

// getline stops only at the newline, so a CR in front of it stays in the returned line.
std::string FirstLine(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::string line;
    std::getline(in, line);
    return line;
}

TEST(MicCalibratorDialog, MeasuresBothMicrophonesAndWritesTheNewOnesFile) {
    MicDialogRig rig;
    MicCalibratorDialog dialog(rig.Host());
    // RunOnThread opens the dialog with the given prompt. Opened is true only when the rate and
    // channel checks have passed.
    ASSERT_TRUE(dialog.RunOnThread(rig.prompt, false, "mic calibrator"));
    ASSERT_TRUE(dialog.Opened());

    rig.chooser.Script(rig.dir / "reference.dat");
    ASSERT_TRUE(dialog.LoadReference());
    EXPECT_EQ(rig.chooser.Requests().back().title, kMicOpenTitle);
    EXPECT_EQ(rig.chooser.Requests().back().filter, kMicOpenFilter);

    // Two Ok answers, one for each connect prompt: first the reference microphone, then the
    // unknown one.
    rig.prompt.Script(PromptAnswer::Ok);
    rig.prompt.Script(PromptAnswer::Ok);
    dialog.Go();
    ASSERT_TRUE(sonbex::test::ServeUntil([&] { return !dialog.Busy(); }));
    ASSERT_EQ(rig.prompt.Prompts().size(), 2u);
    EXPECT_EQ(rig.prompt.Prompts()[0].text, kMicConnectReference);
    EXPECT_EQ(rig.prompt.Prompts()[1].text, kMicConnectUnknown);
    ASSERT_TRUE(dialog.Calibrator().Result());
    // The second run's gain is twice the first, so with a 10 mV/Pa reference the result is 20
    // mV/Pa, within 0.02 mV/Pa.
    EXPECT_NEAR(dialog.Calibrator().Result()->sensitivity, 0.020, 0.00002);

    rig.chooser.Script(rig.dir / "new.dat");
    ASSERT_TRUE(dialog.Save());
    EXPECT_EQ(rig.chooser.Requests().back().title, kMicSaveTitle);
    // The header line gives the sensitivity in mV/Pa with two decimals and keeps the CR of the
    // file's CRLF.
    EXPECT_EQ(FirstLine(rig.dir / "new.dat"), "\" Mic correction data: Ref Sensitivity = 20.00 MV/PA \"\r");
    MicResponse back;
    ASSERT_TRUE(ReadMicFile(rig.dir / "new.dat", back));
    EXPECT_NEAR(back.sensitivity, 0.020, 0.00001);
    // Both microphones were flat, so every corrected magnitude must stay within 0.05 dB of zero.
    for (double db : back.magnitude) EXPECT_NEAR(db, 0.0, 0.05);

    dialog.reject();
    // The dialog is rejected and its worker stopped before the rig and its folder are destroyed.
    dialog.StopWorker();
    EXPECT_TRUE(rig.prompt.Unexpected().empty());
}

TEST(MicCalibratorDialog, AnUnsavedResultIsOfferedForSavingBeforeTheNextRun) {
    MicDialogRig rig;
    MicCalibratorDialog dialog(rig.Host());
    ASSERT_TRUE(dialog.RunOnThread(rig.prompt, false, "mic calibrator"));
    ASSERT_TRUE(dialog.LoadReference(rig.dir / "reference.dat"));
    rig.prompt.Script(PromptAnswer::Ok);
    rig.prompt.Script(PromptAnswer::Ok);
    dialog.Go();
    ASSERT_TRUE(sonbex::test::ServeUntil([&] { return !dialog.Busy(); }));
    // Yes saves first (through the chooser), and the calibrator does not ask again.
    rig.prompt.Script(PromptAnswer::Yes);
    rig.chooser.Script(rig.dir / "first.dat");
    rig.prompt.Script(PromptAnswer::Cancel);
    dialog.Go();
    ASSERT_TRUE(sonbex::test::ServeUntil([&] { return !dialog.Busy(); }));
    ASSERT_EQ(rig.prompt.Prompts().size(), 4u);
    EXPECT_EQ(rig.prompt.Prompts()[2].text, kMicUnsaved);
    EXPECT_EQ(rig.prompt.Prompts()[3].text, kMicConnectReference);
    EXPECT_TRUE(fs::exists(rig.dir / "first.dat"));
    dialog.reject();
    dialog.StopWorker();
    EXPECT_TRUE(rig.prompt.Unexpected().empty());
}

TEST(MicCalibratorDialog, OpensOnlyWithDualChannelAndAHighEnoughRate) {
    const struct {
        double rate;
        bool dual;
        const char* message;
    } cases[] = {{32000, true, kMicRateTooLow}, {48000, false, kMicNeedsDual}};
    // 32000 Hz with dual channel must give kMicRateTooLow, and 48000 Hz without dual channel must
    // give kMicNeedsDual. In both cases the dialog does not open.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        MicDialogRig rig;
        rig.settings.Edit().SetF64(off::kSampleRate, c.rate);
        rig.settings.Edit().Set(kHwDualChannel, c.dual);
        MicCalibratorDialog dialog(rig.Host());
        rig.prompt.Script(PromptAnswer::Ok);
        ASSERT_TRUE(dialog.RunOnThread(rig.prompt, false, "mic calibrator"));
        EXPECT_FALSE(dialog.Opened());
        // Waits until Result reports a finished dialog, which must be Rejected after the one error
        // prompt.
        ASSERT_TRUE(sonbex::test::ServeUntil([&] { return dialog.Result() >= 0; }));
        EXPECT_EQ(dialog.Result(), QDialog::Rejected);
        ASSERT_EQ(rig.prompt.Prompts().size(), 1u);
        EXPECT_EQ(rig.prompt.Prompts()[0].text, c.message);
        dialog.StopWorker();
    }
}

}  // namespace

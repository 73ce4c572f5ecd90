// The "Calibrate Impedance" dialog: its checks on the GUI thread and its run
// on the worker, against a constant-current jig on the simulated card.

#include "../../../YWin/GuiTestApp.h"

#include "Platform/RecordingPrompt.h"
#include "Sonbex/Measurement/ui/CalibrationDialogs.h"
#include "Waveform/YWaveformModules.h"
#include "YWave/Sim/YSimCard.h"
#include "YWave/Sim/YSimDevices.h"

#include <QLineEdit>

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;
using namespace sonbex::measurement;
using sonbex::platform::PromptAnswer;

namespace {

struct DialogRig {
    DialogRig() : modules(YWaveformModules::Options{}) {
        sonbex::test::GuiApp();
        // mkdtemp rewrites the template in place, so it is a writable array; the directory is
        // removed in the destructor.
        char name[] = "/tmp/caldialog-XXXXXX";
        dir = mkdtemp(name);
        card.Config().deviceUnderTest = [](double) {
            // The jig divides by 8/(100 + 8): an 8 Ω calibration resistor under the 100 Ω
            // constant-current resistor stored below.
            return std::make_unique<YSimGainDelay>(8.0 / 108.0, 0.0);
        };
        MeasConfig& c = settings.Edit();
        c.SetF64(off::kSampleRate, 48000);
        c.SetU16(off::kBits, 16);
        c.SetInDevice(-1);
        c.SetOutDevice(-1);
        c.SetI16(off::kZMethod, 1);
        c.SetF64(off::kCcResistor, 100);
        c.SetU16(off::kModuleId, 1003);
        c.SetU16(off::kAverages, 1);
        // The waveform modules are set up at the same 48 kHz and 16 bits as the settings.
        modules.Init(48000, 2, 2, 16, 1, 1.0, 1.0);
    }
    ~DialogRig() { fs::remove_all(dir); }
    CalibrationDialogHost Host() { return {settings, modules, card, prompt, dir}; }

    YSimCard card;
    MeasSettings settings;
    YWaveformModules modules;
    sonbex::platform::RecordingPrompt prompt;
    fs::path dir;
};

TEST(CalibrationDialogs, ImpedanceDialogChecksThenCalibratesOnItsWorker) {
    DialogRig rig;
    ZCalibrationDialog dialog(rig.Host());
    // The dialog is created on its own thread without blocking, so the test can drive it.
    ASSERT_TRUE(dialog.RunOnThread(rig.prompt, false, "calibration test"));
    auto* resistor = dialog.findChild<QLineEdit*>("id1491");
    auto* series = dialog.findChild<QLineEdit*>("id1492");
    ASSERT_TRUE(resistor && series);
    EXPECT_EQ(series->text(), "100");  // the stored constant-current resistor

    // Each expected prompt gets its scripted answer before the call that shows it.
    rig.prompt.Script(PromptAnswer::Ok);
    // With the calibration resistor field empty, the dialog refuses with a prompt and doesn't
    // start the worker.
    dialog.Go();  // no calibration resistor yet
    ASSERT_EQ(rig.prompt.Prompts().size(), 1u);
    EXPECT_EQ(rig.prompt.Prompts()[0].text, kNoCalibrationResistor);

    resistor->setText("8");
    rig.prompt.Script(PromptAnswer::Ok);
    dialog.Go();
    // The run happens on the worker, so events are pumped until the dialog has a result.
    ASSERT_TRUE(sonbex::test::ServeUntil([&] { return dialog.Result() >= 0; }));
    EXPECT_EQ(rig.prompt.Prompts().back().text, JigSuccessText(1.0));
    // The worker is stopped before the rig, whose card and settings it uses, is destroyed.
    dialog.StopWorker();
    EXPECT_TRUE(rig.prompt.Unexpected().empty());
    // The run leaves exactly one file in the calibration directory.
    EXPECT_EQ(std::distance(fs::directory_iterator(rig.dir), fs::directory_iterator()), 1);  // the .zcl
}

}  // namespace

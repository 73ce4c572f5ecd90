// A delta-mass measurement in the desktop program: on the simulated card with
// a driver behind a constant-current jig, both passes end in one impedance
// window holding the two curves, with its Thiele-Small dialog open.

#include "MeasurementFrameTest.h"

#include "Platform/RecordingPrompt.h"
#include "Platform/SettingsStore.h"
#include "Sonbex/Curves/ui/CurveDocumentWindow.h"
#include "Sonbex/Measurement/YMeasEngine.h"
#include "Sonbex/Measurement/ui/MeasurementSubsystem.h"
#include "Sonbex/Measurement/ui/MeasurementWindow.h"
#include "Sonbex/PostProcessing/ui/CalcTSDialog.h"
#include "Sonbex/Shell/CommandTable.h"
#include "Sonbex/Shell/DocumentKinds.h"
#include "Sonbex/Shell/GlobalConfig.h"
#include "Sonbex/Shell/ui/SonbexApp.h"
#include "Sonbex/Views/ui/GraphWindows.h"
#include "YWave/Sim/YSimDevices.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>

namespace sonbex::measurement {
namespace {
namespace fs = std::filesystem;

class ThieleSmallMeasurement : public test::MeasurementFrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        // The impedance calibrations are looked for below the per-user data folder.
        ::setenv("XDG_DATA_HOME", (home_ / "xdg").c_str(), 1);
    }
    void TearDown() override {
        MeasurementFrameTest::TearDown();
        ::unsetenv("XDG_DATA_HOME");
    }
};

TEST_F(ThieleSmallMeasurement, DeltaMassEndsWithTheTwoCurveWindowAndItsThieleSmallDialog) {
    MakeApp();
    MeasurementSubsystemOptions m = SubsystemOptions(true);
    // The jig's total voltage on the left input, the driver's on the right.
    m.simulatedCard.swapInputs = true;
    m.simulatedCard.deviceUnderTest = [](double rate) {
        return std::make_unique<YSimImpedanceJig>(YSimDriverParams{6.0, 0.0, 40.0, 4.0, 0.5}, 1000.0,
                                                  YSimJigWiring::ConstantCurrent, rate);
    };
    subsystem_ = std::make_unique<MeasurementSubsystem>(*app_, m);
    curves::RegisterCurveDocuments(*app_);
    views::GraphWindowSetup graphs;
    graphs.modalDialogs = false;
    views::RegisterGraphWindows(*app_, std::move(graphs));
    app_->Start();

    MeasConfig& s = subsystem_->Settings().Edit();
    s.SetU16(off::kMeasType, kTypeDeltaMass);
    s.SetI16(off::kZMethod, 1);
    s.SetF64(off::kCcResistor, 1000.0);
    s.SetF64(off::kTimeWindow, 0.5);
    s.Set(kAnaWarmUp, true);

    prompt_.Script(platform::PromptAnswer::Yes);  // measure without an impedance calibration
    ASSERT_TRUE(app_->ExecuteCommand(shell::cmd::kStartMeasurement));
    YMeasurement* w = subsystem_->MeasurementWindow();
    ASSERT_NE(w, nullptr);
    prompt_.Script(platform::PromptAnswer::Ok);  // the mass is on the cone
    ASSERT_TRUE(w->Go());
    ASSERT_TRUE(test::ServeUntil([&] { return !w->IsRunning(); }));
    const auto prompts = prompt_.Prompts();
    ASSERT_EQ(prompts.size(), 2u);
    EXPECT_EQ(prompts[0].text, kNoImpedanceCalibration);
    EXPECT_EQ(prompts[1].text, kMassPrompt);

    auto* graph = dynamic_cast<views::ImpedanceGraph*>(app_->TopDocument(shell::kind::kImpedanceGraph));
    ASSERT_NE(graph, nullptr);
    ASSERT_EQ(app_->Children().size(), 1u) << "one window for both passes";
    const curves::ImpedanceSet& set = graph->Document().impedance;
    EXPECT_TRUE(set.hasLoaded);
    EXPECT_GT(set.frequency.Size(), 10);
    EXPECT_EQ(set.loadedMagnitude.Size(), set.frequency.Size());
    ASSERT_TRUE(test::ServeUntil([&] { return graph->OpenDialog() != nullptr; }));
    auto* ts = dynamic_cast<postprocessing::CalcTSDialog*>(graph->OpenDialog());
    ASSERT_NE(ts, nullptr);
    EXPECT_TRUE(ts->isVisible());
    EXPECT_TRUE(ts->Calc().HasLoaded());
    // The simulated driver resonates at 40 Hz in both passes.
    EXPECT_NEAR(postprocessing::CalcTS::FindResonance(
                    {{set.frequency.Data(), set.frequency.Data() + set.frequency.Size()},
                     {set.magnitude.Data(), set.magnitude.Data() + set.magnitude.Size()},
                     {set.phase.Data(), set.phase.Data() + set.phase.Size()}}),
                40, 40 * 0.1);
}

}  // namespace
}  // namespace sonbex::measurement

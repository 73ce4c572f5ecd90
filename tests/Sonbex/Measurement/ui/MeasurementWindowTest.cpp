/*
 * Runs measurements in a full frame on the simulated card, paced by the run instead of the clock,
 * and checks the windows and curve documents they produce. Start writes the given frame flags,
 * attaches the subsystem and registers the curve documents before the frame starts. The flags
 * choose a large or small window, cyclic runs, which graph windows open, and whether a curve
 * replaces or is appended. Tests wait for runs with ServeUntil, which serves events until its
 * condition holds. The last test checks the small window's position clamp on its own.
 */
#include "MeasurementFrameTest.h"

#include "Platform/RecordingPrompt.h"
#include "Platform/SettingsStore.h"
#include "Platform/YRegistry.h"
#include "Sonbex/Curves/ui/CurveDocumentWindow.h"
#include "Sonbex/Measurement/ui/MeasurementSubsystem.h"
#include "Sonbex/Measurement/ui/MeasurementWindow.h"
#include "Sonbex/PostProcessing/CalcFFT.h"
#include "Sonbex/PostProcessing/ui/CalcFftDialog.h"
#include "Sonbex/Shell/CommandTable.h"
#include "Sonbex/Shell/DocumentKinds.h"
#include "Sonbex/Shell/GlobalConfig.h"
#include "Sonbex/Shell/HelpService.h"
#include "Sonbex/Shell/ui/SonbexApp.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include <gtest/gtest.h>

#include <unistd.h>

namespace sonbex::measurement {
namespace {
namespace fs = std::filesystem;

class MeasureInFrame : public test::MeasurementFrameTest {
protected:
    shell::SonbexApp& Start(std::uint32_t flags) {
        shell::GlobalConfig config;
        config.flags = flags;
        WriteConfig(config);
        MakeApp();
        subsystem_ = std::make_unique<MeasurementSubsystem>(*app_, SubsystemOptions(true));
        // Curve document kinds are registered on the frame before it starts. TopDocument looks
        // windows up by these kinds.
        curves::RegisterCurveDocuments(*app_);
        app_->Start();
        return *app_;
    }
    curves::CurveDocumentWindow* FrequencyDocument() {
        // Returns null when no frequency graph is open, and also when the window is of another
        // type.
        return dynamic_cast<curves::CurveDocumentWindow*>(app_->TopDocument(shell::kind::kFrequencyGraph));
    }
};

TEST_F(MeasureInFrame, DoMeasurementOnTheSimulatedCardCreatesTheDataSetsDocument) {
    shell::SonbexApp& app = Start(shell::kOpenFrequencyWindow);
    ASSERT_TRUE(app.IsEnabled(shell::cmd::kStartMeasurement));
    ASSERT_TRUE(app.ExecuteCommand(shell::cmd::kStartMeasurement));
    YMeasurement* w = subsystem_->MeasurementWindow();
    ASSERT_NE(w, nullptr);
    // Without the small-window flag, the window opens large and idle, waiting for Go.
    EXPECT_FALSE(w->IsSmall());
    EXPECT_EQ(w->windowTitle(), "New Measurement");
    EXPECT_EQ(w->Status(), "Idle...");
    ASSERT_TRUE(w->Go());
    // While a run lasts, start is disabled and stop is enabled; IsMeasuring turns false once the
    // run has ended.
    EXPECT_TRUE(app.IsMeasuring());
    EXPECT_FALSE(app.IsEnabled(shell::cmd::kStartMeasurement));
    EXPECT_TRUE(app.IsEnabled(shell::cmd::kStopMeasurement));
    ASSERT_TRUE(test::ServeUntil([&] { return !w->IsRunning(); }));
    EXPECT_FALSE(app.IsMeasuring());
    auto* doc = FrequencyDocument();
    ASSERT_NE(doc, nullptr);
    // One run gives one frequency curve, titled Untitled, and leaves the document modified.
    ASSERT_EQ(doc->Document().frequency.Size(), 1u);
    EXPECT_EQ(doc->Document().frequency[0].Title(), "Untitled");
    EXPECT_TRUE(doc->Document().IsModified());
}

TEST_F(MeasureInFrame, SmallWindowStartsAtOnceAndStopMeasurementEndsACyclicRun) {
    shell::SonbexApp& app = Start(shell::kOpenFrequencyWindow | shell::kSmallMeasurementWindow |
                                  shell::kCyclicMeasurement | shell::kReplaceFrequencyCurve);
    ASSERT_TRUE(app.ExecuteCommand(shell::cmd::kStartMeasurement));
    YMeasurement* w = subsystem_->MeasurementWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->IsSmall());
    EXPECT_TRUE(w->IsRunning());
    // The small window starts at once. With cyclic runs it goes on until the stop command, so the
    // test waits for at least two runs first.
    ASSERT_TRUE(test::ServeUntil([&] { return w->Runs() >= 2; }));
    ASSERT_TRUE(app.ExecuteCommand(shell::cmd::kStopMeasurement));
    ASSERT_TRUE(test::ServeUntil([&] { return !w->IsRunning(); }));
    auto* doc = FrequencyDocument();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->Document().frequency.Size(), 1u);  // every run replaced the curve
    // The small window's place is kept for the next time.
    std::int32_t x = 0, y = 0;
    // The position is saved under the Measurement section and must equal where the window stands.
    EXPECT_TRUE(app.Store().GetInt(platform::SettingsSection("Measurement"), "Mini Screen X Pos", x));
    EXPECT_TRUE(app.Store().GetInt(platform::SettingsSection("Measurement"), "Mini Screen Y Pos", y));
    EXPECT_EQ(QPoint(x, y), w->pos());
}

TEST_F(MeasureInFrame, ImpulseWindowComputesItsFftByButtonAndByDialog) {
    shell::SonbexApp& app = Start(shell::kOpenImpulseWindow | shell::kAppendFrequencyCurve);
    ASSERT_TRUE(app.ExecuteCommand(shell::cmd::kStartMeasurement));
    YMeasurement* w = subsystem_->MeasurementWindow();
    ASSERT_TRUE(w && w->Go());
    ASSERT_TRUE(test::ServeUntil([&] { return !w->IsRunning(); }));
    auto* impulse = dynamic_cast<curves::CurveDocumentWindow*>(app.TopDocument(shell::kind::kImpulseGraph));
    ASSERT_NE(impulse, nullptr);
    EXPECT_GT(impulse->Document().impulse.samples.Size(), 1000);
    EXPECT_EQ(FrequencyDocument(), nullptr) << "no frequency window was asked for";

    // The quick button: the impulse's own settings, a new frequency window.
    auto* quick = impulse->findChild<QPushButton*>("quickFft");
    ASSERT_NE(quick, nullptr);
    quick->click();
    ASSERT_NE(FrequencyDocument(), nullptr);
    EXPECT_EQ(FrequencyDocument()->Document().frequency.Size(), 1u);

    // The dialog: a start above the stop is refused and the dialog stays.
    ASSERT_TRUE(impulse->ComputeFft(true));
    auto* dialog = dynamic_cast<postprocessing::CalcFftDialog*>(impulse->FftDialog());
    ASSERT_NE(dialog, nullptr);
    // The dialog offers 4 window-start entries and 13 window types. The start offset is enabled
    // only when window-start entry 3 is selected.
    EXPECT_EQ(dialog->windowStart->count(), 4);
    EXPECT_EQ(dialog->windowType->count(), 13);
    EXPECT_FALSE(dialog->startOffset->isEnabled());
    dialog->startFreq->setText("5000");
    dialog->stopFreq->setText("100");
    // Ok answers the single error prompt, whose text must be kStartBelowStop.
    prompt_.Script(platform::PromptAnswer::Ok);
    dialog->accept();
    ASSERT_EQ(prompt_.Prompts().size(), 1u);
    EXPECT_EQ(prompt_.Prompts()[0].text, postprocessing::kStartBelowStop);
    EXPECT_TRUE(dialog->isVisible());
    dialog->startFreq->setText("100");
    dialog->stopFreq->setText("10000");
    dialog->windowStart->setCurrentIndex(3);
    EXPECT_TRUE(dialog->startOffset->isEnabled());
    dialog->startOffset->setText("1.5");
    dialog->accept();
    ASSERT_EQ(FrequencyDocument()->Document().frequency.Size(), 2u);  // appended to the top window
    // The offset typed as 1.5 is stored in the impulse's header settings as 0.0015.
    EXPECT_NEAR(impulse->Document().impulse.header.settings.Double(2576), 0.0015, 1e-12);
}

TEST(MeasurementWindow, TheSmallWindowNeverLandsOffScreen) {
    const QRect screen(0, 0, 1024, 768);
    const QSize size(126, 24);
    // The point is clamped so the 126×24 window fits the 1024×768 screen. A point far off the top
    // left gives 0,0; one far off the bottom right gives 898,744; a point inside is kept.
    EXPECT_EQ(YMeasurement::OnScreen({-99999, -99999}, size, screen), QPoint(0, 0));
    EXPECT_EQ(YMeasurement::OnScreen({5000, 5000}, size, screen), QPoint(1024 - 126, 768 - 24));
    EXPECT_EQ(YMeasurement::OnScreen({100, 70}, size, screen), QPoint(100, 70));
}

}  // namespace
}  // namespace sonbex::measurement

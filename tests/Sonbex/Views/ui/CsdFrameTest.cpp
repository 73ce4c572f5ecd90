// The CSD window in the frame: .CSD files open in it, and the impulse
// window's quick CSD button gives a new one.

#include "../../Shell/ui/FrameTest.h"

#include "Platform/RecordingPrompt.h"
#include "Platform/ScriptedFileChooser.h"
#include "Sonbex/Curves/CurveFiles.h"
#include "Sonbex/PostProcessing/CalcCSD.h"
#include "Sonbex/Shell/DocumentKinds.h"
#include "Sonbex/Shell/ui/SonbexApp.h"
#include "Sonbex/Views/ui/CsdWindow.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

namespace sonbex::views {
namespace {

namespace fs = std::filesystem;

// Drives the CSD window through the application frame. SetUp builds the frame, makes the app and
// registers the CSD window kind, so QuickCsd and .CSD files can open such windows. Delta supplies
// an impulse record with a single unit sample, which QuickCsd turns into a new window with unsaved
// changes. One test saves that window through the scripted file chooser and reopens the file as a
// second window. The other test removes the sample rate and expects exactly one prompt, with the
// CSD failure text.
class CsdFrameTest : public test::FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        MakeApp();
        // RegisterCsdWindow dereferences app_, so it must come after MakeApp.
        RegisterCsdWindow(*app_);
    }
};

// The record holds a unit impulse at sample 0 of 4800 samples, which is 0.1 s at 48000 Hz. The
// numbered settings are kept exactly as written.
curves::ImpulseRecord Delta() {
    curves::ImpulseRecord r;
    r.header.settings.SetSampleRate(48000);
    r.header.settings.SetDouble(2560, 0.005);
    r.header.settings.SetDouble(896, 200);
    r.header.settings.SetDouble(904, 20000);
    r.header.settings.SetU32(912, 6);
    r.header.SetTitle("delta");
    r.samples.Resize(4800);
    r.samples[0] = 1.0;
    return r;
}

TEST_F(CsdFrameTest, QuickCsdOpensAWindowThatSavesAndReopens) {
    ASSERT_TRUE(QuickCsd(*app_, Delta()));
    auto* w = dynamic_cast<CsdWindow*>(app_->TopDocument(shell::kind::kCsdGraph));
    ASSERT_TRUE(w);
    // The window title ends in an asterisk while the new set is unsaved. After the save and reopen
    // below, the asterisk is gone.
    EXPECT_EQ(w->Model().Set().slices.size(), 50u);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("CSD Graph: delta *"));
    const fs::path file = home_ / "delta.csd";
    // The file path is scripted before the save, because the new window has no file of its own
    // yet.
    chooser_.Script(file.string());
    ASSERT_TRUE(w->SaveDocument(false));
    EXPECT_FALSE(w->IsModified());
    ASSERT_EQ(app_->OpenFile(file.string(), false), shell::SonbexApp::OpenResult::Opened);
    auto* again = dynamic_cast<CsdWindow*>(app_->TopDocument(shell::kind::kCsdGraph));
    ASSERT_TRUE(again);
    // Opening the saved file gives a separate window rather than reusing the one that saved it.
    EXPECT_NE(again, w);
    EXPECT_EQ(again->Model().Set().slices.size(), 50u);
    EXPECT_EQ(again->windowTitle(), QStringLiteral("CSD Graph: delta"));
}

TEST_F(CsdFrameTest, QuickCsdWithoutASampleRateSaysSo) {
    curves::ImpulseRecord r = Delta();
    r.header.settings.SetSampleRate(0);
    // The prompt is scripted to answer Ok, so the failure message can be acknowledged and then
    // counted.
    prompt_.Script(platform::PromptAnswer::Ok);
    EXPECT_FALSE(QuickCsd(*app_, r));
    ASSERT_EQ(prompt_.Prompts().size(), 1u);
    EXPECT_EQ(prompt_.Prompts()[0].text, postprocessing::kCsdFailed);
}

}  // namespace
}  // namespace sonbex::views

// "Compute CSD (Waterfall) ...": the fields it opens with, the refusal of an
// empty frequency range, and a computation handed to the new graph.

#include "../../../YWin/GuiTestApp.h"

#include "Platform/RecordingPrompt.h"
#include "Platform/SettingsStore.h"
#include "Sonbex/PostProcessing/ui/CalcCSDDialog.h"
#include "YWin/YDialogItems.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <QComboBox>

#include <filesystem>

namespace sonbex::postprocessing {
namespace {

// Builds a 4800-sample delta at 48000 Hz, 0.1 s long, so the 0.2 written at key 2560 runs past its
// end; the first test expects the dialog to cut that key back to 0.1.
curves::ImpulseRecord Impulse() {
    curves::ImpulseRecord r;
    auto& s = r.header.settings;
    s.SetSampleRate(48000);
    s.SetDouble(2560, 0.2);  // longer than the impulse
    s.SetDouble(2576, 0.0);
    s.SetDouble(896, 200);
    s.SetDouble(904, 30000);  // above the limit
    s.SetU32(912, 12);
    s.SetU16(2586, 2);
    s.SetU32(2008, 1);  // half window
    r.samples.Resize(4800);
    r.samples[0] = 1.0;
    r.header.SetTitle("delta");
    return r;
}

// Each fixture opens the settings store on a file named by the process id, so the dialog reads and
// writes settings in a file the test can load again.
struct Fixture {
    platform::RecordingPrompt prompt;
    platform::SettingsStore store{prompt};
    Fixture() {
        test::GuiApp();
        const auto file = std::filesystem::path(::testing::TempDir()) /
                          ("csddialog-" + std::to_string(::getpid()) + ".json");
        // Removing the file first keeps settings saved by an earlier run from changing the fields
        // the dialog opens with.
        std::filesystem::remove(file);
        store.Open(file);
    }
};

TEST(CalcCSDDialogTest, OpensWithTheLimitedValues) {
    Fixture f;
    curves::ImpulseRecord impulse = Impulse();
    // The options carry the prompt, the store, an empty delivery callback and 2; this test only
    // reads the fields and then rejects.
    CalcCSDDialog dial(impulse, {&f.prompt, &f.store, {}, 2});
    dial.Create(false);
    EXPECT_EQ(ywin::ItemText(&dial, kIdCsdTimeWindow), QStringLiteral("100.0000"));  // the whole impulse
    EXPECT_EQ(ywin::ItemText(&dial, kIdCsdLength), QStringLiteral("3.0000"));
    // The 30000 written above comes back below 24000 Hz, half the 48000 Hz rate, and shows as
    // 23950.00.
    EXPECT_EQ(ywin::ItemText(&dial, kIdCsdStopFreq), QStringLiteral("23950.00"));
    EXPECT_EQ(ywin::ItemText(&dial, kIdCsdPointsPerOctave), QStringLiteral("12"));
    auto* window = ywin::FindItemAs<QComboBox>(&dial, kIdCsdWindowType);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->count(), 13);
    EXPECT_EQ(window->currentData().toInt(), 2 | 0x8000);
    EXPECT_EQ(window->currentText(), QStringLiteral(" \u00BD Hanning (Cos)"));
    EXPECT_EQ(ywin::FindItemAs<QComboBox>(&dial, kIdCsdCurves)->currentText(), QStringLiteral(" 50"));
    EXPECT_EQ(ywin::FindItemAs<QComboBox>(&dial, kIdCsdType)->currentText(), QStringLiteral(" Shrinking TW"));
    // Opening the dialog writes the limited time window back into the impulse's own settings: 4800
    // / 48000 = 0.1 s.
    EXPECT_DOUBLE_EQ(impulse.header.settings.Double(2560), 0.1);
    dial.reject();
}

TEST(CalcCSDDialogTest, RefusesAStartNotBelowTheStop) {
    Fixture f;
    curves::ImpulseRecord impulse = Impulse();
    int delivered = 0;
    // The comma expression counts each call and still returns true, so the count records every
    // delivery.
    CalcCSDDialog dial(impulse, {&f.prompt, &f.store, [&](curves::CsdSet) { return ++delivered, true; }, 2});
    dial.Create(false);
    // 24000 lies above the stop of 23950.00 the dialog opened with, so the start is not below the
    // stop.
    ywin::SetItemText(&dial, kIdCsdStartFreq, QStringLiteral("24000"));
    dial.accept();
    ASSERT_EQ(f.prompt.Prompts().size(), 1u);
    EXPECT_EQ(f.prompt.Prompts()[0].text, kCsdStartNotBelowStop);
    // A refused entry leaves the dialog open and idle, with nothing delivered.
    EXPECT_TRUE(dial.IsOpen());
    EXPECT_FALSE(dial.Busy());
    EXPECT_EQ(delivered, 0);
    dial.reject();
}

TEST(CalcCSDDialogTest, ComputesAndHandsTheCsdOver) {
    Fixture f;
    curves::ImpulseRecord impulse = Impulse();
    std::optional<curves::CsdSet> got;
    CalcCSDDialog dial(impulse, {&f.prompt, &f.store,
                                 [&](curves::CsdSet s) {
                                     got = std::move(s);
                                     return true;
                                 },
                                 2});
    dial.Create(false);
    auto* type = ywin::FindItemAs<QComboBox>(&dial, kIdCsdType);
    // Index 1 of the type list is the one kept below as CsdType::Constant.
    type->setCurrentIndex(1);
    auto* curves = ywin::FindItemAs<QComboBox>(&dial, kIdCsdCurves);
    curves->setCurrentIndex(0);  // 25
    // The length is entered as 2 and kept as 0.002, and the delivered set carries the same 0.002
    // as its parameter.
    ywin::SetItemText(&dial, kIdCsdLength, QStringLiteral("2"));
    dial.accept();
    // The result is checked only after the dialog has closed, which ServeUntil waits for by
    // serving events.
    ASSERT_TRUE(test::ServeUntil([&] { return !dial.IsOpen(); }));
    ASSERT_TRUE(got);
    EXPECT_EQ(got->slices.size(), 25u);
    EXPECT_EQ(got->header.title, "delta");
    EXPECT_NEAR(*got->parameter, 0.002, 1e-12);
    // A delta under a half window: slice 0 at 0 dB.
    EXPECT_NEAR(got->slices[0].level[0], 0.0, 1e-6);
    // The chosen type, curve count and length are saved to the store on success, so
    // CsdSettings::Load reads back the choices just made.
    const CsdSettings kept = CsdSettings::Load(f.store);
    EXPECT_EQ(kept.type, CsdType::Constant);
    EXPECT_EQ(kept.curves, 25);
    EXPECT_NEAR(kept.length, 0.002, 1e-12);
    EXPECT_TRUE(f.prompt.Prompts().empty());
}

}  // namespace
}  // namespace sonbex::postprocessing

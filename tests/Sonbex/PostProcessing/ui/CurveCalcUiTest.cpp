// The calculator commands and dialogs in the desktop program, driven
// modeless with a recording prompt.

#include "../../../YWin/GuiTestApp.h"

#include "Platform/RecordingPrompt.h"
#include "Sonbex/PostProcessing/PirTools.h"
#include "Sonbex/PostProcessing/ui/CurveCalcCommands.h"
#include "Sonbex/PostProcessing/ui/CurveCalcDialogs.h"
#include "Sonbex/PostProcessing/ui/PirDialogs.h"
#include "Sonbex/PostProcessing/ui/TailCorrectionDialog.h"
#include "Sonbex/PostProcessing/ui/TimeWindowCalcDialog.h"
#include "Sonbex/Shell/CommandTable.h"
#include "Sonbex/Shell/ui/SonbexApp.h"
#include "YLib/YFreqVec.h"
#include "YWin/YDialogItems.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QListWidget>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>

namespace sonbex::postprocessing {
namespace {

namespace fs = std::filesystem;

// Returns a set with one magnitude curve, flat at `level`, over a 20 Hz to 20 kHz axis with 12
// points per octave; the EXPECT records a failed SetCurves, but the set is still returned.
std::unique_ptr<curves::YFreqGraphCurve> MakeSet(const char* title, double level) {
    YFreqVec axis;
    axis.Create(20, 20000, 12, false, false);
    YDoubleVec mag(axis.Size());
    mag.Fill(level);
    auto set = std::make_unique<curves::YFreqGraphCurve>();
    curves::CurveInput in;
    in.frequency = &axis;
    in.magnitude = &mag;
    EXPECT_TRUE(set->SetCurves(title, nullptr, in, nullptr, 0, true));
    return set;
}

// Drives the calculator commands and dialogs against the curves in sets_, recording prompts in
// prompt_ and results in delivered_ instead of opening windows.
class CurveCalcUiTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::GuiApp();
        // The folder name joins the process id and the test name, so runs and tests do not share
        // settings; it is emptied before use and removed in TearDown.
        dir_ = fs::temp_directory_path() / ("sonbex-calcui-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::unique_ptr<shell::SonbexApp> MakeApp() {
        shell::SonbexAppOptions o;
        o.settingsFile = dir_ / "settings.json";
        o.presenter = &prompt_;
        // Modeless dialogs make ExecuteCommand return while the dialog is still open, so a test
        // can find it with findChild and drive it.
        o.modalDialogs = false;
        o.paths = platform::Paths({dir_.string(), (dir_ / "config").string(), (dir_ / "data").string(), ""});
        return std::make_unique<shell::SonbexApp>(std::move(o));
    }

    CurveCalcHooks Hooks() {
        CurveCalcHooks h;
        // Reads sets_ on each call, not when the hooks are built, so sets pushed after
        // InstallCurveCalculators are seen; all sets form a single graph.
        h.frequencyGraphs = [this] {
            std::vector<std::vector<const curves::YFreqGraphCurve*>> g(1);
            for (const auto& s : sets_) g[0].push_back(s.get());
            return g;
        };
        // Records each result with its title and reports success to the caller.
        h.deliver = [this](const CalcResult& r, const std::string& title) {
            delivered_.push_back({r, title});
            return true;
        };
        h.modalDialogs = false;
        return h;
    }

    fs::path dir_;
    platform::RecordingPrompt prompt_;
    std::vector<std::unique_ptr<curves::YFreqGraphCurve>> sets_;
    std::vector<std::pair<CalcResult, std::string>> delivered_;
};

TEST_F(CurveCalcUiTest, CalculatorCommandsAreAvailableAndNeedTwoCurves) {
    auto app = MakeApp();
    // Before InstallCurveCalculators the add command is not available at all.
    EXPECT_FALSE(app->IsAvailable(shell::cmd::kAddCurves));
    InstallCurveCalculators(*app, Hooks());
    for (int id : {shell::cmd::kAddCurves, shell::cmd::kSubtractCurves, shell::cmd::kMultiplyCurves,
                   shell::cmd::kDivideCurves, shell::cmd::kAverageCurves, shell::cmd::kMergeCurves,
                   shell::cmd::kTimeWindowCalculator})
        EXPECT_TRUE(app->IsEnabled(id)) << id;
    sets_.push_back(MakeSet("one", 80));
    // With one curve the command still runs, so ExecuteCommand returns true, but it prompts
    // kNeedTwoCurves and opens no dialog.
    EXPECT_TRUE(app->ExecuteCommand(shell::cmd::kAddCurves));
    ASSERT_EQ(prompt_.Prompts().size(), 1u);
    EXPECT_EQ(prompt_.Prompts()[0].text, kNeedTwoCurves);
    EXPECT_EQ(app->findChild<CurveCalcDialog*>(), nullptr);
}

TEST_F(CurveCalcUiTest, AddingTwoCurvesDeliversTheSum) {
    auto app = MakeApp();
    InstallCurveCalculators(*app, Hooks());
    sets_.push_back(MakeSet("one", 80));
    sets_.push_back(MakeSet("two", 80));
    ASSERT_TRUE(app->ExecuteCommand(shell::cmd::kAddCurves));
    auto* d = app->findChild<CurveCalcDialog*>();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->windowTitle(), "Add 2 Curves");
    auto* second = ywin::FindItemAs<QListWidget>(d, kIdCalcList2);
    // Rows read as two numbers, a tab and the set's title; the second set is " 1:2:".
    EXPECT_EQ(second->item(1)->text(), " 1:2: \ttwo");
    // The first list starts on row 0, so row 0 in the second names the same curve and is refused.
    second->setCurrentRow(0);
    EXPECT_FALSE(d->Accept());
    EXPECT_EQ(prompt_.Prompts().back().text, kSelectTwoDifferent);
    second->setCurrentRow(1);
    ASSERT_TRUE(d->Accept());
    // The sum is checked only after End closes the dialog as accepted.
    d->End(QDialog::Accepted);
    ASSERT_EQ(delivered_.size(), 1u);
    EXPECT_EQ(delivered_[0].second, "Untitled");
    // Two equal 80 dB curves add as amplitudes: 20·log10(2·10^(80/20)) = 80 + 6.0206 = 86.0206.
    EXPECT_NEAR(delivered_[0].first.magnitude[0], 86.0206, 1e-4);
}

// A curve whose values are not all numbers (a damaged file) is named as the
// reason, not a want of memory, by each calculator.
TEST_F(CurveCalcUiTest, ACurveOfValuesThatAreNotNumbersIsRefusedForWhatItIs) {
    sets_.push_back(MakeSet("one", 80));
    sets_.push_back(MakeSet("broken", 80));
    // Puts a NaN into one point of the second curve's magnitude, as a damaged file could.
    ASSERT_TRUE(sets_[1]->FindCurve(curves::CurveKind::Magnitude, true));
    sets_[1]->FindCurve(curves::CurveKind::Magnitude, true)->values[3] = std::nan("");
    // Each entry pairs the two numbers shown in a row, as in " 1:2:", with its set.
    std::vector<ListedSet> listed{{1, 1, sets_[0].get()}, {1, 2, sets_[1].get()}};
    {
        // The dialogs are built directly, without the app, and each block destroys its dialog
        // before the next.
        CurveCalcDialog d(CurveOperation::Add, listed, prompt_);
        ywin::FindItemAs<QListWidget>(&d, kIdCalcList1)->setCurrentRow(0);
        ywin::FindItemAs<QListWidget>(&d, kIdCalcList2)->setCurrentRow(1);
        EXPECT_FALSE(d.Accept());
        EXPECT_EQ(prompt_.Prompts().back().text, kCurveNotNumbers);
    }
    {
        AveCurvesDialog d(listed, prompt_);
        auto* list = ywin::FindItemAs<QListWidget>(&d, kIdCalcList1);
        // The average dialog takes a multiple selection, so every row is selected rather than one
        // current row.
        for (int i = 0; i < list->count(); ++i) list->item(i)->setSelected(true);
        EXPECT_FALSE(d.Accept());
        EXPECT_EQ(prompt_.Prompts().back().text, kCurveNotNumbers);
    }
    EXPECT_TRUE(delivered_.empty());
}

TEST_F(CurveCalcUiTest, MergeDialogFollowsItsRows) {
    sets_.push_back(MakeSet("near", 100));
    sets_.push_back(MakeSet("far", 70));
    std::vector<ListedSet> listed{{1, 1, sets_[0].get()}, {1, 2, sets_[1].get()}};
    MergeCurvesDialog d(listed, prompt_, 343.3);
    // The value label reads as a distance until the near box is checked, when it asks for a
    // surface area.
    EXPECT_EQ(ywin::ItemText(&d, kIdMergeLabel), "Distance (m)");
    ywin::SetItemChecked(&d, kIdMergeNear, true);
    EXPECT_EQ(ywin::ItemText(&d, kIdMergeLabel), QStringLiteral("Surface area (cm\u00B2)"));
    // Accept checks in order that two curves are chosen, that they differ, the area values, then
    // the splice frequency; each refusal names the first rule not met.
    EXPECT_FALSE(d.Accept());
    EXPECT_EQ(prompt_.Prompts().back().text, kMergeSelectTwo);
    // Both combos on index 1 pick the same entry twice.
    ywin::FindItemAs<QComboBox>(&d, kIdMergeCurve)->setCurrentIndex(1);
    ywin::FindItemAs<QComboBox>(&d, kIdMergeCurve + 1)->setCurrentIndex(1);
    EXPECT_FALSE(d.Accept());
    EXPECT_EQ(prompt_.Prompts().back().text, kMergeSameTwice);
    ywin::FindItemAs<QComboBox>(&d, kIdMergeCurve + 1)->setCurrentIndex(2);
    // Once two different curves are chosen, the splice field is enabled.
    EXPECT_TRUE(ywin::FindItem(&d, kIdMergeSplice)->isEnabled());
    EXPECT_FALSE(d.Accept());
    EXPECT_EQ(prompt_.Prompts().back().text, kMergeNeedArea);
    ywin::SetItemText(&d, kIdMergeValue, "100");
    ywin::SetItemText(&d, kIdMergeValue + 1, "2");
    EXPECT_FALSE(d.Accept());
    EXPECT_EQ(prompt_.Prompts().back().text, kMergeNeedSplice);
    ywin::SetItemText(&d, kIdMergeSplice, "300");
    ASSERT_TRUE(d.Accept());
    EXPECT_NEAR(d.Output().magnitude[0], 100 - 37.01276, 1e-4);
    // The top of the result is the far set's 70 dB raised by 6.0206 dB, which is 20·log10(2).
    EXPECT_NEAR(d.Output().magnitude[d.Output().magnitude.Size() - 1], 76.0206, 1e-4);
}

TEST_F(CurveCalcUiTest, InvertAndRescaleRefuseOutOfRangeEntries) {
    sets_.push_back(MakeSet("one", 85));
    InvertCurveDialog invert(*sets_[0], 50000.0, prompt_);
    EXPECT_NEAR(ywin::ItemDouble(&invert, kIdInvertFrequency).value(), 632.5, 0.1);  // sqrt(20 x 20000)
    ywin::SetItemText(&invert, kIdInvertFrequency, "30000");
    EXPECT_FALSE(invert.Accept());
    EXPECT_EQ(prompt_.Prompts().back().text, InvertRangeMessage(20, 20000));
    // A refused frequency is clamped into 20 to 20000 Hz in the field, so the next Accept passes
    // without another edit.
    EXPECT_EQ(ywin::ItemDouble(&invert, kIdInvertFrequency).value(), 20000.0);
    ASSERT_TRUE(invert.Accept());
    // The result title is the source title with " (Inverted)" appended.
    EXPECT_EQ(invert.ResultTitle(), "one (Inverted)");

    NewResolutionDialog rescale(*sets_[0], prompt_);
    ywin::SetItemText(&rescale, kIdRescaleStart, "10");
    EXPECT_FALSE(rescale.Accept());
    EXPECT_EQ(prompt_.Prompts().back().text, kRescaleStartTooLow);
    // As with invert, the refused start is put back to 20 Hz, where the set's axis begins.
    EXPECT_EQ(ywin::ItemDouble(&rescale, kIdRescaleStart).value(), 20.0);
    EXPECT_TRUE(rescale.Accept());
    // Without an edit, the points per octave stay at the set's 12.
    EXPECT_EQ(rescale.Chosen().pointsPerOctave, 12);
}

TEST_F(CurveCalcUiTest, SmallDialogs) {
    TimeCindowCalc tw;
    // The calculator opens with its default inputs already worked into these fields.
    EXPECT_EQ(ywin::ItemText(&tw, kIdTwD3), "2.236");
    EXPECT_EQ(ywin::ItemText(&tw, kIdTwWindow), "3.6037");
    EXPECT_EQ(ywin::ItemText(&tw, kIdTwStart), "277.49");

    PirExtendDialog extend(4800, 48000.0, prompt_);
    // 4800 samples at 48000 Hz show as 100.000, that is 4800 / 48000 × 1000.
    EXPECT_EQ(ywin::ItemText(&extend, kIdPirOriginal), "100.000");
    ywin::SetItemText(&extend, kIdPirNewLength, "0");
    EXPECT_FALSE(extend.Accept());
    // A new length of zero is refused.
    EXPECT_EQ(prompt_.Prompts().back().text, kPirLengthNotPositive);

    PirCleanSelector selector(1);
    EXPECT_EQ(selector.Method(), 1);

    // In Set mode the amount field is labelled Value and accepts the 3.0 it was given unchanged.
    AddSubtractDialog amount(AddSubtractDialog::Mode::Set, 3.0);
    EXPECT_EQ(ywin::ItemText(&amount, kIdAmountLabel), "Value");
    EXPECT_TRUE(amount.Accept());
    EXPECT_EQ(amount.Amount(), 3.0);

    YFreqVec axis;
    axis.Create(20, 20000, 24, false, false);
    // The proposal for a 24-points-per-octave axis starting at 20 Hz puts the new start at 10 Hz,
    // and with true the dialog has a minimum field.
    TailCorrectionDialog tail(ProposedTailSettings(axis), true);
    EXPECT_NE(ywin::FindItem(&tail, kIdTailMinimum), nullptr);
    ASSERT_TRUE(tail.Accept());
    EXPECT_EQ(tail.Settings().newStart, 10.0);
}

}  // namespace
}  // namespace sonbex::postprocessing

namespace sonbex::postprocessing {
namespace {

// Reuses the fixture's folder and prompt for document commands, which run through
// RunCurveDocumentCommand rather than the app.
class DocumentCommandTest : public CurveCalcUiTest {};

TEST_F(DocumentCommandTest, TailCorrectionOfAnImpedanceDocumentUndoes) {
    curves::CurveDocument doc(curves::CurveFileType::Sxz);
    YFreqVec axis;
    axis.Create(20, 20000, 12, false, false);
    doc.impedance.frequency = axis;
    doc.impedance.magnitude.Resize(axis.Size());
    doc.impedance.magnitude.Fill(6.0);
    doc.impedance.phase.Resize(axis.Size());
    doc.impedance.loadedMagnitude.Resize(1);
    doc.impedance.loadedPhase.Resize(1);
    ImpedanceUndo undo;
    CurveDocumentServices s;
    s.prompt = &prompt_;
    s.impedanceUndo = &undo;
    // runDialog answers each dialog the command opens: it fills in the tail dialog and accepts it,
    // and refuses any other dialog.
    s.runDialog = [](ywin::YDial& d) {
        auto* tail = dynamic_cast<TailCorrectionDialog*>(&d);
        if (!tail) return false;
        ywin::FindItemAs<QDoubleSpinBox>(tail, kIdTailNewStart)->setValue(10.0);
        ywin::FindItemAs<QDoubleSpinBox>(tail, kIdTailLowCrossover)->setValue(40.0);
        ywin::FindItemAs<QDoubleSpinBox>(tail, kIdTailMinimum)->setValue(3.0);
        return tail->Accept();
    };
    ASSERT_TRUE(RunCurveDocumentCommand(cmd::kTailCorrection, doc, 0, s));
    EXPECT_TRUE(doc.IsModified());
    // The new start of 10 Hz now heads the axis that began at 20 Hz.
    EXPECT_EQ(doc.impedance.frequency[0], 10.0);
    bool modified = true;
    // Undo restores the set and sets the modified flag to false, since the only change is undone.
    ASSERT_TRUE(undo.Undo(doc.impedance, modified));
    EXPECT_FALSE(modified);
    EXPECT_EQ(doc.impedance.frequency.Size(), axis.Size());
    // Extending an impulse is refused on an impedance document.
    EXPECT_FALSE(RunCurveDocumentCommand(cmd::kExtendPir, doc, 0, s));  // not an impulse
}

TEST_F(DocumentCommandTest, ExtendAndFilterAnImpulse) {
    curves::CurveDocument doc(curves::CurveFileType::Sxp);
    doc.impulse.header.settings.SetSampleRate(48000.0);
    doc.impulse.samples.Resize(4096);
    doc.impulse.samples[10] = 1.0;
    ImpulseUndo undo;
    CurveDocumentServices s;
    s.prompt = &prompt_;
    s.impulseUndo = &undo;
    s.runDialog = [](ywin::YDial& d) {
        if (auto* e = dynamic_cast<PirExtendDialog*>(&d)) {
            // 100 at 48000 Hz gives 4800 samples, the size checked below, so the field is read in
            // milliseconds.
            ywin::SetItemText(e, kIdPirNewLength, "100");
            return e->Accept();
        }
        // The clean selector counts as accepted with its default method.
        return dynamic_cast<PirCleanSelector*>(&d) != nullptr;
    };
    ASSERT_TRUE(RunCurveDocumentCommand(cmd::kExtendPir, doc, 0, s));
    EXPECT_EQ(doc.impulse.samples.Size(), 4800);
    EXPECT_TRUE(doc.IsModified());
    ASSERT_TRUE(RunCurveDocumentCommand(cmd::kAdaptivePirFilter, doc, 0, s));
    // The filter leaves the single pulse at sample 10 at its full value.
    EXPECT_EQ(doc.impulse.samples[10], 1.0);
    // Each command pushes one undo step, so two undos return to 4096 samples and an unmodified
    // document.
    EXPECT_EQ(undo.Depth(), 2u);
    bool modified = true;
    ASSERT_TRUE(undo.Undo(doc.impulse.samples, modified));
    ASSERT_TRUE(undo.Undo(doc.impulse.samples, modified));
    EXPECT_FALSE(modified);
    EXPECT_EQ(doc.impulse.samples.Size(), 4096);
}

TEST_F(DocumentCommandTest, RescaleAndInvertAFrequencySet) {
    curves::CurveDocument doc(curves::CurveFileType::Sxf);
    doc.frequency.AppendLoaded(MakeSet("one", 85));
    CurveDocumentServices s;
    s.prompt = &prompt_;
    std::vector<std::pair<CalcResult, std::string>> results;
    s.deliver = [&results](const CalcResult& r, const std::string& t) {
        results.push_back({r, t});
        return true;
    };
    s.runDialog = [](ywin::YDial& d) {
        if (auto* r = dynamic_cast<NewResolutionDialog*>(&d)) {
            ywin::FindItemAs<QSpinBox>(r, kIdRescalePpo)->setValue(24);
            return r->Accept();
        }
        if (auto* i = dynamic_cast<InvertCurveDialog*>(&d)) return i->Accept();
        return false;
    };
    ASSERT_TRUE(RunCurveDocumentCommand(cmd::kRescale, doc, 0, s));
    // Rescaling changes the set in place and marks it unsaved; UndoAll returns it to the loaded 12
    // points per octave.
    EXPECT_EQ(doc.frequency[0].PointsPerOctave(), 24);
    EXPECT_FALSE(doc.frequency[0].IsSaved());
    doc.frequency.UndoAll();
    EXPECT_EQ(doc.frequency[0].PointsPerOctave(), 12);
    // Inverting hands a new result, titled from the set, to deliver.
    ASSERT_TRUE(RunCurveDocumentCommand(cmd::kInvertCurve, doc, 0, s));
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].second, "one (Inverted)");
}

}  // namespace
}  // namespace sonbex::postprocessing

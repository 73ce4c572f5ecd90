// "Thiele-Small Parameters" of the Calculator menu in the desktop program:
// the pairing dialog over two open impedance windows, then the new window's
// Thiele-Small dialog on the pair.

#include "../../Shell/ui/FrameTest.h"

#include "Platform/RecordingPrompt.h"
#include "Sonbex/Curves/ui/CurveDocumentWindow.h"
#include "Sonbex/PostProcessing/ImpedanceCurve.h"
#include "Sonbex/PostProcessing/TSRecord.h"
#include "Sonbex/PostProcessing/ui/CalcTSDialog.h"
#include "Sonbex/PostProcessing/ui/TSImport.h"
#include "Sonbex/Shell/CommandTable.h"
#include "Sonbex/Shell/DocumentKinds.h"
#include "Sonbex/Shell/HelpService.h"
#include "Sonbex/Shell/ui/SonbexApp.h"
#include "Sonbex/Views/ui/GraphWindows.h"
#include "YWin/YDialogItems.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

namespace sonbex::postprocessing {
namespace {

namespace fs = std::filesystem;

// Path of an impedance table under the test data's PostProcessing folder.
std::string Data(const char* name) { return std::string(SONBEX_TEST_DATA) + "/PostProcessing/" + name; }

// Presses the button with the given dialog id, as a user click would, so the dialog's own handler
// runs.
void Click(QWidget* dialog, int id) { ywin::FindItemAs<QAbstractButton>(dialog, id)->click(); }

class TSImportTest : public test::FrameTest {
protected:
    // The app must exist before documents, graph windows and the T/S command are registered on it;
    // graph windows are modeless so their dialogs stay open for the test.
    void SetUp() override {
        FrameTest::SetUp();
        MakeApp();
        curves::RegisterCurveDocuments(*app_);
        views::GraphWindowSetup setup;
        setup.modalDialogs = false;
        views::RegisterGraphWindows(*app_, std::move(setup));
        InstallTSImport(*app_);
    }
    // A new impedance window showing the table `file` as its free-air curve.
    views::ImpedanceGraph* Open(const char* file, const char* title) {
        ImpedanceCurve c;
        std::string error;
        EXPECT_TRUE(ReadImpedanceTable(Data(file), c, error)) << error;
        auto* w =
            dynamic_cast<views::ImpedanceGraph*>(app_->CreateDocumentWindow(shell::kind::kImpedanceGraph));
        EXPECT_NE(w, nullptr);
        if (!w) return nullptr;
        // The table's three columns are copied point by point into the window's set, and
        // DocumentChanged lets the window take up the new data.
        curves::ImpedanceSet& set = w->Document().impedance;
        const int n = int(c.Size());
        set.frequency = YDoubleVec(n);
        set.magnitude = YDoubleVec(n);
        set.phase = YDoubleVec(n);
        for (int i = 0; i < n; ++i) {
            set.frequency[i] = c.frequency[std::size_t(i)];
            set.magnitude[i] = c.magnitude[std::size_t(i)];
            set.phase[i] = c.phase[std::size_t(i)];
        }
        set.loadedMagnitude = YDoubleVec(1);
        set.loadedPhase = YDoubleVec(1);
        set.header.SetTitle(title);
        w->DocumentChanged();
        return w;
    }
    // Only a visible pairing dialog counts as open.
    TSImport* Pairing() const {
        for (auto* d : app_->findChildren<TSImport*>())
            if (d->isVisible()) return d;
        return nullptr;
    }
};

TEST_F(TSImportTest, FewerThanTwoImpedanceWindowsAreRefused) {
    EXPECT_TRUE(app_->IsEnabled(shell::cmd::kThieleSmallFromCurves));
    // Runs once with no impedance window and once with one.
    for (int windows = 0; windows < 2; ++windows) {
        SCOPED_TRACE(windows);
        // Each pass clears the prompts and scripts an OK answer, so the information prompt is
        // expected and counted afresh.
        prompt_.Clear();
        if (windows == 1) Open("model_free.txt", "Free air");
        prompt_.Script(platform::PromptAnswer::Ok);
        // The command runs even when it refuses, so ExecuteCommand still returns true.
        ASSERT_TRUE(app_->ExecuteCommand(shell::cmd::kThieleSmallFromCurves));
        ASSERT_EQ(prompt_.Prompts().size(), 1u);
        EXPECT_EQ(prompt_.Prompts()[0].text, kTSImportNeedsTwo);
        EXPECT_EQ(prompt_.Prompts()[0].icon, platform::PromptIcon::Information);
        EXPECT_EQ(Pairing(), nullptr);
    }
}

TEST_F(TSImportTest, TwoOpenWindowsArePairedIntoANewWindowWhoseThieleSmallDialogFindsTheModelDriver) {
    views::ImpedanceGraph* freeAir = Open("model_free.txt", "Free air");
    Open("model_10g.txt", "10 g");
    ASSERT_TRUE(app_->ExecuteCommand(shell::cmd::kThieleSmallFromCurves));
    TSImport* d = Pairing();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->windowTitle(), "T/S Parameter Calculation");
    auto* first = ywin::FindItemAs<QListWidget>(d, kIdTsImportFreeAir);
    auto* second = ywin::FindItemAs<QListWidget>(d, kIdTsImportLoaded);
    ASSERT_TRUE(first && second);
    // Both lists show every open impedance window in the order opened, and they start on different
    // rows.
    ASSERT_EQ(first->count(), 2);
    EXPECT_EQ(first->item(0)->text(), " 1:  \tFree air");
    EXPECT_EQ(first->item(1)->text(), " 2:  \t10 g");
    EXPECT_EQ(first->currentRow(), 0);
    EXPECT_EQ(second->currentRow(), 1);
    EXPECT_EQ(ywin::ItemText(d, kIdTsImportTitle), "Untitled");
    QPushButton* ok = d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);

    // The same window twice: refused, the dialog stays.
    second->setCurrentRow(0);
    prompt_.Script(platform::PromptAnswer::Ok);
    ok->click();
    ASSERT_EQ(prompt_.Prompts().size(), 1u);
    EXPECT_EQ(prompt_.Prompts()[0].text, kTSImportSelectTwo);
    EXPECT_TRUE(d->isVisible());
    QPushButton* help = nullptr;
    for (auto* b : d->findChildren<QPushButton*>())
        if (b->text() == "&Help") help = b;
    ASSERT_NE(help, nullptr);
    // Help opens the page mapped to the pairing dialog's topic, which the frame's RecordingHelp
    // keeps.
    help->click();
    EXPECT_EQ(help_.Pages(),
              (std::vector<std::string>{std::string(shell::HelpPageForTopic(kTSImportHelpTopic))}));

    second->setCurrentRow(1);
    ywin::SetItemText(d, kIdTsImportTitle, "Woofer pair");
    ok->click();
    // The two source windows plus the new paired window.
    EXPECT_EQ(app_->Children().size(), 3u);
    auto* paired = dynamic_cast<views::ImpedanceGraph*>(app_->TopDocument(shell::kind::kImpedanceGraph));
    ASSERT_NE(paired, nullptr);
    ASSERT_NE(paired, freeAir);
    const curves::ImpedanceSet& set = paired->Document().impedance;
    EXPECT_EQ(set.header.title, "Woofer pair");
    EXPECT_TRUE(set.hasLoaded);
    ASSERT_EQ(set.frequency.Size(), freeAir->Document().impedance.frequency.Size()) << "the same axis twice";
    // The pair's free-air curve is taken from the first window; index 40 is one sample point
    // compared.
    EXPECT_EQ(set.magnitude[40], freeAir->Document().impedance.magnitude[40]);
    EXPECT_TRUE(paired->Document().IsModified());

    // The new window's own "Thiele-Small Parameters" is open on the pair.
    auto* ts = dynamic_cast<CalcTSDialog*>(paired->OpenDialog());
    ASSERT_NE(ts, nullptr);
    ASSERT_TRUE(ts->isVisible());
    EXPECT_TRUE(ts->Calc().HasLoaded());
    ywin::SetItemText(ts, kIdTsRevc, "6");
    ywin::SetItemText(ts, kIdTsDiaphragm, "133");
    ywin::SetItemText(ts, kIdTsXmax, "4");
    ywin::SetItemText(ts, kIdTsAdded, "10");
    // Recalc works the parameters out from the values just entered.
    Click(ts, kIdTsRecalc);
    // fs must land within 0.5 % of 50 Hz and Mms within 1 % of 20.
    EXPECT_NEAR(ywin::ItemDouble(ts, kIdTsFs).value_or(0), 50, 50 * 0.005);
    EXPECT_NEAR(ywin::ItemDouble(ts, kIdTsMms).value_or(0), 20, 20 * 0.01) << "10 g moved fs to 40.8 Hz";
    Click(ts, kIdTsOk);
    // OK stores the results, encoded, in the set's thieleSmall field, which DecodeTSRecord reads
    // back.
    const TSRecord r = DecodeTSRecord(set.thieleSmall);
    EXPECT_NEAR(r.freeAir.fs, 50, 50 * 0.005) << "OK keeps the results with the set";
    EXPECT_TRUE(r.deltaMass);
    // The test's only prompt is the earlier refusal of the same window twice.
    EXPECT_EQ(prompt_.Prompts().size(), 1u);
}

}  // namespace
}  // namespace sonbex::postprocessing

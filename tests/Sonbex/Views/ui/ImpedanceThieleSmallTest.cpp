// "Thiele-Small Parameters" of the impedance window: from its context menu on
// the window's own set, and at once when a measurement that asks for it
// (delta mass, delta compliance) hands its set to a window.

#include "../../Shell/ui/FrameTest.h"

#include "Platform/RecordingPrompt.h"
#include "Sonbex/Curves/CurveResults.h"
#include "Sonbex/Curves/ui/CurveDocumentWindow.h"
#include "Sonbex/PostProcessing/TSRecord.h"
#include "Sonbex/PostProcessing/ui/CalcTSDialog.h"
#include "Sonbex/Shell/DocumentKinds.h"
#include "Sonbex/Shell/GlobalConfig.h"
#include "Sonbex/Shell/ui/SonbexApp.h"
#include "Sonbex/Views/GraphCommands.h"
#include "Sonbex/Views/ui/GraphWindows.h"
#include "YWin/YDialogItems.h"

#include <QAbstractButton>
#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

namespace sonbex::views {
namespace {

namespace fs = std::filesystem;
using namespace postprocessing;

// Walks every QAction under the menu, submenus included because findChildren recurses, and matches
// the command id held in the action's data. Actions without data, such as separators, are skipped,
// and the result is null when no action carries the id.
QAction* FindAction(QMenu& menu, int id) {
    for (QAction* a : menu.findChildren<QAction*>())
        if (a->data().isValid() && a->data().toInt() == id) return a;
    return nullptr;
}

// Presses a dialog button by its item id through click(), so the same signal path as a user press
// runs.
void Click(QWidget* dialog, int id) { ywin::FindItemAs<QAbstractButton>(dialog, id)->click(); }

class ImpedanceThieleSmallTest : public test::FrameTest {
protected:
    // SetUp must create the app before the curve documents and graph windows register on it. With
    // modalDialogs false the dialog opens without blocking, so the test can fill it in and press
    // its buttons. askSave answers No to every save question, so no prompt ever waits on the test.
    void SetUp() override {
        FrameTest::SetUp();
        MakeApp();
        curves::RegisterCurveDocuments(*app_);
        GraphWindowSetup setup;
        setup.modalDialogs = false;
        setup.askSave = [](const std::string&, const std::string&) { return SaveAnswer::No; };
        RegisterGraphWindows(*app_, std::move(setup));
    }
    // Opens the driver fixture and returns the top impedance window. The dynamic_cast yields null
    // if that window is not an ImpedanceGraph, and each caller asserts against that.
    ImpedanceGraph* OpenDriver() {
        const std::string file = std::string(SONBEX_TEST_DATA) + "/Views/views_driver.sxz";
        EXPECT_EQ(app_->OpenFile(file, false), shell::SonbexApp::OpenResult::Opened);
        return dynamic_cast<ImpedanceGraph*>(app_->TopDocument(shell::kind::kImpedanceGraph));
    }
};

TEST_F(ImpedanceThieleSmallTest, ContextMenuRunsTheDialogOnTheWindowsOwnCurves) {
    // views_driver.sxz: Re 6 ohm, Qms 4, fs 40 Hz free air and 30 Hz loaded.
    ImpedanceGraph* w = OpenDriver();
    ASSERT_NE(w, nullptr);
    auto menu = w->BuildContextMenu();
    QAction* item = FindAction(*menu, gcmd::kThieleSmall);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), "&Thiele-Small Parameters");
    EXPECT_TRUE(item->isEnabled());

    // Cancel runs first, while the set's record is still empty, so the Cancel branch can expect
    // freeAir.fs to be 0. OK then writes the record; reversing the order would make the Cancel
    // check see the stored 40 Hz.
    for (const bool accept : {false, true}) {
        SCOPED_TRACE(accept ? "OK" : "Cancel");
        ASSERT_TRUE(w->RunCommand(gcmd::kThieleSmall));
        auto* ts = dynamic_cast<CalcTSDialog*>(w->OpenDialog());
        ASSERT_NE(ts, nullptr);
        EXPECT_TRUE(ts->isVisible());
        EXPECT_TRUE(ts->Calc().HasLoaded()) << "the window's loaded curve goes with it";
        EXPECT_TRUE(ts->Calc().Record().deltaMass) << "the loaded resonance lies below";
        // Revc 6 matches the fixture's Re, and the diaphragm and added-mass entries let Recalc
        // solve. fs must come out at 40 Hz within 0.5%, that is between 39.8 and 40.2.
        ywin::SetItemText(ts, kIdTsRevc, "6");
        ywin::SetItemText(ts, kIdTsDiaphragm, "133");
        ywin::SetItemText(ts, kIdTsAdded, "10");
        Click(ts, kIdTsRecalc);
        EXPECT_NEAR(ywin::ItemDouble(ts, kIdTsFs).value_or(0), 40, 40 * 0.005);
        Click(ts, accept ? kIdTsOk : kIdTsCancel);
        // The record is decoded from the set's stored thieleSmall field after the dialog closes,
        // so it shows what OK or Cancel actually left behind.
        const TSRecord r = DecodeTSRecord(w->Document().impedance.thieleSmall);
        if (accept) {
            EXPECT_NEAR(r.freeAir.fs, 40, 40 * 0.005);
            EXPECT_NEAR(r.loaded.fs, 30, 30 * 0.005);
            EXPECT_TRUE(w->Document().IsModified());
            EXPECT_NE(w->windowTitle().toStdString().find(" *"), std::string::npos) << "marked unsaved";
        } else {
            EXPECT_EQ(r.freeAir.fs, 0) << "Cancel leaves the set's record alone";
            EXPECT_FALSE(w->Document().IsModified());
        }
    }
    // The record comes back the next time.
    ASSERT_TRUE(w->RunCommand(gcmd::kThieleSmall));
    // After the OK pass the reopened dialog starts from the stored record, so fs reads 40 without
    // pressing Recalc.
    auto* again = dynamic_cast<CalcTSDialog*>(w->OpenDialog());
    ASSERT_NE(again, nullptr);
    EXPECT_NEAR(ywin::ItemDouble(again, kIdTsFs).value_or(0), 40, 40 * 0.005);
    Click(again, kIdTsCancel);

    // An empty window has nothing to calculate.
    auto* empty = dynamic_cast<ImpedanceGraph*>(app_->CreateDocumentWindow(shell::kind::kImpedanceGraph));
    ASSERT_NE(empty, nullptr);
    // The empty window still lists the item but disabled. RunCommand reports the command as
    // handled, yet no dialog opens.
    auto emptyMenu = empty->BuildContextMenu();
    ASSERT_NE(FindAction(*emptyMenu, gcmd::kThieleSmall), nullptr);
    EXPECT_FALSE(FindAction(*emptyMenu, gcmd::kThieleSmall)->isEnabled());
    EXPECT_TRUE(empty->RunCommand(gcmd::kThieleSmall));
    EXPECT_EQ(empty->OpenDialog(), nullptr);
}

TEST_F(ImpedanceThieleSmallTest, ADeliveredSetThatAsksForTheParametersOpensTheDialog) {
    ImpedanceGraph* source = OpenDriver();
    ASSERT_NE(source, nullptr);
    for (const bool asks : {false, true}) {
        SCOPED_TRACE(asks);
        // Each pass delivers a copy of the source window's set; runThieleSmall alone decides
        // whether the dialog follows.
        auto result = std::make_shared<curves::ImpedanceResult>();
        result->set = source->Document().impedance;
        result->runThieleSmall = asks;
        shell::ResultDelivery d;
        d.kind = shell::ResultKind::Impedance;
        d.title = asks ? "T/S run" : "Impedance run";
        d.data = result;
        d.routingFlags = app_->Config().flags;
        ASSERT_TRUE(app_->ResultSink().Deliver(d));
        // The delivery opens a new window on top, distinct from the source, and its set takes the
        // delivery's title.
        auto* w = dynamic_cast<ImpedanceGraph*>(app_->TopDocument(shell::kind::kImpedanceGraph));
        ASSERT_NE(w, nullptr);
        ASSERT_NE(w, source);
        EXPECT_EQ(w->Document().impedance.header.title, d.title);
        // The dialog is not opened inside Deliver; it appears only once the event loop runs, which
        // ServeUntil spins until the dialog shows.
        EXPECT_EQ(w->OpenDialog(), nullptr) << "not while the delivery runs";
        if (asks) {
            ASSERT_TRUE(test::ServeUntil([w] { return w->OpenDialog() != nullptr; }));
            auto* ts = dynamic_cast<CalcTSDialog*>(w->OpenDialog());
            ASSERT_NE(ts, nullptr);
            EXPECT_TRUE(ts->isVisible());
            EXPECT_TRUE(ts->Calc().HasLoaded());
        } else {
            // One pass of the event loop lets any posted opening run before the test checks that
            // none happened.
            QCoreApplication::processEvents();
            EXPECT_EQ(w->OpenDialog(), nullptr);
        }
    }
}

}  // namespace
}  // namespace sonbex::views

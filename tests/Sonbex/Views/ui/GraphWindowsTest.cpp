// The graph windows in the desktop program: opened by the frame from the
// fixture files, zoom by the rubber band, readouts in the status bar, the
// context menus' commands (post-processing undone by Undo bit for bit, the
// inverted curve, closing sets, Appearance, window arrangement), and the
// save question with "N&o To All" when windows close.

#include "../../Shell/ui/FrameTest.h"

#include "Platform/RecordingPrompt.h"
#include "Platform/ScriptedFileChooser.h"
#include "Sonbex/Curves/ExportCommands.h"
#include "Sonbex/Curves/YImportCurve.h"
#include "Sonbex/Curves/ui/CurveDocumentWindow.h"
#include "Sonbex/Curves/ui/FreqCurveListDialog.h"
#include "Sonbex/PostProcessing/CalcFFT.h"
#include "Sonbex/PostProcessing/ui/CalcCSDDialog.h"
#include "Sonbex/PostProcessing/ui/CalcFftDialog.h"
#include "Sonbex/PostProcessing/ui/CurveCalcCommands.h"
#include "Sonbex/PostProcessing/ui/CurveCalcDialogs.h"
#include "Sonbex/PostProcessing/ui/PirDialogs.h"
#include "Sonbex/PostProcessing/ui/TailCorrectionDialog.h"
#include "Sonbex/Shell/DocumentKinds.h"
#include "Sonbex/Shell/ui/AppearanceDialog.h"
#include "Sonbex/Shell/ui/SonbexApp.h"
#include "Sonbex/Views/GraphCommands.h"
#include "Sonbex/Views/SaveQuestion.h"
#include "Sonbex/Views/ui/GraphWindows.h"
#include "YWin/IColorChooser.h"
#include "YWin/SmoothDial.h"
#include "YWin/YDialogItems.h"
#include "YWin/YToolBar.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

namespace sonbex::views {
namespace {

namespace fs = std::filesystem;
using curves::CurveKind;

// Builds the path of a fixture under the Views folder of the test data directory that the build
// supplies as SONBEX_TEST_DATA.
std::string Data(const std::string& name) { return std::string(SONBEX_TEST_DATA) + "/Views/" + name; }

// Delivers a synthetic mouse event straight to the widget. The event's own button is NoButton for
// a move, as Qt expects, while the held buttons stay set, so a move after a press reads as a drag.
// A release holds no button because the button has just come up.
void Mouse(QWidget* w, QEvent::Type type, QPoint p, Qt::MouseButton button = Qt::LeftButton) {
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    // The global position is mapped from the widget point, so handlers reading either coordinate
    // agree.
    QMouseEvent e(type, QPointF(p), w->mapToGlobal(QPointF(p)),
                  type == QEvent::MouseMove ? Qt::NoButton : button, held, Qt::NoModifier);
    // sendEvent is synchronous: the widget has handled the event when Mouse returns, with no event
    // loop needed.
    QCoreApplication::sendEvent(w, &e);
}

// Counts the paint events a widget receives.
struct PaintCounter : QObject {
    // Qt drops the filter when this counter is destroyed, so a stack counter is enough.
    explicit PaintCounter(QWidget* w) { w->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++count;
        // Returning false lets every event, paints included, reach the widget unchanged.
        return false;
    }
    int count = 0;
};

// findChildren searches recursively, so actions inside submenus are found too. Actions without
// data are skipped, the first match by integer id wins, and null means the menu lacks the command.
QAction* FindAction(QMenu& menu, int id) {
    for (QAction* a : menu.findChildren<QAction*>())
        if (a->data().isValid() && a->data().toInt() == id) return a;
    return nullptr;
}

// memcmp compares the raw bytes, which is stricter than ==: 0.0 and -0.0 differ, and a NaN matches
// an identical NaN. Empty vectors skip the call, so their data pointers are never touched.
bool SameBits(const YDoubleVec& a, const YDoubleVec& b) {
    return a.Size() == b.Size() &&
           (a.Size() == 0 || std::memcmp(a.Data(), b.Data(), sizeof(double) * std::size_t(a.Size())) == 0);
}

// Compares only the five curve vectors. The header and the loaded flag are left out.
bool SameBits(const curves::ImpedanceSet& a, const curves::ImpedanceSet& b) {
    return SameBits(a.frequency, b.frequency) && SameBits(a.magnitude, b.magnitude) &&
           SameBits(a.phase, b.phase) && SameBits(a.loadedMagnitude, b.loadedMagnitude) &&
           SameBits(a.loadedPhase, b.loadedPhase);
}

// The visible top-level dialog of type D, or null.
template <class D>
D* VisibleDialog() {
    // The first visible match wins, and hidden instances of D are passed over.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = dynamic_cast<D*>(w); d && d->isVisible()) return d;
    return nullptr;
}

class GraphWindowsTest : public test::FrameTest {
protected:
    // Builds the frame, then registers the curve documents and the graph windows, with every
    // outside question routed back into this fixture.
    shell::SonbexApp& MakeApp() {
        FrameTest::MakeApp();
        curves::RegisterCurveDocuments(*app_);
        GraphWindowSetup setup;
        // With modal dialogs off, the windows show their dialogs modelessly, so a test can reach
        // them through OpenDialog or VisibleDialog and finish them by hand.
        setup.modalDialogs = false;
        // Records each question as "caption|text" and answers from answers_ front first. An empty
        // queue fails the test and answers Cancel, so nothing is closed by surprise.
        setup.askSave = [this](const std::string& text, const std::string& caption) {
            asked_.push_back(caption + "|" + text);
            if (answers_.empty()) {
                ADD_FAILURE() << "unexpected save question";
                return SaveAnswer::Cancel;
            }
            const SaveAnswer a = answers_.front();
            answers_.erase(answers_.begin());
            return a;
        };
        setup.exportChoices = &choices_;
        setup.colors = &colors_;
        // Dialogs that the window runs itself go to fillDialog_. Without one the test fails and
        // the dialog counts as cancelled.
        setup.runDialog = [this](ywin::YDial& d) {
            if (!fillDialog_) {
                ADD_FAILURE() << "unexpected dialog " << d.windowTitle().toStdString();
                return false;
            }
            return fillDialog_(d);
        };
        // The lambdas capture this and the setup keeps pointers to choices_ and colors_, so the
        // fixture must outlive the app.
        RegisterGraphWindows(*app_, std::move(setup));
        return *app_;
    }
    // Opens a fixture and returns the top window of the given kind. It uses EXPECT rather than
    // ASSERT, so it can return null, and callers assert on the result.
    template <class W>
    W* Open(const char* file, int kind) {
        EXPECT_EQ(app_->OpenFile(Data(file), false), shell::SonbexApp::OpenResult::Opened) << file;
        auto* w = dynamic_cast<W*>(app_->TopDocument(kind));
        EXPECT_NE(w, nullptr) << file;
        // A fixed 800×500 size makes layouts, plot rectangles and mouse positions repeatable.
        if (w) w->resize(800, 500);
        return w;
    }

    // Every save question asked, in order, as "caption|text".
    std::vector<std::string> asked_;
    // Scripted answers, used front first, one per question.
    std::vector<SaveAnswer> answers_;
    // Handed to the setup by address, so it must live as long as the app.
    curves::FixedExportChoices choices_;
    // Gives out scripted colours to the Appearance dialog.
    ywin::ScriptedColorChooser colors_;
    // Fills and accepts the post-processing dialogs (true for OK).
    std::function<bool(ywin::YDial&)> fillDialog_;
};

TEST_F(GraphWindowsTest, EachKindOpensItsGraphWindowWithItsFamilies) {
    MakeApp();
    auto* freq = Open<FreqGraph>("views_response.sxf", shell::kind::kFrequencyGraph);
    ASSERT_NE(freq, nullptr);
    EXPECT_EQ(freq->windowTitle().toStdString(), "Frequency Response [Single]: Woofer");
    std::vector<CurveKind> kinds;
    // Collects the axis families in layout order. The response fixture yields magnitude, phase and
    // THD in that order.
    for (const FamilyScale& s : freq->GraphModel().Layout({0, 0, 800, 500}).scales) kinds.push_back(s.kind);
    EXPECT_EQ(kinds, (std::vector<CurveKind>{CurveKind::Magnitude, CurveKind::Phase, CurveKind::Thd}));

    auto* imp = Open<ImpedanceGraph>("views_driver.sxz", shell::kind::kImpedanceGraph);
    ASSERT_NE(imp, nullptr);
    EXPECT_EQ(imp->windowTitle().toStdString(), "Impedance Curve: Driver");
    EXPECT_TRUE(imp->Document().impedance.hasLoaded);

    auto* ir = Open<YMeasGraph>("views_impulse.sxp", shell::kind::kImpulseGraph);
    ASSERT_NE(ir, nullptr);
    EXPECT_EQ(ir->windowTitle().toStdString(), "Impulse Graph: Tone");
    // The selector lists one entry per impulse view, and its index maps directly onto ImpulseView.
    ASSERT_EQ(ir->ViewSelector()->count(), kImpulseViewCount);
    ir->ViewSelector()->setCurrentIndex(int(ImpulseView::Etc));
    EXPECT_EQ(ir->GraphModel().View(), ImpulseView::Etc);
    // Compute FFT and CSD are connected; coherence and cepstrum stay disabled.
    auto menu = ir->BuildContextMenu();
    ASSERT_NE(FindAction(*menu, gcmd::kComputeFft), nullptr);
    EXPECT_TRUE(FindAction(*menu, gcmd::kComputeFft)->isEnabled());
    EXPECT_FALSE(FindAction(*menu, gcmd::kComputeCepstrum)->isEnabled());
    EXPECT_TRUE(FindAction(*menu, gcmd::kInvertPir)->isEnabled());
}

// Mouse moves report values without drawing, and a drag inside the plot zooms both axes.
TEST_F(GraphWindowsTest, RubberBandZoomsAndReadoutsGoToTheStatusBar) {
    MakeApp();
    auto* freq = Open<FreqGraph>("views_response.sxf", shell::kind::kFrequencyGraph);
    ASSERT_NE(freq, nullptr);
    // The area is the whole 800×500 client rectangle, which is the same one the window lays out
    // into.
    const ywin::YRect area{0, 0, freq->width(), freq->height()};
    const FreqGraphLayout before = freq->GraphModel().Layout(area);
    const ywin::YRect p = before.plot;
    // Readouts never repaint the plot (a repaint, asked for, shows the count works).
    app_->show();
    QCoreApplication::processEvents();
    PaintCounter paints(freq);
    freq->update();
    QCoreApplication::processEvents();
    ASSERT_GT(paints.count, 0) << "the window is painted at all";
    // Counting restarts here, so only paints caused by the moves below are seen.
    paints.count = 0;
    // Three moves, at the plot's centre and 40 px either side, each 20 px below its top.
    for (int dx : {-40, 0, 40}) Mouse(freq, QEvent::MouseMove, {p.left + p.Width() / 2 + dx, p.top + 20});
    QCoreApplication::processEvents();
    EXPECT_EQ(paints.count, 0);
    EXPECT_EQ(app_->StatusBar().PaneText(0).left(3), QStringLiteral("F: "));
    EXPECT_EQ(app_->StatusBar().PaneText(1).left(5), QStringLiteral("Mag: "));
    // Drags from 100,50 to 300,200 inside the plot. That band lies inside the full plot, so both
    // frequency limits move inward and the first scale's top, the magnitude, comes down.
    Mouse(freq, QEvent::MouseButtonPress, {p.left + 100, p.top + 50});
    Mouse(freq, QEvent::MouseMove, {p.left + 300, p.top + 200});
    Mouse(freq, QEvent::MouseButtonRelease, {p.left + 300, p.top + 200});
    EXPECT_TRUE(freq->GraphModel().IsZoomed());
    const FreqGraphLayout after = freq->GraphModel().Layout(area);
    EXPECT_GT(after.freq.FMin(), before.freq.FMin());
    EXPECT_LT(after.freq.FMax(), before.freq.FMax());
    EXPECT_LT(after.scales[0].axis.hi, before.scales[0].axis.hi);
    // "Is zoomed..." returns to the full view.
    auto menu = freq->BuildContextMenu();
    QAction* zoomed = FindAction(*menu, gcmd::kIsZoomed);
    ASSERT_NE(zoomed, nullptr);
    EXPECT_TRUE(zoomed->isChecked());
    // Running the checked command clears the zoom, which brings FMin back exactly.
    freq->RunCommand(gcmd::kIsZoomed);
    EXPECT_DOUBLE_EQ(freq->GraphModel().Layout(area).freq.FMin(), before.freq.FMin());
}

TEST_F(GraphWindowsTest, ContextMenuSmoothingIsUndoneByUndo) {
    MakeApp();
    auto* freq = Open<FreqGraph>("views_response.sxf", shell::kind::kFrequencyGraph);
    ASSERT_NE(freq, nullptr);
    // THD sample 120 stands for the whole curve: smoothing must change it and Undo must bring it
    // back exactly.
    const auto thd = [&] {
        return freq->Document().frequency[0].FindCurve(CurveKind::Thd, true)->values[120];
    };
    const double before = thd();
    auto menu = freq->BuildContextMenu();
    QAction* smooth = FindAction(*menu, gcmd::kSmooth);
    ASSERT_NE(smooth, nullptr);
    ASSERT_TRUE(smooth->isEnabled());
    // The command is run by the id stored in the action, the same path a menu click takes.
    freq->RunCommand(smooth->data().toInt());
    auto* dial = dynamic_cast<ywin::SmoothDial*>(freq->OpenDialog());
    ASSERT_NE(dial, nullptr);
    // Picks the second width choice, then accept applies the smoothing.
    dial->SetWidthChoice(1);
    dial->accept();
    EXPECT_NE(thd(), before);
    EXPECT_TRUE(freq->IsModified());
    EXPECT_EQ(freq->windowTitle().toStdString(), "Frequency Response [Single]: Woofer *");
    // Refreshes the frame's command states before Undo is executed, as every Undo in these tests
    // does.
    app_->UpdateMenus();
    EXPECT_TRUE(app_->ExecuteCommand(shell::cmd::kUndo));
    // Exact equality: Undo restores the stored value, not a recomputed one.
    EXPECT_EQ(thd(), before);
    EXPECT_FALSE(freq->CanUndo());
}

TEST_F(GraphWindowsTest, ClosingUnsavedWindowsAsksAndNoToAllStopsTheQuestions) {
    MakeApp();
    auto* a = Open<YMeasGraph>("views_impulse.sxp", shell::kind::kImpulseGraph);
    ASSERT_NE(a, nullptr);
    // Each window is left unsaved in a different way: by a command, by setting the flag, and by a
    // level change through the model.
    a->RunCommand(gcmd::kInvertPir);
    auto* b = Open<ImpedanceGraph>("views_driver.sxz", shell::kind::kImpedanceGraph);
    ASSERT_NE(b, nullptr);
    b->Document().SetModified(true);
    auto* c = Open<FreqGraph>("views_response.sxf", shell::kind::kFrequencyGraph);
    ASSERT_NE(c, nullptr);
    c->GraphModel().AddLevel({0}, 1.0);
    // Cancel keeps the window.
    answers_ = {SaveAnswer::Cancel};
    // Cancel leaves c open and is the only question asked so far.
    EXPECT_FALSE(c->QueryClose());
    ASSERT_EQ(asked_.size(), 1u);
    EXPECT_EQ(asked_[0], std::string(kConfirmCaption) + "|" + curves::kSaveChangesQuestion);
    // "N&o To All": the first window asks, the others close without asking.
    answers_ = {SaveAnswer::NoToAll};
    // Only the first window closed asks. NoToAll then closes the rest unasked, so asked_ grows by
    // exactly one.
    EXPECT_TRUE(app_->CloseAll());
    EXPECT_EQ(asked_.size(), 2u);
    // The closed windows are deleted later, so the deferred deletes are flushed before checking
    // that no top document is left.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(app_->TopDocument(shell::kind::kImpulseGraph), nullptr);
    EXPECT_EQ(app_->TopDocument(shell::kind::kImpedanceGraph), nullptr);
    EXPECT_EQ(app_->TopDocument(shell::kind::kFrequencyGraph), nullptr);
    // The next round of closing asks again; No closes without saving.
    QCoreApplication::processEvents();
    EXPECT_EQ(asked_.size(), 2u);
    // A fresh window after that round is asked again, which shows NoToAll covered only that one
    // CloseAll.
    auto* d = Open<YMeasGraph>("views_impulse.sxp", shell::kind::kImpulseGraph);
    ASSERT_NE(d, nullptr);
    d->RunCommand(gcmd::kReversePir);
    answers_ = {SaveAnswer::No};
    EXPECT_TRUE(d->QueryClose());
    EXPECT_EQ(asked_.size(), 3u);
}

// Data sets reach the graph windows as they reach the plain curve windows: a
// computed response through the result sink, an imported file through the
// importer's routing, a calculator's result through its menu command; and
// the windows' Export writes what the importer reads.
TEST_F(GraphWindowsTest, ComputedImportedAndCalculatedSetsLandInGraphWindowsThatExport) {
    shell::SonbexApp& app = MakeApp();
    // The calculators use the frame's own hooks, made modeless so the test can fill their dialogs.
    postprocessing::CurveCalcHooks hooks = postprocessing::FrameCurveCalcHooks(app);
    hooks.modalDialogs = false;
    postprocessing::InstallCurveCalculators(app, hooks);
    auto* ir = Open<YMeasGraph>("views_impulse.sxp", shell::kind::kImpulseGraph);
    ASSERT_NE(ir, nullptr);
    ASSERT_TRUE(ir->RunCommand(gcmd::kComputeFft));
    auto* dialog = VisibleDialog<postprocessing::CalcFftDialog>();
    ASSERT_NE(dialog, nullptr) << "Compute FFT opens its dialog";
    // Caps the FFT at 10 kHz. That value is expected back later among the settings stored in the
    // impulse.
    dialog->stopFreq->setText("10000");
    dialog->accept();
    // The response arrives as a new frequency window that is unsaved.
    auto* freq = dynamic_cast<FreqGraph*>(app.TopDocument(shell::kind::kFrequencyGraph));
    ASSERT_NE(freq, nullptr) << "the response opens a frequency window";
    ASSERT_EQ(freq->Document().frequency.Size(), 1u);
    const std::size_t points = freq->Document().frequency[0].Frequency().Size();
    EXPECT_GT(points, 10u);  // the fixture's marked window is 20 ms long
    EXPECT_TRUE(freq->IsModified());
    // The impulse keeps the settings its response was computed with.
    const curves::ImpulseRecord& pir = ir->Document().impulse;
    // FftSettingsOf decodes the settings block together with the sample count. The stop frequency
    // typed into the dialog was written back, which is why the impulse is modified too.
    EXPECT_DOUBLE_EQ(postprocessing::FftSettingsOf(pir.header.settings, pir.samples.Size()).stopHz, 10000.0);
    EXPECT_TRUE(ir->IsModified());

    const fs::path zma = home_ / "woofer.zma";
    // The line after the title line "* woofer" gives three rows of frequency, magnitude and phase,
    // so magnitude[1] is 29.
    std::ofstream(zma) << "* woofer\n10 7.1 25\n45 29 0\n200 8 -30\n";
    ASSERT_TRUE(app.ImportFile(zma.string()));
    auto* imp = dynamic_cast<ImpedanceGraph*>(app.TopDocument(shell::kind::kImpedanceGraph));
    ASSERT_NE(imp, nullptr) << "the import opens an impedance window";
    EXPECT_EQ(imp->Document().impedance.header.title, "woofer");
    EXPECT_EQ(imp->Document().impedance.magnitude[1], 29.0);

    // The calculators list the sets of every frequency window and open the
    // sum in a new one.
    const fs::path frd = home_ / "tweeter.frd";
    // A second frequency set, so the Add dialog has two windows' sets to combine.
    std::ofstream(frd) << "1000 85 0\n2000 86 -10\n4000 87 -20\n";
    ASSERT_TRUE(app.ImportFile(frd.string()));
    ASSERT_TRUE(app.ExecuteCommand(shell::cmd::kAddCurves));
    auto* add = app.findChild<postprocessing::CurveCalcDialog*>();
    ASSERT_NE(add, nullptr);
    // Picks row 1 of the second list, the other set, so the first set plus the imported one are
    // added.
    ywin::FindItemAs<QListWidget>(add, postprocessing::kIdCalcList2)->setCurrentRow(1);
    // Accept computes the sum, and End closes the dialog so the result window opens.
    ASSERT_TRUE(add->Accept());
    add->End(QDialog::Accepted);
    auto* sum = dynamic_cast<FreqGraph*>(app.TopDocument(shell::kind::kFrequencyGraph));
    ASSERT_NE(sum, nullptr);
    ASSERT_NE(sum, freq);
    ASSERT_EQ(sum->Document().frequency.Size(), 1u);
    EXPECT_GT(sum->Document().frequency[0].Frequency().Size(), 1u);

    // Each export writes to the path the chooser was scripted with, and reading it back must give
    // the same number of points.
    chooser_.Script(home_ / "response.txt");
    freq->OnFrameCommand(shell::cmd::kExport, shell::ForwardedMessage::Export);
    curves::YImportCurve back;
    ASSERT_TRUE(back.Import(home_ / "response.txt"));
    EXPECT_EQ(back.frequency.Size(), points);
    chooser_.Script(home_ / "back.zma");
    imp->OnFrameCommand(shell::cmd::kExport, shell::ForwardedMessage::Export);
    curves::YImportCurve z;
    ASSERT_TRUE(z.Import(home_ / "back.zma"));
    // The three rows of the imported impedance come back out of Export.
    EXPECT_EQ(z.frequency.Size(), 3u);
}

// Every command of the three context menus is there, and enabled exactly
// when it can work: with a set, and without one in an empty window.
TEST_F(GraphWindowsTest, ContextMenusOfferTheirCommandsEnabledWhenTheyWork) {
    shell::SonbexApp& app = MakeApp();
    auto* freq = Open<FreqGraph>("views_response.sxf", shell::kind::kFrequencyGraph);
    auto* imp = Open<ImpedanceGraph>("views_driver.sxz", shell::kind::kImpedanceGraph);
    auto* ir = Open<YMeasGraph>("views_impulse.sxp", shell::kind::kImpulseGraph);
    // A frequency window with no set, built without a file, for the rows that must be disabled.
    auto* empty = dynamic_cast<FreqGraph*>(app.CreateDocumentWindow(shell::kind::kFrequencyGraph));
    ASSERT_TRUE(freq && imp && ir && empty);
    using namespace gcmd;
    struct Row {
        GraphWindow* window;
        int id;
        bool enabled;
    };
    // Commands that need a set are disabled in the empty window. Appearance stays enabled
    // everywhere, and coherence is disabled even with an impulse.
    const Row rows[] = {
        {freq, kSmooth, true},           {freq, kNormalize, true},
        {freq, kInvertedCurve, true},    {freq, kConvertToImpulse, true},
        {freq, kTailCorrection, true},   {freq, kRescale, true},
        {freq, kSelectVisible, true},    {freq, kCloseCurves, true},
        {freq, kAppearance, true},       {empty, kInvertedCurve, false},
        {empty, kTailCorrection, false}, {empty, kRescale, false},
        {empty, kSelectVisible, false},  {empty, kCloseCurves, false},
        {empty, kAppearance, true},      {imp, kSmooth, true},
        {imp, kTailCorrection, true},    {imp, kRescale, true},
        {imp, kNyquistPlot, true},       {imp, kAppearance, true},
        {ir, kAdaptiveFilter, true},     {ir, kExtendPir, true},
        {ir, kComputeFft, true},         {ir, kComputeCsd, true},
        {ir, kInvertPir, true},          {ir, kComputeCoherence, false},
        {ir, kAppearance, true},
    };
    for (const Row& r : rows) {
        auto menu = r.window->BuildContextMenu();
        QAction* a = FindAction(*menu, r.id);
        ASSERT_NE(a, nullptr) << r.window->objectName().toStdString() << " " << r.id;
        EXPECT_EQ(a->isEnabled(), r.enabled) << r.window->objectName().toStdString() << " " << r.id;
    }
    // The window arrangement goes to the frame and is enabled as the frame's is.
    for (GraphWindow* w :
         {static_cast<GraphWindow*>(freq), static_cast<GraphWindow*>(imp), static_cast<GraphWindow*>(ir)}) {
        auto menu = w->BuildContextMenu();
        // Relies on the arrangement ids running without gaps from kTileSideBySide to kCloseAll,
        // and each must match the frame's own enabled state.
        for (int id = shell::cmd::kTileSideBySide; id <= shell::cmd::kCloseAll; ++id) {
            QAction* a = FindAction(*menu, id);
            ASSERT_NE(a, nullptr) << id;
            EXPECT_EQ(a->isEnabled(), app.IsEnabled(id)) << id;
        }
    }
    // Subsystems that are not built are not offered.
    auto impMenu = imp->BuildContextMenu();
    // These commands may be left out of the menu. If they are present, they must be disabled.
    for (int id : {kLossCalculation, kMultiGraph}) {
        if (QAction* a = FindAction(*impMenu, id)) {
            EXPECT_FALSE(a->isEnabled()) << id;
        }
    }
    EXPECT_TRUE(ir->FftButton()->isEnabled());
    EXPECT_TRUE(ir->CsdButton()->isEnabled());
    // The quick buttons compute with the stored settings and open no dialog:
    // one more response, and a CSD window.
    const auto responses = [&app] {
        auto* top = dynamic_cast<FreqGraph*>(app.TopDocument(shell::kind::kFrequencyGraph));
        return top ? top->Document().frequency.Size() : 0u;
    };
    const auto* before = app.TopDocument(shell::kind::kFrequencyGraph);
    const std::size_t had = responses();
    ir->FftButton()->click();
    // The FFT button may open a new window or add a set to the existing one, and either counts.
    EXPECT_TRUE(app.TopDocument(shell::kind::kFrequencyGraph) != before || responses() == had + 1);
    EXPECT_EQ(app.TopDocument(shell::kind::kCsdGraph), nullptr);
    ir->CsdButton()->click();
    EXPECT_NE(app.TopDocument(shell::kind::kCsdGraph), nullptr);
    // No visible dialog of any kind may be left over.
    EXPECT_EQ(VisibleDialog<QDialog>(), nullptr) << "the quick buttons open no dialog";
}

// "Compute CSD (Waterfall)" opens its dialog as the frame's dialogs open
// (here modeless); OK computes into a new CSD window and the impulse keeps
// the time window the dialog settled on.
TEST_F(GraphWindowsTest, ComputeCsdOpensItsDialogAndTheImpulseKeepsItsWindow) {
    shell::SonbexApp& app = MakeApp();
    auto* ir = Open<YMeasGraph>("views_impulse.sxp", shell::kind::kImpulseGraph);
    ASSERT_NE(ir, nullptr);
    ASSERT_TRUE(ir->RunCommand(gcmd::kComputeCsd));
    auto* dialog = VisibleDialog<postprocessing::CalcCSDDialog>();
    ASSERT_NE(dialog, nullptr) << "Compute CSD opens its dialog";
    // Opening the dialog alone must not mark the impulse as changed.
    EXPECT_FALSE(ir->IsModified());
    // Sets a 10 ms time window. Below it, the test also supplies a 200 Hz to 20 kHz range.
    ywin::SetItemDouble(dialog, postprocessing::kIdCsdTimeWindow, 10.0, 4);
    // The fixture's settings hold no frequency range.
    ywin::SetItemDouble(dialog, postprocessing::kIdCsdStartFreq, 200.0, 2);
    ywin::SetItemDouble(dialog, postprocessing::kIdCsdStopFreq, 20000.0, 2);
    dialog->accept();
    // Spins the event loop until the CSD window appears, with 5000 as the limit given to
    // ServeUntil. On failure the message shows the last prompt that was raised.
    ASSERT_TRUE(test::ServeUntil([&] { return app.TopDocument(shell::kind::kCsdGraph) != nullptr; }, 5000))
        << (prompt_.Prompts().empty() ? "" : prompt_.Prompts().back().text);
    const curves::SettingsBlock& kept = ir->Document().impulse.header.settings;
    ASSERT_TRUE(test::ServeUntil([&] { return ir->IsModified(); }));
    // The 10 entered in milliseconds is kept as 0.010 in the impulse's settings.
    EXPECT_DOUBLE_EQ(kept.Double(2560), 0.010) << "the time window of the CSD";
}

// "&Select visible curve(s)" hides the sets left unpicked and shows them again.
TEST_F(GraphWindowsTest, SelectVisibleCurvesHidesAndShowsSets) {
    MakeApp();
    auto* freq = Open<FreqGraph>("views_response.sxf", shell::kind::kFrequencyGraph);
    ASSERT_NE(freq, nullptr);
    // The first pass hides the set by leaving it unselected, and the second shows it again.
    for (bool visible : {false, true}) {
        ASSERT_TRUE(freq->RunCommand(gcmd::kSelectVisible));
        auto* d = dynamic_cast<curves::FreqCurveListDialog*>(freq->OpenDialog());
        ASSERT_NE(d, nullptr);
        d->List()->item(0)->setSelected(visible);
        d->End(QDialog::Accepted);
        EXPECT_EQ(freq->Document().frequency[0].Visible(), visible);
    }
}

// Tail correction, rescale and smoothing of an impedance set; Undo of the
// frame takes each back to the very bits it replaced.
TEST_F(GraphWindowsTest, ImpedanceCommandsAreUndoneBitForBit) {
    shell::SonbexApp& app = MakeApp();
    auto* imp = Open<ImpedanceGraph>("views_driver.sxz", shell::kind::kImpedanceGraph);
    ASSERT_NE(imp, nullptr);
    // Tail correction to start at 5 with a crossover at 20, and rescale to 6 points per octave.
    // Any other dialog is cancelled.
    fillDialog_ = [](ywin::YDial& d) {
        if (auto* tail = dynamic_cast<postprocessing::TailCorrectionDialog*>(&d)) {
            ywin::FindItemAs<QDoubleSpinBox>(tail, postprocessing::kIdTailNewStart)->setValue(5.0);
            ywin::FindItemAs<QDoubleSpinBox>(tail, postprocessing::kIdTailLowCrossover)->setValue(20.0);
            return tail->Accept();
        }
        if (auto* r = dynamic_cast<postprocessing::NewResolutionDialog*>(&d)) {
            ywin::FindItemAs<QSpinBox>(r, postprocessing::kIdRescalePpo)->setValue(6);
            return r->Accept();
        }
        return false;
    };
    // Copies of each state, taken before the next command, so that each Undo can be compared byte
    // for byte.
    const curves::ImpedanceSet original = imp->Document().impedance;
    const int points = original.frequency.Size();
    ASSERT_TRUE(imp->RunCommand(gcmd::kTailCorrection));
    EXPECT_DOUBLE_EQ(imp->Document().impedance.frequency[0], 5.0);
    const curves::ImpedanceSet tailed = imp->Document().impedance;
    ASSERT_TRUE(imp->RunCommand(gcmd::kRescale));
    // At 6 points per octave the set ends up with fewer points than the fixture had.
    EXPECT_LT(imp->Document().impedance.frequency.Size(), points);
    const curves::ImpedanceSet rescaled = imp->Document().impedance;
    ASSERT_TRUE(imp->RunCommand(gcmd::kSmooth));
    auto* dial = dynamic_cast<ywin::SmoothDial*>(imp->OpenDialog());
    ASSERT_NE(dial, nullptr);
    dial->SetWidthChoice(0);
    dial->accept();
    EXPECT_FALSE(SameBits(imp->Document().impedance, rescaled)) << "smoothing changes the curves";
    EXPECT_TRUE(imp->IsModified());
    EXPECT_EQ(imp->windowTitle().toStdString(), "Impedance Curve: Driver *");

    // Undo goes newest first, rescaled, then tailed, then original, ending unmodified with the
    // plain title.
    for (const curves::ImpedanceSet* expected : {&rescaled, &tailed, &original}) {
        app.UpdateMenus();
        ASSERT_TRUE(imp->CanUndo());
        ASSERT_TRUE(app.ExecuteCommand(shell::cmd::kUndo));
        EXPECT_TRUE(SameBits(imp->Document().impedance, *expected));
    }
    EXPECT_FALSE(imp->CanUndo());
    EXPECT_FALSE(imp->IsModified());
    EXPECT_EQ(imp->windowTitle().toStdString(), "Impedance Curve: Driver");
}

// The adaptive filter and extend/shrink run through their dialogs on the
// impulse window's samples, with the sample transforms between them; each
// Undo restores the samples before the newest change, bit for bit.
TEST_F(GraphWindowsTest, ImpulseToolsAreUndoneBitForBit) {
    shell::SonbexApp& app = MakeApp();
    auto* ir = Open<YMeasGraph>("views_impulse.sxp", shell::kind::kImpulseGraph);
    ASSERT_NE(ir, nullptr);
    // The extend dialog gets a 100 ms length. The clean selector is accepted as it stands, and
    // anything else is cancelled.
    fillDialog_ = [](ywin::YDial& d) {
        if (auto* e = dynamic_cast<postprocessing::PirExtendDialog*>(&d)) {
            ywin::SetItemText(e, postprocessing::kIdPirNewLength, "100");  // ms
            return e->Accept();
        }
        return dynamic_cast<postprocessing::PirCleanSelector*>(&d) != nullptr;
    };
    // Starts in the ETC view, so the test can check below that the commands switch back to the
    // Impulse view.
    ir->ViewSelector()->setCurrentIndex(int(ImpulseView::Etc));
    std::vector<YDoubleVec> states{ir->Document().impulse.samples};
    // Each command must change the samples, and the state after each is kept.
    for (int id : {gcmd::kExtendPir, gcmd::kAdaptiveFilter, gcmd::kInvertPir}) {
        ASSERT_TRUE(ir->RunCommand(id)) << id;
        EXPECT_FALSE(SameBits(ir->Document().impulse.samples, states.back())) << id;
        states.push_back(ir->Document().impulse.samples);
    }
    EXPECT_EQ(ir->Document().impulse.samples.Size(), 4800);  // 100 ms at 48 kHz
    EXPECT_EQ(ir->GraphModel().View(), ImpulseView::Impulse);
    EXPECT_EQ(ir->ViewSelector()->currentIndex(), 0);
    EXPECT_TRUE(ir->IsModified());
    // The last entry is the current samples, and each Undo should restore the entry before it.
    states.pop_back();
    while (!states.empty()) {
        app.UpdateMenus();
        ASSERT_TRUE(ir->CanUndo());
        ASSERT_TRUE(app.ExecuteCommand(shell::cmd::kUndo));
        EXPECT_TRUE(SameBits(ir->Document().impulse.samples, states.back()));
        // The displayed vector is rebuilt from the restored samples as well.
        EXPECT_TRUE(SameBits(ir->GraphModel().ViewVector(), states.back())) << "the view follows";
        states.pop_back();
    }
    EXPECT_FALSE(ir->CanUndo());
    EXPECT_FALSE(ir->IsModified());
    // A dialog cancelled changes nothing and keeps no snapshot.
    fillDialog_ = [](ywin::YDial&) { return false; };
    ir->RunCommand(gcmd::kAdaptiveFilter);
    EXPECT_FALSE(ir->CanUndo());
    EXPECT_FALSE(ir->IsModified());
}

// Rescale and tail correction of a frequency set go through the set's own
// undo; with the window's smoothing between them, Undo takes each back in
// turn to the very bits it replaced.
TEST_F(GraphWindowsTest, FrequencySetCommandsAreUndoneInTurn) {
    shell::SonbexApp& app = MakeApp();
    auto* freq = Open<FreqGraph>("views_response.sxf", shell::kind::kFrequencyGraph);
    ASSERT_NE(freq, nullptr);
    // Tail correction to start at 10 with a crossover at 40, and rescale to 12 points per octave.
    fillDialog_ = [](ywin::YDial& d) {
        if (auto* tail = dynamic_cast<postprocessing::TailCorrectionDialog*>(&d)) {
            ywin::FindItemAs<QDoubleSpinBox>(tail, postprocessing::kIdTailNewStart)->setValue(10.0);
            ywin::FindItemAs<QDoubleSpinBox>(tail, postprocessing::kIdTailLowCrossover)->setValue(40.0);
            return tail->Accept();
        }
        if (auto* r = dynamic_cast<postprocessing::NewResolutionDialog*>(&d)) {
            ywin::FindItemAs<QSpinBox>(r, postprocessing::kIdRescalePpo)->setValue(12);
            return r->Accept();
        }
        return false;
    };
    // The lambda returns the magnitude values by value, so each call takes a copy and a stored
    // state cannot change with later edits.
    const auto level = [&] {
        return freq->Document().frequency[0].FindCurve(CurveKind::Magnitude, true)->values;
    };
    std::vector<YDoubleVec> states{level()};
    ASSERT_TRUE(freq->RunCommand(gcmd::kRescale));
    EXPECT_EQ(freq->Document().frequency[0].PointsPerOctave(), 12);
    states.push_back(level());
    // A level shift on set 0, between the two set commands, adds a third undo step of its own.
    freq->GraphModel().AddLevel({0}, 3.0);
    states.push_back(level());
    ASSERT_TRUE(freq->RunCommand(gcmd::kTailCorrection));
    EXPECT_DOUBLE_EQ(freq->Document().frequency[0].Frequency()[0], 10.0);
    EXPECT_TRUE(freq->IsModified());
    // Three states, three Undos: each must restore the values that were there before, newest
    // first.
    while (!states.empty()) {
        app.UpdateMenus();
        ASSERT_TRUE(freq->CanUndo());
        ASSERT_TRUE(app.ExecuteCommand(shell::cmd::kUndo));
        EXPECT_TRUE(SameBits(level(), states.back()));
        states.pop_back();
    }
    EXPECT_FALSE(freq->CanUndo());
}

// "Create an &inverted curve" opens a new frequency window whose level is
// the source's level negated, shifted to 0 dB at the centre frequency.
TEST_F(GraphWindowsTest, InvertedCurveOpensANewWindowWithTheNegatedLevel) {
    shell::SonbexApp& app = MakeApp();
    auto* freq = Open<FreqGraph>("views_response.sxf", shell::kind::kFrequencyGraph);
    ASSERT_NE(freq, nullptr);
    double centre = 0.0;
    // The centre is captured by reference so the test can read what the dialog settled on. If 1000
    // cannot be entered, the dialog counts as cancelled.
    fillDialog_ = [&centre](ywin::YDial& d) {
        auto* invert = dynamic_cast<postprocessing::InvertCurveDialog*>(&d);
        if (!invert || !ywin::SetItemText(invert, postprocessing::kIdInvertFrequency, "1000")) return false;
        const bool ok = invert->Accept();
        centre = invert->Centre();
        return ok;
    };
    ASSERT_TRUE(freq->RunCommand(gcmd::kInvertedCurve));
    EXPECT_DOUBLE_EQ(centre, 1000.0);
    auto* inverted = dynamic_cast<FreqGraph*>(app.TopDocument(shell::kind::kFrequencyGraph));
    ASSERT_NE(inverted, nullptr);
    ASSERT_NE(inverted, freq);
    ASSERT_EQ(inverted->Document().frequency.Size(), 1u);
    const curves::YFreqGraphCurve& source = freq->Document().frequency[0];
    const curves::YFreqGraphCurve& result = inverted->Document().frequency[0];
    EXPECT_EQ(result.Title(), "Woofer (Inverted)");
    const YDoubleVec& f = source.Frequency();
    const YDoubleVec& level = source.FindCurve(CurveKind::Magnitude, true)->values;
    const YDoubleVec& out = result.FindCurve(CurveKind::Magnitude, true)->values;
    ASSERT_EQ(out.Size(), f.Size());
    // i0 is the first frequency at or above the centre, and the level there becomes the 0 dB
    // reference.
    int i0 = 0;
    while (f[i0] < centre) ++i0;
    // Each point is the reference level minus the source level. For example, a reference of 90
    // with 85 at a point gives 5.
    for (int i = 0; i < f.Size(); ++i) EXPECT_NEAR(out[i], level[i0] - level[i], 1e-9) << f[i];
    EXPECT_FALSE(freq->IsModified()) << "the source is not changed";
}

// "Close curve(s)" asks about each unsaved set: No closes it, Yes saves it to
// a file of its own first, and a cancelled save keeps it.
TEST_F(GraphWindowsTest, ClosingCurvesAsksAboutUnsavedSets) {
    MakeApp();
    auto* freq = Open<FreqGraph>("views_response.sxf", shell::kind::kFrequencyGraph);
    ASSERT_NE(freq, nullptr);
    // The exact question text asked for the fixture's set titled Woofer.
    const std::string question = "Do you want to save \"Woofer\" ? ";
    struct Case {
        platform::PromptAnswer answer;
        const char* file;  // chosen for Yes; null: the save is cancelled
        bool closed;
    };
    // No closes the set unsaved. Yes with a file saves it and then closes it. Yes with a cancelled
    // chooser keeps the set.
    const Case cases[] = {{platform::PromptAnswer::No, nullptr, true},
                          {platform::PromptAnswer::Yes, "closed.sxf", true},
                          {platform::PromptAnswer::Yes, nullptr, false}};
    for (const Case& c : cases) {
        // Reloads the fixture when an earlier case has closed the set.
        if (freq->Document().frequency.Empty()) {
            ASSERT_TRUE(freq->LoadFile(Data("views_response.sxf"), true));
        }
        // Makes the set unsaved, so the close asks about it.
        freq->GraphModel().AddLevel({0}, 1.0);
        if (c.answer == platform::PromptAnswer::Yes) {
            if (c.file)
                chooser_.Script(home_ / c.file);
            else
                chooser_.ScriptCancel();
        }
        // Each case starts from an empty prompt record, with one scripted answer.
        prompt_.Clear();
        prompt_.Script(c.answer);
        ASSERT_TRUE(freq->RunCommand(gcmd::kCloseCurves));
        auto* d = dynamic_cast<curves::FreqCurveListDialog*>(freq->OpenDialog());
        ASSERT_NE(d, nullptr);
        d->List()->item(0)->setSelected(true);
        d->End(QDialog::Accepted);
        const auto asked = prompt_.Prompts();
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].text, question);
        EXPECT_EQ(asked[0].buttons, platform::PromptButtons::YesNo);
        EXPECT_EQ(freq->Document().frequency.Empty(), c.closed);
        if (c.file) {
            // The saved file must load back as a document holding the one set, while the window
            // keeps its own path.
            curves::CurveDocument back(curves::CurveFileType::Sxf);
            ASSERT_TRUE(back.Load(home_ / c.file, false, prompt_));
            EXPECT_EQ(back.frequency.Size(), 1u);
            EXPECT_TRUE(freq->Document().FilePath() != home_ / c.file) << "the window keeps its own file";
        }
    }
    // The level changes leave the window itself unsaved.
    EXPECT_EQ(freq->windowTitle().toStdString(), "Frequency Response [Single]: Woofer *");
}

// Appearance opens on each window; the impulse window's two colours take
// what the chooser gives.
TEST_F(GraphWindowsTest, AppearanceOpensAndRecolours) {
    MakeApp();
    auto* freq = Open<FreqGraph>("views_response.sxf", shell::kind::kFrequencyGraph);
    auto* imp = Open<ImpedanceGraph>("views_driver.sxz", shell::kind::kImpedanceGraph);
    auto* ir = Open<YMeasGraph>("views_impulse.sxp", shell::kind::kImpulseGraph);
    ASSERT_TRUE(freq && imp && ir);
    for (GraphWindow* w :
         {static_cast<GraphWindow*>(freq), static_cast<GraphWindow*>(imp), static_cast<GraphWindow*>(ir)}) {
        ASSERT_TRUE(w->RunCommand(gcmd::kAppearance));
        auto* d = dynamic_cast<shell::AppearanceDialog*>(w->OpenDialog());
        ASSERT_NE(d, nullptr) << w->objectName().toStdString();
        EXPECT_TRUE(d->isVisible());
        // Every dialog except the impulse window's is closed. That one stays open for the colour
        // edits below.
        if (w != ir) d->End(0);
    }
    auto* d = dynamic_cast<shell::AppearanceDialog*>(ir->OpenDialog());
    // The chooser gives out the two scripted colours in order, one for each curve colour edited.
    colors_.Script(ywin::YColor(0x00FF00));
    colors_.Script(ywin::YColor(0x123456));
    d->EditCurveColor(0);
    d->EditCurveColor(1);
    d->End(0);
    EXPECT_EQ(ir->GraphModel().options.curveColour, 0x00FF00u);
    EXPECT_EQ(ir->GraphModel().options.markerColour, 0x123456u);
    // Unexpected counts colour requests beyond the two scripted ones.
    EXPECT_EQ(colors_.Unexpected(), 0);
}

// The window arrangement reaches the frame once the menu has closed: "Close
// All" from a window's own menu closes that window too.
TEST_F(GraphWindowsTest, WindowArrangementGoesToTheFrame) {
    shell::SonbexApp& app = MakeApp();
    auto* ir = Open<YMeasGraph>("views_impulse.sxp", shell::kind::kImpulseGraph);
    ASSERT_NE(Open<FreqGraph>("views_response.sxf", shell::kind::kFrequencyGraph), nullptr);
    ASSERT_NE(ir, nullptr);
    app.UpdateMenus();
    // The command is accepted, but the frame acts on it only after the menu has closed.
    ASSERT_TRUE(ir->RunCommand(shell::cmd::kCloseAll));
    EXPECT_NE(app.TopDocument(shell::kind::kImpulseGraph), nullptr) << "not while the menu runs";
    // Running the queued events performs the CloseAll, and flushing the deferred deletes removes
    // both windows.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(app.TopDocument(shell::kind::kImpulseGraph), nullptr);
    EXPECT_EQ(app.TopDocument(shell::kind::kFrequencyGraph), nullptr);
}

}  // namespace
}  // namespace sonbex::views

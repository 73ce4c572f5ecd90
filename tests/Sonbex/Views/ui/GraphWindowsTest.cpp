// The graph windows in the desktop program: opened by the frame from the
// fixture files, zoom by the rubber band, readouts in the status bar, a
// context-menu smoothing undone by Undo, and the save question with
// "N&o To All" when windows close.

#include "../../../YWin/GuiTestApp.h"

#include "Platform/RecordingPrompt.h"
#include "Platform/ScriptedFileChooser.h"
#include "Sonbex/Curves/ExportCommands.h"
#include "Sonbex/Curves/YImportCurve.h"
#include "Sonbex/Curves/ui/CurveDocumentWindow.h"
#include "Sonbex/PostProcessing/ui/CalcFftDialog.h"
#include "Sonbex/PostProcessing/ui/CurveCalcCommands.h"
#include "Sonbex/PostProcessing/ui/CurveCalcDialogs.h"
#include "Sonbex/Shell/DocumentKinds.h"
#include "Sonbex/Shell/ui/SonbexApp.h"
#include "Sonbex/Views/GraphCommands.h"
#include "Sonbex/Views/SaveQuestion.h"
#include "Sonbex/Views/ui/GraphWindows.h"
#include "YWin/SmoothDial.h"
#include "YWin/YDialogItems.h"
#include "YWin/YToolBar.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace sonbex::views {
namespace {

namespace fs = std::filesystem;
using curves::CurveKind;

std::string Data(const std::string& name) { return std::string(SONBEX_TEST_DATA) + "/Views/" + name; }

void Mouse(QWidget* w, QEvent::Type type, QPoint p, Qt::MouseButton button = Qt::LeftButton) {
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent e(type, QPointF(p), w->mapToGlobal(QPointF(p)),
                  type == QEvent::MouseMove ? Qt::NoButton : button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

QAction* FindAction(QMenu& menu, int id) {
    for (QAction* a : menu.findChildren<QAction*>())
        if (a->data().isValid() && a->data().toInt() == id) return a;
    return nullptr;
}

class GraphWindowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::GuiApp();
        home_ = fs::temp_directory_path() / ("sonbex-graphs-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(home_);
        fs::create_directories(home_);
    }
    void TearDown() override {
        if (app_) {
            app_->BeginShutdown();
            app_.reset();
        }
        EXPECT_TRUE(prompt_.Unexpected().empty()) << "unexpected prompt";
        fs::remove_all(home_);
    }
    shell::SonbexApp& MakeApp() {
        shell::SonbexAppOptions o;
        o.settingsFile = home_ / "settings.json";
        o.presenter = &prompt_;
        o.modalDialogs = false;
        o.paths =
            platform::Paths({home_.string(), (home_ / "config").string(), (home_ / "data").string(), ""});
        app_ = std::make_unique<shell::SonbexApp>(std::move(o));
        app_->SetFileChooser(&chooser_);
        curves::RegisterCurveDocuments(*app_);
        GraphWindowSetup setup;
        setup.modalDialogs = false;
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
        RegisterGraphWindows(*app_, std::move(setup));
        return *app_;
    }
    template <class W>
    W* Open(const char* file, int kind) {
        EXPECT_EQ(app_->OpenFile(Data(file), false), shell::SonbexApp::OpenResult::Opened) << file;
        auto* w = dynamic_cast<W*>(app_->TopDocument(kind));
        EXPECT_NE(w, nullptr) << file;
        if (w) w->resize(800, 500);
        return w;
    }

    fs::path home_;
    platform::RecordingPrompt prompt_;
    platform::ScriptedFileChooser chooser_;
    std::unique_ptr<shell::SonbexApp> app_;
    std::vector<std::string> asked_;
    std::vector<SaveAnswer> answers_;
    curves::FixedExportChoices choices_;
};

TEST_F(GraphWindowsTest, EachKindOpensItsGraphWindowWithItsFamilies) {
    MakeApp();
    auto* freq = Open<FreqGraph>("views_response.sxf", shell::kind::kFrequencyGraph);
    ASSERT_NE(freq, nullptr);
    EXPECT_EQ(freq->windowTitle().toStdString(), "Frequency Response [Single]: Woofer");
    std::vector<CurveKind> kinds;
    for (const FamilyScale& s : freq->GraphModel().Layout({0, 0, 800, 500}).scales) kinds.push_back(s.kind);
    EXPECT_EQ(kinds, (std::vector<CurveKind>{CurveKind::Magnitude, CurveKind::Phase, CurveKind::Thd}));

    auto* imp = Open<ImpedanceGraph>("views_driver.sxz", shell::kind::kImpedanceGraph);
    ASSERT_NE(imp, nullptr);
    EXPECT_EQ(imp->windowTitle().toStdString(), "Impedance Curve: Driver");
    EXPECT_TRUE(imp->Document().impedance.hasLoaded);

    auto* ir = Open<YMeasGraph>("views_impulse.sxp", shell::kind::kImpulseGraph);
    ASSERT_NE(ir, nullptr);
    EXPECT_EQ(ir->windowTitle().toStdString(), "Impulse Graph: Tone");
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

TEST_F(GraphWindowsTest, RubberBandZoomsAndReadoutsGoToTheStatusBar) {
    MakeApp();
    auto* freq = Open<FreqGraph>("views_response.sxf", shell::kind::kFrequencyGraph);
    ASSERT_NE(freq, nullptr);
    const ywin::YRect area{0, 0, freq->width(), freq->height()};
    const FreqGraphLayout before = freq->GraphModel().Layout(area);
    const ywin::YRect p = before.plot;
    Mouse(freq, QEvent::MouseMove, {p.left + p.Width() / 2, p.top + 20});
    EXPECT_EQ(app_->StatusBar().PaneText(0).left(3), QStringLiteral("F: "));
    EXPECT_EQ(app_->StatusBar().PaneText(1).left(5), QStringLiteral("Mag: "));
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
    freq->RunCommand(gcmd::kIsZoomed);
    EXPECT_DOUBLE_EQ(freq->GraphModel().Layout(area).freq.FMin(), before.freq.FMin());
}

TEST_F(GraphWindowsTest, ContextMenuSmoothingIsUndoneByUndo) {
    MakeApp();
    auto* freq = Open<FreqGraph>("views_response.sxf", shell::kind::kFrequencyGraph);
    ASSERT_NE(freq, nullptr);
    const auto thd = [&] {
        return freq->Document().frequency[0].FindCurve(CurveKind::Thd, true)->values[120];
    };
    const double before = thd();
    auto menu = freq->BuildContextMenu();
    QAction* smooth = FindAction(*menu, gcmd::kSmooth);
    ASSERT_NE(smooth, nullptr);
    ASSERT_TRUE(smooth->isEnabled());
    freq->RunCommand(smooth->data().toInt());
    auto* dial = dynamic_cast<ywin::SmoothDial*>(freq->OpenDialog());
    ASSERT_NE(dial, nullptr);
    dial->SetWidthChoice(1);
    dial->accept();
    EXPECT_NE(thd(), before);
    EXPECT_TRUE(freq->IsModified());
    EXPECT_EQ(freq->windowTitle().toStdString(), "Frequency Response [Single]: Woofer *");
    app_->UpdateMenus();
    EXPECT_TRUE(app_->ExecuteCommand(shell::cmd::kUndo));
    EXPECT_EQ(thd(), before);
    EXPECT_FALSE(freq->CanUndo());
}

TEST_F(GraphWindowsTest, ClosingUnsavedWindowsAsksAndNoToAllStopsTheQuestions) {
    MakeApp();
    auto* a = Open<YMeasGraph>("views_impulse.sxp", shell::kind::kImpulseGraph);
    ASSERT_NE(a, nullptr);
    a->RunCommand(gcmd::kInvertPir);
    auto* b = Open<ImpedanceGraph>("views_driver.sxz", shell::kind::kImpedanceGraph);
    ASSERT_NE(b, nullptr);
    b->Document().SetModified(true);
    auto* c = Open<FreqGraph>("views_response.sxf", shell::kind::kFrequencyGraph);
    ASSERT_NE(c, nullptr);
    c->GraphModel().AddLevel({0}, 1.0);
    // Cancel keeps the window.
    answers_ = {SaveAnswer::Cancel};
    EXPECT_FALSE(c->QueryClose());
    ASSERT_EQ(asked_.size(), 1u);
    EXPECT_EQ(asked_[0], std::string(kConfirmCaption) + "|" + curves::kSaveChangesQuestion);
    // "N&o To All": the first window asks, the others close without asking.
    answers_ = {SaveAnswer::NoToAll};
    EXPECT_TRUE(app_->CloseAll());
    EXPECT_EQ(asked_.size(), 2u);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(app_->TopDocument(shell::kind::kImpulseGraph), nullptr);
    EXPECT_EQ(app_->TopDocument(shell::kind::kImpedanceGraph), nullptr);
    EXPECT_EQ(app_->TopDocument(shell::kind::kFrequencyGraph), nullptr);
    // The next round of closing asks again; No closes without saving.
    QCoreApplication::processEvents();
    EXPECT_EQ(asked_.size(), 2u);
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
    postprocessing::InstallCurveCalculators(app);
    auto* ir = Open<YMeasGraph>("views_impulse.sxp", shell::kind::kImpulseGraph);
    ASSERT_NE(ir, nullptr);
    auto menu = ir->BuildContextMenu();
    QAction* fft = FindAction(*menu, gcmd::kComputeFft);
    ASSERT_NE(fft, nullptr);
    fft->trigger();
    postprocessing::CalcFftDialog* dialog = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = dynamic_cast<postprocessing::CalcFftDialog*>(w); d && d->isVisible()) dialog = d;
    ASSERT_NE(dialog, nullptr) << "Compute FFT opens its dialog";
    dialog->accept();
    auto* freq = dynamic_cast<FreqGraph*>(app.TopDocument(shell::kind::kFrequencyGraph));
    ASSERT_NE(freq, nullptr) << "the response opens a frequency window";
    ASSERT_EQ(freq->Document().frequency.Size(), 1u);
    const std::size_t points = freq->Document().frequency[0].Frequency().Size();
    EXPECT_GT(points, 100u);
    EXPECT_TRUE(freq->IsModified());

    const fs::path zma = home_ / "woofer.zma";
    std::ofstream(zma) << "* woofer\n10 7.1 25\n45 29 0\n200 8 -30\n";
    ASSERT_TRUE(app.ImportFile(zma.string()));
    auto* imp = dynamic_cast<ImpedanceGraph*>(app.TopDocument(shell::kind::kImpedanceGraph));
    ASSERT_NE(imp, nullptr) << "the import opens an impedance window";
    EXPECT_EQ(imp->Document().impedance.header.title, "woofer");
    EXPECT_EQ(imp->Document().impedance.magnitude[1], 29.0);

    // The calculators list the sets of every frequency window and open the
    // sum in a new one.
    const fs::path frd = home_ / "tweeter.frd";
    std::ofstream(frd) << "1000 85 0\n2000 86 -10\n4000 87 -20\n";
    ASSERT_TRUE(app.ImportFile(frd.string()));
    ASSERT_TRUE(app.ExecuteCommand(shell::cmd::kAddCurves));
    auto* add = app.findChild<postprocessing::CurveCalcDialog*>();
    ASSERT_NE(add, nullptr);
    ywin::FindItemAs<QListWidget>(add, postprocessing::kIdCalcList2)->setCurrentRow(1);
    ASSERT_TRUE(add->Accept());
    add->End(QDialog::Accepted);
    auto* sum = dynamic_cast<FreqGraph*>(app.TopDocument(shell::kind::kFrequencyGraph));
    ASSERT_NE(sum, nullptr);
    ASSERT_NE(sum, freq);
    ASSERT_EQ(sum->Document().frequency.Size(), 1u);
    EXPECT_GT(sum->Document().frequency[0].Frequency().Size(), 1u);

    chooser_.Script(home_ / "response.txt");
    freq->OnFrameCommand(shell::cmd::kExport, shell::ForwardedMessage::Export);
    curves::YImportCurve back;
    ASSERT_TRUE(back.Import(home_ / "response.txt"));
    EXPECT_EQ(back.frequency.Size(), points);
    chooser_.Script(home_ / "back.zma");
    imp->OnFrameCommand(shell::cmd::kExport, shell::ForwardedMessage::Export);
    curves::YImportCurve z;
    ASSERT_TRUE(z.Import(home_ / "back.zma"));
    EXPECT_EQ(z.frequency.Size(), 3u);
}

}  // namespace
}  // namespace sonbex::views

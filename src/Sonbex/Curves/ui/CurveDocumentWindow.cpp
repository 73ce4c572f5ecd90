/*
 * Keeps one curve document of a fixed file type in a window and shows a text summary of its data
 * sets. The frame reaches it through the shell-document and graph-window interfaces: frame
 * commands go to saving, the shared export commands or undo. The injected Services supply the
 * prompt, file chooser, result sink, settings store and options, and methods that find a needed
 * service missing return false. Every path that changes the document ends in Refresh, which
 * rebuilds the caption and schedules a repaint. dialog_ and fftDialog_ each own the last dialog
 * opened, so opening another one resets the previous one.
 */
#include "Sonbex/Curves/ui/CurveDocumentWindow.h"

#include "Platform/IPrompt.h"
#include "Sonbex/Curves/CurveResults.h"
#include "Sonbex/Curves/ExportCommands.h"
#include "Sonbex/Curves/ui/ExportSettingsDialog.h"
#include "Sonbex/Curves/ui/FreqCurveListDialog.h"
#include "Sonbex/Curves/ui/GraphInfoDialog.h"
#include "Sonbex/Curves/ui/ImportWiring.h"
#include "Sonbex/PostProcessing/CalcFFT.h"
#include "Sonbex/PostProcessing/ui/CalcFftDialog.h"
#include "Sonbex/Shell/DocumentKinds.h"
#include "Sonbex/Shell/ui/SonbexApp.h"
#include "YLib/YText.h"
#include "YWin/YGraphics.h"

#include <QAction>
#include <QHBoxLayout>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QVBoxLayout>

namespace sonbex::curves {

namespace {
using platform::PromptAnswer;
using platform::PromptButtons;
using platform::PromptIcon;

}  // namespace

// Maps each file type to the shell window kind its factory is registered under.
int WindowKindOf(CurveFileType type) {
    switch (type) {
        case CurveFileType::Sxf:
            return shell::kind::kFrequencyGraph;
        case CurveFileType::Sxz:
            return shell::kind::kImpedanceGraph;
        case CurveFileType::Sxp:
            return shell::kind::kImpulseGraph;
        case CurveFileType::Spp:
            return shell::kind::kPolarPlot;
        case CurveFileType::Csd:
            return shell::kind::kCsdGraph;
        case CurveFileType::Smg:
            return shell::kind::kMultiGraph;
    }
    // Reached only for a value outside the six enumerators.
    return 0;
}

std::string DefaultCaption(CurveFileType type) {
    switch (type) {
        case CurveFileType::Sxf:
            return "Frequency Curve";
        case CurveFileType::Sxz:
            return "Impedance Curve";
        case CurveFileType::Sxp:
            return "Impulse";
        case CurveFileType::Spp:
            return "Polar-Plot";
        case CurveFileType::Csd:
            return "CSD Graph";
        case CurveFileType::Smg:
            return "Multi-Graph";
    }
    // An empty caption for a value outside the six enumerators.
    return {};
}

CurveDocumentWindow::CurveDocumentWindow(CurveFileType type, Services services, QWidget* parent)
    : ywin::YStdWnd(parent), doc_(type), services_(std::move(services)) {
    setObjectName(QStringLiteral("curveDocument"));
    setMinimumSize(360, 200);
    auto* info = new QAction(QStringLiteral("Graph Information"), this);
    info->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F1));
    // The Alt+F1 shortcut fires only while focus is in this window or one of its children, so
    // several open documents don't compete for it.
    info->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(info, &QAction::triggered, this, [this] { ShowGraphInfo(); });
    addAction(info);
    // Lets the window take focus itself, so the window-scoped shortcut also works when no child
    // widget holds focus.
    setFocusPolicy(Qt::StrongFocus);
    // Only impulse windows get a layout and the FFT buttons; the other types draw their summary on
    // a bare window.
    if (type == CurveFileType::Sxp) {
        // The impulse window's FFT commands.
        auto* bar = new QHBoxLayout;
        auto* dialog = new QPushButton(QStringLiteral("Compute FFT..."), this);
        dialog->setObjectName(QStringLiteral("computeFft"));
        auto* quick = new QPushButton(QStringLiteral("FFT"), this);
        quick->setObjectName(QStringLiteral("quickFft"));
        quick->setToolTip(QStringLiteral("Computes the frequency response with the impulse's own settings"));
        connect(dialog, &QPushButton::clicked, this, [this] { ComputeFft(true); });
        connect(quick, &QPushButton::clicked, this, [this] { ComputeFft(false); });
        // The leading stretch pushes both buttons to the right edge.
        bar->addStretch();
        bar->addWidget(dialog);
        bar->addWidget(quick);
        // Installing the layout on the window with a trailing stretch keeps the button row at the
        // top, above the drawn summary.
        auto* column = new QVBoxLayout(this);
        column->addLayout(bar);
        column->addStretch();
    }
}

CurveDocumentWindow::~CurveDocumentWindow() = default;

// With the dialog it returns true once the dialog is open, whether or not the user accepts it.
// RunFft runs only from the accepted signal. Fewer than two samples leave nothing to transform.
bool CurveDocumentWindow::ComputeFft(bool withDialog) {
    if (doc_.Type() != CurveFileType::Sxp || !services_.results || !services_.prompt ||
        doc_.impulse.samples.Size() < 2)
        return false;
    // The FFT parameters come from the impulse's stored settings and its sample count; the quick
    // button uses them unchanged.
    const postprocessing::PirSettings s =
        postprocessing::FftSettingsOf(doc_.impulse.header.settings, doc_.impulse.samples.Size());
    if (!withDialog) return RunFft(s);
    auto* d = new postprocessing::CalcFftDialog(s, *services_.prompt, this);
    // Resetting fftDialog_ deletes any earlier FFT dialog, along with its accepted connection.
    fftDialog_.reset(d);
    connect(d, &QDialog::accepted, this, [this, d] { RunFft(d->Settings()); });
    // When modal, exec blocks and RunFft runs from the accepted signal before exec returns.
    // Modeless, show returns at once, and the caller (a test) closes the dialog.
    if (services_.modalDialogs)
        d->exec();
    else
        d->show();
    return true;
}

// Relies on ComputeFft having checked that services_.results is set. Without a routingFlags
// callback the flags passed are 0.
bool CurveDocumentWindow::RunFft(const postprocessing::PirSettings& s) {
    postprocessing::CalcFFT calc;
    // A copy, so a failed computation leaves the header's settings untouched.
    SettingsBlock block = doc_.impulse.header.settings;
    const std::uint32_t flags = services_.routingFlags ? services_.routingFlags() : 0;
    if (!calc.ComputeAndDeliver(doc_.impulse, s, block, *services_.results, flags)) return false;
    // The impulse keeps the settings it was computed with.
    doc_.impulse.header.settings = block;
    update();
    return true;
}

bool CurveDocumentWindow::LoadFile(const std::string& path, bool append) {
    // The prompt is required because the document reports load problems through it. `append` is
    // passed through unchanged.
    if (!services_.prompt || !doc_.Load(path, append, *services_.prompt)) return false;
    Refresh();
    return true;
}

// The command id is ignored; only the forwarded message chooses the action, and messages not
// listed do nothing.
void CurveDocumentWindow::OnFrameCommand(int, shell::ForwardedMessage message) {
    switch (message) {
        case shell::ForwardedMessage::Save:
            SaveDocument(false);
            break;
        case shell::ForwardedMessage::SaveAs:
            SaveDocument(true);
            break;
        case shell::ForwardedMessage::Export:
            ExportData();
            break;
        case shell::ForwardedMessage::SaveLimits:
            SaveLimitsFile();
            break;
        case shell::ForwardedMessage::SaveSweepTable:
            SaveSweepTableFile();
            break;
        case shell::ForwardedMessage::Undo:
            doc_.frequency.UndoAll();
            // Refresh updates the caption and repaint after the undo.
            Refresh();
            break;
        default:
            break;
    }
}

bool CurveDocumentWindow::TakeResult(const shell::ResultDelivery& delivery, shell::RouteAction action) {
    // The qualified name calls the free function that routes the result into the document, not
    // this member.
    if (!curves::TakeResult(doc_, delivery, action, services_.prompt)) return false;
    Refresh();
    return true;
}

ExportContext CurveDocumentWindow::Export() const {
    // exportChoices left null makes RunExportCommand fall back to the settings dialogs.
    return {services_.prompt, services_.chooser, services_.store, services_.exportChoices};
}

bool CurveDocumentWindow::ExportData() {
    return RunExportCommand(shell::ForwardedMessage::Export, doc_, Export(), this);
}

bool CurveDocumentWindow::SaveLimitsFile() {
    return RunExportCommand(shell::ForwardedMessage::SaveLimits, doc_, Export(), this);
}

bool CurveDocumentWindow::SaveSweepTableFile() {
    return RunExportCommand(shell::ForwardedMessage::SaveSweepTable, doc_, Export(), this);
}

bool CurveDocumentWindow::CanSaveLimits() const { return curves::CanSaveLimits(doc_); }

bool CurveDocumentWindow::CanSaveSweepTable() const { return curves::CanSaveSweepTable(doc_); }

bool CurveDocumentWindow::SaveDocument(bool askForName) {
    if (!services_.prompt) return false;
    std::vector<std::size_t> which;
    // The set picker appears only for Save As on a frequency document holding more than one set.
    // Plain Save and single-set documents go straight to the save.
    if (doc_.Type() == CurveFileType::Sxf && doc_.frequency.Size() > 1 && askForName) {
        // Several sets: the user picks the ones the file gets.
        auto* picker = new FreqCurveListDialog(doc_.frequency, FreqCurveListDialog::Purpose::Save, this);
        dialog_.reset(picker);
        if (!services_.modalDialogs) {
            picker->Create(false);
            // Modeless, nothing is written here.
            return false;  // the test drives the dialog and calls Save itself
        }
        picker->Create(true);
        which = picker->Picked();
        // Nothing picked writes nothing and returns false.
        if (which.empty()) return false;
    }
    // Save As passes an empty path even when the document has one. Save passes the current path,
    // which is empty for a document never saved.
    const std::filesystem::path target = askForName ? std::filesystem::path() : doc_.FilePath();
    const bool saved = doc_.Save(target, *services_.prompt, services_.chooser, which);
    // Runs after a failed save too, so the caption always matches the document's modified flag.
    Refresh();
    return saved;
}

void CurveDocumentWindow::ShowGraphInfo() {
    // No header (a multi-graph, or a frequency document without sets) means no dialog.
    DataSetHeader* header = FirstHeader();
    if (!header) return;
    GraphInfoOptions options;
    options.use24Hours = services_.use24Hours && services_.use24Hours();
    options.impulseGraph = doc_.Type() == CurveFileType::Sxp;
    options.stimulusName = StimulusModuleName;
    auto* info = new GraphInfoDialog(*header, options, this);
    dialog_.reset(info);
    // A snapshot of the title; the finished handler compares against it to tell whether the dialog
    // changed it.
    const std::string before = header->title;
    connect(info, &QDialog::finished, this, [this, before, header] {
        if (header->title != before) {
            doc_.SetModified(true);
            if (doc_.Type() == CurveFileType::Sxf && !doc_.frequency.Empty())
                doc_.frequency[0].MarkSaved(false);
            Refresh();
        }
    });
    // Modal or modeless as the services say; the finished handler runs either way.
    info->Create(services_.modalDialogs);
}

DataSetHeader* CurveDocumentWindow::FirstHeader() {
    // Multi-graphs have no single header to show, and an empty frequency list has none.
    switch (doc_.Type()) {
        case CurveFileType::Sxf:
            return doc_.frequency.Empty() ? nullptr : &doc_.frequency[0].Header();
        case CurveFileType::Sxz:
            return &doc_.impedance.header;
        case CurveFileType::Sxp:
            return &doc_.impulse.header;
        case CurveFileType::Spp:
            return &doc_.polar.header;
        case CurveFileType::Csd:
            return &doc_.csd.header;
        case CurveFileType::Smg:
            return nullptr;
    }
    return nullptr;
}

bool CurveDocumentWindow::QueryClose() {
    // Without a prompt there is no way to ask, so the window closes without saving.
    if (!doc_.IsModified() || !services_.prompt) return true;
    const PromptAnswer a =
        services_.prompt->Show(kSaveChangesQuestion, PromptIcon::Question, PromptButtons::YesNoCancel);
    if (a == PromptAnswer::Cancel) return false;
    // Yes closes only if the save succeeded; No discards the changes and closes; Cancel keeps the
    // window open.
    if (a == PromptAnswer::Yes) return SaveDocument(false);
    return true;
}

bool CurveDocumentWindow::CanUndo() const {
    // Undo is available when any frequency set has at least one step to revert.
    for (const auto& s : doc_.frequency.Sets())
        if (s->UndoDepth() > 0) return true;
    return false;
}

std::string CurveDocumentWindow::Title() const {
    const std::string t = doc_.Title();
    // A stored title is converted from Windows-1252 to UTF-8; without one the type's caption
    // stands in.
    return t.empty() ? DefaultCaption(doc_.Type()) : Utf8FromWindows1252(t);
}

std::optional<ywin::YDateTime> CurveDocumentWindow::AcquireTime() const {
    const auto sets = doc_.Summaries();
    // Only the first set's acquisition time counts; an all-zero date means no time is known.
    if (sets.empty() || sets[0].acquired.IsZero()) return std::nullopt;
    const AcquireDate& d = sets[0].acquired;
    return ywin::YDateTime{d.year, d.month, d.day, d.hour, d.minute, d.second};
}

ywin::YRect CurveDocumentWindow::GetRect() const { return {0, 0, width(), height()}; }

void CurveDocumentWindow::Draw(ywin::YGraphics& g, const ywin::YRect& area, unsigned) {
    g.FillRect(area, ywin::Rgb(255, 255, 255));
    g.SetTextColor(ywin::Rgb(0, 0, 0));
    int y = area.top + 8;
    const int x = area.left + 10, step = 17;
    const auto line = [&](const std::string& text) {
        g.Text(x, y, text);
        y += step;
    };
    const std::string path = doc_.FilePath().string();
    line(DefaultCaption(doc_.Type()) + (path.empty() ? std::string() : ": " + path));
    for (const SetSummary& s : doc_.Summaries()) {
        y += step / 2;
        line(Utf8FromWindows1252(s.title) + (s.saved ? "" : " *"));
        // The point count and frequency range are skipped for impulse and multi-graph documents
        // and for sets without points.
        if (s.points > 0 && doc_.Type() != CurveFileType::Sxp && doc_.Type() != CurveFileType::Smg)
            line("    " + std::to_string(s.points) + " points, " + FormatFixed(s.firstFrequency, 1) + " .. " +
                 FormatFixed(s.lastFrequency, 1) + " Hz");
        std::string curves;
        // Joins the curve names with ", ".
        for (const std::string& c : s.curves) curves += (curves.empty() ? "" : ", ") + c;
        if (!curves.empty()) line("    " + curves);
        // Checked only after a whole set is drawn, so the last set can run past the bottom edge.
        if (y > area.bottom) break;
    }
}

void CurveDocumentWindow::Refresh() {
    const QString caption =
        QString::fromStdString(Title()) + (doc_.IsModified() ? QStringLiteral(" *") : QString());
    setWindowTitle(caption);
    // Inside an MDI area, the subwindow's caption is what the frame shows, so it gets the same
    // caption.
    if (QMdiSubWindow* sub = SubWindow()) sub->setWindowTitle(caption);
    update();
}

void RegisterCurveDocuments(shell::SonbexApp& app) {
    for (CurveFileType type : {CurveFileType::Sxf, CurveFileType::Sxz, CurveFileType::Sxp, CurveFileType::Spp,
                               CurveFileType::Csd, CurveFileType::Smg}) {
        // Each factory keeps a reference to the app, so the app must outlive the windows.
        // use24Hours and routingFlags read the configuration at call time, so later changes reach
        // windows that are already open.
        app.RegisterDocumentKind(WindowKindOf(type), [&app, type]() -> ywin::YStdWnd* {
            CurveDocumentWindow::Services services;
            services.prompt = &app.Prompt();
            services.chooser = &app.FileChooser();
            services.use24Hours = [&app] { return app.Config().Has(shell::kTime24Hour); };
            services.results = &app.ResultSink();
            services.modalDialogs = app.ModalDialogs();
            services.routingFlags = [&app] { return app.Config().flags; };
            services.store = &app.Store();
            return new CurveDocumentWindow(type, services);
        });
    }
    // The importer is registered once, after all six kinds.
    RegisterImporter(app);
}

}  // namespace sonbex::curves

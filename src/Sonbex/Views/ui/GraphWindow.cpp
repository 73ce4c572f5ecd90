/*
 * Shared window code for the frequency, impedance and impulse graph windows, plus the registration
 * that builds them. Loads and delivered results go into `doc_`, after which the window drops its
 * undo, reapplies options and refreshes its caption and paint. Frame commands arrive through
 * `OnFrameCommand` and branch to saving, undo, `RunCommand` or the shared export routine.
 * Left-button mouse input goes first to a subclass drag and otherwise to rubber-band zoom. Closing
 * asks through a `SaveQuestion` that all windows of one frame share. `RegisterGraphWindows` fills
 * in default hooks and gives every factory one lambda that assembles a fresh `Services` bundle
 * from the app.
 */
#include "Sonbex/Views/ui/GraphWindow.h"

#include "Platform/IPrompt.h"
#include "Sonbex/Curves/CurveResults.h"
#include "Sonbex/Curves/ExportCommands.h"
#include "Sonbex/Curves/ui/ExportSettingsDialog.h"
#include "Sonbex/Curves/ui/GraphInfoDialog.h"
#include "Sonbex/PostProcessing/CalcFFT.h"
#include "Sonbex/PostProcessing/ui/CalcFftDialog.h"
#include "Sonbex/PostProcessing/ui/CurveCalcCommands.h"
#include "Sonbex/Shell/CommandTable.h"
#include "Sonbex/Shell/DocumentKinds.h"
#include "Sonbex/Shell/ui/AppearanceDialog.h"
#include "Sonbex/Shell/ui/SonbexApp.h"
#include "Sonbex/Views/GraphCommands.h"
#include "Sonbex/Views/SaveQuestion.h"
#include "Sonbex/Views/ui/CsdWindow.h"
#include "Sonbex/Views/ui/GraphWindows.h"
#include "YWin/YColorSelect.h"
#include "YWin/YGraphics.h"
#include "YWin/YToolBar.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QRubberBand>
#include <QTimer>

namespace sonbex::views {

GraphWindow::GraphWindow(curves::CurveFileType type, Services services, QWidget* parent)
    : ywin::YStdWnd(parent), doc_(type), services_(std::move(services)) {
    setMinimumSize(360, 220);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // The `WidgetWithChildrenShortcut` context makes Alt+F1 fire only while focus is in this
    // window or its children, so several open graph windows don't compete for the shortcut;
    // `StrongFocus` lets the window take that focus.
    auto* info = new QAction(QStringLiteral("Graph Information"), this);
    info->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F1));
    info->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(info, &QAction::triggered, this, [this] { ShowGraphInfo(); });
    addAction(info);
}

GraphWindow::~GraphWindow() = default;

bool GraphWindow::LoadFile(const std::string& path, bool append) {
    // Without a prompt the load is refused, since `Load` reports through it. On success,
    // `DataReplaced` runs before `OptionsChanged` so the old undo is gone before the options are
    // applied to the new data.
    if (!services_.prompt || !doc_.Load(path, append, *services_.prompt)) return false;
    DataReplaced();
    OptionsChanged();
    Refresh();
    return true;
}

// `id` is used only by the `Command` message; the other messages ignore it, and unknown messages
// do nothing.
void GraphWindow::OnFrameCommand(int id, shell::ForwardedMessage message) {
    switch (message) {
        case shell::ForwardedMessage::Save:
            SaveDocument(false);
            break;
        case shell::ForwardedMessage::SaveAs:
            SaveDocument(true);
            break;
        case shell::ForwardedMessage::Undo:
            // The undo itself is subclass work (`UndoLast` is empty here); `Refresh` then updates
            // the caption and repaints.
            UndoLast();
            Refresh();
            break;
        case shell::ForwardedMessage::Command:
            RunCommand(id);
            break;
        case shell::ForwardedMessage::Export:
        case shell::ForwardedMessage::SaveLimits:
        case shell::ForwardedMessage::SaveSweepTable:
            // Export, limits and sweep-table saving share one routine; the braces build its
            // services from this window's prompt, chooser, store and export choices.
            curves::RunExportCommand(
                message, doc_,
                {services_.prompt, services_.chooser, services_.store, services_.exportChoices}, this);
            break;
        default:
            break;
    }
}

bool GraphWindow::TakeResult(const shell::ResultDelivery& delivery, shell::RouteAction action) {
    // `curves::TakeResult` decides whether the delivery fits this document; on false the window is
    // left untouched.
    if (!curves::TakeResult(doc_, delivery, action, services_.prompt)) return false;
    DataReplaced();
    Refresh();
    return true;
}

bool GraphWindow::CanSaveLimits() const { return curves::CanSaveLimits(doc_); }

bool GraphWindow::CanSaveSweepTable() const { return curves::CanSaveSweepTable(doc_); }

bool GraphWindow::SaveDocument(bool askForName) {
    if (!services_.prompt) return false;
    // Save As passes an empty path instead of the document's current path to `Save`.
    const std::filesystem::path target = askForName ? std::filesystem::path() : doc_.FilePath();
    const bool saved = doc_.Save(target, *services_.prompt, services_.chooser);
    // The refresh runs whether or not the save succeeded, and the result is still returned to the
    // caller.
    Refresh();
    return saved;
}

// For `.SXF` files this is the first frequency data set's header, or null when there are none;
// impedance and impulse files have one header each; any other type gives null, which makes Graph
// Information do nothing.
curves::DataSetHeader* GraphWindow::FirstHeader() {
    switch (doc_.Type()) {
        case curves::CurveFileType::Sxf:
            return doc_.frequency.Empty() ? nullptr : &doc_.frequency[0].Header();
        case curves::CurveFileType::Sxz:
            return &doc_.impedance.header;
        case curves::CurveFileType::Sxp:
            return &doc_.impulse.header;
        default:
            return nullptr;
    }
}

void GraphWindow::ShowGraphInfo() {
    curves::DataSetHeader* header = FirstHeader();
    if (!header) return;
    curves::GraphInfoOptions options;
    // An empty `use24Hours` function counts as false.
    options.use24Hours = services_.use24Hours && services_.use24Hours();
    options.impulseGraph = doc_.Type() == curves::CurveFileType::Sxp;
    options.stimulusName = curves::StimulusModuleName;
    auto* info = new curves::GraphInfoDialog(*header, options, this);
    // `dialog_` owns the dialog; resetting it deletes any dialog it held before.
    dialog_.reset(info);
    // The title is remembered so that, when the dialog finishes, an unchanged title leaves the
    // document unmodified.
    const std::string before = header->title;
    connect(info, &QDialog::finished, this, [this, before, header] {
        if (header->title == before) return;
        doc_.SetModified(true);
        // For frequency files the edited header belongs to the first data set, so that set is also
        // marked unsaved.
        if (doc_.Type() == curves::CurveFileType::Sxf && !doc_.frequency.Empty())
            doc_.frequency[0].MarkSaved(false);
        Refresh();
    });
    info->Create(services_.modalDialogs);
}

QAction* GraphWindow::AddItem(QMenu& menu, int id, const QString& text, bool checked, bool checkable,
                              bool enabled) {
    QAction* a = menu.addAction(text);
    a->setData(id);
    // Qt applies `setChecked` only to checkable actions, so a checked item is made checkable even
    // when `checkable` is false.
    a->setCheckable(checkable || checked);
    a->setChecked(checked);
    a->setEnabled(enabled);
    // The trigger calls the virtual `RunCommand`, so a subclass override receives the id.
    connect(a, &QAction::triggered, this, [this, id] { RunCommand(id); });
    return a;
}

// The base menu holds only Graph Information; subclasses build their own menus.
std::unique_ptr<QMenu> GraphWindow::BuildContextMenu() {
    auto menu = std::make_unique<QMenu>();
    AddItem(*menu, gcmd::kGraphInfo, QStringLiteral("Graph &Information\tAlt+F1"));
    return menu;
}

std::vector<std::pair<int, QString>> WindowArrangementItems() {
    std::vector<std::pair<int, QString>> items;
    // This walks the contiguous id range from `kTileSideBySide` to `kCloseAll`, skipping ids that
    // the command table lacks.
    for (int id = shell::cmd::kTileSideBySide; id <= shell::cmd::kCloseAll; ++id) {
        const shell::CommandInfo* c = shell::FindCommand(id);
        if (!c) continue;
        QString text = QString::fromUtf8(c->menuText.data(), qsizetype(c->menuText.size()));
        // Text after the tab appears in Qt's shortcut column of the menu.
        if (!c->shortcut.empty())
            text += QLatin1Char('\t') + QString::fromUtf8(c->shortcut.data(), qsizetype(c->shortcut.size()));
        items.emplace_back(id, text);
    }
    return items;
}

std::function<void(int)> FrameCommandForwarder(shell::SonbexApp& app) {
    // After the menu has closed: closing all windows closes this one too.
    return [&app](int id) { QTimer::singleShot(0, &app, [&app, id] { app.ExecuteCommand(id); }); };
}

void GraphWindow::AddWindowArrangement(QMenu& menu) {
    // Without a forwarder, neither the separator nor the items are added. Each item is enabled
    // when there is no enable predicate or when the predicate allows that id.
    if (!services_.frameCommand) return;
    menu.addSeparator();
    for (const auto& [id, text] : WindowArrangementItems())
        AddItem(menu, id, text, false, false,
                !services_.frameCommandEnabled || services_.frameCommandEnabled(id));
}

bool GraphWindow::CanOpenAppearance() const {
    // All three are dereferenced when the dialog is built, so the dialog opens only when each is
    // set.
    return services_.config && services_.colors && services_.prompt;
}

void GraphWindow::OpenAppearance(std::vector<shell::ColorPage> pages,
                                 std::function<void(const std::vector<shell::ColorPage>&)> apply) {
    if (!CanOpenAppearance()) return;
    // The pages are kept in a member so the dialog and both callbacks work on storage that lives
    // as long as the window.
    appearancePages_ = std::move(pages);
    // Every change shows at once; the global colours reach the other windows too.
    const auto changed = [this, apply] {
        apply(appearancePages_);
        update();
        if (services_.repaintAll) services_.repaintAll();
    };
    auto* d = new shell::AppearanceDialog(appearancePages_, *services_.config, *services_.colors,
                                          *services_.prompt, changed, this);
    dialog_.reset(d);
    // When the dialog ends, the colours are applied once more and the caption and paint are
    // refreshed.
    connect(d, &QDialog::finished, this, [this, apply] {
        apply(appearancePages_);
        Refresh();
    });
    d->Create(services_.modalDialogs);
}

// Post-processing commands get this window's prompt, store, result delivery and dialog runner,
// with this window as parent.
postprocessing::CurveDocumentServices GraphWindow::DocumentServices() {
    postprocessing::CurveDocumentServices s;
    s.prompt = services_.prompt;
    s.store = services_.store;
    s.deliver = services_.deliver;
    s.parent = this;
    s.runDialog = services_.runDialog;
    return s;
}

bool GraphWindow::RunCommand(int id) {
    if (id == gcmd::kGraphInfo) {
        ShowGraphInfo();
        return true;
    }
    // Window-arrangement ids are forwarded only when a forwarder exists; otherwise, like every
    // unhandled id, they return false.
    if (id >= shell::cmd::kTileSideBySide && id <= shell::cmd::kCloseAll && services_.frameCommand) {
        services_.frameCommand(id);
        return true;
    }
    return false;
}

bool GraphWindow::QueryClose() {
    if (!AskBeforeClosing()) return false;
    // Options are written only after the question has passed, so a cancelled close writes nothing.
    SaveOptions();
    return true;
}

bool GraphWindow::AskBeforeClosing() {
    // An unmodified document closes without a question.
    if (!doc_.IsModified()) return true;
    std::shared_ptr<SaveQuestion> question = services_.saveQuestion;
    // Without a shared question, a private one using a message box over this window is made, and
    // its No To All then covers only this window.
    if (!question)
        question =
            std::make_shared<SaveQuestion>([this](const std::string& text, const std::string& caption) {
                return AskSaveQuestionBox(this, text, caption);
            });
    // Comparing before and after detects that this very answer switched No To All on.
    const bool before = question->NoToAll();
    const SaveAnswer a = question->Ask();
    if (!before && question->NoToAll()) {
        // The windows closing with this one are not asked; the next round is.
        std::weak_ptr<SaveQuestion> q = question;
        QTimer::singleShot(0, [q] {
            if (auto s = q.lock()) s->Reset();
        });
    }
    // Yes saves to the current path, and a failed save keeps the window open; No and No To All
    // close without saving.
    if (a == SaveAnswer::Cancel) return false;
    if (a == SaveAnswer::Yes) return SaveDocument(false);
    return true;
}

SaveAnswer AskSaveQuestionBox(QWidget* parent, const std::string& text, const std::string& caption) {
    QMessageBox box(QMessageBox::Question, QString::fromStdString(caption), QString::fromStdString(text),
                    QMessageBox::NoButton, parent);
    QPushButton* yes = box.addButton(QStringLiteral("&Yes"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QStringLiteral("&No"), QMessageBox::NoRole);
    QPushButton* cancel = box.addButton(QStringLiteral("&Cancel"), QMessageBox::RejectRole);
    // No and No To All share `NoRole`, so the answer is identified by comparing the clicked button
    // pointer, not by role.
    QPushButton* noToAll = box.addButton(QStringLiteral("N&o To All"), QMessageBox::NoRole);
    box.setDefaultButton(yes);
    box.setEscapeButton(cancel);
    box.exec();
    const QAbstractButton* c = box.clickedButton();
    if (c == yes) return SaveAnswer::Yes;
    if (c == no) return SaveAnswer::No;
    if (c == noToAll) return SaveAnswer::NoToAll;
    // Escape maps to Cancel through the escape button, and any other outcome also falls through to
    // Cancel.
    return SaveAnswer::Cancel;
}

void GraphWindow::Draw(ywin::YGraphics& g, const ywin::YRect& area, unsigned flags) {
    Model().Draw(g, area, flags);
}

void GraphWindow::Refresh() {
    const QString caption = QString::fromStdString(Caption());
    setWindowTitle(caption);
    // The MDI subwindow frame shows its own title, so it is set as well as the widget's.
    if (QMdiSubWindow* sub = SubWindow()) sub->setWindowTitle(caption);
    update();
}

void GraphWindow::mousePressEvent(QMouseEvent* event) {
    // Buttons other than the left one go to the base class.
    if (event->button() != Qt::LeftButton) return ywin::YStdWnd::mousePressEvent(event);
    const QPoint p = event->position().toPoint();
    // A subclass drag gets first claim on the press; only an unclaimed press starts the zoom band.
    if (BeginDrag(p)) {
        dragging_ = true;
        return;
    }
    bandStart_ = p;
    banding_ = true;
    // The band is made once and reused; its parent `this` lets Qt delete it.
    if (!band_) band_ = new QRubberBand(QRubberBand::Rectangle, this);
    band_->setGeometry(QRect(bandStart_, QSize()));
    band_->show();
}

void GraphWindow::mouseMoveEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    // Mouse tracking delivers moves with no button held, so readouts update while merely hovering.
    if (dragging_) {
        DragTo(p);
        update();
    } else if (banding_) {
        // `normalized` handles drags up or left: from a press at (100,80) to (40,20), the band
        // spans left 40, top 20, right 100, bottom 80.
        band_->setGeometry(QRect(bandStart_, p).normalized());
    }
    // Readouts go to the status bar only: the plot is not repainted for them.
    if (services_.showReadout) services_.showReadout(ReadoutAt(p));
}

void GraphWindow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return ywin::YStdWnd::mouseReleaseEvent(event);
    if (dragging_) {
        dragging_ = false;
        EndDrag();
        // A drag may change the data, so the caption is refreshed as well as the paint.
        Refresh();
        return;
    }
    if (!banding_) return;
    banding_ = false;
    band_->hide();
    const QRect r = QRect(bandStart_, event->position().toPoint()).normalized();
    // Qt's inclusive right and bottom edges are passed, and the window repaints only when `ZoomTo`
    // reports a change.
    if (ZoomTo({r.left(), r.top(), r.right(), r.bottom()})) update();
}

void GraphWindow::contextMenuEvent(QContextMenuEvent* event) {
    // The chosen item carries out its command as it is triggered.
    std::unique_ptr<QMenu> menu = BuildContextMenu();
    menu->exec(event->globalPos());
}

void RegisterGraphWindows(shell::SonbexApp& app, GraphWindowSetup setup) {
    // The default presenter parents its message box to the app.
    if (!setup.askSave)
        setup.askSave = [&app](const std::string& text, const std::string& caption) {
            return AskSaveQuestionBox(&app, text, caption);
        };
    // One question shared by every window the factories make, so No To All spans all of them.
    auto question = std::make_shared<SaveQuestion>(std::move(setup.askSave));
    // The impulse window's post-processing: "Compute FFT..." through its
    // dialog into the result sink, and "Compute CSD (Waterfall)".
    if (!setup.impulseHooks.computeFft)
        setup.impulseHooks.computeFft = [&app, modal = setup.modalDialogs](
                                            const curves::ImpulseRecord& pir, bool withDialog,
                                            MeasGraphHooks::SettingsKeeper keep) {
            // The impulse keeps the settings it was computed with.
            const auto compute = [&app, keep](const curves::ImpulseRecord& r,
                                              const postprocessing::PirSettings& s) {
                // The computation gets a copy of the record's settings, and `keep` receives that
                // copy only after a successful computation, and only when `keep` is set.
                curves::SettingsBlock block = r.header.settings;
                if (postprocessing::CalcFFT().ComputeAndDeliver(r, s, block, app.ResultSink(),
                                                                app.Config().flags) &&
                    keep)
                    keep(block);
            };
            // FFT settings come from the record's stored settings and its sample count; without a
            // dialog the FFT is computed at once.
            const auto settings = postprocessing::FftSettingsOf(pir.header.settings, pir.samples.Size());
            if (!withDialog) {
                compute(pir, settings);
                return;
            }
            auto* dialog = new postprocessing::CalcFftDialog(settings, app.Prompt(), &app);
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            QObject::connect(dialog, &QDialog::accepted, &app,
                             [compute, dialog, pir] { compute(pir, dialog->Settings()); });
            if (modal)
                dialog->exec();
            else
                dialog->show();
        };
    if (!setup.impulseHooks.computeCsd)
        setup.impulseHooks.computeCsd = [&app](const curves::ImpulseRecord& pir, bool withDialog,
                                               MeasGraphHooks::SettingsKeeper keep) {
            // Only the dialog path passes `keep` on; the quick CSD keeps no settings.
            if (withDialog)
                RunCsdDialog(app, pir, std::move(keep));
            else
                QuickCsd(app, pir);
        };
    // "Adaptive Filter on PIR" and "Extend/Shrink PIR": their dialogs, then
    // the samples change in place (the window keeps the undo).
    const auto toolServices = [&app, run = setup.runDialog] {
        // Tool dialogs get the app's prompt, store and dialog runner with the app as parent, but
        // no result delivery.
        postprocessing::CurveDocumentServices s;
        s.prompt = &app.Prompt();
        s.store = &app.Store();
        s.parent = &app;
        s.runDialog = run;
        return s;
    };
    if (!setup.impulseHooks.adaptiveFilter)
        setup.impulseHooks.adaptiveFilter = [toolServices](curves::ImpulseRecord& pir) {
            return postprocessing::RunImpulseTool(postprocessing::cmd::kAdaptivePirFilter, pir,
                                                  toolServices());
        };
    if (!setup.impulseHooks.extendPir)
        setup.impulseHooks.extendPir = [toolServices](curves::ImpulseRecord& pir) {
            return postprocessing::RunImpulseTool(postprocessing::cmd::kExtendPir, pir, toolServices());
        };
    // The program's own colour chooser lives as long as the factories.
    std::shared_ptr<ywin::IColorChooser> ownColors;
    // The program's own chooser is made only when the setup supplies none; the `services` lambda
    // holds the `shared_ptr`, keeping it alive as long as the factories.
    if (!setup.colors) ownColors = std::make_shared<ywin::YColorSelect>(app.Bridge(), &app);
    ywin::IColorChooser* colors = setup.colors ? setup.colors : ownColors.get();
    const MeasGraphHooks hooks = setup.impulseHooks;
    const bool modal = setup.modalDialogs;
    // This lambda runs once per window creation, so each window gets its own `Services` while
    // sharing the question, hooks and colour chooser.
    const auto services = [&app, question, hooks, modal, choices = setup.exportChoices, ownColors, colors,
                           run = setup.runDialog, deliver = postprocessing::FrameCurveCalcHooks(app).deliver,
                           database = setup.speakerDatabase] {
        GraphWindow::Services s;
        s.prompt = &app.Prompt();
        s.chooser = &app.FileChooser();
        s.store = &app.Store();
        s.saveQuestion = question;
        s.showReadout = [&app](const std::vector<std::string>& texts) {
            // Panes 0 to 5 receive the texts; missing texts blank their pane, and texts past the
            // sixth are dropped.
            for (int i = 0; i < 6; ++i)
                app.StatusBar().SetPaneText(
                    i, i < int(texts.size()) ? QString::fromStdString(texts[std::size_t(i)]) : QString());
        };
        s.use24Hours = [&app] { return app.Config().Has(shell::kTime24Hour); };
        s.speedOfSound = [&app] { return app.Config().speedOfSound; };
        s.impulseHooks = hooks;
        s.modalDialogs = modal;
        s.exportChoices = choices;
        s.frameCommand = FrameCommandForwarder(app);
        s.frameCommandEnabled = [&app](int id) { return app.IsEnabled(id); };
        s.config = &app.Config();
        s.colors = colors;
        // The colour tables of the curve families are shared by every frequency window.
        s.repaintAll = [&app] {
            // Frequency windows reapply their shared colour tables; all other child windows simply
            // repaint.
            for (ywin::YStdWnd* w : app.Children()) {
                if (auto* freq = dynamic_cast<FreqGraph*>(w))
                    freq->ApplyColours();
                else
                    w->update();
            }
        };
        s.runDialog = run;
        s.deliver = deliver;
        s.speakerDatabase = database;
        s.showImpulse = [&app](const curves::ImpulseRecord& record) {
            ywin::YStdWnd* target = nullptr;
            // With the replace option set, the top impulse window is reused; otherwise, or when
            // none exists, a new one is made. The result is false when no impulse window results.
            if (app.Config().Has(shell::kReplaceImpulseCurve))
                target = app.TopDocument(shell::kind::kImpulseGraph);
            if (!target) target = app.CreateDocumentWindow(shell::kind::kImpulseGraph);
            auto* w = dynamic_cast<YMeasGraph*>(target);
            if (!w) return false;
            w->ShowRecord(record);
            return true;
        };
        return s;
    };
    // Each of the three kinds calls `services()` anew for every window it creates.
    app.RegisterDocumentKind(shell::kind::kFrequencyGraph,
                             [services]() -> ywin::YStdWnd* { return new FreqGraph(services()); });
    app.RegisterDocumentKind(shell::kind::kImpedanceGraph,
                             [services]() -> ywin::YStdWnd* { return new ImpedanceGraph(services()); });
    app.RegisterDocumentKind(shell::kind::kImpulseGraph,
                             [services]() -> ywin::YStdWnd* { return new YMeasGraph(services()); });
}

}  // namespace sonbex::views

/*
 * Shows one CSD set in a Qt window and routes the shortcut, context-menu and frame commands
 * through OnCommand into CsdGraphModel. After a view change, SaveView writes the view settings to
 * the store and Refresh updates the caption and repaints. doc_ carries the file side: LoadFile
 * moves its set into the model, and SaveDocument copies the model's set back before saving.
 * Dialogs are kept in dialog_ and act on the model when they finish or are accepted. The free
 * functions bind the window to the application's services, register it, open it with a set, and
 * start the CSD computation with or without its dialog.
 */
#include "Sonbex/Views/ui/CsdWindow.h"

#include "Platform/IPrompt.h"
#include "Sonbex/Curves/ui/GraphInfoDialog.h"
#include "Sonbex/PostProcessing/CalcCSD.h"
#include "Sonbex/PostProcessing/ui/CalcCSDDialog.h"
#include "Sonbex/Shell/DocumentKinds.h"
#include "Sonbex/Shell/ui/SonbexApp.h"
#include "Sonbex/Views/ui/GraphWindow.h"
#include "YLib/YText.h"
#include "YWin/SmoothDial.h"
#include "YWin/YGraphics.h"
#include "YWin/YHourglass.h"
#include "YWin/YNormalize.h"

#include <QAction>
#include <QColorDialog>
#include <QContextMenuEvent>
#include <QMdiSubWindow>
#include <QMenu>

namespace sonbex::views {

namespace {

using platform::PromptAnswer;
using platform::PromptButtons;
using platform::PromptIcon;

// The range is truncated toward zero, so 40.0 gives "40 dB".
QString RangeText(double r) { return QString::number(static_cast<int>(r)) + QStringLiteral(" dB"); }

}  // namespace

CsdWindow::CsdWindow(Services services, QWidget* parent)
    : ywin::YStdWnd(parent),
      services_(std::move(services)),
      model_(services_.store ? CsdViewSettings::Load(*services_.store) : CsdViewSettings{}) {
    setObjectName(QStringLiteral("csdGraph"));
    setMinimumSize(360, 240);
    setFocusPolicy(Qt::StrongFocus);
    auto* info = new QAction(QStringLiteral("Graph Information"), this);
    info->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F1));
    // The Alt+F1 shortcut fires only while the focus is inside this window.
    info->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(info, &QAction::triggered, this, [this] { OnCommand(csd_cmd::kGraphInfo); });
    addAction(info);
    // The frame's colours are applied before the first Refresh paints.
    if (services_.graphColors) model_.SetGraphColors(services_.graphColors());
    Refresh();
}

CsdWindow::~CsdWindow() = default;

int CsdWindow::KindId() const { return shell::kind::kCsdGraph; }

bool CsdWindow::SetCsd(curves::CsdSet set) {
    // A refused set leaves the window as it was: nothing is stored and nothing is redrawn.
    if (!model_.SetCsd(std::move(set))) return false;
    SaveView();
    Refresh();
    return true;
}

bool CsdWindow::LoadFile(const std::string& path, bool append) {
    // Both the prompt and a successful Load are needed; Load is given the prompt.
    if (!services_.prompt || !doc_.Load(path, append, *services_.prompt)) return false;
    curves::CsdSet set = doc_.csd;
    if (!model_.SetCsd(std::move(set))) return false;
    // A freshly loaded file starts as saved, unlike a set given to SetCsd.
    model_.SetUnsaved(false);
    SaveView();
    Refresh();
    return true;
}

bool CsdWindow::SaveDocument(bool askForName) {
    // A window without slices has nothing to save.
    if (!services_.prompt || !model_.HasSlices()) return false;
    doc_.csd = model_.Set();
    // An empty path is passed when a new name is to be asked for.
    const std::filesystem::path target = askForName ? std::filesystem::path() : doc_.FilePath();
    const bool saved = doc_.Save(target, *services_.prompt, services_.chooser);
    if (saved) {
        // Copies the path the save used into the shown set's header.
        model_.MutableSet().header.path = doc_.csd.header.path;
        model_.SetUnsaved(false);
    }
    // Refresh runs even when the save fails.
    Refresh();
    return saved;
}

void CsdWindow::OnFrameCommand(int commandId, shell::ForwardedMessage message) {
    switch (message) {
        case shell::ForwardedMessage::Save:
            SaveDocument(false);
            break;
        case shell::ForwardedMessage::SaveAs:
            SaveDocument(true);
            break;
        case shell::ForwardedMessage::Export:
            if (services_.prompt) services_.prompt->Show(kCsdNoExport, PromptIcon::Information);
            break;
        case shell::ForwardedMessage::Undo:
            // Undo is handled as command -1 in OnCommand.
            OnCommand(-1);
            break;
        case shell::ForwardedMessage::Command:
            OnCommand(commandId);
            break;
        default:
            break;
    }
}

std::unique_ptr<QMenu> CsdWindow::BuildContextMenu() {
    auto menu = std::make_unique<QMenu>();
    const CsdViewSettings& v = model_.View();
    // checked = -1 leaves the item uncheckable; 0 and 1 make it checkable, unchecked or checked.
    auto add = [](QMenu* m, int id, const QString& text, bool enabled = true, int checked = -1) {
        QAction* a = m->addAction(text);
        a->setData(id);
        a->setEnabled(enabled);
        if (checked >= 0) {
            a->setCheckable(true);
            a->setChecked(checked == 1);
        }
        return a;
    };
    add(menu.get(), csd_cmd::kGraphInfo, QStringLiteral("Graph &Information\tAlt+F1"));
    menu->addSeparator();
    add(menu.get(), csd_cmd::kSmooth, QStringLiteral("&Smooth Curve(s)"), model_.HasSlices());
    add(menu.get(), csd_cmd::kNormalize, QStringLiteral("&Normalize"), model_.HasSlices());
    menu->addSeparator();
    add(menu.get(), csd_cmd::kSonograph, QStringLiteral("&Sonograph mode"), true, v.sonograph ? 1 : 0);
    QMenu* scale = menu->addMenu(QStringLiteral("Magnitude Scale"));
    // A negative magnitude range stands for auto range.
    add(scale, csd_cmd::kAutoRange, QStringLiteral("&Auto range"), true, v.magnitudeRange < 0 ? 1 : 0);
    // Item i gets id kFirstRange + i, and OnCommand maps it back by subtracting kFirstRange.
    for (int i = 0; i < static_cast<int>(std::size(kCsdRanges)); ++i)
        add(scale, csd_cmd::kFirstRange + i, RangeText(kCsdRanges[i]), true,
            v.magnitudeRange == kCsdRanges[i] ? 1 : 0);
    // Low resolution can be chosen only in sonograph mode.
    add(menu.get(), csd_cmd::kLowResolution, QStringLiteral("&Low resolution"), v.sonograph,
        v.lowResolution ? 1 : 0);
    add(menu.get(), csd_cmd::kAppearance, QStringLiteral("&Appearance"));
    // Arrangement items are offered only with a frameCommand. Each is enabled when there is no
    // predicate or the predicate allows its id.
    if (services_.frameCommand) {
        menu->addSeparator();
        for (const auto& [id, text] : WindowArrangementItems())
            add(menu.get(), id, text, !services_.frameCommandEnabled || services_.frameCommandEnabled(id));
    }
    return menu;
}

void CsdWindow::contextMenuEvent(QContextMenuEvent* event) {
    if (!hasFocus()) setFocus();
    auto menu = BuildContextMenu();
    // exec blocks until the menu closes and returns null when it is dismissed.
    QAction* chosen = menu->exec(event->globalPos());
    if (chosen) OnCommand(chosen->data().toInt());
}

void CsdWindow::OnCommand(int id) {
    using namespace csd_cmd;
    // Arrangement ids go to the frame and end here, whether or not a frameCommand is set.
    if (id >= shell::cmd::kTileSideBySide && id <= shell::cmd::kCloseAll) {
        if (services_.frameCommand) services_.frameCommand(id);
        return;
    }
    if (id == -1) {  // undo
        // The hourglass lasts only for this scope, and the view is stored and redrawn only when
        // something was undone.
        ywin::YHourglass busy;
        if (model_.Undo()) {
            SaveView();
            Refresh();
        }
        return;
    }
    // Range ids index kCsdRanges directly.
    if (id >= kFirstRange && id < kFirstRange + static_cast<int>(std::size(kCsdRanges))) {
        model_.SetMagnitudeRange(kCsdRanges[id - kFirstRange]);
        SaveView();
        Refresh();
        return;
    }
    switch (id) {
        case kGraphInfo: {
            curves::GraphInfoOptions options;
            options.use24Hours = services_.use24Hours && services_.use24Hours();
            options.stimulusName = curves::StimulusModuleName;
            // The dialog edits the model's header in place.
            auto* info = new curves::GraphInfoDialog(model_.MutableSet().header, options, this);
            // dialog_ holds the dialog, so opening another dialog replaces this one.
            dialog_.reset(info);
            const std::string before = model_.Set().header.title;
            // Only a change of the title marks the set unsaved once the dialog has finished.
            connect(info, &QDialog::finished, this, [this, before] {
                if (model_.Set().header.title != before) {
                    model_.SetUnsaved(true);
                    Refresh();
                }
            });
            // Dialogs open modal or modeless as services_.modalDialogs says.
            info->Create(services_.modalDialogs);
            break;
        }
        case kSmooth:
            Smooth();
            break;
        case kNormalize:
            Normalize();
            break;
        case kSonograph:
            model_.SetSonograph(!model_.View().sonograph);
            SaveView();
            Refresh();
            break;
        case kAutoRange:
            model_.SetMagnitudeRange(kCsdAutoRange);
            SaveView();
            Refresh();
            break;
        case kLowResolution:
            // Ignored outside sonograph mode, matching the greyed menu item.
            if (!model_.View().sonograph) break;
            model_.SetLowResolution(!model_.View().lowResolution);
            SaveView();
            Refresh();
            break;
        case kAppearance: {
            // The menu item stays enabled, but the command does nothing in sonograph mode or
            // without a colour editor.
            if (model_.View().sonograph || !services_.editColors) break;
            ywin::YColor outline = model_.View().outline, fill = model_.View().fill;
            // The colours change only when both were picked; the view is stored and redrawn either
            // way.
            if (services_.editColors(outline, fill)) model_.SetColors(outline, fill);
            SaveView();
            Refresh();
            break;
        }
        default:
            break;
    }
}

void CsdWindow::Smooth() {
    // The dialog needs the store and the prompt, so without either nothing opens.
    if (!model_.HasSlices() || !services_.store || !services_.prompt) return;
    auto* dial = new ywin::SmoothDial(*services_.store, *services_.prompt, model_.SmoothDensity(), this);
    dialog_.reset(dial);
    // Runs only on OK, with the fraction and method the dialog holds at that moment.
    connect(dial, &QDialog::accepted, this, [this, dial] {
        ywin::YHourglass busy;
        if (model_.Smooth(dial->fraction, dial->method)) {
            SaveView();
            Refresh();
        }
    });
    dial->Create(services_.modalDialogs);
}

void CsdWindow::Normalize() {
    if (!model_.HasSlices() || !services_.store || !services_.prompt) return;
    auto* dial = new ywin::YNormalize(*services_.store, *services_.prompt, this);
    dialog_.reset(dial);
    connect(dial, &QDialog::accepted, this, [this, dial] {
        ywin::YHourglass busy;
        if (model_.Normalize(dial->Settings())) {
            SaveView();
            Refresh();
        }
    });
    dial->Create(services_.modalDialogs);
}

bool CsdWindow::QueryClose() {
    // The window closes without asking when nothing is unsaved, when there are no slices, or when
    // there is no prompt.
    if (!model_.Unsaved() || !model_.HasSlices() || !services_.prompt) return true;
    const PromptAnswer a = services_.prompt->Show(curves::kSaveChangesQuestion, PromptIcon::Question,
                                                  PromptButtons::YesNoCancel);
    if (a == PromptAnswer::Cancel) return false;
    // On Yes the window closes only if the save succeeds.
    if (a == PromptAnswer::Yes) return SaveDocument(false);
    // On No the changes are dropped and the window closes.
    return true;
}

void CsdWindow::Draw(ywin::YGraphics& g, const ywin::YRect& area, unsigned flags) {
    // Printing and monochrome output are both drawn in print style.
    const bool printing = (flags & (ywin::kDrawPrinting | ywin::kDrawMonochrome)) != 0;
    model_.Draw(g.Canvas(), area, printing);
}

ywin::YRect CsdWindow::GetRect() const { return {0, 0, width(), height()}; }

std::string CsdWindow::Title() const {
    const std::string& t = model_.Set().header.title;
    // A stored title is converted from Windows-1252 to UTF-8. An empty one shows as "Noname".
    return t.empty() ? std::string("Noname") : Utf8FromWindows1252(t);
}

std::optional<ywin::YDateTime> CsdWindow::AcquireTime() const {
    const curves::AcquireDate& d = model_.Set().header.acquired;
    // An all-zero acquisition date means no time is shown.
    if (d.IsZero()) return std::nullopt;
    return ywin::YDateTime{d.year, d.month, d.day, d.hour, d.minute, d.second};
}

void CsdWindow::SaveView() {
    if (services_.store) model_.View().Save(*services_.store);
}

void CsdWindow::Refresh() {
    // For example "CSD Graph: Noname *" while a computed set is unsaved.
    const QString caption = QString::fromStdString("CSD Graph: " + Title() + (model_.Unsaved() ? " *" : ""));
    setWindowTitle(caption);
    // The MDI sub-window's title is kept in step with the widget's.
    if (QMdiSubWindow* sub = SubWindow()) sub->setWindowTitle(caption);
    update();
}

namespace {

// The lambdas capture app by reference, so app must outlive every window built with these
// services.
CsdWindow::Services ServicesOf(shell::SonbexApp& app) {
    CsdWindow::Services s;
    s.prompt = &app.Prompt();
    s.chooser = &app.FileChooser();
    s.store = &app.Store();
    // The time format is read from the configuration each time it is asked for.
    s.use24Hours = [&app] { return app.Config().Has(shell::kTime24Hour); };
    s.frameCommand = FrameCommandForwarder(app);
    s.frameCommandEnabled = [&app](int id) { return app.IsEnabled(id); };
    // The colours and font are read from the configuration each time a window asks for them.
    s.graphColors = [&app] {
        CsdGraphColors c;
        c.area = app.Config().colors.graphArea;
        c.grid = app.Config().colors.grid;
        c.text = app.Config().colors.text;
        c.solidGrid = app.Config().solidGrid;
        c.face = app.Config().fontFace;
        return c;
    };
    // Outline first, then fill. Cancelling either dialog returns false and leaves both colours as
    // they were.
    s.editColors = [&app](ywin::YColor& outline, ywin::YColor& fill) {
        auto pick = [&app](ywin::YColor c, const QString& title) -> std::optional<ywin::YColor> {
            // The packed colour is split into red, green and blue for the dialog and packed again
            // from its result.
            const QColor q = QColorDialog::getColor(QColor(ywin::RedOf(c), ywin::GreenOf(c), ywin::BlueOf(c)),
                                                    &app, title);
            if (!q.isValid()) return std::nullopt;
            return ywin::Rgb(q.red(), q.green(), q.blue());
        };
        const auto o = pick(outline, QStringLiteral("Waterfall Outline"));
        if (!o) return false;
        const auto f = pick(fill, QStringLiteral("Waterfall Fill"));
        if (!f) return false;
        outline = *o;
        fill = *f;
        return true;
    };
    return s;
}

}  // namespace

void RegisterCsdWindow(shell::SonbexApp& app) {
    app.RegisterDocumentKind(shell::kind::kCsdGraph,
                             [&app]() -> ywin::YStdWnd* { return new CsdWindow(ServicesOf(app)); });
}

CsdWindow* OpenCsdWindow(shell::SonbexApp& app, curves::CsdSet set) {
    // Null when the frame made no window or the window is not a CsdWindow.
    auto* window = dynamic_cast<CsdWindow*>(app.CreateDocumentWindow(shell::kind::kCsdGraph));
    if (!window) return nullptr;
    // A refused set is reported, and the sub-window that was already created is closed.
    if (!window->SetCsd(std::move(set))) {
        app.Prompt().Show(postprocessing::kCsdGraphFailed, PromptIcon::Error);
        if (QMdiSubWindow* sub = window->SubWindow()) sub->close();
        return nullptr;
    }
    return window;
}

void RunCsdDialog(shell::SonbexApp& app, const curves::ImpulseRecord& impulse,
                  std::function<void(const curves::SettingsBlock&)> keep, QWidget* parent) {
    postprocessing::CalcCSDServices services;
    services.prompt = &app.Prompt();
    services.store = &app.Store();
    // A refused set has been reported by OpenCsdWindow already.
    services.deliver = [&app](curves::CsdSet set) {
        // Always reports success; the window's own result is not passed back.
        OpenCsdWindow(app, std::move(set));
        return true;
    };
    // The dialog works on its own copy, which lives as long as it does.
    auto copy = std::make_shared<curves::ImpulseRecord>(impulse);
    auto* dial = new postprocessing::CalcCSDDialog(*copy, services, parent ? parent : &app);
    // The dialog deletes itself when closed, and the finished handler's shared copy lives on with
    // it.
    dial->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dial, &QDialog::finished, dial,
                     [copy, keep = std::move(keep), before = impulse.header.settings](int) {
                         if (keep && !(copy->header.settings == before)) keep(copy->header.settings);
                     });
    dial->Create(app.ModalDialogs());
}

bool QuickCsd(shell::SonbexApp& app, const curves::ImpulseRecord& impulse) {
    // The CSD choices come from the store; the impulse brings its own settings.
    const postprocessing::CsdSettings csd = postprocessing::CsdSettings::Load(app.Store());
    std::string error;
    std::optional<curves::CsdSet> set;
    {
        // The hourglass covers only the computation, so it has ended before any error box appears.
        ywin::YHourglass busy;
        set = postprocessing::MakeCsdDocument(impulse, csd, &error);
    }
    if (!set) {
        // Falls back to the general failure text when the computation gives no reason.
        app.Prompt().Show(error.empty() ? postprocessing::kCsdFailed : error, PromptIcon::Error);
        return false;
    }
    // True only when a window was made and accepted the set.
    return OpenCsdWindow(app, std::move(*set)) != nullptr;
}

}  // namespace sonbex::views

/*
 * Implements three graph windows on the shared GraphWindow base: a frequency graph over a list of
 * curve sets, an impedance graph over one impedance set, and an impulse graph with a view selector
 * and quick FFT/CSD buttons. Each window builds its context menu from its model's checked and
 * enabled state. Its RunCommand handles dialogs, set choice and undo snapshots itself, passes
 * other ids to the model's Command, and hands unknown ids to the base. Each new dialog replaces
 * the one held in dialog_, and its result is applied in a finished handler that ends with Refresh.
 * Options are loaded from the store in every constructor and written back by SaveOptions.
 */
#include "Sonbex/Views/ui/GraphWindows.h"

#include "Platform/IPrompt.h"
#include "Sonbex/Curves/CurveResults.h"
#include "Sonbex/Curves/MultColorTable.h"
#include "Sonbex/Curves/ui/FreqCurveListDialog.h"
#include "Sonbex/PostProcessing/ui/CalcTSDialog.h"
#include "Sonbex/PostProcessing/ui/CurveCalcCommands.h"
#include "Sonbex/Shell/DocumentKinds.h"
#include "Sonbex/Views/GraphCommands.h"
#include "Sonbex/Views/ImpulseFromCurve.h"
#include "YLib/YText.h"
#include "YWin/SmoothDial.h"
#include "YWin/YHourglass.h"
#include "YWin/YNormalize.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cstring>

namespace sonbex::views {

namespace {

// Converts a UTF-8 literal to a QString, for the menu and button texts below.
QString Q(const char* s) { return QString::fromUtf8(s); }

// The items of the frequency graph's colour pages: one per curve family.
constexpr const char* kFamilyNames[curves::kCurveFamilyCount] = {
    "Magnitude", "Phase", "Group Delay", "THD", "THD+N", "H2", "H3", "H4", "H5"};

}  // namespace

// ---------------------------------------------------------------- FreqGraph

FreqGraph::FreqGraph(Services services, QWidget* parent)
    : GraphWindow(curves::CurveFileType::Sxf, std::move(services), parent), model_(doc_) {
    setObjectName(QStringLiteral("freqGraph"));
    // Loaded before the first Refresh, so the first drawing already uses the stored options.
    if (services_.store) model_.options.Load(*services_.store);
    // Read once, at construction; the model keeps this value afterwards.
    if (services_.speedOfSound) model_.speedOfSound = services_.speedOfSound();
    Refresh();
}

FreqGraph::~FreqGraph() = default;

void FreqGraph::SaveOptions() {
    if (services_.store) model_.options.Save(*services_.store);
}

int FreqGraph::KindId() const { return shell::kind::kFrequencyGraph; }

// The model is touched only after the base has loaded, so newly read sets take the current display
// options; a failed load returns false and leaves the model as it was.
bool FreqGraph::LoadFile(const std::string& path, bool append) {
    if (!GraphWindow::LoadFile(path, append)) return false;
    model_.ApplyOptions();
    update();
    return true;
}

std::unique_ptr<QMenu> FreqGraph::BuildContextMenu() {
    using namespace gcmd;
    auto menu = GraphWindow::BuildContextMenu();
    const FreqGraphModel& m = model_;
    // Commands that act on curve data are greyed out while the document holds no sets.
    const bool any = !doc_.frequency.Empty();
    AddItem(*menu, kSmooth, Q("&Smooth Curve(s)"), false, false, any);
    AddItem(*menu, kNormalize, Q("&Normalize"), false, false, any);
    AddItem(*menu, kInvertedCurve, Q("Create an &inverted curve"), false, false,
            any && services_.deliver && services_.prompt);
    // Enabled only with exactly one set, because ConvertToImpulse always works on set 0.
    AddItem(*menu, kConvertToImpulse, Q("Convert to Impulse Response"), false, false,
            doc_.frequency.Size() == 1 && services_.showImpulse);
    AddItem(*menu, kTailCorrection, Q("Tail Correction"), false, false, any && services_.prompt);
    AddItem(*menu, kRescale, Q("Rescale"), false, false, any && services_.prompt);
    menu->addSeparator();
    AddItem(*menu, kShowMagnitude, Q("Show &Magnitude"), m.IsChecked(kShowMagnitude), true);
    QMenu* range = menu->addMenu(Q("Magnitude range"));
    AddItem(*range, kAutoRange, Q("&Auto range"), m.IsChecked(kAutoRange), true);
    static const char* kRanges[] = {"160 dB", "140 dB", "120 dB", "100 dB", "80 dB", "60 dB", "50 dB",
                                    "40 dB",  "25 dB",  "20 dB",  "10 dB",  "5 dB",  "2 dB",  "1 dB"};
    // The 14 range ids follow kRange160 in the same order as kRanges, and the loop count must
    // match the array's 14 entries; for example i = 4 adds kRange160 + 4 as "80 dB".
    for (int i = 0; i < 14; ++i)
        AddItem(*range, kRange160 + i, Q(kRanges[i]), m.IsChecked(kRange160 + i), true);
    menu->addSeparator();
    AddItem(*menu, kMeasuredPhase, Q("Measured Phase"), m.IsChecked(kMeasuredPhase), true);
    AddItem(*menu, kMinimumPhase, Q("Minimum Phase"), m.IsChecked(kMinimumPhase), true);
    AddItem(*menu, kExcessPhase, Q("Excess Phase"), m.IsChecked(kExcessPhase), true);
    AddItem(*menu, kPhaseUnwrapped, Q("Show Phase Unwrapped"), m.IsChecked(kPhaseUnwrapped), true);
    menu->addSeparator();
    AddItem(*menu, kMeasuredGroupDelay, Q("Measured Group-Delay"), m.IsChecked(kMeasuredGroupDelay), true);
    AddItem(*menu, kMinimumGroupDelay, Q("Minimum Group-Delay"), m.IsChecked(kMinimumGroupDelay), true);
    AddItem(*menu, kExcessGroupDelay, Q("Excess Group-Delay"), m.IsChecked(kExcessGroupDelay), true);
    AddItem(*menu, kGroupDelayAsDistance, Q("Show as distance in mm"), m.IsChecked(kGroupDelayAsDistance),
            true);
    menu->addSeparator();
    AddItem(*menu, kShowThd, Q("Show &THD"), m.IsChecked(kShowThd), true);
    AddItem(*menu, kShowThdN, Q("Show THD+&Noise"), m.IsChecked(kShowThdN), true);
    AddItem(*menu, kShowH2, Q("Show 2:nd Harmonic"), m.IsChecked(kShowH2), true);
    AddItem(*menu, kShowH3, Q("Show 3:rd Harmonic"), m.IsChecked(kShowH3), true);
    AddItem(*menu, kShowH4, Q("Show 4:th Harmonic"), m.IsChecked(kShowH4), true);
    AddItem(*menu, kShowH5, Q("Show 5:th Harmonic"), m.IsChecked(kShowH5), true);
    AddItem(*menu, kPercentDistortion, Q("Percentage scale"), m.IsChecked(kPercentDistortion), true);
    menu->addSeparator();
    // Checked and enabled only while zoomed, so it can't be chosen on an unzoomed graph.
    AddItem(*menu, kIsZoomed, Q("Is zoomed..."), m.IsZoomed(), true, m.IsZoomed());
    AddItem(*menu, kShowGrid, Q("Show grid"), m.IsChecked(kShowGrid), true);
    menu->addSeparator();
    AddItem(*menu, kSelectVisible, Q("&Select visible curve(s)"), false, false, any);
    AddItem(*menu, kCloseCurves, Q("Close curve(s)"), false, false, any);
    AddItem(*menu, kAppearance, Q("&Appearance"), false, false, CanOpenAppearance());
    AddWindowArrangement(*menu);
    return menu;
}

// Window-level ids are caught before model_.Command, so the model never treats them as display
// toggles. A true result from the model means it changed a setting, which triggers a Refresh. Only
// ids that neither this window nor the model knows reach the base.
bool FreqGraph::RunCommand(int id) {
    switch (id) {
        case gcmd::kInvertedCurve:
        case gcmd::kTailCorrection:
        case gcmd::kRescale:
            RunSetCommand(id);
            return true;
        case gcmd::kSelectVisible:
            ChooseVisible();
            return true;
        case gcmd::kCloseCurves:
            ChooseToClose();
            return true;
        case gcmd::kAppearance:
            OpenAppearance();
            return true;
        default:
            break;
    }
    if (id == gcmd::kSmooth) {
        StartSmooth();
        return true;
    }
    if (id == gcmd::kNormalize) {
        StartNormalize();
        return true;
    }
    if (id == gcmd::kConvertToImpulse) {
        ConvertToImpulse();
        return true;
    }
    if (model_.Command(id)) {
        Refresh();
        return true;
    }
    return GraphWindow::RunCommand(id);
}

bool FreqGraph::ZoomTo(const ywin::YRect& rect) { return model_.Zoom(Area(), rect); }

std::vector<std::string> FreqGraph::ReadoutAt(QPoint p) const { return model_.Readout(Area(), p.x()); }

void FreqGraph::UndoLast() { model_.Undo(); }

void FreqGraph::DocumentChanged() {
    model_.ApplyOptions();
    Refresh();
}

// Picks the set as follows: with a valid selection in the model, that index is used; with one set,
// or without modal dialogs, set 0 is used; otherwise the user picks. For example, with 3 sets and
// selected = 1, the result is 1. With selected = -1 and modal dialogs, a picker opens, and only
// its first pick is used.
std::optional<std::size_t> FreqGraph::ChosenSet() {
    const std::size_t n = doc_.frequency.Size();
    if (n == 0) return std::nullopt;
    if (model_.selected >= 0 && std::size_t(model_.selected) < n) return std::size_t(model_.selected);
    if (n == 1 || !services_.modalDialogs) return 0;
    curves::FreqCurveListDialog picker(doc_.frequency, curves::FreqCurveListDialog::Purpose::Select, this);
    // Runs modally, so Picked is read only after the user has closed the picker.
    picker.Create(true);
    if (picker.Picked().empty()) return std::nullopt;
    return picker.Picked().front();
}

bool FreqGraph::RunSetCommand(int id) {
    const std::optional<std::size_t> index = ChosenSet();
    if (!index || !services_.prompt) return false;
    // The set's own undo takes the change back; the model keeps the order.
    if (!postprocessing::RunCurveDocumentCommand(id, doc_, *index, DocumentServices())) return false;
    // Only tail correction and rescale report the chosen index to the model as changed; the
    // inverted-curve command does not.
    if (id != gcmd::kInvertedCurve) model_.NoteChanged({*index});
    model_.ApplyOptions();
    Refresh();
    return true;
}

void FreqGraph::ChooseVisible() {
    if (doc_.frequency.Empty()) return;
    // The dialog shows and hides the sets itself when it is accepted.
    auto* d =
        new curves::FreqCurveListDialog(doc_.frequency, curves::FreqCurveListDialog::Purpose::Visible, this);
    // dialog_ takes ownership, and the previous dialog it held is released.
    dialog_.reset(d);
    // Refresh runs on every result, accepted or rejected.
    connect(d, &QDialog::finished, this, [this] { Refresh(); });
    // Modal or modeless depending on the service; when modeless, finished fires later, after this
    // method has returned.
    d->Create(services_.modalDialogs);
}

void FreqGraph::ChooseToClose() {
    if (doc_.frequency.Empty()) return;
    auto* d =
        new curves::FreqCurveListDialog(doc_.frequency, curves::FreqCurveListDialog::Purpose::Close, this);
    dialog_.reset(d);
    // Picked is read from d only when the dialog was accepted; rejecting it closes nothing.
    connect(d, &QDialog::finished, this, [this, d](int result) {
        if (result == QDialog::Accepted) CloseCurves(d->Picked());
    });
    d->Create(services_.modalDialogs);
}

bool FreqGraph::SaveSetBeforeClosing(std::size_t index) {
    const curves::YFreqGraphCurve& set = doc_.frequency[index];
    // A file of its own, named by the user: the set may share its file with
    // sets that stay open, and the window keeps its own file.
    const std::string title = set.Title().empty() ? std::string("Noname") : Utf8FromWindows1252(set.Title());
    const std::size_t which[] = {index};
    return doc_.Save(std::filesystem::path(title), *services_.prompt, services_.chooser, which, false);
}

// Out-of-range indices are skipped: with 3 sets, which = {0, 5} handles only 0. If the user
// answers No, the set closes unsaved. If the user answers Yes and the save fails, the set stays
// open. Without a prompt service, unsaved sets close without asking. The indices are handed to the
// model together, so removing one set cannot shift the others while they are still being
// collected.
void FreqGraph::CloseCurves(const std::vector<std::size_t>& which) {
    std::vector<std::size_t> closing;
    for (std::size_t i : which) {
        if (i >= doc_.frequency.Size()) continue;
        const curves::YFreqGraphCurve& set = doc_.frequency[i];
        if (!set.IsSaved() && services_.prompt) {
            const std::string question =
                "Do you want to save \"" + Utf8FromWindows1252(set.Title()) + "\" ? ";
            if (services_.prompt->Show(question, platform::PromptIcon::Question,
                                       platform::PromptButtons::YesNo) == platform::PromptAnswer::Yes &&
                !SaveSetBeforeClosing(i))
                continue;
        }
        closing.push_back(i);
    }
    model_.CloseSets(closing);
    Refresh();
}

void FreqGraph::OpenAppearance() {
    // One page per colour slot ("Curve no."), one item per curve family.
    const curves::FamilyColours current = curves::MultColorTable::Colours();
    const curves::FamilyColours& defaults = curves::MultColorTable::Defaults();
    // Pages are indexed by slot and their items by family, the transpose of the colour table's
    // [family][slot] layout.
    std::vector<shell::ColorPage> pages(curves::kColourSlots);
    for (int slot = 0; slot < curves::kColourSlots; ++slot)
        for (int f = 0; f < curves::kCurveFamilyCount; ++f)
            pages[slot].items.push_back({kFamilyNames[f], current[f][slot], defaults[f][slot]});
    GraphWindow::OpenAppearance(std::move(pages), [this](const std::vector<shell::ColorPage>& pages) {
        curves::FamilyColours colours = curves::MultColorTable::Colours();
        // The loops are bounded by the returned pages as well, so a shorter result leaves the
        // remaining colours as they are.
        for (int slot = 0; slot < curves::kColourSlots && slot < int(pages.size()); ++slot)
            for (int f = 0; f < curves::kCurveFamilyCount && f < int(pages[slot].items.size()); ++f)
                colours[f][slot] = pages[slot].items[f].color;
        // If nothing changed, nothing is stored and the sets are not touched.
        if (colours == curves::MultColorTable::Colours()) return;
        curves::MultColorTable::SetColours(colours);
        if (services_.store) curves::MultColorTable::SaveColours(*services_.store);
        ApplyColours();
    });
}

void FreqGraph::ApplyColours() {
    for (const auto& set : doc_.frequency.Sets()) set->SetColourIndex(-1);
    update();
}

// Zero or one set, or no modal dialogs, passes every index straight to step. Otherwise the user
// picks: with 3 sets and picks {0, 2}, step gets {0, 2}, and a cancelled picker calls nothing.
// Callers check for an empty document first.
void FreqGraph::ApplyToChosen(std::function<void(const std::vector<std::size_t>&)> step, bool) {
    std::vector<std::size_t> all;
    for (std::size_t i = 0; i < doc_.frequency.Size(); ++i) all.push_back(i);
    if (all.size() <= 1 || !services_.modalDialogs) {
        step(all);
        return;
    }
    curves::FreqCurveListDialog picker(doc_.frequency, curves::FreqCurveListDialog::Purpose::Select, this);
    picker.Create(true);
    if (!picker.Picked().empty()) step(picker.Picked());
}

void FreqGraph::ConvertToImpulse() {
    if (doc_.frequency.Size() != 1 || !services_.showImpulse) return;
    ImpulseConversion result;
    {
        // Scoped to the conversion alone, so the wait cursor is gone before any message box
        // appears.
        ywin::YHourglass wait;
        // The phase-unwrapped display option is passed on to the conversion.
        if (!views::ConvertToImpulse(doc_.frequency[0], model_.options.unwrapped, result)) return;
    }
    // The note from the conversion is shown before the new window is requested.
    if (!result.note.empty() && services_.prompt)
        services_.prompt->Show(result.note, platform::PromptIcon::Information);
    if (!services_.showImpulse(result.record) && services_.prompt)
        services_.prompt->Show("Couldn't create a window ! ", platform::PromptIcon::Error);
}

void FreqGraph::StartSmooth() {
    if (doc_.frequency.Empty() || !services_.store || !services_.prompt) return;
    ApplyToChosen(
        [this](const std::vector<std::size_t>& which) {
            // The first chosen set's points per octave seeds the dialog, even when several sets
            // are chosen.
            const int ppo = doc_.frequency[which.front()].PointsPerOctave();
            auto* d = new ywin::SmoothDial(*services_.store, *services_.prompt, ppo, this);
            dialog_.reset(d);
            // which is captured by value, because the outer lambda's argument is gone by the time
            // a modeless dialog finishes.
            connect(d, &QDialog::finished, this, [this, d, which](int result) {
                if (result != QDialog::Accepted) return;
                ywin::YHourglass wait;
                model_.Smooth(which, d->fraction, d->method);
                Refresh();
            });
            d->Create(services_.modalDialogs);
        },
        true);
}

void FreqGraph::StartNormalize() {
    if (doc_.frequency.Empty() || !services_.store || !services_.prompt) return;
    ApplyToChosen(
        [this](const std::vector<std::size_t>& which) {
            auto* d = new ywin::YNormalize(*services_.store, *services_.prompt, this);
            dialog_.reset(d);
            connect(d, &QDialog::finished, this, [this, d, which](int result) {
                if (result != QDialog::Accepted) return;
                const YNormalizeSettings& s = d->Settings();
                // Either a fixed level offset is added, or the curves are normalised at the chosen
                // frequency.
                if (s.method == YNormalizeSettings::kAddOffset)
                    model_.AddLevel(which, s.offset);
                else
                    model_.Normalize(which, s.frequency);
                Refresh();
            });
            d->Create(services_.modalDialogs);
        },
        false);
}

// ---------------------------------------------------------------- ImpedanceGraph

ImpedanceGraph::ImpedanceGraph(Services services, QWidget* parent)
    : GraphWindow(curves::CurveFileType::Sxz, std::move(services), parent), model_(doc_) {
    setObjectName(QStringLiteral("impedanceGraph"));
    // The impedance graph takes no speed of sound; only its stored options are loaded.
    if (services_.store) model_.options.Load(*services_.store);
    Refresh();
}

ImpedanceGraph::~ImpedanceGraph() = default;

void ImpedanceGraph::SaveOptions() {
    if (services_.store) model_.options.Save(*services_.store);
}

int ImpedanceGraph::KindId() const { return shell::kind::kImpedanceGraph; }

std::unique_ptr<QMenu> ImpedanceGraph::BuildContextMenu() {
    using namespace gcmd;
    auto menu = GraphWindow::BuildContextMenu();
    const ImpedanceGraphModel& m = model_;
    AddItem(*menu, kThieleSmall, Q("&Thiele-Small Parameters"), false, false,
            doc_.impedance.frequency.Size() > 0);
    // Smoothing, tail correction and rescale need a size above 1, while Thiele-Small needs only a
    // non-empty set.
    const bool any = doc_.impedance.frequency.Size() > 1;
    AddItem(*menu, kSmooth, Q("&Smooth Curve(s)"), false, false,
            any && services_.store && services_.prompt && m.PointsPerOctave() > 1);
    AddItem(*menu, kTailCorrection, Q("Tail Correction"), false, false, any && services_.prompt);
    AddItem(*menu, kRescale, Q("Rescale"), false, false, any && services_.prompt);
    menu->addSeparator();
    AddItem(*menu, kNyquistPlot, Q("Show &Nyquist Plot"), m.IsChecked(kNyquistPlot), true);
    QMenu* curves = menu->addMenu(Q("Show &Curves"));
    AddItem(*curves, kShowFreeMagnitude, Q("&Unaffected Magnitude"), m.IsChecked(kShowFreeMagnitude), true);
    AddItem(*curves, kShowFreePhase, Q("Unaffected &Phase"), m.IsChecked(kShowFreePhase), true);
    AddItem(*curves, kShowLoadedMagnitude, Q("L&oaded Magnitude"), m.IsChecked(kShowLoadedMagnitude), true);
    AddItem(*curves, kShowLoadedPhase, Q("Loa&ded Phase"), m.IsChecked(kShowLoadedPhase), true);
    AddItem(*menu, kLogMagnitude, Q("Show &Logarithmic Magnitude"), m.IsChecked(kLogMagnitude), true);
    menu->addSeparator();
    AddItem(*menu, kIsZoomed, Q("Is zoomed..."), m.IsZoomed(), true, m.IsZoomed());
    AddItem(*menu, kShowGrid, Q("Show grid"), m.IsChecked(kShowGrid), true);
    menu->addSeparator();
    AddItem(*menu, kAppearance, Q("&Appearance"), false, false, CanOpenAppearance());
    AddWindowArrangement(*menu);
    return menu;
}

bool ImpedanceGraph::RunCommand(int id) {
    switch (id) {
        case gcmd::kThieleSmall:
            StartThieleSmall();
            return true;
        case gcmd::kSmooth:
            StartSmooth();
            return true;
        case gcmd::kTailCorrection:
        case gcmd::kRescale: {
            // A copy of the services with the window's impedance undo attached lets the command
            // record its own snapshot. Index 0 is used because the window holds one set. true is
            // returned even on failure, so the id never reaches the base.
            postprocessing::CurveDocumentServices s = DocumentServices();
            s.impedanceUndo = &undo_;
            if (postprocessing::RunCurveDocumentCommand(id, doc_, 0, s)) Refresh();
            return true;
        }
        case gcmd::kAppearance:
            OpenAppearance();
            return true;
        default:
            break;
    }
    if (model_.Command(id)) {
        Refresh();
        return true;
    }
    return GraphWindow::RunCommand(id);
}

bool ImpedanceGraph::ZoomTo(const ywin::YRect& rect) { return model_.Zoom(Area(), rect); }

std::vector<std::string> ImpedanceGraph::ReadoutAt(QPoint p) const {
    return model_.Readout(Area(), p.x(), p.y());
}

// modified is passed in and updated by Undo, so the document's flag becomes the one stored with
// the snapshot; it is written back only when a snapshot was actually restored.
void ImpedanceGraph::UndoLast() {
    bool modified = doc_.IsModified();
    if (undo_.Undo(doc_.impedance, modified)) doc_.SetModified(modified);
}

void ImpedanceGraph::StartSmooth() {
    if (!services_.store || !services_.prompt || model_.PointsPerOctave() < 2) return;
    auto* d = new ywin::SmoothDial(*services_.store, *services_.prompt, model_.PointsPerOctave(), this);
    dialog_.reset(d);
    connect(d, &QDialog::finished, this, [this, d](int result) {
        if (result != QDialog::Accepted) return;
        ywin::YHourglass wait;
        // The copy is taken before smoothing and pushed only when Smooth reports a change, so a
        // smoothing that does nothing leaves no undo entry.
        const curves::ImpedanceSet before = doc_.impedance;
        const bool wasModified = doc_.IsModified();
        if (model_.Smooth(d->fraction, d->method)) undo_.Push(before, wasModified);
        Refresh();
    });
    d->Create(services_.modalDialogs);
}

void ImpedanceGraph::OpenAppearance() {
    // A default-constructed options object supplies the colours the appearance dialog offers as
    // defaults.
    const ImpedanceGraphOptions defaults;
    std::vector<shell::ColorPage> pages(1);
    pages[0].items = {{"Magnitude", model_.options.magnitudeColour, defaults.magnitudeColour},
                      {"Phase", model_.options.phaseColour, defaults.phaseColour},
                      {"Nyquist Cursor", model_.options.nyquistCursorColour, defaults.nyquistCursorColour}};
    GraphWindow::OpenAppearance(std::move(pages), [this](const std::vector<shell::ColorPage>& pages) {
        // at() throws std::out_of_range if the returned page holds fewer than three items.
        const auto& items = pages.at(0).items;
        model_.options.magnitudeColour = items.at(0).color;
        model_.options.phaseColour = items.at(1).color;
        model_.options.nyquistCursorColour = items.at(2).color;
    });
}

void ImpedanceGraph::StartThieleSmall() {
    if (doc_.impedance.frequency.Size() == 0 || !services_.prompt) return;
    postprocessing::CalcTSServices s;
    s.prompt = services_.prompt;
    s.database = services_.speakerDatabase;
    s.store = services_.store;
    // Any change made in the Thiele-Small dialog marks the document modified and redraws the
    // graph.
    s.changed = [this] {
        doc_.SetModified(true);
        Refresh();
    };
    // dialog_ is replaced only when a dialog was actually opened.
    if (auto d = postprocessing::OpenCalcTSOnSet(doc_.impedance, std::move(s), services_.modalDialogs, this))
        dialog_ = std::move(d);
}

bool ImpedanceGraph::TakeResult(const shell::ResultDelivery& delivery, shell::RouteAction action) {
    if (!GraphWindow::TakeResult(delivery, action)) return false;
    // Null for deliveries that are not impedance results, and those never trigger Thiele-Small.
    const auto* r = dynamic_cast<const curves::ImpedanceResult*>(delivery.data.get());
    // Once the delivery has returned: the run that handed the set over ends first.
    if (r && r->runThieleSmall) QTimer::singleShot(0, this, [this] { RunCommand(gcmd::kThieleSmall); });
    return true;
}

// ---------------------------------------------------------------- YMeasGraph

YMeasGraph::YMeasGraph(Services services, QWidget* parent)
    : GraphWindow(curves::CurveFileType::Sxp, std::move(services), parent), model_(doc_) {
    setObjectName(QStringLiteral("impulseGraph"));
    if (services_.store) model_.options.Load(*services_.store);
    // The model redraws the window through onChanged whenever it changes on its own, outside
    // RunCommand.
    model_.hooks = services_.impulseHooks;
    model_.onChanged = [this] { Refresh(); };
    views_ = new QComboBox(this);
    views_->setObjectName(QStringLiteral("viewSelector"));
    // Items are added in ImpulseView order, so a combo index equals the view's enum value, which
    // the index handler and RunCommand rely on.
    for (int v = 0; v < kImpulseViewCount; ++v) views_->addItem(Q(ImpulseViewName(ImpulseView(v))));
    // The quick buttons compute what "Compute FFT" and "Compute CSD
    // (Waterfall)" compute, without their dialogs.
    fft_ = new QPushButton(Q("FFT"), this);
    fft_->setObjectName(QStringLiteral("quickFft"));
    fft_->setToolTip(
        Q("Computes the frequency response of the marked window with the impulse's own settings"));
    csd_ = new QPushButton(Q("CSD"), this);
    csd_->setObjectName(QStringLiteral("quickCsd"));
    csd_->setToolTip(Q("Computes the cumulative spectral decay with the last CSD settings"));
    connect(fft_, &QPushButton::clicked, this, [this] {
        // Redraws only when the computation reports success.
        if (model_.ComputeFft(false)) Refresh();
    });
    connect(csd_, &QPushButton::clicked, this, [this] {
        if (model_.ComputeCsd(false)) Refresh();
    });
    auto* panel = new QHBoxLayout;
    panel->setContentsMargins(0, 0, 0, 0);
    panel->addWidget(views_);
    panel->addWidget(fft_);
    panel->addWidget(csd_);
    panel->addStretch();
    // Installed as the widget's layout; the trailing stretch keeps the panel at the top.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(4, 0, 4, 0);
    column->addLayout(panel);
    column->addStretch();
    connect(views_, &QComboBox::currentIndexChanged, this, [this](int i) {
        // Ignores -1 (an emptied combo) and the current view. This lets RunCommand set the combo
        // to the model's view without setting it again.
        if (i < 0 || i >= kImpulseViewCount || ImpulseView(i) == model_.View()) return;
        model_.SetView(ImpulseView(i));
        update();
    });
    Refresh();
    // Called after the buttons exist, so their enabled state matches the freshly loaded data.
    UpdatePanel();
}

void YMeasGraph::UpdatePanel() {
    // The buttons follow the same enabled rules as their context-menu commands.
    fft_->setEnabled(model_.IsEnabled(gcmd::kComputeFft));
    csd_->setEnabled(model_.IsEnabled(gcmd::kComputeCsd));
}

YMeasGraph::~YMeasGraph() = default;

void YMeasGraph::SaveOptions() {
    if (services_.store) model_.options.Save(*services_.store);
}

int YMeasGraph::KindId() const { return shell::kind::kImpulseGraph; }

void YMeasGraph::ShowRecord(const curves::ImpulseRecord& record) {
    // The record is marked modified because it has no file yet. Undo snapshots belonged to the
    // previous samples, so they are dropped below.
    doc_.impulse = record;
    doc_.SetModified(true);
    model_.SetView(ImpulseView::Impulse);
    views_->setCurrentIndex(0);
    undo_ = {};
    Refresh();
    UpdatePanel();
}

bool YMeasGraph::LoadFile(const std::string& path, bool append) {
    if (!GraphWindow::LoadFile(path, append)) return false;
    // Derived data is rebuilt from the newly loaded samples before the panel and the drawing use
    // it.
    model_.Recompute();
    UpdatePanel();
    update();
    return true;
}

void YMeasGraph::UndoLast() {
    bool modified = doc_.IsModified();
    // Only the samples are restored; Recompute then rebuilds every view from them.
    if (!undo_.Undo(doc_.impulse.samples, modified)) return;
    doc_.SetModified(modified);
    model_.Recompute();
    UpdatePanel();
}

void YMeasGraph::OpenAppearance() {
    const MeasGraphOptions defaults;
    std::vector<shell::ColorPage> pages(1);
    pages[0].items = {{"Curve", model_.options.curveColour, defaults.curveColour},
                      {"Markers", model_.options.markerColour, defaults.markerColour}};
    GraphWindow::OpenAppearance(std::move(pages), [this](const std::vector<shell::ColorPage>& pages) {
        const auto& items = pages.at(0).items;
        model_.options.curveColour = items.at(0).color;
        model_.options.markerColour = items.at(1).color;
    });
}

std::unique_ptr<QMenu> YMeasGraph::BuildContextMenu() {
    using namespace gcmd;
    auto menu = GraphWindow::BuildContextMenu();
    const MeasGraphModel& m = model_;
    // These menu entries are never checkable; each one's enabled state comes from the model.
    const auto item = [&](int id, const char* text) {
        AddItem(*menu, id, Q(text), false, false, m.IsEnabled(id));
    };
    item(kAdaptiveFilter, "Adaptive Filter on PIR");
    item(kComputeFft, "Compute FFT");
    item(kComputeCsd, "Compute CSD (Waterfall)");
    item(kComputeCoherence, "Compute Coherence");
    item(kComputeCepstrum, "Compute Cepstrum");
    menu->addSeparator();
    item(kExtendPir, "Extend/Shrink PIR");
    item(kInvertPir, "Invert PIR");
    item(kReversePir, "Reverse PIR");
    item(kSquarePir, "Square PIR");
    item(kRectifyPir, "Rectify PIR");
    menu->addSeparator();
    AddItem(*menu, kShowTimeMarkers, Q("Show &Time Markers"), m.IsChecked(kShowTimeMarkers), true);
    AddItem(*menu, kIsZoomed, Q("Is zoomed..."), m.IsZoomed(), true, m.IsZoomed());
    AddItem(*menu, kShowGrid, Q("Show grid"), m.IsChecked(kShowGrid), true);
    menu->addSeparator();
    AddItem(*menu, kAppearance, Q("&Appearance"), false, false, CanOpenAppearance());
    AddWindowArrangement(*menu);
    return menu;
}

namespace {

// The commands that change the samples (and can be undone).
bool ChangesSamples(int id) {
    // Relies on the ids from kExtendPir to kRectifyPir being contiguous: extend/shrink, invert,
    // reverse, square and rectify.
    return id == gcmd::kAdaptiveFilter || (id >= gcmd::kExtendPir && id <= gcmd::kRectifyPir);
}

// Compares bit patterns, not values: a NaN equals an identical NaN, while -0.0 and +0.0 differ.
// Two empty vectors are equal without calling memcmp.
bool SameBits(const YDoubleVec& a, const YDoubleVec& b) {
    return a.Size() == b.Size() &&
           (a.Size() == 0 || std::memcmp(a.Data(), b.Data(), sizeof(double) * std::size_t(a.Size())) == 0);
}

}  // namespace

bool YMeasGraph::RunCommand(int id) {
    if (id == gcmd::kAppearance) {
        OpenAppearance();
        return true;
    }
    // Every change of the samples keeps a snapshot, so that Undo always takes
    // back the newest change, whichever command made it.
    std::optional<YDoubleVec> before;
    bool wasModified = false;
    std::optional<ywin::YHourglass> wait;
    // The samples are copied only for sample-changing commands that the model would actually run.
    if (ChangesSamples(id) && model_.IsEnabled(id)) {
        before = doc_.impulse.samples;
        wasModified = doc_.IsModified();
        // The wait cursor spans the whole Command call for invert, reverse, square and rectify;
        // the adaptive filter and extend/shrink run without it.
        if (id != gcmd::kAdaptiveFilter && id != gcmd::kExtendPir) wait.emplace();
    }
    if (model_.Command(id)) {
        // Pushed only when the samples really changed, so a cancelled or no-op command leaves no
        // undo entry; an invert of all-zero samples, for example, changes no bits.
        if (before && !SameBits(*before, doc_.impulse.samples)) undo_.Push(*before, wasModified);
        // A command may switch the model's view, and the combo is moved to match it.
        views_->setCurrentIndex(int(model_.View()));
        UpdatePanel();
        Refresh();
        return true;
    }
    return GraphWindow::RunCommand(id);
}

bool YMeasGraph::ZoomTo(const ywin::YRect& rect) { return model_.Zoom(Area(), rect); }

std::vector<std::string> YMeasGraph::ReadoutAt(QPoint p) const { return model_.Readout(Area(), p.x()); }

bool YMeasGraph::BeginDrag(QPoint p) {
    // With markers hidden, no drag starts; the hit marker is kept in marker_ until EndDrag clears
    // it.
    if (!model_.options.showMarkers) return false;
    marker_ = model_.HitMarker(Area(), p.x());
    return marker_ != Marker::None;
}

void YMeasGraph::DragTo(QPoint p) {
    // Moves nothing when the press hit no marker.
    if (marker_ != Marker::None) model_.DragMarker(Area(), marker_, p.x());
}

}  // namespace sonbex::views

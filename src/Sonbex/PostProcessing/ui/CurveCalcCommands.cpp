/*
 * Wires the Calculator menu and the graph-window commands to their dialogs and applies the
 * results. InstallCurveCalculators gets the open frequency sets from CurveCalcHooks and opens a
 * dialog as a heap object that Qt deletes when it closes. When that dialog is accepted, it passes
 * Output and ResultTitle to the deliver hook. FrameCurveCalcHooks builds those hooks over the
 * app's Sxf document windows and puts results into a newly created frequency-graph window.
 * RunCurveDocumentCommand runs one dialog, then changes the document in place, pushes an undo
 * snapshot where the command keeps one, marks the document modified, and remembers the chosen
 * values in the settings store.
 */
#include "Sonbex/PostProcessing/ui/CurveCalcCommands.h"

#include "Platform/YRegistry.h"
#include "Sonbex/Curves/ICurveDocumentOwner.h"
#include "Sonbex/PostProcessing/PirTools.h"
#include "Sonbex/PostProcessing/ui/CurveCalcDialogs.h"
#include "Sonbex/PostProcessing/ui/PirDialogs.h"
#include "Sonbex/PostProcessing/ui/TailCorrectionDialog.h"
#include "Sonbex/PostProcessing/ui/TimeWindowCalcDialog.h"
#include "Sonbex/Shell/CommandTable.h"
#include "Sonbex/Shell/DocumentKinds.h"
#include "Sonbex/Shell/ui/SonbexApp.h"
#include "YWin/YHourglass.h"
#include "YWin/YStdWnd.h"

#include <memory>

namespace sonbex::postprocessing {

using platform::PromptIcon;

namespace {

// Flattens the graphs into one list with 1-based numbers for the lines shown to the user. For
// example, the third set of the second window becomes {2, 3, set}. Without a frequencyGraphs hook
// the list is empty, so the calculators then refuse with kNeedTwoCurves.
std::vector<ListedSet> ListSets(const CurveCalcHooks& hooks) {
    std::vector<ListedSet> sets;
    if (!hooks.frequencyGraphs) return sets;
    const auto graphs = hooks.frequencyGraphs();
    for (std::size_t w = 0; w < graphs.size(); ++w)
        for (std::size_t i = 0; i < graphs[w].size(); ++i)
            sets.push_back({int(w) + 1, int(i) + 1, graphs[w][i]});
    return sets;
}

// Every failure gives back `fallback`: a null store, a section that does not open, or a value that
// is not there. Callers therefore pass a value that marks "nothing remembered".
double ReadDouble(platform::SettingsStore* store, const char* section, const char* name, double fallback) {
    if (!store) return fallback;
    platform::YRegistry reg(*store);
    double v = fallback;
    if (!reg.Open(platform::SettingsSection(section), false) || !reg.ReadDouble(name, v)) return fallback;
    return v;
}

int ReadInt(platform::SettingsStore* store, const char* section, const char* name, int fallback) {
    if (!store) return fallback;
    platform::YRegistry reg(*store);
    std::int32_t v = fallback;
    if (!reg.Open(platform::SettingsSection(section), false) || !reg.ReadInt(name, v)) return fallback;
    return v;
}

// A null store or a section that fails to open skips `put`, so nothing is remembered and no error
// is shown.
void Write(platform::SettingsStore* store, const char* section,
           const std::function<void(platform::YRegistry&)>& put) {
    if (!store) return;
    platform::YRegistry reg(*store);
    if (reg.Open(platform::SettingsSection(section), true)) put(reg);
}

}  // namespace

// Both hooks capture `app` by reference, so the app must outlive every handler that holds a copy
// of these hooks.
CurveCalcHooks FrameCurveCalcHooks(shell::SonbexApp& app) {
    CurveCalcHooks hooks;
    hooks.frequencyGraphs = [&app] {
        std::vector<std::vector<const curves::YFreqGraphCurve*>> graphs;
        for (ywin::YStdWnd* w : app.Children()) {
            auto* owner = dynamic_cast<curves::ICurveDocumentOwner*>(w);
            // Only windows whose document is of the Sxf (frequency) type count as graphs. Each
            // window's sets are listed in the order of its frequency collection.
            if (!owner || owner->OwnedDocument().Type() != curves::CurveFileType::Sxf) continue;
            std::vector<const curves::YFreqGraphCurve*> sets;
            for (const auto& s : owner->OwnedDocument().frequency.Sets()) sets.push_back(s.get());
            graphs.push_back(std::move(sets));
        }
        return graphs;
    };
    // Creates a fresh frequency-graph window for every result. Windows that do not expose an
    // ICurveDocumentOwner, or a failed AddResult, make the hook report false.
    hooks.deliver = [&app](const CalcResult& result, const std::string& title) {
        auto* owner = dynamic_cast<curves::ICurveDocumentOwner*>(
            app.CreateDocumentWindow(shell::kind::kFrequencyGraph));
        if (!owner) return false;
        curves::CurveDocument& doc = owner->OwnedDocument();
        // The new set takes the target document's current settings. DocumentChanged runs only
        // after the set was added, so a failure leaves the window unmarked.
        if (!AddResult(doc.frequency, title, result, doc.frequency.currentSettings)) return false;
        owner->DocumentChanged();
        return true;
    };
    return hooks;
}

void InstallCurveCalculators(shell::SonbexApp& app) {
    InstallCurveCalculators(app, FrameCurveCalcHooks(app));
}

void InstallCurveCalculators(shell::SonbexApp& app, CurveCalcHooks hooks) {
    platform::IPrompt& prompt = app.Prompt();
    // Every calculator except the time window one needs at least two sets to choose from. The
    // check runs on each menu click, before any dialog is built.
    const auto needTwo = [&prompt](const std::vector<ListedSet>& sets) {
        if (sets.size() >= 2) return true;
        prompt.Show(kNeedTwoCurves, PromptIcon::Information);
        return false;
    };
    // A missing deliver hook is reported the same way as a failed one: with kFailedToCreateWindow.
    const auto deliverResult = [hooks, &prompt](const CalcResult& r, const std::string& title) {
        if (!hooks.deliver || !hooks.deliver(r, title)) prompt.Show(kFailedToCreateWindow, PromptIcon::Error);
    };
    const std::pair<int, CurveOperation> two[] = {{shell::cmd::kAddCurves, CurveOperation::Add},
                                                  {shell::cmd::kSubtractCurves, CurveOperation::Subtract},
                                                  {shell::cmd::kMultiplyCurves, CurveOperation::Multiply},
                                                  {shell::cmd::kDivideCurves, CurveOperation::Divide}};
    for (const auto& [id, op] : two) {
        // The four two-curve operations share one handler body and differ only in the
        // CurveOperation handed to CurveCalcDialog. The set list is rebuilt on each click, so it
        // reflects the windows open at that moment.
        app.SetCommandHandler(id, [&app, hooks, op, needTwo, deliverResult, &prompt] {
            const auto sets = ListSets(hooks);
            if (!needTwo(sets)) return;
            auto* d = new CurveCalcDialog(op, sets, prompt, &app);
            // The dialog is parented to the app and deleted by Qt on close. The accepted handler
            // reads Output and ResultTitle from it before that deletion.
            d->setAttribute(Qt::WA_DeleteOnClose);
            QObject::connect(d, &QDialog::accepted, d,
                             [d, deliverResult] { deliverResult(d->Output(), d->ResultTitle()); });
            // With modalDialogs false, Create returns while the dialog is still open, and the
            // result then arrives only through the accepted connection.
            d->Create(hooks.modalDialogs);
        });
    }
    app.SetCommandHandler(shell::cmd::kAverageCurves, [&app, hooks, needTwo, deliverResult, &prompt] {
        const auto sets = ListSets(hooks);
        if (!needTwo(sets)) return;
        auto* d = new AveCurvesDialog(sets, prompt, &app);
        d->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(d, &QDialog::accepted, d,
                         [d, deliverResult] { deliverResult(d->Output(), d->ResultTitle()); });
        d->Create(hooks.modalDialogs);
    });
    app.SetCommandHandler(shell::cmd::kMergeCurves, [&app, hooks, needTwo, deliverResult, &prompt] {
        const auto sets = ListSets(hooks);
        if (!needTwo(sets)) return;
        auto* d = new MergeCurvesDialog(sets, prompt, shell::SpeedOfSound(app.Config().temperature), &app);
        d->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(d, &QDialog::accepted, d,
                         [d, deliverResult] { deliverResult(d->Output(), d->ResultTitle()); });
        d->Create(hooks.modalDialogs);
    });
    app.SetCommandHandler(shell::cmd::kTimeWindowCalculator, [&app, hooks] {
        auto* d = new TimeCindowCalc(&app);
        d->setAttribute(Qt::WA_DeleteOnClose);
        d->Create(hooks.modalDialogs);
    });
}

// Without a prompt nothing runs and the result is false. Every dialog goes through `run`, so tests
// can replace the modal loop with runDialog.
bool RunCurveDocumentCommand(int id, curves::CurveDocument& doc, std::size_t index,
                             const CurveDocumentServices& s) {
    if (!s.prompt) return false;
    platform::IPrompt& prompt = *s.prompt;
    const auto run = [&s](ywin::YDial& d) {
        if (s.runDialog) return s.runDialog(d);
        d.Create(true);
        return d.Result() == QDialog::Accepted;
    };
    const bool frequency = doc.Type() == curves::CurveFileType::Sxf;
    const bool impedance = doc.Type() == curves::CurveFileType::Sxz;
    const bool impulse = doc.Type() == curves::CurveFileType::Sxp;
    // Only frequency documents are indexed by `index`, so only they are range-checked. Impedance
    // and impulse documents hold a single record.
    if (frequency && index >= doc.frequency.Size()) return false;
    switch (id) {
        case cmd::kInvertCurve: {
            if (!frequency) return false;
            std::optional<double> remembered;
            // The fallback -1 and any non-positive stored value both mean "nothing remembered", so
            // the dialog proposes its own centre.
            if (const double v = ReadDouble(s.store, kInvertSection, kInvertFrequencyValue, -1.0); v > 0.0)
                remembered = v;
            InvertCurveDialog d(doc.frequency[index], remembered, prompt, s.parent);
            if (!run(d)) return false;
            // The centre is stored only after OK, and before the result is delivered.
            Write(s.store, kInvertSection,
                  [&d](platform::YRegistry& r) { r.WriteDouble(kInvertFrequencyValue, d.Centre()); });
            // Invert leaves the source document alone. Its result goes to a new graph, and the
            // command returns true once OK was pressed, even when delivery failed.
            if (!s.deliver || !s.deliver(d.Output(), d.ResultTitle()))
                prompt.Show(kFailedToCreateWindow, PromptIcon::Error);
            return true;
        }
        case cmd::kRescale: {
            if (!frequency) return false;
            curves::YFreqGraphCurve& set = doc.frequency[index];
            NewResolutionDialog d(set, prompt, s.parent);
            if (!run(d)) return false;
            // The hourglass lasts until the end of this block, covering the resample. A failed
            // resample is reported and leaves the document unmarked.
            ywin::YHourglass wait;
            if (!ResampleSet(set, d.Chosen())) {
                prompt.Show(kOperationFailed, PromptIcon::Error);
                return false;
            }
            doc.SetModified(true);
            return true;
        }
        case cmd::kTailCorrection: {
            if (!frequency && !impedance) return false;
            // Tail correction proposes settings from the frequency axis of the chosen set, or of
            // the impedance record. The impedance flag tells the dialog which kind it is editing.
            const YDoubleVec& f = frequency ? doc.frequency[index].Frequency() : doc.impedance.frequency;
            TailCorrectionDialog d(ProposedTailSettings(f), impedance, s.parent);
            if (!run(d)) return false;
            ywin::YHourglass wait;
            // TailCorrectDocument applies the settings, and it gets the impedance undo. Its return
            // value becomes this command's result.
            return TailCorrectDocument(doc, index, d.Settings(), s.impedanceUndo, prompt);
        }
        case cmd::kAdaptivePirFilter: {
            if (!impulse) return false;
            const int method = ReadInt(s.store, kPirFilterSection, kPirFilterMethodValue, 0);
            // Any remembered method other than 1 is shown as 0, so a stale or out-of-range value
            // cannot preselect an unknown method.
            PirCleanSelector d(method == 1 ? 1 : 0, s.parent);
            if (!run(d)) return false;
            Write(s.store, kPirFilterSection,
                  [&d](platform::YRegistry& r) { r.WriteInt(kPirFilterMethodValue, d.Method()); });
            // The samples are copied before cleaning. The copy is pushed as undo only when Clean
            // succeeded, together with the modified flag the document had before this change.
            const YDoubleVec before = doc.impulse.samples;
            if (!YPIRCleaner().Clean(doc.impulse.samples, d.Method(),
                                     doc.impulse.header.settings.SampleRate()))
                return false;
            if (s.impulseUndo) s.impulseUndo->Push(before, doc.IsModified());
            doc.SetModified(true);
            return true;
        }
        case cmd::kExtendPir: {
            if (!impulse) return false;
            const double fs = doc.impulse.header.settings.SampleRate();
            PirExtendDialog d(doc.impulse.samples.Size(), fs, prompt, s.parent);
            if (!run(d)) return false;
            const YDoubleVec before = doc.impulse.samples;
            // Only the Changed status counts. Any other status returns false without an undo entry
            // or the modified mark.
            if (ExtendPir(doc.impulse.samples, d.Seconds(), d.Fill(), fs) != PirExtendStatus::Changed)
                return false;
            if (s.impulseUndo) s.impulseUndo->Push(before, doc.IsModified());
            doc.SetModified(true);
            return true;
        }
        default:
            return false;
    }
}

}  // namespace sonbex::postprocessing

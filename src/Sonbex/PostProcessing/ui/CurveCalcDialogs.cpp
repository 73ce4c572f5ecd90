/*
 * Builds the dialogs behind the curve calculators and the set-level tools: two-curve operation,
 * average, merge, invert, rescale, and add/subtract amount. Each dialog validates its fields in
 * Accept, reports problems through IPrompt, and computes its result into a member. Only after that
 * does the shared OK button end the dialog, so a refused entry keeps it open. The lists and combos
 * show the sets as ListedSetLine text in the order of `sets_`, and a chosen row maps back to
 * `sets_` by its index. Result titles are converted to Windows-1252 and fitted to the stored title
 * field.
 */
#include "Sonbex/PostProcessing/ui/CurveCalcDialogs.h"

#include "Sonbex/BoxDesign/StoredText.h"
#include "YLib/YText.h"
#include "YWin/YDialogItems.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>
#include <cstdio>

namespace sonbex::postprocessing {

using platform::PromptIcon;
using ywin::FindItemAs;
using ywin::ItemDouble;
using ywin::SetItemDouble;
using ywin::WithItemId;

namespace {

// Turns the edited UTF-8 title into the Windows-1252 form the curve files hold, cut to
// kTitleFieldSize, so a 255-character entry may be shortened.
std::string Stored(const QString& text) {
    return curves::FitTextField(boxdesign::Windows1252FromUtf8(text.toStdString()), curves::kTitleFieldSize);
}

// OK, Cancel and (with a topic) Help under the dialog's rows; OK calls `accept`.
QDialogButtonBox* Buttons(ywin::YDial* dialog, const std::function<bool()>& accept, bool help,
                          const QString& okText = QString()) {
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    if (!okText.isEmpty()) box->button(QDialogButtonBox::Ok)->setText(okText);
    if (help) {
        QPushButton* h = box->addButton(QObject::tr("&Help"), QDialogButtonBox::HelpRole);
        QObject::connect(h, &QPushButton::clicked, dialog, [dialog] { dialog->ShowHelp(); });
    }
    // OK ends the dialog only when `accept` returns true. On a refusal Accept has already shown
    // its message, and the fields stay for correction. Cancel always ends with Rejected.
    QObject::connect(box, &QDialogButtonBox::accepted, dialog, [dialog, accept] {
        if (accept()) dialog->End(QDialog::Accepted);
    });
    QObject::connect(box, &QDialogButtonBox::rejected, dialog, [dialog] { dialog->End(QDialog::Rejected); });
    return box;
}

// Rows are added in the order of `sets`, so currentRow and item(i) index `sets` directly. The
// average dialog passes `multiple` to allow several rows to be chosen.
QListWidget* SetList(QWidget* parent, int id, const std::vector<ListedSet>& sets, bool multiple) {
    auto* list = WithItemId(new QListWidget(parent), id);
    for (const ListedSet& s : sets)
        list->addItem(QString::fromStdString(Utf8FromWindows1252(ListedSetLine(s, false))));
    if (multiple) list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    return list;
}

// Starts as "Untitled". The 255-character limit applies to the UTF-8 text, which Stored then fits
// to the file field.
QLineEdit* TitleField(QWidget* parent) {
    auto* title = WithItemId(new QLineEdit(QStringLiteral("Untitled"), parent), kIdCalcTitle);
    title->setMaxLength(255);
    return title;
}

}  // namespace

std::string ListedSetLine(const ListedSet& s, bool combo) {
    char prefix[32];
    // The combo form is led by a space, and the list form ends with a tab before the title. For
    // example, window 2, set 5 gives " 2:5: " in a combo and " 2:5: \t" in a list. A null set
    // gives only the prefix.
    std::snprintf(prefix, sizeof prefix, combo ? " %2d:%d: " : "%2d:%d: \t", s.window, s.index);
    return prefix + (s.set ? s.set->Title() : std::string());
}

// ---- two curves

CurveCalcDialog::CurveCalcDialog(CurveOperation op, std::vector<ListedSet> sets, platform::IPrompt& prompt,
                                 QWidget* parent)
    : YDial(parent), op_(op), sets_(std::move(sets)), prompt_(prompt) {
    setWindowTitle(
        QString::fromUtf8(CurveOperationCaption(op).data(), int(CurveOperationCaption(op).size())));
    // Each operation gets its own help topic, offset from kCurveCalcHelpTopic by the enum's value.
    SetHelpTopic(kCurveCalcHelpTopic + static_cast<int>(op));
    first_ = SetList(this, kIdCalcList1, sets_, false);
    second_ = SetList(this, kIdCalcList2, sets_, false);
    // Selecting rows 0 and 1 makes the default choice two different sets, so OK works at once when
    // there are two or more.
    if (!sets_.empty()) first_->setCurrentRow(0);
    if (sets_.size() > 1) second_->setCurrentRow(1);
    auto* grid = new QGridLayout(this);
    // Subtract and divide depend on order, so their columns are labelled A and B. Add and multiply
    // use 1 and 2.
    grid->addWidget(new QLabel(op == CurveOperation::Divide || op == CurveOperation::Subtract ? tr("Curve A")
                                                                                              : tr("Curve 1"),
                               this),
                    0, 0);
    grid->addWidget(new QLabel(op == CurveOperation::Divide || op == CurveOperation::Subtract ? tr("Curve B")
                                                                                              : tr("Curve 2"),
                               this),
                    0, 1);
    grid->addWidget(first_, 1, 0);
    grid->addWidget(second_, 1, 1);
    grid->addWidget(new QLabel(tr("Title"), this), 2, 0);
    grid->addWidget(TitleField(this), 3, 0, 1, 2);
    grid->addWidget(Buttons(
                        this, [this] { return Accept(); }, true),
                    4, 0, 1, 2);
    const auto accept = [this] {
        if (Accept()) End(QDialog::Accepted);
    };
    // A double-click in either list acts like OK: it validates and, on success, ends the dialog as
    // accepted.
    connect(first_, &QListWidget::itemDoubleClicked, this, accept);
    connect(second_, &QListWidget::itemDoubleClicked, this, accept);
}

bool CurveCalcDialog::Accept() {
    const int a = first_->currentRow(), b = second_->currentRow();
    // Both lists need a selection, the two rows must differ, and both must lie inside `sets_`.
    // Otherwise nothing is computed.
    if (a < 0 || b < 0 || a == b || a >= int(sets_.size()) || b >= int(sets_.size())) {
        prompt_.Show(kSelectTwoDifferent, PromptIcon::Error);
        return false;
    }
    CalcSource sa, sb;
    // A failed conversion of a set into a calculation source is reported as out of memory, like a
    // failed calculation.
    if (!SourceFromSet(*sets_[a].set, sa) || !SourceFromSet(*sets_[b].set, sb)) {
        prompt_.Show(kOutOfMemory, PromptIcon::Error);
        return false;
    }
    if (!IsCalculable(sa) || !IsCalculable(sb)) {
        prompt_.Show(kCurveNotNumbers, PromptIcon::Error);
        return false;
    }
    // The first list is always the first operand. For example, with A at row 0 and B at row 1 a
    // subtraction computes set 0 minus set 1.
    if (!CalcTwoCurves(sa, sb, op_, result_)) {
        prompt_.Show(kOutOfMemory, PromptIcon::Error);
        return false;
    }
    return true;
}

std::string CurveCalcDialog::ResultTitle() const { return Stored(ywin::ItemText(this, kIdCalcTitle)); }

// ---- average

AveCurvesDialog::AveCurvesDialog(std::vector<ListedSet> sets, platform::IPrompt& prompt, QWidget* parent)
    : YDial(parent), sets_(std::move(sets)), prompt_(prompt) {
    setWindowTitle(tr("Average two or more curves"));
    SetHelpTopic(kAveCurvesHelpTopic);
    list_ = SetList(this, kIdCalcList1, sets_, true);
    // Only the first row is preselected, so OK needs at least one more selected row to pass the
    // two-source check.
    if (!sets_.empty()) list_->item(0)->setSelected(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_);
    layout->addWidget(WithItemId(new QCheckBox(tr("Complex o&peration"), this), kIdCalcComplex));
    auto* note = WithItemId(new QLabel(tr("Without the complex operation the linear magnitudes (not the dB "
                                          "levels) are averaged, and the phases apart from them."),
                                       this),
                            kIdCalcHelpNote);
    note->setWordWrap(true);
    layout->addWidget(note);
    layout->addWidget(new QLabel(tr("Title"), this));
    layout->addWidget(TitleField(this));
    layout->addWidget(Buttons(
        this, [this] { return Accept(); }, true));
}

bool AveCurvesDialog::Accept() {
    std::vector<CalcSource> sources;
    // The loop stops at the shorter of the list and `sets_`, so row i always names `sets_[i]`.
    for (int i = 0; i < list_->count() && i < int(sets_.size()); ++i) {
        if (!list_->item(i)->isSelected()) continue;
        sources.emplace_back();
        // A set that cannot be converted is dropped without a message. Only the final count
        // decides whether enough sources remain.
        if (!SourceFromSet(*sets_[i].set, sources.back())) sources.pop_back();
    }
    // The count is checked after conversion. Three selected sets with one failed conversion still
    // pass, but one selected set plus one failed does not.
    if (sources.size() < 2) {
        prompt_.Show(kSelectAtLeastTwo, PromptIcon::Error);
        return false;
    }
    // `sources` is not resized after this point, so the pointers taken here stay valid through
    // AverageCurves.
    std::vector<const CalcSource*> p;
    for (const CalcSource& s : sources) {
        if (!IsCalculable(s)) {
            prompt_.Show(kCurveNotNumbers, PromptIcon::Error);
            return false;
        }
        p.push_back(&s);
    }
    if (!AverageCurves(p, ywin::IsItemChecked(this, kIdCalcComplex), result_)) {
        prompt_.Show(kOutOfMemory, PromptIcon::Error);
        return false;
    }
    return true;
}

std::string AveCurvesDialog::ResultTitle() const { return Stored(ywin::ItemText(this, kIdCalcTitle)); }

// ---- merge

MergeCurvesDialog::MergeCurvesDialog(std::vector<ListedSet> sets, platform::IPrompt& prompt,
                                     double speedOfSound, QWidget* parent)
    : YDial(parent), sets_(std::move(sets)), prompt_(prompt), speedOfSound_(speedOfSound) {
    setWindowTitle(tr("Merge Curves"));
    auto* grid = new QGridLayout(this);
    // Row r uses the ids kIdMerge...+r and grid rows 2r (label and combo) and 2r+1 (flags, value
    // label, value).
    for (int r = 0; r < kRows; ++r) {
        grid->addWidget(new QLabel(tr("Curve no. %1").arg(r + 1), this), r * 2, 0);
        auto* combo = WithItemId(new QComboBox(this), kIdMergeCurve + r);
        // Entry 0 is " <None>", so combo index k selects `sets_[k-1]`, and index 0 leaves the row
        // out of the merge.
        combo->addItem(QStringLiteral(" <None>"));
        for (const ListedSet& s : sets_)
            combo->addItem(QString::fromStdString(Utf8FromWindows1252(ListedSetLine(s, true))));
        grid->addWidget(combo, r * 2, 1, 1, 4);
        auto* nearField = WithItemId(new QCheckBox(tr("Near field"), this), kIdMergeNear + r);
        grid->addWidget(nearField, r * 2 + 1, 1);
        grid->addWidget(WithItemId(new QCheckBox(tr("Rev. phase"), this), kIdMergeReverse + r), r * 2 + 1, 2);
        grid->addWidget(WithItemId(new QCheckBox(tr("2pi"), this), kIdMergeHalf + r), r * 2 + 1, 3);
        grid->addWidget(WithItemId(new QLabel(this), kIdMergeLabel + r), r * 2 + 1, 4);
        grid->addWidget(WithItemId(new QLineEdit(this), kIdMergeValue + r), r * 2 + 1, 5);
        // Changing the near-field flag or the chosen set can switch the value label and the splice
        // mode, so both refresh the rows.
        connect(nearField, &QCheckBox::toggled, this, [this] { UpdateRows(); });
        connect(combo, &QComboBox::currentIndexChanged, this, [this] { UpdateRows(); });
    }
    const int row = kRows * 2;
    grid->addWidget(new QLabel(tr("Splice frequency (Hz)"), this), row, 0);
    grid->addWidget(WithItemId(new QLineEdit(this), kIdMergeSplice), row, 1);
    grid->addWidget(WithItemId(new QCheckBox(tr("Smooth around the splice point"), this), kIdMergeSmooth),
                    row, 2, 1, 3);
    grid->addWidget(new QLabel(tr("Title"), this), row + 1, 0);
    grid->addWidget(TitleField(this), row + 1, 1, 1, 5);
    auto* buttons = Buttons(
        this, [this] { return Accept(); }, false, tr("&Merge"));
    ywin::SetItemId(buttons->button(QDialogButtonBox::Ok), kIdMergeButton);
    grid->addWidget(buttons, row + 2, 0, 1, 6);
    // Called once here so the value labels and the splice enabling match the initial state (every
    // row set to <None>) before the dialog is shown.
    UpdateRows();
}

// Splice mode needs at least one chosen near-field row and at least one chosen far-field row. Rows
// left at <None> do not count either way.
bool MergeCurvesDialog::SpliceMode() const {
    bool anyNear = false, anyFar = false;
    for (int r = 0; r < kRows; ++r) {
        if (FindItemAs<QComboBox>(this, kIdMergeCurve + r)->currentIndex() <= 0) continue;
        (ywin::IsItemChecked(this, kIdMergeNear + r) ? anyNear : anyFar) = true;
    }
    return anyNear && anyFar;
}

void MergeCurvesDialog::UpdateRows() {
    for (int r = 0; r < kRows; ++r)
        ywin::SetItemText(this, kIdMergeLabel + r,
                          ywin::IsItemChecked(this, kIdMergeNear + r)
                              ? QStringLiteral("Surface area (cm\u00B2)")
                              : tr("Distance (m)"));
    // The splice frequency and smoothing fields are enabled only in splice mode. Accept likewise
    // reads them only then.
    const bool splice = SpliceMode();
    ywin::EnableItem(this, kIdMergeSplice, splice);
    ywin::EnableItem(this, kIdMergeSmooth, splice);
}

bool MergeCurvesDialog::Accept() {
    std::vector<int> chosen;
    for (int r = 0; r < kRows; ++r)
        if (FindItemAs<QComboBox>(this, kIdMergeCurve + r)->currentIndex() > 0) chosen.push_back(r);
    const auto fail = [this](const char* text) {
        prompt_.Show(text, PromptIcon::Error);
        return false;
    };
    if (chosen.size() < 2) return fail(kMergeSelectTwo);
    // Checks every pair of chosen rows, so the same set picked in any two rows is refused.
    for (std::size_t i = 0; i < chosen.size(); ++i)
        for (std::size_t j = i + 1; j < chosen.size(); ++j)
            if (FindItemAs<QComboBox>(this, kIdMergeCurve + chosen[i])->currentIndex() ==
                FindItemAs<QComboBox>(this, kIdMergeCurve + chosen[j])->currentIndex())
                return fail(kMergeSameTwice);
    // `curves` is sized up front and never resized, so each `&curves[i]` stored in a MergeSource
    // stays valid until MergeCurves has run.
    std::vector<CalcSource> curves(chosen.size());
    std::vector<MergeSource> sources;
    for (std::size_t i = 0; i < chosen.size(); ++i) {
        const int r = chosen[i];
        MergeSource s;
        s.nearField = ywin::IsItemChecked(this, kIdMergeNear + r);
        s.reversePhase = ywin::IsItemChecked(this, kIdMergeReverse + r);
        s.halfSpace = ywin::IsItemChecked(this, kIdMergeHalf + r);
        const auto value = ItemDouble(this, kIdMergeValue + r);
        // Every chosen row needs a numeric value: a surface area for near-field rows, a distance
        // for the others. The message names whichever one is missing.
        if (!value) return fail(s.nearField ? kMergeNeedArea : kMergeNeedDistance);
        s.value = *value;
        // Subtracting 1 skips the " <None>" entry. Only rows with index above 0 reach here, so
        // `set` is at least 0.
        const int set = FindItemAs<QComboBox>(this, kIdMergeCurve + r)->currentIndex() - 1;
        if (!SourceFromSet(*sets_[set].set, curves[i], true)) return fail(kOutOfMemory);
        if (!IsCalculable(curves[i])) return fail(kCurveNotNumbers);
        s.curve = &curves[i];
        sources.push_back(s);
    }
    MergeOptions options;
    options.splice = SpliceMode();
    options.speedOfSound = speedOfSound_;
    // Without splice mode the splice frequency and smoothing keep MergeOptions' own values, even
    // when the fields hold text.
    if (options.splice) {
        const auto fs = ItemDouble(this, kIdMergeSplice);
        if (!fs) return fail(kMergeNeedSplice);
        options.spliceFrequency = *fs;
        options.smooth = ywin::IsItemChecked(this, kIdMergeSmooth);
    }
    if (!MergeCurves(sources, options, result_)) return fail(kOutOfMemory);
    return true;
}

std::string MergeCurvesDialog::ResultTitle() const { return Stored(ywin::ItemText(this, kIdCalcTitle)); }

// ---- invert

InvertCurveDialog::InvertCurveDialog(const curves::YFreqGraphCurve& set, std::optional<double> remembered,
                                     platform::IPrompt& prompt, QWidget* parent)
    : YDial(parent), set_(set), prompt_(prompt) {
    setWindowTitle(tr("Create and Inverted Curve"));
    const YDoubleVec& f = set.Frequency();
    // An empty set gives lo = hi = 0.
    const double lo = f.Empty() ? 0.0 : f.Data()[0], hi = f.Empty() ? 0.0 : f.Data()[f.Size() - 1];
    double centre = remembered.value_or(1000.0);
    // The proposed centre is the remembered value or 1000 Hz. If that lies outside the set's
    // range, or is not a number, the geometric mean of the ends is used. For example, 20 Hz to
    // 20000 Hz gives sqrt(400000), about 632.5 Hz, and an empty set gives 0.
    if (!(centre >= lo && centre <= hi)) centre = std::sqrt(lo * hi);
    auto* layout = new QFormLayout(this);
    auto* field = WithItemId(new QLineEdit(this), kIdInvertFrequency);
    layout->addRow(tr("Center frequency (Hz)"), field);
    SetItemDouble(this, kIdInvertFrequency, centre, 1);
    auto* note = new QLabel(tr("Only the magnitude and the phase are preserved."), this);
    layout->addRow(note);
    layout->addRow(Buttons(
        this, [this] { return Accept(); }, false));
}

bool InvertCurveDialog::Accept() {
    const YDoubleVec& f = set_.Frequency();
    // An empty set is refused without a message, so OK does nothing.
    if (f.Empty()) return false;
    const double lo = f.Data()[0], hi = f.Data()[f.Size() - 1];
    const double centre = ItemDouble(this, kIdInvertFrequency).value_or(-1.0);
    if (!(centre >= lo && centre <= hi)) {
        prompt_.Show(InvertRangeMessage(lo, hi), PromptIcon::Error);
        // An out-of-range entry is replaced by the nearer end of the range. Anything below, or
        // text that is not a number (read as -1), becomes lo, and anything above becomes hi.
        SetItemDouble(this, kIdInvertFrequency, centre > hi ? hi : lo, 1);
        return false;
    }
    CalcSource s;
    if (!SourceFromSet(set_, s) || InvertCurve(s, centre, result_) != InvertStatus::Ok) {
        prompt_.Show(kOperationFailed, PromptIcon::Error);
        return false;
    }
    // Centre is set only after a successful inversion. The command stores it as the remembered
    // frequency.
    centre_ = centre;
    return true;
}

std::string InvertCurveDialog::ResultTitle() const {
    // Cut to the file's title size after " (Inverted)" is appended, so a long title can lose that
    // suffix.
    return curves::FitTextField(set_.Title() + " (Inverted)", curves::kTitleFieldSize);
}

// ---- rescale

NewResolutionDialog::NewResolutionDialog(const curves::YFreqGraphCurve& set, platform::IPrompt& prompt,
                                         QWidget* parent)
    : NewResolutionDialog(set.Frequency(), set.PointsPerOctave(), prompt, parent) {}

// The start and stop fields are pre-filled with the first and last frequencies of the set, to 3
// decimals. Points per octave is limited to 1..10000.
NewResolutionDialog::NewResolutionDialog(const YDoubleVec& frequency, int pointsPerOctave,
                                         platform::IPrompt& prompt, QWidget* parent)
    : YDial(parent), frequency_(frequency), prompt_(prompt) {
    setWindowTitle(tr("Rescale"));
    auto* layout = new QFormLayout(this);
    layout->addRow(tr("Start frequency (Hz)"), WithItemId(new QLineEdit(this), kIdRescaleStart));
    layout->addRow(tr("Stop frequency (Hz)"), WithItemId(new QLineEdit(this), kIdRescaleStop));
    auto* ppo = WithItemId(new QSpinBox(this), kIdRescalePpo);
    ppo->setRange(1, 10000);
    layout->addRow(tr("Points per octave"), ppo);
    layout->addRow(Buttons(
        this, [this] { return Accept(); }, false));
    const YDoubleVec& f = frequency_;
    if (!f.Empty()) {
        SetItemDouble(this, kIdRescaleStart, f.Data()[0], 3);
        SetItemDouble(this, kIdRescaleStop, f.Data()[f.Size() - 1], 3);
    }
    // A stored value below 1, such as 0, is shown as 1.
    ppo->setValue(std::max(1, pointsPerOctave));
}

bool NewResolutionDialog::Accept() {
    const YDoubleVec& f = frequency_;
    if (f.Empty()) return false;
    Resolution r;
    // Fields that are not numbers are passed on as 0.0, and CheckResolution then reports them.
    r.start = ItemDouble(this, kIdRescaleStart).value_or(0.0);
    r.stop = ItemDouble(this, kIdRescaleStop).value_or(0.0);
    r.pointsPerOctave = FindItemAs<QSpinBox>(this, kIdRescalePpo)->value();
    const std::string why = CheckResolution(frequency_, r);
    if (!why.empty()) {
        prompt_.Show(why, PromptIcon::Error);
        // Only the kRescaleStopTooHigh message points at the stop field. Every other message
        // resets the start field to the set's first frequency and gives it the focus.
        const int id = why == kRescaleStopTooHigh ? kIdRescaleStop : kIdRescaleStart;
        SetItemDouble(this, id, id == kIdRescaleStop ? f.Data()[f.Size() - 1] : f.Data()[0], 3);
        if (QWidget* w = ywin::FindItem(this, id)) w->setFocus();
        return false;
    }
    chosen_ = r;
    return true;
}

// ---- amount

AddSubtractDialog::AddSubtractDialog(Mode mode, double initial, QWidget* parent) : YDial(parent) {
    setWindowTitle(tr("Add/Subtract amount"));
    auto* layout = new QVBoxLayout(this);
    const QString caption = mode == Mode::Add        ? tr("Add")
                            : mode == Mode::Subtract ? tr("Subtract")
                                                     : tr("Set");
    layout->addWidget(new QLabel(caption, this));
    auto* form = new QFormLayout;
    form->addRow(WithItemId(new QLabel(mode == Mode::Set ? tr("Value") : tr("Amount"), this), kIdAmountLabel),
                 WithItemId(new QLineEdit(this), kIdAmountValue));
    layout->addLayout(form);
    // The initial value is shown with 2 decimals.
    SetItemDouble(this, kIdAmountValue, initial, 2);
    layout->addWidget(Buttons(
        this, [this] { return Accept(); }, false));
}

bool AddSubtractDialog::Accept() {
    const auto v = ItemDouble(this, kIdAmountValue);
    // A value that is not a number refuses OK without a message, and `amount_` keeps its previous
    // value.
    if (!v) return false;
    amount_ = *v;
    return true;
}

}  // namespace sonbex::postprocessing

/*
 * Computes Thiele-Small parameters from a free-air impedance curve and an optional loaded one,
 * through calc_, which keeps its own record. Recalc passes the typed Revc, diaphragm, Xmax and
 * added mass or volume to calc_, then shows the results and updates which buttons are enabled.
 * Copy, Print and Insert first pull the identification text into that record. Accept copies the
 * record into target_ only when a calculation exists. Missing clipboard or print services fall
 * back to the system ones. OpenCalcTSOnSet and RunCalcTS create the dialog for an impedance set or
 * for given curves.
 */
#include "Sonbex/PostProcessing/ui/CalcTSDialog.h"

#include "Platform/YRegistry.h"
#include "Sonbex/BoxDesign/StoredText.h"
#include "Sonbex/PostProcessing/TSReport.h"
#include "YLib/YText.h"
#include "YWin/QPainterCanvas.h"
#include "YWin/YDialogItems.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace sonbex::postprocessing {

using platform::PromptIcon;

namespace {

// Stored text is Windows-1252 and is converted to UTF-8 for Qt.
QString FromStored(const std::string& text) { return QString::fromStdString(Utf8FromWindows1252(text)); }
// After conversion the text is cut to at most size − 1 bytes; for example, 128 keeps up to 127.
std::string ToStored(const QString& text, int size) {
    return boxdesign::Windows1252FromUtf8(text.toStdString()).substr(0, static_cast<std::size_t>(size - 1));
}

// Fails only when the application has no clipboard.
bool SystemClipboard(const std::string& text) {
    QClipboard* clipboard = QApplication::clipboard();
    if (!clipboard) return false;
    clipboard->setText(QString::fromStdString(Utf8FromWindows1252(text)));
    return true;
}

// Returns false when the user cancels the print dialog or painting can't begin. The report area is
// the page's paint rectangle in device pixels, starting at 0,0.
bool SystemPrint(const std::function<void(ywin::ICanvas&, const ywin::YRect&)>& draw, QWidget* parent) {
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, parent);
    if (dialog.exec() != QDialog::Accepted) return false;
    QPainter painter;
    if (!painter.begin(&printer)) return false;
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    const ywin::YRect area{0, 0, page.width(), page.height()};
    ywin::QPainterCanvas canvas(painter, area, false);
    draw(canvas, area);
    return painter.end();
}

}  // namespace

// Only builds the layout; OnInit fills the values.
CalcTSDialog::CalcTSDialog(ImpedanceCurve freeAir, std::optional<ImpedanceCurve> loaded, TSRecord& record,
                           CalcTSServices services, QWidget* parent)
    : YDial(parent),
      calc_(std::move(freeAir), std::move(loaded), record),
      target_(record),
      services_(std::move(services)) {
    setWindowTitle(tr("Thiele-Small Parameters"));
    auto edit = [this](int id) {
        auto* e = new QLineEdit(this);
        ywin::SetItemId(e, id);
        return e;
    };
    auto label = [this](int id, const QString& text) {
        auto* l = new QLabel(text, this);
        ywin::SetItemId(l, id);
        return l;
    };
    // Buttons made here are not auto default, so Enter does not trigger them.
    auto button = [this](int id, const QString& text, void (CalcTSDialog::*slot)()) {
        auto* b = new QPushButton(text, this);
        ywin::SetItemId(b, id);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        return b;
    };

    auto* inputs = new QGridLayout;
    int row = 0;
    inputs->addWidget(new QLabel(tr("Revc (Ohm)"), this), row, 0);
    inputs->addWidget(edit(kIdTsRevc), row, 1);
    inputs->addWidget(button(kIdTsScanRevc, tr("Scan Re&vc"), &CalcTSDialog::ScanRevc), row++, 2);
    inputs->addWidget(label(kIdTsDiaphragmLabel, QStringLiteral("SD-Area (cm\u00B2)")), row, 0);
    inputs->addWidget(edit(kIdTsDiaphragm), row, 1);
    auto* area = new QCheckBox(tr("Area"), this);
    ywin::SetItemId(area, kIdTsArea);
    connect(area, &QCheckBox::clicked, this, &CalcTSDialog::ToggleArea);
    inputs->addWidget(area, row++, 2);
    inputs->addWidget(new QLabel(QStringLiteral("Xmax (mm)"), this), row, 0);
    inputs->addWidget(edit(kIdTsXmax), row++, 1);
    inputs->addWidget(label(kIdTsAddedLabel, tr("Ma (g)")), row, 0);
    inputs->addWidget(edit(kIdTsAdded), row++, 1);
    inputs->addWidget(new QLabel(tr("Manufacturer"), this), row, 0);
    inputs->addWidget(edit(kIdTsManufacturer), row++, 1, 1, 2);
    inputs->addWidget(new QLabel(tr("Model"), this), row, 0);
    inputs->addWidget(edit(kIdTsModel), row++, 1, 1, 2);
    inputs->addWidget(new QLabel(tr("Comment"), this), row, 0);
    inputs->addWidget(edit(kIdTsComment), row++, 1, 1, 2);

    auto* results = new QGridLayout;
    // The 21 results are laid out in two column pairs of 11 rows each: row i % 11 and columns (i /
    // 11)·2 and the one after. For example, "Levc (mH)", at i = 11, lands in row 0, columns 2 and
    // 3.
    const std::pair<int, const char*> fields[] = {{kIdTsFs, "fs (Hz)"},
                                                  {kIdTsQms, "Qms"},
                                                  {kIdTsQes, "Qes"},
                                                  {kIdTsQts, "Qts"},
                                                  {kIdTsSd, "Sd (cm\u00B2)"},
                                                  {kIdTsXmaxOut, "Xmax (mm)"},
                                                  {kIdTsRevcOut, "Revc (Ohm)"},
                                                  {kIdTsZmax, "Zmax (Ohm)"},
                                                  {kIdTsZnom, "Znom (Ohm)"},
                                                  {kIdTsLevc1k, "Levc 1k (mH)"},
                                                  {kIdTsLevc10k, "Levc 10k (mH)"},
                                                  {kIdTsLevcAve, "Levc (mH)"},
                                                  {kIdTsVas, "Vas (l)"},
                                                  {kIdTsBl, "Bl (T*m)"},
                                                  {kIdTsRms, "Rms (kg/s)"},
                                                  {kIdTsCms, "Cms (mm/N)"},
                                                  {kIdTsMmd, "Mmd (g)"},
                                                  {kIdTsMms, "Mms (g)"},
                                                  {kIdTsEta0, "no (%)"},
                                                  {kIdTsSpl1W, "SPL 1W (dB)"},
                                                  {kIdTsSpl2V83, "SPL 2.83V (dB)"}};
    int i = 0;
    for (const auto& [id, text] : fields) {
        results->addWidget(new QLabel(QString::fromUtf8(text), this), i % 11, (i / 11) * 2);
        auto* out = edit(id);
        out->setReadOnly(true);
        results->addWidget(out, i % 11, (i / 11) * 2 + 1);
        ++i;
    }
    auto* resultBox = new QGroupBox(tr("Results"), this);
    resultBox->setLayout(results);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(button(kIdTsRecalc, tr("&Recalc T/S"), &CalcTSDialog::Recalc));
    buttons->addWidget(button(kIdTsPrint, tr("&Print"), &CalcTSDialog::Print));
    buttons->addWidget(button(kIdTsCopy, tr("Cop&y"), &CalcTSDialog::Copy));
    buttons->addWidget(button(kIdTsInsert, tr("&Insert into driver database"), &CalcTSDialog::Insert));
    buttons->addStretch();
    buttons->addWidget(button(kIdTsOk, tr("OK"), &CalcTSDialog::Accept));
    auto* cancel = new QPushButton(tr("Cancel"), this);
    ywin::SetItemId(cancel, kIdTsCancel);
    cancel->setAutoDefault(false);
    // Cancel ends with 0, so target_ is left unchanged and OnEnd saves nothing.
    connect(cancel, &QPushButton::clicked, this, [this] { End(0); });
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(inputs);
    layout->addWidget(resultBox);
    layout->addLayout(buttons);
}

void CalcTSDialog::OnInit() {
    if (services_.store) {
        platform::YRegistry reg(*services_.store);
        bool v = true;
        // showAsArea_ changes only when the section and key can both be read.
        if (reg.Open(platform::SettingsSection(kTsSection), false) && reg.ReadBool(kTsShowAsSd, v))
            showAsArea_ = v;
    }
    const TSRecord& r = calc_.Record();
    // Without deltaMass the added field holds a test volume, so its label reads Vt (l).
    if (!r.deltaMass) ywin::SetItemText(this, kIdTsAddedLabel, tr("Vt (l)"));
    ShowResults();
    if (r.revc > 0) ywin::SetItemDouble(this, kIdTsRevc, r.revc, 2);
    if (r.sd > 0) {
        // sd is in m². As an area it shows in cm² (×1e4); as a diameter it shows sqrt(sd/0.6)·100
        // cm. For example, sd = 0.006 gives 60 cm² or 10 cm.
        const double v = showAsArea_ ? r.sd * 1e4 : std::sqrt(r.sd / 0.6) * 100;
        ywin::SetItemDouble(this, kIdTsDiaphragm, v, 2);
    }
    // Both are multiplied by 1000 for display; Xmax goes from m to mm.
    if (r.xmax > 0) ywin::SetItemDouble(this, kIdTsXmax, r.xmax * 1000, 4);
    if (r.added > 0) ywin::SetItemDouble(this, kIdTsAdded, r.added * 1000, 4);
    ywin::SetItemChecked(this, kIdTsArea, showAsArea_);
    ywin::SetItemText(this, kIdTsDiaphragmLabel,
                      showAsArea_ ? QStringLiteral("SD-Area (cm\u00B2)") : QStringLiteral("DD-Dia (cm)"));
    ywin::SetItemText(this, kIdTsManufacturer, FromStored(r.manufacturer));
    ywin::SetItemText(this, kIdTsModel, FromStored(r.model));
    ywin::SetItemText(this, kIdTsComment, FromStored(r.comment));
    UpdateEnabling();
    if (QWidget* revc = ywin::FindItem(this, kIdTsRevc)) revc->setFocus();
}

// The added field needs a loaded curve. Insert also needs a database, a Vas, a manufacturer and a
// model. Print and Copy need only a Vas.
void CalcTSDialog::UpdateEnabling() {
    const TSRecord& r = calc_.Record();
    const bool loaded = calc_.HasLoaded();
    ywin::EnableItem(this, kIdTsAdded, loaded);
    ywin::EnableItem(this, kIdTsAddedLabel, loaded);
    ywin::EnableItem(
        this, kIdTsInsert,
        loaded && services_.database && r.vas != 0 && !r.manufacturer.empty() && !r.model.empty());
    ywin::EnableItem(this, kIdTsPrint, r.vas != 0);
    ywin::EnableItem(this, kIdTsCopy, r.vas != 0);
}

// Free-air results are shown once fs is non-zero and the rest once Vas is non-zero; otherwise
// their fields are cleared.
void CalcTSDialog::ShowResults() {
    const TSRecord& r = calc_.Record();
    const bool freeAir = r.freeAir.fs != 0, mass = r.vas != 0;
    auto set = [this](int id, bool shown, double v, int decimals) {
        ywin::SetItemText(this, id, shown ? ywin::FormatField(v, decimals) : QString());
    };
    set(kIdTsFs, freeAir, r.freeAir.fs, 2);
    set(kIdTsQms, freeAir, r.freeAir.qms, 4);
    set(kIdTsQes, freeAir, r.freeAir.qes, 4);
    set(kIdTsQts, freeAir, r.qts, 4);
    set(kIdTsSd, freeAir, r.sd * 1e4, 2);
    set(kIdTsXmaxOut, freeAir, r.xmax * 1000, 2);
    set(kIdTsRevcOut, freeAir, r.revc, 2);
    set(kIdTsZmax, freeAir, r.freeAir.zmax, 2);
    set(kIdTsZnom, freeAir, r.freeAir.znom, 2);
    set(kIdTsLevc1k, freeAir, r.freeAir.levc[0] * 1000, 4);
    set(kIdTsLevc10k, freeAir, r.freeAir.levc[2] * 1000, 4);
    set(kIdTsLevcAve, freeAir, r.freeAir.levcAverage * 1000, 4);
    set(kIdTsVas, mass, r.vas * 1000, 2);
    set(kIdTsBl, mass, r.bl, 2);
    set(kIdTsRms, mass, r.rms, 2);
    set(kIdTsCms, mass, r.cms * 1000, 4);
    set(kIdTsMmd, mass, r.mmd * 1000, 2);
    set(kIdTsMms, mass, r.mms * 1000, 2);
    set(kIdTsEta0, mass, r.eta0 * 100, 4);
    set(kIdTsSpl1W, mass, r.spl1W, 2);
    set(kIdTsSpl2V83, mass, r.spl2V83, 2);
}

void CalcTSDialog::ScanRevc() { ywin::SetItemDouble(this, kIdTsRevc, calc_.ScanRevc(), 2); }

// Converts the current entry in place: a diameter of 10 cm becomes 6000·(0.1)² = 60 cm², and 60
// cm² becomes sqrt(60e-4/0.6)·100 = 10 cm. A zero area is left as it is rather than turned into a
// diameter.
void CalcTSDialog::ToggleArea() {
    showAsArea_ = ywin::IsItemChecked(this, kIdTsArea);
    const double v = ywin::ItemDouble(this, kIdTsDiaphragm).value_or(0);
    if (showAsArea_)
        ywin::SetItemDouble(this, kIdTsDiaphragm, 6000 * (v / 100) * (v / 100), 2);
    else if (v != 0)
        ywin::SetItemDouble(this, kIdTsDiaphragm, std::sqrt(v * 1e-4 / 0.6) * 100, 2);
    ywin::SetItemText(this, kIdTsDiaphragmLabel,
                      showAsArea_ ? QStringLiteral("SD-Area (cm\u00B2)") : QStringLiteral("DD-Dia (cm)"));
}

// Writes the three text fields into calc_'s record, cut to 127, 127 and 255 bytes.
void CalcTSDialog::ReadIdentification() {
    TSRecord& r = calc_.Record();
    r.manufacturer = ToStored(ywin::ItemText(this, kIdTsManufacturer), 128);
    r.model = ToStored(ywin::ItemText(this, kIdTsModel), 128);
    r.comment = ToStored(ywin::ItemText(this, kIdTsComment), 256);
}

void CalcTSDialog::Recalc() {
    TSEntry e;
    e.revc = ywin::ItemDouble(this, kIdTsRevc).value_or(0);
    e.xmaxMm = ywin::ItemDouble(this, kIdTsXmax).value_or(0);
    e.added = ywin::ItemDouble(this, kIdTsAdded).value_or(0);
    e.diaphragm = ywin::ItemDouble(this, kIdTsDiaphragm).value_or(0);
    e.areaEntry = showAsArea_;
    // Only the field is reset to 0; e.xmaxMm keeps the value that was typed.
    if (e.xmaxMm < 0) ywin::SetItemText(this, kIdTsXmax, QStringLiteral("0"));
    std::string message;
    const TSOutcome outcome = calc_.Recalc(e, message);
    // Without a loaded curve, a diaphragm entry that is not positive is shown as 0.
    if (!calc_.HasLoaded() && !(e.diaphragm > 0))
        ywin::SetItemText(this, kIdTsDiaphragm, QStringLiteral("0"));
    ShowResults();
    ReadIdentification();
    UpdateEnabling();
    // Only a Refused outcome brings up the message; other outcomes just refresh the fields.
    if (outcome == TSOutcome::Refused) services_.prompt->Show(message, PromptIcon::Error);
}

void CalcTSDialog::Copy() {
    ReadIdentification();
    const std::string text = calc_.CopyReport();
    // A copyText service, if given, replaces the system clipboard.
    const bool ok = services_.copyText ? services_.copyText(text) : SystemClipboard(text);
    if (!ok) services_.prompt->Show("Failed to copy the data to the clipboard ! ", PromptIcon::Error);
}

void CalcTSDialog::Print() {
    ReadIdentification();
    // The record is copied into the lambda, so the drawing uses this snapshot. The line height is
    // the larger of 12 and a sixtieth of the area's height; for example, 6000 px gives 100.
    const TSRecord record = calc_.Record();
    auto draw = [record](ywin::ICanvas& canvas, const ywin::YRect& area) {
        const int line = std::max(12, area.Height() / 60);
        DrawTSReport(canvas, record, area, line);
    };
    if (services_.print)
        services_.print(draw);
    else
        SystemPrint(draw, this);
}

void CalcTSDialog::Insert() {
    ReadIdentification();
    // The identification is read in even when no database is set.
    if (!services_.database) return;
    std::string message;
    if (!calc_.InsertIntoDatabase(*services_.database, message))
        services_.prompt->Show(message, PromptIcon::Error);
}

// Without a calculation the dialog still closes with 1, but target_ is left unchanged and changed
// is not called.
void CalcTSDialog::Accept() {
    if (calc_.Calculated()) {
        ReadIdentification();
        target_ = calc_.Record();
        if (services_.changed) services_.changed();
    }
    End(1);
}

// The display choice is kept only when the dialog ends with OK.
void CalcTSDialog::OnEnd(int result) {
    if (result != 1 || !services_.store) return;
    platform::YRegistry reg(*services_.store);
    if (reg.Open(platform::SettingsSection(kTsSection), true)) reg.WriteBool(kTsShowAsSd, showAsArea_);
}

namespace {

// Copies the three vectors element by element into the curve's own storage.
ImpedanceCurve CurveOf(const YDoubleVec& f, const YDoubleVec& m, const YDoubleVec& p) {
    ImpedanceCurve c;
    c.frequency.assign(f.Data(), f.Data() + f.Size());
    c.magnitude.assign(m.Data(), m.Data() + m.Size());
    c.phase.assign(p.Data(), p.Data() + p.Size());
    return c;
}

}  // namespace

// The record lives in a shared_ptr shared by the dialog's reference and the changed callback, so
// it survives this function when the dialog is modeless. The callback holds set by reference, so
// set must outlive the dialog. For a modal dialog the function returns null, and the dialog is
// destroyed on return.
std::unique_ptr<CalcTSDialog> OpenCalcTSOnSet(curves::ImpedanceSet& set, CalcTSServices services, bool modal,
                                              QWidget* parent) {
    // The dialog writes into this copy; OK moves it into the set's bytes.
    auto record = std::make_shared<TSRecord>(DecodeTSRecord(set.thieleSmall));
    // Wraps the caller's callback: the edited record is encoded back into set.thieleSmall before
    // the caller is told.
    services.changed = [&set, record, changed = std::move(services.changed)] {
        set.thieleSmall = EncodeTSRecord(*record);
        if (changed) changed();
    };
    std::optional<ImpedanceCurve> loaded;
    if (set.hasLoaded) loaded = CurveOf(set.frequency, set.loadedMagnitude, set.loadedPhase);
    auto dialog = std::make_unique<CalcTSDialog>(CurveOf(set.frequency, set.magnitude, set.phase),
                                                 std::move(loaded), *record, std::move(services), parent);
    dialog->Create(modal);
    if (modal) return nullptr;
    return dialog;
}

// True only when the dialog ended with OK after a calculation.
bool RunCalcTS(ImpedanceCurve freeAir, std::optional<ImpedanceCurve> loaded, TSRecord& record,
               CalcTSServices services, QWidget* parent) {
    CalcTSDialog dialog(std::move(freeAir), std::move(loaded), record, std::move(services), parent);
    return dialog.Create(true) && dialog.Result() == 1 && dialog.Calc().Calculated();
}

}  // namespace sonbex::postprocessing

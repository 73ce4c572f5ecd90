/*
 * Dialog asking for resistors R2 and R3 that turns them into a divider ratio through DividerRatio.
 * The constructor fills both fields from the settings section, or with 4700 Ω each. accept checks
 * both values are positive, keeps the ratio, writes the values back and only then closes the
 * dialog.
 */
#include "Sonbex/Measurement/ui/CalcDivRatio.h"

#include "Platform/IPrompt.h"
#include "Platform/NumberText.h"
#include "Platform/YRegistry.h"
#include "Sonbex/Measurement/CalibrationImpedance.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace sonbex::measurement {

namespace {

constexpr const char* kSection = "Calc Divider Ratio";

double Value(const QLineEdit* e) {
    // Text that does not parse as a whole number, with point or comma as decimal mark, gives 0,
    // which accept rejects as not positive.
    const auto v = platform::ParseDoubleWhole(e->text().toStdString(), platform::DecimalMark::PointOrComma);
    return v ? *v : 0.0;
}

// Four decimals, the form in which values are shown in the fields.
QString Number(double v) { return QString::fromStdString(platform::FormatFixed(v, 4)); }

}  // namespace

CalcDivRatio::CalcDivRatio(platform::IPrompt& prompt, platform::SettingsStore* store, QWidget* parent)
    : YDial(parent), prompt_(prompt), store_(store) {
    setWindowTitle(tr(kDivRatioTitle));
    // These defaults stand when there is no store or the section cannot be opened.
    double r2 = 4700, r3 = 4700;
    if (store_) {
        platform::YRegistry reg(*store_);
        if (reg.Open(platform::SettingsSection(kSection), false)) {
            reg.ReadDouble("R2", r2);
            reg.ReadDouble("R3", r3);
        }
    }
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    r2_ = new QLineEdit(Number(r2), this);
    r3_ = new QLineEdit(Number(r3), this);
    form->addRow(tr("R2 (Ohms)"), r2_);
    form->addRow(tr("R3 (Ohms)"), r3_);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CalcDivRatio::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CalcDivRatio::reject);
}

void CalcDivRatio::accept() {
    const double r2 = Value(r2_), r3 = Value(r3_);
    // The negated test also rejects NaN; the dialog stays open with focus on the bad field.
    if (!(r2 > 0)) {
        prompt_.Show(kR2NotPositive, platform::PromptIcon::Error);
        r2_->setFocus();
        return;
    }
    if (!(r3 > 0)) {
        prompt_.Show(kR3NotPositive, platform::PromptIcon::Error);
        r3_->setFocus();
        return;
    }
    // The ratio is kept even without a store; only the saving is skipped.
    ratio_ = DividerRatio(r2, r3);
    if (store_) {
        platform::YRegistry reg(*store_);
        // Opened with creation allowed, so the first save makes the section.
        if (reg.Open(platform::SettingsSection(kSection), true)) {
            reg.WriteDouble("R2", r2);
            reg.WriteDouble("R3", r3);
        }
    }
    YDial::accept();
}

}  // namespace sonbex::measurement

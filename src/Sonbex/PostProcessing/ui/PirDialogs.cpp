/*
 * Builds the two impulse-tool dialogs on one shared OK/Cancel/Help box, where OK ends a dialog
 * only when its check passes. The filter selector maps its 0/1 method to two radio buttons and
 * reads it back from them. The extend dialog shows the length in milliseconds and, on OK, stores
 * the entered length as seconds and the fill for Seconds() and Fill().
 */
#include "Sonbex/PostProcessing/ui/PirDialogs.h"

#include "Sonbex/PostProcessing/PirTools.h"
#include "YWin/YDialogItems.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace sonbex::postprocessing {

namespace {

// OK runs accept first, and a false result leaves the dialog open so the entry can be corrected.
// Cancel ends it as rejected without any check.
QDialogButtonBox* Buttons(ywin::YDial* dialog, const std::function<bool()>& accept) {
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    QPushButton* help = box->addButton(QObject::tr("&Help"), QDialogButtonBox::HelpRole);
    QObject::connect(help, &QPushButton::clicked, dialog, [dialog] { dialog->ShowHelp(); });
    QObject::connect(box, &QDialogButtonBox::accepted, dialog, [dialog, accept] {
        if (accept()) dialog->End(QDialog::Accepted);
    });
    QObject::connect(box, &QDialogButtonBox::rejected, dialog, [dialog] { dialog->End(QDialog::Rejected); });
    return box;
}

}  // namespace

PirCleanSelector::PirCleanSelector(int method, QWidget* parent) : YDial(parent) {
    setWindowTitle(tr("Adaptive PIR Filter"));
    SetHelpTopic(kPirCleanHelpTopic);
    auto* layout = new QVBoxLayout(this);
    auto* one = ywin::WithItemId(new QRadioButton(tr("Method 1 (less agressive...)"), this), kIdPirMethod1);
    auto* two = ywin::WithItemId(new QRadioButton(tr("Method 2"), this), kIdPirMethod2);
    (method == 1 ? two : one)->setChecked(true);
    layout->addWidget(one);
    layout->addWidget(two);
    layout->addWidget(Buttons(this, [] { return true; }));
}

int PirCleanSelector::Method() const { return ywin::IsItemChecked(this, kIdPirMethod2) ? 1 : 0; }

PirExtendDialog::PirExtendDialog(int samples, double sampleRate, platform::IPrompt& prompt, QWidget* parent)
    : YDial(parent), prompt_(prompt) {
    setWindowTitle(tr("Extend/Shrink PIR"));
    SetHelpTopic(kPirExtendHelpTopic);
    auto* layout = new QFormLayout(this);
    // For example, 4800 samples at 48000 Hz give 100 ms. A sample rate that is not positive shows
    // 0.
    const double ms = sampleRate > 0.0 ? samples / sampleRate * 1000.0 : 0.0;
    layout->addRow(tr("New length (ms)"), ywin::WithItemId(new QLineEdit(this), kIdPirNewLength));
    layout->addRow(tr("Fill value (Pa)"), ywin::WithItemId(new QLineEdit(this), kIdPirFill));
    auto* original = ywin::WithItemId(new QLineEdit(this), kIdPirOriginal);
    original->setReadOnly(true);
    layout->addRow(tr("Original length (ms)"), original);
    ywin::SetItemDouble(this, kIdPirNewLength, ms, 3);
    ywin::SetItemDouble(this, kIdPirFill, 0.0, 3);
    ywin::SetItemDouble(this, kIdPirOriginal, ms, 3);
    layout->addRow(Buttons(this, [this] { return Accept(); }));
}

bool PirExtendDialog::Accept() {
    const double ms = ywin::ItemDouble(this, kIdPirNewLength).value_or(0.0);
    // The negated test also refuses NaN. Text that does not parse counts as 0 and is refused as
    // well.
    if (!(ms > 0.0)) {
        prompt_.Show(kPirLengthNotPositive, platform::PromptIcon::Error);
        return false;
    }
    seconds_ = ms / 1000.0;
    fill_ = ywin::ItemDouble(this, kIdPirFill).value_or(0.0);
    return true;
}

}  // namespace sonbex::postprocessing

/*
 * Builds the export-settings dialogs, the DialogExportChoices adapter that runs them, and
 * RunExportCommand, which curve windows use for Export, Save Limits and Save Sweep Table. Each
 * dialog fills its combo box from a static table of display texts and integer codes. OnInit
 * selects the code remembered in the settings store, and OnEnd records the chosen code after OK
 * and stores it. The dialogs run modally on the stack, and Cancel becomes false or an empty
 * optional. RunExportCommand uses the injected choices when given and these dialogs otherwise.
 */
#include "Sonbex/Curves/ui/ExportSettingsDialog.h"

#include "Platform/IPrompt.h"
#include "Platform/SettingsStore.h"
#include "Platform/YRegistry.h"
#include "Sonbex/Curves/Export.h"
#include "Sonbex/Curves/ui/FreqCurveListDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace sonbex::curves {

const std::vector<ExportSettingsDialog::Entry>& ExportSettingsDialog::Entries(Kind kind) {
    // Built once; each entry's code becomes the combo item's data. The phase codes are the
    // literals 0 to 3.
    static const std::vector<Entry> pir{{" Text (Volt)", export_code::kTextVolt},
                                        {" Text (Pa)", export_code::kTextPascal},
                                        {" PCM Wave 16 bit", export_code::kWave16},
                                        {" PCM Wave 24 bit", export_code::kWave24},
                                        {" PCM Wave 32 bit", export_code::kWave32}};
    static const std::vector<Entry> spl{
        {" Measured Phase", 0}, {" Minimum Phase", 1}, {" Excess Phase", 2}, {" No Phase", 3}};
    static const std::vector<Entry> z{{" Unloaded Impedance", export_code::kUnloaded},
                                      {" Loaded Impedance", export_code::kLoaded},
                                      {" Both Impedance Curves", export_code::kBoth}};
    // Any kind other than Pir or Spl gets the impedance table.
    return kind == Kind::Pir ? pir : kind == Kind::Spl ? spl : z;
}

const char* ExportSettingsDialog::Section(Kind kind) {
    return kind == Kind::Pir ? "Export PIR" : kind == Kind::Spl ? "Export SPL" : "Export Z";
}

const char* ExportSettingsDialog::ValueName(Kind kind) {
    return kind == Kind::Pir ? "Format" : kind == Kind::Spl ? "Phase" : "What";
}

ExportSettingsDialog::ExportSettingsDialog(Kind kind, platform::SettingsStore* store, QWidget* parent)
    : ywin::YDial(parent), kind_(kind), store_(store) {
    setObjectName(QStringLiteral("exportSettings"));
    setWindowTitle(kind == Kind::Pir ? QStringLiteral("Export Format") : QStringLiteral("Export Settings"));
    combo_ = new QComboBox(this);
    combo_->setObjectName(QStringLiteral("choice"));
    // OnInit matches each item's data against the stored value, and OnEnd reads it back.
    for (const Entry& e : Entries(kind)) combo_->addItem(QString::fromLatin1(e.text), e.code);
    auto* form = new QFormLayout;
    form->addRow(QString::fromLatin1(ValueName(kind)), combo_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("ok"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { End(QDialog::Accepted); });
    connect(buttons, &QDialogButtonBox::rejected, this, [this] { End(QDialog::Rejected); });
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

void ExportSettingsDialog::OnInit() {
    // Keeps 0 when no store is set or the value is missing; `have` then skips the search.
    std::int32_t stored = 0;
    const bool have =
        store_ && store_->GetInt(platform::SettingsSection(Section(kind_)), ValueName(kind_), stored);
    int index = 0;  // the first entry when none has the stored code
    // Looks up the stored code by item data, not by position. A stored wave-24 code in the Pir
    // table selects index 3.
    if (have)
        for (int i = 0; i < combo_->count(); ++i)
            if (combo_->itemData(i).toInt() == stored) index = i;
    combo_->setCurrentIndex(index);
}

void ExportSettingsDialog::OnEnd(int result) {
    // Cancel leaves both code_ and the stored value unchanged.
    if (result != QDialog::Accepted) return;
    code_ = combo_->currentData().toInt();
    if (store_) store_->SetInt(platform::SettingsSection(Section(kind_)), ValueName(kind_), code_);
}

bool ExportSettingsDialog::RunDialog(Kind kind, platform::SettingsStore* store, QWidget* owner, int& code) {
    // A stack dialog parented to the owner; it is gone when this returns, so the code is copied
    // out first.
    ExportSettingsDialog dialog(kind, store, owner);
    dialog.Create(true);
    if (dialog.Result() != QDialog::Accepted) return false;
    code = dialog.Code();
    return true;
}

std::optional<int> DialogExportChoices::Run(ExportSettingsDialog::Kind kind) {
    int code = 0;
    if (!ExportSettingsDialog::RunDialog(kind, store_, owner_, code)) return std::nullopt;
    return code;
}

std::optional<std::size_t> DialogExportChoices::ChooseSet(const FreqCurveList& sets) {
    // The list dialog takes a non-const list, hence the const_cast. Only the first picked index is
    // returned.
    FreqCurveListDialog dialog(const_cast<FreqCurveList&>(sets), FreqCurveListDialog::Purpose::Select,
                               owner_);
    dialog.Create(true);
    if (dialog.Result() != QDialog::Accepted || dialog.Picked().empty()) return std::nullopt;
    return dialog.Picked().front();
}

bool RunExportCommand(shell::ForwardedMessage message, CurveDocument& doc, const ExportContext& context,
                      QWidget* owner) {
    // Both the prompt and the chooser are needed by every command.
    if (!context.prompt || !context.chooser) return false;
    // Built on every call, but used only when no choices were injected. It lives until this
    // returns, so the reference in `s` stays valid.
    DialogExportChoices dialogs(context.store, owner);
    IExportChoices& choices = context.choices ? *context.choices : dialogs;
    const ExportServices s{*context.prompt, *context.chooser, choices};
    switch (message) {
        case shell::ForwardedMessage::Export:
            // Only Export checks first whether this kind of graph can be exported, and tells the
            // user when not.
            if (!CanExport(doc)) {
                context.prompt->Show(kNoExportForGraph, platform::PromptIcon::Information);
                return false;
            }
            return ExportDocument(doc, s);
        case shell::ForwardedMessage::SaveLimits:
            return SaveLimits(doc, s);
        case shell::ForwardedMessage::SaveSweepTable:
            return SaveSweepTable(doc, s);
        default:
            // Any other message writes nothing.
            return false;
    }
}

}  // namespace sonbex::curves

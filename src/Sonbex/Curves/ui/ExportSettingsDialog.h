#pragma once
// The three "Export Settings" dialogs (one combo box, OK, Cancel) and the
// export choices of the desktop program built on them:
//   Pir: "Export Format" / "Format": text in V or Pa, PCM wave 16/24/32 bit;
//   Spl: "Export Settings" / "Phase": measured, minimum, excess, no phase;
//   Z:   "Export Settings" / "What": unloaded, loaded, both curves.
// Each remembers its choice as an int32 under the settings root ("Export
// PIR" / "Format", "Export SPL" / "Phase", "Export Z" / "What"), read before
// it opens and written when it closes with OK.
// Threads: the GUI thread only.

#include "Sonbex/Curves/ExportCommands.h"
#include "Sonbex/Shell/CommandTable.h"
#include "YWin/YDial.h"

#include <vector>

class QComboBox;

namespace sonbex::platform {
class SettingsStore;
}

namespace sonbex::curves {

class ExportSettingsDialog : public ywin::YDial {
    Q_OBJECT
public:
    enum class Kind { Pir, Spl, Z };
    struct Entry {
        const char* text;
        int code;
    };
    static const std::vector<Entry>& Entries(Kind kind);
    static const char* Section(Kind kind);    // "Export PIR" ...
    static const char* ValueName(Kind kind);  // "Format" ...

    // `store` may be null (nothing remembered).
    ExportSettingsDialog(Kind kind, platform::SettingsStore* store, QWidget* parent = nullptr);
    QComboBox* Combo() const { return combo_; }
    // The chosen code after OK.
    int Code() const { return code_; }

    // Runs the dialog modally; false on Cancel.
    static bool RunDialog(Kind kind, platform::SettingsStore* store, QWidget* owner, int& code);

protected:
    void OnInit() override;
    void OnEnd(int result) override;

private:
    Kind kind_;
    platform::SettingsStore* store_;
    QComboBox* combo_;
    int code_ = 0;
};

// The export choices through these dialogs and the "Select a curve ..." list.
class DialogExportChoices : public IExportChoices {
public:
    DialogExportChoices(platform::SettingsStore* store, QWidget* owner) : store_(store), owner_(owner) {}
    std::optional<std::size_t> ChooseSet(const FreqCurveList& sets) override;
    std::optional<int> ChoosePhase() override { return Run(ExportSettingsDialog::Kind::Spl); }
    std::optional<int> ChooseImpedance() override { return Run(ExportSettingsDialog::Kind::Z); }
    std::optional<int> ChooseImpulse() override { return Run(ExportSettingsDialog::Kind::Pir); }

private:
    std::optional<int> Run(ExportSettingsDialog::Kind kind);
    platform::SettingsStore* store_;
    QWidget* owner_;
};

// What the export commands of a curve window need: where to ask, and the
// export-settings choices (null: the dialogs, remembered in the store).
struct ExportContext {
    platform::IPrompt* prompt = nullptr;
    platform::IFileChooser* chooser = nullptr;
    platform::SettingsStore* store = nullptr;
    IExportChoices* choices = nullptr;
};
// Export, Save Limits or Save Sweep Table of a curve document (the message
// says which); true when a file was written. Any window holding a curve
// document runs its export commands through this.
bool RunExportCommand(shell::ForwardedMessage message, CurveDocument& doc, const ExportContext& context,
                      QWidget* owner);

}  // namespace sonbex::curves

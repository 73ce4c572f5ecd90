/*
 * Builds the "Calibrate Impedance" and "Calibrate Linearity" dialogs and CalibrationTools, which
 * opens them and the level and microphone dialogs. Each dialog's Go takes a snapshot of the
 * settings on the GUI thread, copies its host and posts the run to its worker. There a WorkerRun
 * builds a message loop and duplex runner, status lines come back through PostToDialog, and so
 * does the outcome. CalibrationTools owns one YCalibrate that every stimulus module shares and
 * that each measurement reconfigures for its own record. It also keeps at most one modeless dialog
 * alive between calls.
 */
#include "Sonbex/Measurement/ui/CalibrationDialogs.h"

#include "Platform/MessageLoop.h"
#include "Platform/NumberText.h"
#include "Sonbex/Measurement/CalibrationRunner.h"
#include "Sonbex/Measurement/MeasLevels.h"
#include "Sonbex/Measurement/ui/LevelCalibrationWizard.h"
#include "Sonbex/Measurement/ui/MeasurementSubsystem.h"
#include "Sonbex/Measurement/ui/MicCalibratorDialog.h"
#include "Sonbex/Shell/CommandTable.h"
#include "Sonbex/Shell/ui/SonbexApp.h"
#include "Waveform/YWaveformModules.h"
#include "YWin/YDialogItems.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace sonbex::measurement {

namespace {

// Fills the series and ratio fields from the jig opening, and the ratio field from the
// calculator's OK.
QString Number(double v) { return QString::fromStdString(platform::FormatGeneral(v, 10)); }

// When ParseDoubleWhole gives no value the field counts as 0.0, so bad text reaches CheckJigEntry
// as a zero rather than as a parse error; '.' and ',' are both taken as the decimal mark.
double Value(const QLineEdit* e) {
    const auto v = platform::ParseDoubleWhole(e->text().toStdString(), platform::DecimalMark::PointOrComma);
    return v ? *v : 0.0;
}

// A run on the worker: the duplex runner on the worker's own loop, with the
// level control's preset and input routing when there is a mixer.
struct WorkerRun {
    // Built inside the worker task, so the loop, runner and levels are created and destroyed on
    // the worker thread; without a mixer the runner gets no levels.
    explicit WorkerRun(const CalibrationDialogHost& host) : runner(loop, host.devices) {
        if (host.mixer) {
            levels = std::make_unique<MixerLevels>(*host.mixer);
            runner.SetLevels(levels.get());
        }
    }
    // Must stay declared before runner: members initialise in declaration order, and the runner's
    // constructor takes this loop.
    platform::MessageLoop loop;
    DuplexCalibrationRunner runner;
    std::unique_ptr<MixerLevels> levels;
};

}  // namespace

// ---- ZCalibrationDialog

ZCalibrationDialog::ZCalibrationDialog(CalibrationDialogHost host, QWidget* parent)
    : YDial(parent), host_(std::move(host)) {
    setWindowTitle(tr(kZCalibrationTitle));
    setObjectName("id1490");
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    resistor_ = new QLineEdit(this);
    series_ = new QLineEdit(this);
    ratio_ = new QLineEdit(this);
    ywin::SetItemId(resistor_, 1491);
    ywin::SetItemId(series_, 1492);
    ywin::SetItemId(ratio_, 1493);
    form->addRow(tr("Calibration resistor (Ohms)"), resistor_);
    form->addRow(tr("Series resistor (Ohms)"), series_);
    form->addRow(tr("Divider ratio"), ratio_);
    layout->addLayout(form);
    auto* statusRow = new QHBoxLayout;
    statusRow->addWidget(new QLabel(tr("Status:"), this));
    status_ = new QLabel(tr("Idle..."), this);
    statusRow->addWidget(status_, 1);
    layout->addLayout(statusRow);
    progress_ = new QProgressBar(this);
    // A range of 0..0 makes Qt show a busy indicator; it stays hidden until Go starts a run.
    progress_->setRange(0, 0);
    progress_->setVisible(false);
    layout->addWidget(progress_);
    auto* tools = new QHBoxLayout;
    calcRatio_ = new QPushButton(tr("Calc. &Ratio"), this);
    levels_ = new QPushButton(tr("&Level's"), this);
    ywin::SetItemId(calcRatio_, 1495);
    ywin::SetItemId(levels_, 1496);
    // Disabled when the host has no openLevels callback; the click handler checks it again.
    levels_->setEnabled(bool(host_.openLevels));
    tools->addWidget(calcRatio_);
    tools->addWidget(levels_);
    tools->addStretch(1);
    layout->addLayout(tools);
    auto* buttons = new QHBoxLayout;
    go_ = new QPushButton(tr("&Go"), this);
    ywin::SetItemId(go_, 1494);
    auto* cancel = new QPushButton(tr("&Cancel"), this);
    auto* help = new QPushButton(tr("&Help"), this);
    buttons->addWidget(go_);
    buttons->addWidget(cancel);
    buttons->addWidget(help);
    layout->addLayout(buttons);
    connect(go_, &QPushButton::clicked, this, [this] { Go(); });
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
    connect(help, &QPushButton::clicked, this, [this] { ShowHelp(); });
    connect(calcRatio_, &QPushButton::clicked, this, [this] { CalcRatio(); });
    connect(levels_, &QPushButton::clicked, this, [this] {
        if (host_.openLevels) host_.openLevels();
    });
}

// Does nothing while the ratio field is disabled, which OnInit sets from the jig's ratioEditable.
// A second click raises the calculator already open. QPointer becomes null once WA_DeleteOnClose
// deletes it, and that lets a new one open. On accept, the calculator's ratio replaces the field's
// text.
void ZCalibrationDialog::CalcRatio() {
    if (!ratio_->isEnabled()) return;
    if (calculator_) {
        calculator_->raise();
        return;
    }
    calculator_ = new CalcDivRatio(host_.prompt, host_.store, this);
    calculator_->setAttribute(Qt::WA_DeleteOnClose);
    connect(calculator_, &QDialog::accepted, this,
            [this, c = calculator_] { ratio_->setText(Number(c->Ratio())); });
    calculator_->Create(host_.modalDialogs);
}

// The jig is opened from the settings in force. When it is unusable, an error is shown and the
// reject is queued, so it runs from the event loop after OnInit returns. A series value of 0 or
// less leaves that field blank.
void ZCalibrationDialog::OnInit() {
    const MeasConfig c = host_.settings.Snapshot();
    const JigOpening o = OpenJig(c);
    opened_ = o.usable;
    if (!o.usable) {
        host_.prompt.Show(kNoSupportedHardware, platform::PromptIcon::Error, platform::PromptButtons::Ok,
                          kJigErrorCaption);
        QMetaObject::invokeMethod(
            this, [this] { reject(); }, Qt::QueuedConnection);
        return;
    }
    series_->setText(o.seriesOhms > 0 ? Number(o.seriesOhms) : QString());
    ratio_->setText(Number(o.dividerRatio));
    series_->setEnabled(o.seriesEditable);
    ratio_->setEnabled(o.ratioEditable);
    calcRatio_->setEnabled(o.ratioEditable);
}

// The order resistor, series, ratio matches fields[] in Go, so CheckJigEntry's field index 0, 1 or
// 2 focuses the right box.
JigEntry ZCalibrationDialog::Entry() const { return {Value(resistor_), Value(series_), Value(ratio_)}; }

// The entry is checked on the GUI thread before anything runs. host_ is copied so the worker task
// carries its own host. The worker's status strings are re-posted to the dialog because status_
// may only be touched on the GUI thread.
void ZCalibrationDialog::Go() {
    const JigEntry entry = Entry();
    MeasConfig config = host_.settings.Snapshot();
    int field = 0;
    if (const std::string why = CheckJigEntry(config, entry, &field); !why.empty()) {
        host_.prompt.Show(why, platform::PromptIcon::Warning);
        QLineEdit* fields[] = {resistor_, series_, ratio_};
        fields[field]->setFocus();
        return;
    }
    go_->setEnabled(false);
    progress_->setVisible(true);
    status_->setText(tr("Measuring..."));
    CalibrationDialogHost host = host_;
    PostToWorker([this, host, config, entry]() mutable {
        WorkerRun run(host);
        const YZCalibration jig(host.folder);
        const auto result =
            jig.Run(run.runner, host.modules, config, entry, host.prompt, [this](const std::string& s) {
                PostToDialog([this, s] { status_->setText(QString::fromStdString(s)); });
            });
        PostToDialog([this, result, entry] { Finished(result, entry); });
    });
}

// The entry is stored and marked changed whether or not the jig measured. Only a measured result
// closes the dialog; otherwise Go is enabled again for another try.
void ZCalibrationDialog::Finished(const YZCalibration::Result& result, const JigEntry& entry) {
    progress_->setVisible(false);
    go_->setEnabled(true);
    // The entered series resistor (and ratio) are kept in the record.
    StoreJigEntry(host_.settings.Edit(), entry);
    host_.settings.MarkChanged();
    if (result.measured) accept();
}

// ---- LinearityDialog

LinearityDialog::LinearityDialog(CalibrationDialogHost host, YCalibrate& calibrate, QWidget* parent)
    : YDial(parent), host_(std::move(host)), calibrate_(calibrate) {
    setWindowTitle(tr(kLinearityTitle));
    auto* layout = new QVBoxLayout(this);
    auto* statusRow = new QHBoxLayout;
    statusRow->addWidget(new QLabel(tr("Status:"), this));
    status_ = new QLabel(tr("Idle..."), this);
    statusRow->addWidget(status_, 1);
    layout->addLayout(statusRow);
    auto* buttons = new QHBoxLayout;
    go_ = new QPushButton(tr("Go"), this);
    auto* cancel = new QPushButton(tr("&Cancel"), this);
    buttons->addWidget(go_);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(go_, &QPushButton::clicked, this, [this] { Go(); });
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
}

// There is no entry to check. The worker drives the tools' shared linearity calibration through
// calibrate_. Only Outcome::Done accepts; any other outcome leaves the dialog open with Go
// enabled.
void LinearityDialog::Go() {
    go_->setEnabled(false);
    const MeasConfig config = host_.settings.Snapshot();
    CalibrationDialogHost host = host_;
    PostToWorker([this, host, config] {
        WorkerRun run(host);
        const auto outcome =
            calibrate_.Run(run.runner, host.modules, config, host.prompt, [this](const std::string& s) {
                PostToDialog([this, s] { status_->setText(QString::fromStdString(s)); });
            });
        PostToDialog([this, outcome] {
            go_->setEnabled(true);
            if (outcome == YCalibrate::Outcome::Done) accept();
        });
    });
}

// ---- CalibrationTools

CalibrationTools::CalibrationTools(MeasurementSubsystem& measurement, platform::IPrompt& prompt,
                                   std::filesystem::path folder)
    : measurement_(measurement), prompt_(prompt), folder_(std::move(folder)), linearity_(folder_) {
    // Every listed module gets linearity_ as its shared object; the destructor sets them back to
    // null.
    std::vector<IWaveform*> all;
    measurement_.Modules().List(all, -1, false);
    for (IWaveform* m : all) m->SetShared(&linearity_);
    // Every measurement hands its modules the linearity correction of its
    // own hardware setting (none when the record does not ask for it).
    measurement_.SetCalibrationSource([this](const MeasConfig& c) -> ICalibration* {
        // One object serves all measurements, so its configuration is always that of the most
        // recent record passed in.
        linearity_.Configure(c);
        return &linearity_;
    });
    shell::SonbexApp& app = measurement_.App();
    // The sheet's hooks exist once the settings are loaded; the correction
    // in force follows the loaded record from then on.
    app.AddStartupStep(shell::SonbexApp::StartupStage::SettingsLoaded, [this] { InstallHooks(); });
    // Unlike the sheet's hooks, the microphone command is registered at once.
    app.SetCommandHandler(shell::cmd::kMicCalibrator, [this] { CalibrateMicrophone(); });
}

// Returns when the sheet has no hooks. Otherwise linearity_ is first configured from the loaded
// record, then the four hooks are pointed at this object.
void CalibrationTools::InstallHooks() {
    if (!measurement_.HasHooks()) return;
    linearity_.Configure(measurement_.Settings().Snapshot());
    MeasSettingsHooks& hooks = measurement_.Hooks();
    hooks.calibrateImpedance = [this] { CalibrateImpedance(); };
    hooks.calibrateLinearity = [this] { CalibrateLinearity(); };
    hooks.calibrateLevels = [this] { CalibrateLevels(); };
    hooks.linearityExists = [this] {
        const MeasConfig c = measurement_.Settings().Snapshot();
        // The sheet asks whenever the hardware page changes: the correction
        // in force follows the record's switch and hardware setting.
        linearity_.Configure(c);
        // Both Exists variants must hold for the sheet to see a linearity calibration.
        return linearity_.Exists(c, true) && linearity_.Exists(c, false);
    };
}

// Undoes the constructor in a set order. The open dialog is closed first, stopping its worker,
// which may still use linearity_. Then modules, calibration source and hooks are detached, so
// nothing calls into this object after it is gone.
CalibrationTools::~CalibrationTools() {
    CloseDialog();
    std::vector<IWaveform*> all;
    measurement_.Modules().List(all, -1, false);
    for (IWaveform* m : all) m->SetShared(nullptr);
    measurement_.SetCalibrationSource(nullptr);
    if (measurement_.HasHooks()) {
        MeasSettingsHooks& hooks = measurement_.Hooks();
        hooks.calibrateImpedance = nullptr;
        hooks.calibrateLinearity = nullptr;
        hooks.calibrateLevels = nullptr;
        hooks.linearityExists = nullptr;
    }
}

// Built fresh for each dialog. openLevels captures the app by reference and runs its kLevels
// command.
CalibrationDialogHost CalibrationTools::Host() {
    shell::SonbexApp& app = measurement_.App();
    CalibrationDialogHost host{measurement_.Settings(), measurement_.Modules(), measurement_.Devices(),
                               prompt_, folder_};
    host.mixer = measurement_.Mixer();
    host.chooser = &app.FileChooser();
    host.store = &app.Store();
    host.openLevels = [&app] { app.ExecuteCommand(shell::cmd::kLevels); };
    host.modalDialogs = app.ModalDialogs();
    return host;
}

// Any previous dialog is closed first. In modeless mode a dialog that fails to start is destroyed
// at return; a started one is kept in dialog_. Either way the result is false, so callers skip
// their after-run steps. The modal branch returns true however the dialog ended, and its worker is
// stopped before the dialog is destroyed.
bool CalibrationTools::Run(std::unique_ptr<ywin::YDial> dialog, const char* threadName) {
    CloseDialog();
    if (!measurement_.App().ModalDialogs()) {
        // Tests drive the dialog themselves while it stays open.
        if (!dialog->RunOnThread(prompt_, false, threadName)) return false;
        dialog_ = std::move(dialog);
        return false;
    }
    dialog->RunOnThread(prompt_, true, threadName);
    dialog->StopWorker();
    return true;
}

// An open dialog is ended as Rejected before its worker is stopped and the dialog is freed.
void CalibrationTools::CloseDialog() {
    if (!dialog_) return;
    if (dialog_->IsOpen()) dialog_->End(QDialog::Rejected);
    dialog_->StopWorker();
    dialog_.reset();
}

void CalibrationTools::CalibrateImpedance() {
    Run(std::make_unique<ZCalibrationDialog>(Host()), "Calibrate Z");
}

// After a modal run, linearity_ is configured again from the settings in force.
void CalibrationTools::CalibrateLinearity() {
    if (Run(std::make_unique<LinearityDialog>(Host(), linearity_), "Calibrate Lin"))
        linearity_.Configure(measurement_.Settings().Snapshot());
}

// Without a mixer nothing opens, since the wizard works through it.
void CalibrationTools::CalibrateLevels() {
    if (measurement_.Mixer()) Run(std::make_unique<LevelCalibrationWizard>(Host()), "Calibrate Levels");
}

void CalibrationTools::CalibrateMicrophone() {
    Run(std::make_unique<MicCalibratorDialog>(Host()), "Mic Calibrator");
}

}  // namespace sonbex::measurement

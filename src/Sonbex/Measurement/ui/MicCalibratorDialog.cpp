/*
 * Runs the microphone calibration dialog. The reference file and typed sensitivity go into the
 * YMicCalibrator. Go measures on a worker thread, with a message loop, runner and optional mixer
 * levels built there, and Measured reports back on the dialog through PostToDialog. busy_ spans Go
 * to Measured, and Refresh, called after each step, enables Load, Go and Save from busy_, opened_
 * and the calibrator's reference and result. OnInit checks the settings and closes the dialog when
 * they rule out a calibration.
 */
#include "Sonbex/Measurement/ui/MicCalibratorDialog.h"

#include "Platform/IFileChooser.h"
#include "Platform/IPrompt.h"
#include "Platform/MessageLoop.h"
#include "Platform/NumberText.h"
#include "Sonbex/Measurement/CalibrationRunner.h"
#include "Sonbex/Measurement/MeasLevels.h"
#include "Waveform/YWaveformModules.h"
#include "YWin/YDialogItems.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace sonbex::measurement {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

MicCalibratorDialog::MicCalibratorDialog(CalibrationDialogHost host, QWidget* parent)
    : YDial(parent), host_(std::move(host)) {
    setWindowTitle(tr(kMicCalibratorTitle));
    SetHelpTopic(609);  // the command's page
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    auto* fileRow = new QHBoxLayout;
    reference_ = new QLineEdit(this);
    reference_->setReadOnly(true);
    load_ = new QPushButton(tr("&Load..."), this);
    fileRow->addWidget(reference_, 1);
    fileRow->addWidget(load_);
    form->addRow(tr("Reference microphone"), fileRow);
    sensitivity_ = new QLineEdit(this);
    ywin::SetItemId(sensitivity_, 1601);
    form->addRow(tr("Ref. sensitivity (mV/Pa)"), sensitivity_);
    layout->addLayout(form);
    result_ = new QLabel(tr("Idle..."), this);
    result_->setWordWrap(true);
    layout->addWidget(result_);
    auto* buttons = new QHBoxLayout;
    go_ = new QPushButton(tr("Go"), this);
    save_ = new QPushButton(tr("Save"), this);
    auto* close = new QPushButton(tr("&Close"), this);
    auto* help = new QPushButton(tr("&Help"), this);
    for (QPushButton* b : {go_, save_, close, help}) buttons->addWidget(b);
    layout->addLayout(buttons);
    connect(load_, &QPushButton::clicked, this, [this] { LoadReference(); });
    connect(go_, &QPushButton::clicked, this, [this] { Go(); });
    connect(save_, &QPushButton::clicked, this, [this] { Save(); });
    connect(close, &QPushButton::clicked, this, [this] { reject(); });
    connect(help, &QPushButton::clicked, this, [this] { ShowHelp(); });
    // This runs before OnInit, so Go stays disabled until the settings check sets opened_.
    Refresh();
}

void MicCalibratorDialog::OnInit() {
    const std::string why = CheckMicCalibratorSettings(host_.settings.Snapshot());
    opened_ = why.empty();
    if (!opened_) {
        host_.prompt.Show(why, platform::PromptIcon::Error);
        // The reject is queued so the dialog closes from the event loop after OnInit has returned,
        // not inside it.
        QMetaObject::invokeMethod(
            this, [this] { reject(); }, Qt::QueuedConnection);
    }
    Refresh();
}

void MicCalibratorDialog::Refresh() {
    load_->setEnabled(!busy_ && host_.chooser);
    go_->setEnabled(!busy_ && opened_ && calibrator_.Reference().has_value());
    save_->setEnabled(!busy_ && calibrator_.Result().has_value());
}

bool MicCalibratorDialog::LoadReference(std::optional<std::filesystem::path> file) {
    if (busy_) return false;
    if (!file && host_.chooser) file = host_.chooser->OpenFile(kMicOpenTitle, kMicOpenFilter);
    if (!file) return false;
    const auto typed =
        platform::ParseDoubleWhole(sensitivity_->text().toStdString(), platform::DecimalMark::PointOrComma);
    // The typed sensitivity serves a file that states none.
    const double sensitivity = typed && *typed > 0 ? *typed / 1000.0 : 0.0;
    const std::string why =
        calibrator_.LoadReference(*file, host_.settings.Snapshot().SampleRate(), sensitivity);
    if (!why.empty()) {
        host_.prompt.Show(why, platform::PromptIcon::Error);
        Refresh();
        return false;
    }
    reference_->setText(Q(file->filename().string()));
    // The field then shows the sensitivity in force, back in mV/Pa with two decimals; 0.0125 V/Pa
    // shows as 12.50.
    sensitivity_->setText(Q(platform::FormatFixed(calibrator_.Reference()->sensitivity * 1000.0, 2)));
    Refresh();
    return true;
}

void MicCalibratorDialog::Go() {
    if (busy_ || !opened_ || !calibrator_.Reference()) return;
    // The question about the unsaved result is asked here, where the file
    // chooser may be shown; the calibrator then does not ask again.
    if (!calibrator_.Saved() && calibrator_.Result()) {
        if (host_.prompt.Show(kMicUnsaved, platform::PromptIcon::Question, platform::PromptButtons::YesNo) ==
            platform::PromptAnswer::Yes)
            Save();
        calibrator_.ForgetUnsaved();
    }
    busy_ = true;
    result_->setText(tr("Measuring..."));
    Refresh();
    const MeasConfig config = host_.settings.Snapshot();
    // host_ and the settings snapshot are copied into the task, so calibrator_ is the only state
    // the worker shares with the dialog. busy_ keeps every button that touches it disabled until
    // Measured.
    PostToWorker([this, host = host_, config] {
        platform::MessageLoop loop;
        DuplexCalibrationRunner runner(loop, host.devices);
        // Mixer levels are built only when the host has a mixer; otherwise the runner is given
        // none.
        std::unique_ptr<MixerLevels> levels;
        if (host.mixer) {
            levels = std::make_unique<MixerLevels>(*host.mixer);
            runner.SetLevels(levels.get());
        }
        const bool ok = calibrator_.Go(runner, host.modules, config, host.prompt);
        PostToDialog([this, ok] { Measured(ok); });
    });
}

void MicCalibratorDialog::Measured(bool ok) {
    busy_ = false;
    if (ok && calibrator_.Result())
        result_->setText(
            tr("New microphone: %1 mV/Pa at %2 Hz")
                .arg(Q(platform::FormatFixed(calibrator_.Result()->sensitivity * 1000.0, 2)))
                .arg(Q(platform::FormatFixed(
                    calibrator_.Result()->frequency[std::size_t(calibrator_.OneKilohertzIndex())], 0))));
    else
        result_->setText(tr("Idle..."));
    Refresh();
}

bool MicCalibratorDialog::Save(std::optional<std::filesystem::path> file) {
    if (busy_ || !calibrator_.Result()) return false;
    // With no file given, the chooser proposes the .DAT extension; without a chooser the save is
    // refused.
    if (!file && host_.chooser) file = host_.chooser->SaveFile(kMicSaveTitle, kMicSaveFilter, {}, ".DAT");
    if (!file) return false;
    if (!calibrator_.Save(*file)) {
        host_.prompt.Show(kMicSaveFailed, platform::PromptIcon::Error);
        return false;
    }
    // After a failed save the result is kept, so Save stays available for another try.
    Refresh();
    return true;
}

}  // namespace sonbex::measurement

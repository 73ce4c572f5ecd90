/*
 * Runs the sound card's level calibration as a stack of pages: setup, three output steps, input
 * gain and final. The GUI side switches pages and gates its buttons through busy_ while a worker
 * task is pending. Work holds the loop, runner and guide and is shared by shared_ptr with every
 * posted task. Next on the setup page creates Work and starts the guide. Each step's reading ends
 * that step's held tone, is handed to the guide, and the next step plays; after the third step the
 * input gain is measured. Finish writes the fit's fields into the record, and ending the dialog
 * early cancels the guide.
 */
#include "Sonbex/Measurement/ui/LevelCalibrationWizard.h"

#include "Platform/IPrompt.h"
#include "Platform/MessageLoop.h"
#include "Platform/NumberText.h"
#include "Sonbex/Measurement/CalibrationLinearity.h"
#include "Sonbex/Measurement/CalibrationRunner.h"
#include "YWin/YDialogItems.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <atomic>

namespace sonbex::measurement {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Labels are translated and word-wrapped; an empty text makes the status labels filled in later.
QLabel* Text(const char* text, QWidget* parent) {
    auto* label = new QLabel(QObject::tr(text), parent);
    label->setWordWrap(true);
    return label;
}

}  // namespace

// Everything the worker thread touches. The runner's tones end early when
// the wizard is cancelled, or, while the test signal is only kept playing
// for the voltmeter, when the user goes on.
struct LevelCalibrationWizard::Work {
    // The runner's stop test ends a tone on abort. While a step's signal is only being held, it
    // also ends the tone once the user has entered a reading: holdStop alone does nothing while
    // holding is false.
    Work(YMixer& mixer, IWaveBackend& devices, CalibrationCard c)
        : card(std::move(c)),
          runner(loop, devices, [this] { return abort.load() || (holding.load() && holdStop.load()); }),
          guide(mixer, runner, card) {}

    // Declaration order matters: the runner's stop test reads the atomics, and guide takes the
    // runner and card, so all of them must be constructed first.
    platform::MessageLoop loop;
    CalibrationCard card;
    std::atomic<bool> abort{false}, holding{false}, holdStop{false};
    DuplexCalibrationRunner runner;
    CalSoundcardGuide guide;
};

LevelCalibrationWizard::LevelCalibrationWizard(CalibrationDialogHost host, QWidget* parent)
    : YDial(parent), host_(std::move(host)) {
    setWindowTitle(tr(kLevelWizardTitle));
    SetHelpTopic(1490);  // the calibrations' page
    auto* layout = new QVBoxLayout(this);
    title_ = new QLabel(this);
    QFont bold = title_->font();
    bold.setBold(true);
    title_->setFont(bold);
    layout->addWidget(title_);
    pages_ = new QStackedWidget(this);
    layout->addWidget(pages_, 1);

    // Pages are added in Page order: setup 0, steps 1 to 3, input gain 4, final 5. CurrentPage and
    // ShowPage rely on this.
    auto* setup = new QWidget(pages_);
    auto* setupLayout = new QVBoxLayout(setup);
    setupLayout->addWidget(Text(kLevelStep1Text, setup));
    setupLayout->addWidget(Text(kLevelSignalNote, setup));
    setupLayout->addStretch(1);
    pages_->addWidget(setup);

    for (int step = 0; step < 3; ++step) {
        auto* page = new QWidget(pages_);
        auto* pageLayout = new QVBoxLayout(page);
        pageLayout->addWidget(Text(kLevelSignalNote, page));
        auto* form = new QFormLayout;
        volts_[step] = new QLineEdit(page);
        // Stays disabled until StepPlayed reports the step's signal playing.
        volts_[step]->setEnabled(false);
        ywin::SetItemId(volts_[step], 1500 + step);
        form->addRow(tr(kLevelEnterVolts), volts_[step]);
        pageLayout->addLayout(form);
        stepStatus_[step] = Text("", page);
        pageLayout->addWidget(stepStatus_[step]);
        pageLayout->addStretch(1);
        pages_->addWidget(page);
        connect(volts_[step], &QLineEdit::returnPressed, this, [this] { Next(); });
    }

    auto* gain = new QWidget(pages_);
    auto* gainLayout = new QVBoxLayout(gain);
    gainLayout->addWidget(Text(kLevelInputGainText, gain));
    gainStatus_ = Text("", gain);
    gainLayout->addWidget(gainStatus_);
    gainLayout->addStretch(1);
    pages_->addWidget(gain);

    auto* fin = new QWidget(pages_);
    auto* finForm = new QFormLayout(fin);
    const char* labels[] = {kLevelMaxOutput, kLevelAveragedGain, kLevelStepSize};
    for (int i = 0; i < 3; ++i) {
        // final_[0..2] are filled in InputGainMeasured with the output reference, input gain and
        // step size, in that order.
        final_[i] = new QLineEdit(fin);
        final_[i]->setReadOnly(true);
        finForm->addRow(tr(labels[i]), final_[i]);
    }
    pages_->addWidget(fin);

    auto* buttons = new QHBoxLayout;
    next_ = new QPushButton(tr("&Next >"), this);
    finish_ = new QPushButton(tr("&Finish"), this);
    auto* cancel = new QPushButton(tr("Cancel"), this);
    auto* help = new QPushButton(tr("&Help"), this);
    buttons->addStretch(1);
    for (QPushButton* b : {next_, finish_, cancel, help}) buttons->addWidget(b);
    layout->addLayout(buttons);
    connect(next_, &QPushButton::clicked, this, [this] { Next(); });
    connect(finish_, &QPushButton::clicked, this, [this] { Finish(); });
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
    connect(help, &QPushButton::clicked, this, [this] { ShowHelp(); });
    ShowPage(kSetup);
}

LevelCalibrationWizard::~LevelCalibrationWizard() = default;

int LevelCalibrationWizard::CurrentPage() const { return pages_->currentIndex(); }

void LevelCalibrationWizard::OnInit() { ShowPage(kSetup); }

// For example, page kHalfStep (2) takes the title LevelStepTitle(1). Next is enabled only on the
// setup and step pages, when idle and with a mixer; Finish only on the final page when idle.
void LevelCalibrationWizard::ShowPage(int page) {
    pages_->setCurrentIndex(page);
    std::string title = kLevelSetupTitle;
    if (page >= kFullStep && page <= kQuarterStep) title = LevelStepTitle(page - kFullStep);
    if (page == kInputGainPage) title = kLevelInputGainTitle;
    if (page == kFinalPage) title = kLevelFinalTitle;
    title_->setText(tr(title.c_str()));
    next_->setEnabled(!busy_ && page <= kQuarterStep && host_.mixer);
    finish_->setEnabled(!busy_ && page == kFinalPage);
}

// On the setup page, the mixer is switched to the record's hardware before Work is built. Begin is
// posted ahead of the first step's task. On a step page, the reading must parse and be positive
// and finite; "0,5" counts as 0.5, while "0", "-1" and NaN are refused. The gain and final pages
// ignore Next.
void LevelCalibrationWizard::Next() {
    const int page = CurrentPage();
    if (busy_ || !host_.mixer) return;
    if (page == kSetup) {
        const MeasConfig config = host_.settings.Snapshot();
        // The mixer works on the devices and input line of the settings in force.
        host_.mixer->SetHardware(MixerHardwareOf(config, host_.mixer->Hardware()));
        work_ = std::make_shared<Work>(*host_.mixer, host_.devices, CalibrationCardOf(config));
        begun_ = true;
        PostToWorker([w = work_] { w->guide.Begin(); });
        PlayStep(0);
        return;
    }
    if (page < kFullStep || page > kQuarterStep) return;
    const int step = page - kFullStep;
    const auto v =
        platform::ParseDoubleWhole(volts_[step]->text().toStdString(), platform::DecimalMark::PointOrComma);
    if (!v || !(*v > 0) || !std::isfinite(*v)) {
        stepStatus_[step]->setText(tr(kLevelEnterVolts));
        volts_[step]->setFocus();
        return;
    }
    // Set on the GUI thread: it ends the hold loop of the step just read, and through the runner's
    // stop test the tone in progress too.
    work_->holdStop = true;  // the test signal of this step may end now
    PostToWorker([w = work_, step, volts = *v] { w->guide.EnterVolts(step, volts); });
    if (step < 2)
        PlayStep(step + 1);
    else
        MeasureInputGain();
}

// The worker clears holdStop first, so the stop from the previous reading cannot end this step.
// The result is posted before the hold loop starts, which lets the reading field open while the
// same tone keeps repeating. The loop stops once holdStop or abort is set, or when Tone returns
// false.
void LevelCalibrationWizard::PlayStep(int step) {
    busy_ = true;
    ShowPage(kFullStep + step);
    volts_[step]->setEnabled(false);
    stepStatus_[step]->setText(tr(kLevelPlaying));
    PostToWorker([this, w = work_, step] {
        w->holdStop = false;
        std::string error;
        const bool ok = w->guide.PlayStep(step, error);
        PostToDialog([this, step, ok, error] { StepPlayed(step, ok, error); });
        if (!ok) return;
        // The same signal at the same setting goes on until the reading is in.
        w->holding = true;
        while (!w->holdStop && !w->abort) {
            std::array<double, 2> rms{};
            std::string ignored;
            if (!w->runner.Tone(1000.0, 1.0, 1.0, w->card, rms, ignored)) break;
        }
        w->holding = false;
    });
}

void LevelCalibrationWizard::StepPlayed(int step, bool ok, const std::string& error) {
    busy_ = false;
    if (!ok) return Failed(error);
    stepStatus_[step]->setText(tr(kLevelReadMeter));
    volts_[step]->setEnabled(true);
    volts_[step]->setFocus();
    ShowPage(kFullStep + step);
}

// With no input control the user is told, but the gain measurement still runs.
void LevelCalibrationWizard::MeasureInputGain() {
    busy_ = true;
    ShowPage(kInputGainPage);
    if (!work_->guide.HasInputControl())
        host_.prompt.Show(kLevelNoInputControl, platform::PromptIcon::Information);
    PostToWorker([this, w = work_] {
        std::string error;
        const bool ok = w->guide.CalibrateInputGain(error);
        const LevelFit fit = w->guide.Fit();
        PostToDialog([this, ok, error, fit] { InputGainMeasured(ok, error, fit); });
    });
}

// An empty message means the run was cancelled and the wizard is ending, so the final page is not
// shown. Finish is set from fit.ok after ShowPage, so a failed fit keeps it disabled even though
// ShowPage enabled it.
void LevelCalibrationWizard::InputGainMeasured(bool ok, const std::string& error, const LevelFit& fit) {
    busy_ = false;
    if (!ok) {
        // Without the input page the gain comes from the output steps' loop-back.
        const std::string message = LevelRunMessage(error);
        if (message.empty()) return;  // cancelled: the wizard is ending
        gainStatus_->setText(Q(message));
        host_.prompt.Show(message, platform::PromptIcon::Error);
    }
    final_[0]->setText(Q(platform::FormatFixed(fit.outputVoltageReference, 4)));
    final_[1]->setText(Q(platform::FormatFixed(fit.inputGain, 4)));
    final_[2]->setText(Q(platform::FormatFixed(fit.stepDb, 4)));
    ShowPage(kFinalPage);
    finish_->setEnabled(fit.ok);
}

// The settings snapshot is captured by value, and mutable lets guide.Finish write into that copy;
// the copy then comes back to Finished.
void LevelCalibrationWizard::Finish() {
    if (busy_ || CurrentPage() != kFinalPage || !work_) return;
    busy_ = true;
    ShowPage(kFinalPage);
    PostToWorker([this, w = work_, config = host_.settings.Snapshot()]() mutable {
        const bool ok = w->guide.Finish(config);
        PostToDialog([this, ok, config] { Finished(ok, config); });
    });
}

// On failure the final page stays open for another Finish. finished_ is set before accept, so
// OnEnd does not cancel a stored calibration.
void LevelCalibrationWizard::Finished(bool ok, const MeasConfig& result) {
    busy_ = false;
    if (!ok) {
        ShowPage(kFinalPage);
        host_.prompt.Show(kLinearitySaveFailed, platform::PromptIcon::Error);
        return;
    }
    // Only the calibration's values: the record may have changed meanwhile.
    MeasConfig& c = host_.settings.Edit();
    for (std::size_t o : {off::kLevelVoltRef, off::kInputFullScale, off::kLevelThird})
        c.SetF64(o, result.F64(o));
    c.SetI32(off::kLevelMixer, result.I32(off::kLevelMixer));
    c.Set(kHwCalibratedLevel, result.Has(kHwCalibratedLevel));
    host_.settings.MarkChanged();
    finished_ = true;
    accept();
}

// An empty message shows no prompt, but the wizard is still rejected.
void LevelCalibrationWizard::Failed(const std::string& error) {
    const std::string message = LevelRunMessage(error);
    if (!message.empty()) host_.prompt.Show(message, platform::PromptIcon::Error);
    reject();
}

// Runs for any end once the wizard has begun and has not finished. abort is set first, so the held
// or playing tone stops and the worker reaches Cancel. begun_ is cleared so a later end does not
// cancel twice.
void LevelCalibrationWizard::OnEnd(int result) {
    if (begun_ && !finished_ && work_) {
        // The running tone ends, then the calibration moved aside comes back.
        work_->abort = true;
        PostToWorker([w = work_] { w->guide.Cancel(); });
    }
    begun_ = false;
    (void)result;
}

}  // namespace sonbex::measurement

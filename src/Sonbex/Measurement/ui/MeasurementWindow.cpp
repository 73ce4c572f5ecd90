/*
 * Builds and drives the measurement window. The constructor lays out either the small
 * progress-only window or the full one with title, description, status line and buttons. Go packs
 * a MeasureRequest from a fresh settings snapshot and the services, then posts MeasRun::Run to the
 * worker thread. The run's status, progress and end come back as queued calls guarded by a
 * QPointer, so a destroyed window ignores them. running_ spans Go to OnEnded; while it is set,
 * Cancel, close and Escape only request the stop, and the window closes itself in OnEnded.
 */
#include "Sonbex/Measurement/ui/MeasurementWindow.h"

#include "Platform/IPrompt.h"
#include "Platform/SettingsStore.h"
#include "Platform/YRegistry.h"
#include "Sonbex/Measurement/MeasRun.h"
#include "Sonbex/Measurement/YStdAnalyzer.h"
#include "Sonbex/Shell/GlobalConfig.h"
#include "Sonbex/Shell/ui/SonbexApp.h"
#include "Waveform/YWaveformModules.h"
#include "YLib/YText.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace sonbex::measurement {

namespace {
constexpr int kHelpTopic = 2370;
constexpr const char* kPositionSection = "Measurement";
constexpr const char* kPositionX = "Mini Screen X Pos";
constexpr const char* kPositionY = "Mini Screen Y Pos";
// Title and description text is held as Windows-1252 and converted to UTF-8 before it reaches Qt.
QString FromSystem(const std::string& s) { return QString::fromStdString(Utf8FromWindows1252(s)); }
}  // namespace

// Clamps each coordinate so the window's far edge stays on the screen; std::max keeps the upper
// bound no lower than the lower one, as std::clamp requires, for a window larger than the screen.
// Example: a 1920-wide screen from x 0 and a 126-wide window at x 1900 give the bound 1919 - 126 +
// 1 = 1794, so x becomes 1794.
QPoint YMeasurement::OnScreen(QPoint p, QSize size, const QRect& screen) {
    if (screen.isEmpty()) return p;
    const int x =
        std::clamp(p.x(), screen.left(), std::max(screen.left(), screen.right() - size.width() + 1));
    const int y =
        std::clamp(p.y(), screen.top(), std::max(screen.top(), screen.bottom() - size.height() + 1));
    return {x, y};
}

YMeasurement::YMeasurement(YMeasurementServices services, bool small, const std::string& title,
                           QWidget* parent)
    : QDialog(parent),
      services_(std::move(services)),
      small_(small),
      title_(title),
      worker_("Measurement", 0x80000) {
    // Closing only hides the window, so Runs() and Status() stay readable and deletion stays with
    // its owner.
    setAttribute(Qt::WA_DeleteOnClose, false);
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QString::number(kProgressId));
    progress_->setRange(0, 1);
    progress_->setValue(0);
    progress_->setTextVisible(false);
    if (small_) {
        setWindowTitle(QStringLiteral("Measurement"));
        setWindowFlag(Qt::Tool);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(2, 2, 2, 2);
        layout->addWidget(progress_);
        resize(126, 24);
        // Where it was last, else below the frame's top left corner; never
        // off the screen.
        QPoint at(0, 70);
        if (parent) at = parent->mapToGlobal(QPoint(0, 0)) + QPoint(0, 70);
        // The out-of-range start values keep the default when a key is missing; a stored place is
        // used only when both keys read and both are at least -500.
        std::int32_t x = -99999, y = -99999;
        if (services_.app) {
            const std::string section = platform::SettingsSection(kPositionSection);
            if (services_.app->Store().GetInt(section, kPositionX, x) &&
                services_.app->Store().GetInt(section, kPositionY, y) && x >= -500 && y >= -500)
                at = QPoint(x, y);
        }
        const QScreen* screen =
            parent && parent->screen() ? parent->screen() : QGuiApplication::primaryScreen();
        move(OnScreen(at, size(), screen ? screen->availableGeometry() : QRect()));
        // The small window returns here, so titleEdit_, description_, status_ and the buttons stay
        // null and every later use checks them; progress_ is the only widget both layouts have.
        return;
    }
    setWindowTitle(QStringLiteral("New Measurement"));
    auto* layout = new QVBoxLayout(this);
    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(new QLabel(QStringLiteral("Title"), this));
    titleEdit_ = new QLineEdit(this);
    titleEdit_->setObjectName(QString::number(kTitleId));
    titleEdit_->setMaxLength(255);
    titleEdit_->setText(title.empty() ? QStringLiteral("Untitled") : FromSystem(title));
    titleRow->addWidget(titleEdit_);
    layout->addLayout(titleRow);
    description_ = new QPlainTextEdit(this);
    description_->setObjectName(QString::number(kDescriptionId));
    description_->setReadOnly(true);
    description_->setMaximumHeight(70);
    layout->addWidget(description_);
    layout->addWidget(progress_);
    status_ = new QLabel(QStringLiteral("Waiting..."), this);
    status_->setObjectName(QString::number(kStatusId));
    layout->addWidget(status_);
    auto* buttons = new QHBoxLayout;
    go_ = new QPushButton(QStringLiteral("Go"), this);
    go_->setDefault(true);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    help_ = new QPushButton(QStringLiteral("Help"), this);
    buttons->addWidget(go_);
    buttons->addWidget(cancel_);
    buttons->addWidget(help_);
    layout->addLayout(buttons);
    connect(go_, &QPushButton::clicked, this, [this] { Go(); });
    connect(cancel_, &QPushButton::clicked, this, [this] { Stop(); });
    connect(help_, &QPushButton::clicked, this, [this] {
        if (services_.app) services_.app->ShowHelpTopic(kHelpTopic);
    });

    // " Stimulus: <name>\r\n\r\n Analyzer: <type>"
    const MeasConfig s = services_.settings ? services_.settings() : MeasConfig();
    std::string stimulus = "<Unknown>";
    if (services_.modules)
        if (IWaveform* m = services_.modules->Find(s.ModuleId())) stimulus = m->GetName();
    description_->setPlainText(FromSystem(" Stimulus: " + stimulus + "\r\n\r\n Analyzer: " +
                                          TypeText(s.MeasurementType(), s.Has(kAnaSymmetricPolar))));
    status_->setText(QString::fromLatin1(kStatusIdle));
}

YMeasurement::~YMeasurement() {
    // Pumps events for up to 10 s so the worker's queued calls, including the OnEnded that clears
    // running_, are served before the worker thread is stopped.
    if (running_ && run_) {
        run_->RequestStop();
        // The worker may be handing a data set to the frame: serve it.
        QDeadlineTimer deadline(10000);
        while (running_ && !deadline.hasExpired()) QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    worker_.Stop();
}

bool YMeasurement::Prepare() {
    const MeasConfig s = services_.settings ? services_.settings() : MeasConfig();
    const int type = s.MeasurementType();
    // The question is asked only for the types from kTypeImpedance to kTypeDeltaCompliance, and
    // only when the check and the app are both provided; any answer but Yes cancels.
    if (type >= kTypeImpedance && type <= kTypeDeltaCompliance && services_.calibrationExists &&
        !services_.calibrationExists(s) && services_.app) {
        const auto a = services_.app->Prompt().Show(kNoImpedanceCalibration, platform::PromptIcon::Warning,
                                                    platform::PromptButtons::YesNo);
        if (a != platform::PromptAnswer::Yes) return false;
    }
    return true;
}

QString YMeasurement::Status() const { return status_ ? status_->text() : QString(); }

int YMeasurement::Progress() const { return progress_->value(); }

bool YMeasurement::Go() {
    if (running_ || !services_.app) return false;
    shell::SonbexApp& app = *services_.app;
    const MeasConfig settings = services_.settings ? services_.settings() : MeasConfig();
    const std::uint32_t flags = app.SettingsSnapshot().flags;

    MeasureRequest r;
    r.settings = settings;
    // The small window has no title field, so its runs are titled Untitled; the full window sends
    // at most 255 characters as Latin-1, and an empty title also becomes Untitled.
    r.title = small_ || !titleEdit_ ? std::string("Untitled")
                                    : titleEdit_->text().left(255).toLatin1().toStdString();
    if (r.title.empty()) r.title = "Untitled";
    r.devices = services_.devices;
    r.modules = services_.modules;
    r.levels = services_.levels;
    r.calibration = services_.calibration ? services_.calibration(settings) : nullptr;
    r.prompt = &app.Prompt();
    // Repetition happens only in the small window, with the app's cyclic flag set and a frequency
    // measurement.
    r.cyclic = small_ && (flags & shell::kCyclicMeasurement) && settings.MeasurementType() == kTypeFrequency;
    QPointer<YMeasurement> self(this);
    // This runs on the worker thread, so analyzing_ is atomic for closeEvent to read; the label
    // update is queued to the GUI thread.
    r.onStatus = [this, self](const std::string& text) {
        analyzing_ = text == kStatusAnalyzing;
        const QString t = QString::fromLatin1(text.c_str());
        QMetaObject::invokeMethod(
            qApp,
            [self, t] {
                if (self) self->OnStatus(t);
            },
            Qt::QueuedConnection);
    };
    r.onProgress = [self](int position, int range) {
        QMetaObject::invokeMethod(
            qApp,
            [self, position, range] {
                if (self) self->OnProgress(position, range);
            },
            Qt::QueuedConnection);
    };
    r.onAnalysed = [this](int runs) { runs_ = runs; };
    // The posted task holds its own reference to the run, so the run outlives OnEnded's reset and
    // the window while the worker still uses it.
    run_ = std::make_shared<MeasRun>(std::move(r));
    if (!worker_.IsRunning() && !worker_.Start()) {
        app.Prompt().Show("Failed to open the measurement dialog !", platform::PromptIcon::Error);
        return false;
    }
    running_ = true;
    app.SetMeasuring(true);
    app.AddBackgroundWork(this);
    if (go_) go_->setEnabled(false);
    auto run = run_;
    shell::IResultSink* sink = &app.ResultSink();
    AnalyzerProcessing processing =
        services_.processing ? services_.processing(settings) : AnalyzerProcessing{};
    // The analyzer is built on the worker with the flags and processing taken at Go; Done and
    // Cancelled both count as success in OnEnded.
    worker_.Loop().PostTask([run, sink, flags, self, processing] {
        YStdAnalyzer analyzer(*sink, flags, processing);
        const MeasOutcome o = run->Run(analyzer);
        QMetaObject::invokeMethod(
            qApp,
            [self, o] {
                if (self) self->OnEnded(o == MeasOutcome::Done || o == MeasOutcome::Cancelled);
            },
            Qt::QueuedConnection);
    });
    return true;
}

void YMeasurement::Stop() {
    // While running, the window stays open until OnEnded arrives from the worker.
    if (running_ && run_) {
        run_->RequestStop();
        return;
    }
    done(QDialog::Rejected);
    close();
}

void YMeasurement::OnStatus(const QString& text) {
    if (status_) status_->setText(text);
    if (cancel_) cancel_->setEnabled(text != QString::fromLatin1(kStatusAnalyzing));
}

void YMeasurement::OnProgress(int position, int range) {
    // A range of at least 1 keeps QProgressBar out of its busy-indicator mode. For example,
    // position 5 with range 0 becomes range 0..1 with value 1.
    progress_->setRange(0, std::max(1, range));
    progress_->setValue(std::clamp(position, 0, std::max(1, range)));
}

void YMeasurement::OnEnded(bool ok) {
    running_ = false;
    analyzing_ = false;
    // Read before run_ is reset: a successful run with no analysed runs counts as cancelled. The
    // full window then stays open, while the small one closes.
    const bool cancelled = run_ && ok && run_->Runs() == 0;
    run_.reset();
    if (services_.app) {
        services_.app->RemoveBackgroundWork(this);
        services_.app->SetMeasuring(false);
    }
    OnStatus(QString::fromLatin1(kStatusIdle));
    emit finishedRun();
    if (cancelled && !small_) {
        // A cancelled prompt: the window stays for another Go.
        if (go_) go_->setEnabled(true);
        progress_->setValue(0);
        return;
    }
    SavePosition();
    done(ok ? QDialog::Accepted : QDialog::Rejected);
    close();
}

void YMeasurement::SavePosition() {
    if (!small_ || !services_.app) return;
    const std::string section = platform::SettingsSection(kPositionSection);
    services_.app->Store().SetInt(section, kPositionX, pos().x());
    services_.app->Store().SetInt(section, kPositionY, pos().y());
}

void YMeasurement::closeEvent(QCloseEvent* event) {
    // Closing is refused during analysis; while measuring, it turns into a stop request and the
    // window closes later from OnEnded.
    if (analyzing_) {
        event->ignore();
        return;
    }
    if (running_) {
        Stop();
        event->ignore();
        return;
    }
    SavePosition();
    QDialog::closeEvent(event);
}

void YMeasurement::reject() {
    if (running_) {
        Stop();
        return;
    }
    QDialog::reject();
}

}  // namespace sonbex::measurement

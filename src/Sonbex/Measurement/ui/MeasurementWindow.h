#pragma once
// The measurement window of "Do Measurement" (601): the full "New
// Measurement" window (title, description of stimulus and analyzer,
// progress bar, status line, Go, Cancel, Help) or, with "Show small
// measurement window", the small "Measurement" window holding only the
// progress bar, which starts at once and repeats for cyclic measurements.
//
// The run itself is the measurement engine on a thread of its own (512 KB
// stack): the window never waits for it. Go posts the start, Cancel and
// "Stop Measurement" post the stop; status, progress and the end come back
// as queued calls; the data sets reach their documents through the frame's
// result sink. The run reads a snapshot of the settings taken at Go.
//
// Threads: the GUI thread; the worker only through queued calls.

#include "Platform/WorkerThread.h"
#include "Sonbex/Measurement/MeasConfig.h"
#include "Sonbex/Measurement/YStdAnalyzer.h"
#include "Sonbex/Shell/IBackgroundWork.h"

#include <QDialog>
#include <QPoint>
#include <QPointer>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

class IWaveBackend;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class YWaveformModules;

namespace sonbex::shell {
class SonbexApp;
}

namespace sonbex::measurement {

class IMeasLevels;
class MeasRun;

inline constexpr const char* kNoImpedanceCalibration =
    "There is no calibration file for this impedance setting ! \n\nDo you still want to continue ? ";

struct YMeasurementServices {
    shell::SonbexApp* app = nullptr;
    IWaveBackend* devices = nullptr;
    YWaveformModules* modules = nullptr;
    IMeasLevels* levels = nullptr;
    std::function<MeasConfig()> settings;                      // the snapshot a run takes
    std::function<bool(const MeasConfig&)> calibrationExists;  // impedance types; null: not asked
    // What the analysis applies beyond the stimulus's analysis, taken with
    // the run's settings; null: nothing.
    std::function<AnalyzerProcessing(const MeasConfig&)> processing;
    // The stimulus modules' correction for the run's settings; null: none.
    std::function<ICalibration*(const MeasConfig&)> calibration;
};

class YMeasurement : public QDialog, public shell::IBackgroundWork {
    Q_OBJECT
public:
    // Dialog ids of the full window.
    static constexpr int kTitleId = 1013, kDescriptionId = 1142, kProgressId = 1128, kStatusId = 1170;

    YMeasurement(YMeasurementServices services, bool small, const std::string& title,
                 QWidget* parent = nullptr);
    ~YMeasurement() override;

    // Prepares the run (the impedance calibration question for the impedance
    // types); false when the user declined and the window is to go.
    bool Prepare();
    // "Go": starts the run on the worker thread; false while one runs.
    bool Go();
    // "Cancel" / "Stop Measurement": posts the stop (or closes when idle).
    void Stop();

    bool IsSmall() const { return small_; }
    bool IsAnalyzing() const { return analyzing_; }
    QString Status() const;
    int Progress() const;
    int Runs() const { return runs_; }

    // IBackgroundWork
    bool IsMeasurement() const override { return true; }
    bool IsRunning() const override { return running_; }
    void RequestStop() override { Stop(); }

    // Keeps a point inside the available screen area for a window of `size`.
    static QPoint OnScreen(QPoint wanted, QSize size, const QRect& screen);

signals:
    void finishedRun();

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void OnStatus(const QString& text);
    void OnProgress(int position, int range);
    void OnEnded(bool ok);
    // The small window's place ("Mini Screen X Pos", "Mini Screen Y Pos").
    void SavePosition();

    YMeasurementServices services_;
    bool small_;
    std::string title_;
    bool running_ = false;
    std::atomic<bool> analyzing_{false};
    int runs_ = 0;
    platform::WorkerThread worker_;
    std::shared_ptr<MeasRun> run_;
    QLineEdit* titleEdit_ = nullptr;
    QPlainTextEdit* description_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* status_ = nullptr;
    QPushButton* go_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* help_ = nullptr;
};

}  // namespace sonbex::measurement

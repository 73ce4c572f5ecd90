#pragma once
// The calibration dialogs of the desktop program: "Calibrate Impedance" (the
// jig with a known resistor) and "Calibrate Linearity" (the card's own
// loop-back). Each keeps its widgets on the GUI thread and runs its
// measurement on a worker thread of its own, through the calibration runner
// (a duplex run of the wave engine on the worker's loop, with the level
// control's preset and input routing of the run's type); the worker's
// prompts go through the frame's prompt service.
//
// CalibrationTools plugs them, the level wizard and the microphone
// calibrator into the measurement settings sheet's buttons ("Calibrate
// &Impedance", "Calibrate Li&nearity", "Calibrate &Levels" and the linearity
// status) and the Measurement menu ("&Microphone calibrator...", 609), and
// hands the linearity calibration to every stimulus module as its
// correction source.
// Threads: the GUI thread.

#include "Sonbex/Measurement/CalibrationImpedance.h"
#include "Sonbex/Measurement/CalibrationLinearity.h"
#include "Sonbex/Measurement/MeasSettings.h"
#include "Sonbex/Measurement/ui/CalcDivRatio.h"
#include "Sonbex/Measurement/ui/CalibrationDialogHost.h"
#include "YWin/YDial.h"

#include <QPointer>

#include <filesystem>
#include <memory>

class IWaveBackend;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace sonbex::measurement {

class MeasurementSubsystem;

inline constexpr const char* kZCalibrationTitle = "Calibrate Impedance";
inline constexpr const char* kLinearityTitle = "Calibrate Linearity";

class ZCalibrationDialog : public ywin::YDial {
    Q_OBJECT
public:
    ZCalibrationDialog(CalibrationDialogHost host, QWidget* parent = nullptr);
    // "&Go": the entry checked (the offending field gets the focus), then the
    // run on the worker.
    void Go();
    JigEntry Entry() const;
    // "Calc. &Ratio": the divider-ratio calculator; its OK fills the ratio.
    void CalcRatio();
    CalcDivRatio* RatioCalculator() const { return calculator_; }
    QLabel* Status() const { return status_; }
    bool Opened() const { return opened_; }

protected:
    void OnInit() override;

private:
    void Finished(const YZCalibration::Result& result, const JigEntry& entry);

    CalibrationDialogHost host_;
    QLineEdit* resistor_;
    QLineEdit* series_;
    QLineEdit* ratio_;
    QLabel* status_;
    QProgressBar* progress_;
    QPushButton* go_;
    QPushButton* calcRatio_;
    QPushButton* levels_;
    QPointer<CalcDivRatio> calculator_;
    bool opened_ = false;
};

class LinearityDialog : public ywin::YDial {
    Q_OBJECT
public:
    LinearityDialog(CalibrationDialogHost host, YCalibrate& calibrate, QWidget* parent = nullptr);
    void Go();
    QLabel* Status() const { return status_; }

private:
    CalibrationDialogHost host_;
    YCalibrate& calibrate_;
    QLabel* status_;
    QPushButton* go_;
};

// Owns the linearity calibration of the program and the dialogs' set-up.
// The sheet's buttons are plugged in once the settings are loaded (the
// frame's start-up), command 609 at once.
class CalibrationTools {
public:
    CalibrationTools(MeasurementSubsystem& measurement, platform::IPrompt& prompt,
                     std::filesystem::path folder);
    ~CalibrationTools();
    YCalibrate& Linearity() { return linearity_; }
    void CalibrateImpedance();
    void CalibrateLinearity();
    void CalibrateLevels();
    void CalibrateMicrophone();
    // With modeless dialogs (tests) the last one opened stays here until
    // the next one opens; null otherwise.
    ywin::YDial* OpenDialog() const { return dialog_.get(); }

private:
    void InstallHooks();
    CalibrationDialogHost Host();
    // True when the dialog ran modally to its end.
    bool Run(std::unique_ptr<ywin::YDial> dialog, const char* threadName);
    void CloseDialog();

    MeasurementSubsystem& measurement_;
    platform::IPrompt& prompt_;
    std::filesystem::path folder_;
    YCalibrate linearity_;
    std::unique_ptr<ywin::YDial> dialog_;
};

}  // namespace sonbex::measurement

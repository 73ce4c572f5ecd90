#pragma once
// The calibration dialogs of the desktop program: "Calibrate Impedance" (the
// jig with a known resistor) and "Calibrate Linearity" (the card's own
// loop-back). Each keeps its widgets on the GUI thread and runs its
// measurement on a worker thread of its own, through the calibration runner
// (a duplex run of the wave engine on the worker's loop); the worker's
// prompts go through the frame's prompt service.
//
// InstallCalibrations plugs them into the measurement settings sheet's
// buttons ("Calibrate &Impedance", "Calibrate Li&nearity" and the linearity
// status) and hands the linearity calibration to every stimulus module as
// its correction source.
// Threads: the GUI thread.

#include "Sonbex/Measurement/CalibrationImpedance.h"
#include "Sonbex/Measurement/CalibrationLinearity.h"
#include "Sonbex/Measurement/MeasSettings.h"
#include "YWin/YDial.h"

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

// The parts a calibration dialog works with.
struct CalibrationDialogHost {
    MeasSettings& settings;
    YWaveformModules& modules;
    IWaveBackend& devices;
    platform::IPrompt& prompt;
    std::filesystem::path folder;  // where the calibrations are kept
};

class ZCalibrationDialog : public ywin::YDial {
    Q_OBJECT
public:
    ZCalibrationDialog(CalibrationDialogHost host, QWidget* parent = nullptr);
    // "&Go": the entry checked (the offending field gets the focus), then the
    // run on the worker.
    void Go();
    JigEntry Entry() const;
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
class CalibrationTools {
public:
    CalibrationTools(MeasurementSubsystem& measurement, platform::IPrompt& prompt,
                     std::filesystem::path folder);
    ~CalibrationTools();
    YCalibrate& Linearity() { return linearity_; }
    void CalibrateImpedance();
    void CalibrateLinearity();

private:
    MeasurementSubsystem& measurement_;
    platform::IPrompt& prompt_;
    std::filesystem::path folder_;
    YCalibrate linearity_;
};

}  // namespace sonbex::measurement

#pragma once
// The "Microphone Calibrator" dialog (command 609): a reference microphone's
// file, then "Go" measures the reference and the unknown microphone in turn
// (each after its prompt) on the dialog's worker thread, and "Save" writes
// the unknown microphone's response and sensitivity as a .DAT file.
// It opens only with a sample rate of 44.1 kHz or more and the dual-channel
// mode on.
// Threads: the GUI thread.

#include "Sonbex/Measurement/CalibrationMic.h"
#include "Sonbex/Measurement/ui/CalibrationDialogHost.h"
#include "YWin/YDial.h"

#include <filesystem>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace sonbex::measurement {

inline constexpr const char* kMicCalibratorTitle = "Microphone Calibrator";
inline constexpr const char* kMicOpenTitle = "Open Microphone Calibration";
inline constexpr const char* kMicOpenFilter =
    "Mic Calibration|*.MCP;*.DAT;*.MDF;*.MIC;*.CAL;|All Files (*.*)|*.*|";
inline constexpr const char* kMicSaveTitle = "Save Microphone Calibration";
inline constexpr const char* kMicSaveFilter = "Mic Calibration (*.DAT)|*.DAT|All Files (*.*)|*.*|";

class MicCalibratorDialog : public ywin::YDial {
    Q_OBJECT
public:
    explicit MicCalibratorDialog(CalibrationDialogHost host, QWidget* parent = nullptr);

    // The reference microphone's file: `file`, else the one the chooser gives.
    bool LoadReference(std::optional<std::filesystem::path> file = std::nullopt);
    // "Go": both measurements on the worker.
    void Go();
    // "Save": to `file`, else to the one the chooser gives.
    bool Save(std::optional<std::filesystem::path> file = std::nullopt);

    bool Opened() const { return opened_; }
    bool Busy() const { return busy_; }
    const YMicCalibrator& Calibrator() const { return calibrator_; }
    QLabel* ResultText() const { return result_; }

protected:
    void OnInit() override;

private:
    void Measured(bool ok);
    void Refresh();

    CalibrationDialogHost host_;
    YMicCalibrator calibrator_;  // the worker's while busy
    QLineEdit* reference_;
    QLineEdit* sensitivity_;
    QLabel* result_;
    QPushButton *load_, *go_, *save_;
    bool opened_ = false;
    bool busy_ = false;
};

}  // namespace sonbex::measurement

#pragma once
// The sound card's level calibration in the desktop program: a wizard of
// pages ("Calibration - Step 1" ... "Calibration - Final") over
// CalSoundcardGuide. Each output step sets the output control, plays the
// test signal (a 1 kHz sine at digital full scale, whose RMS voltage at full
// output is Vref) and keeps playing it until the user has read the
// voltmeter and pressed "&Next >". "&Finish" stores Vref, the input full
// scale and the dB per control unit in the record and the mixer's .mcl;
// Cancel (or Escape) puts the previous calibration back.
//
// The widgets stay on the GUI thread; the guide, its runner and the tones
// run on the dialog's worker thread.
// Threads: the GUI thread.

#include "Sonbex/Measurement/CalibrationLevel.h"
#include "Sonbex/Measurement/ui/CalibrationDialogHost.h"
#include "YWin/YDial.h"

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace sonbex::measurement {

inline constexpr const char* kLevelWizardTitle = "Calibrate Levels";
inline constexpr const char* kLevelReadMeter =
    "Read the voltmeter while the test signal plays, then press Next...";
inline constexpr const char* kLevelPlaying = "Playing the test signal...";

class LevelCalibrationWizard : public ywin::YDial {
    Q_OBJECT
public:
    enum Page { kSetup = 0, kFullStep, kHalfStep, kQuarterStep, kInputGainPage, kFinalPage };

    explicit LevelCalibrationWizard(CalibrationDialogHost host, QWidget* parent = nullptr);
    ~LevelCalibrationWizard() override;

    // "&Next >": starts the wizard, or takes the voltmeter reading of the
    // current step and goes on.
    void Next();
    // "&Finish" on the final page.
    void Finish();
    int CurrentPage() const;
    // A step, the input gain or the finish is being worked on.
    bool Busy() const { return busy_; }
    // The reading field of an output step (0 full, 1 half, 2 quarter).
    QLineEdit* VoltsField(int step) const { return volts_[step]; }
    QLabel* PageTitle() const { return title_; }
    // The final page's three values, as shown.
    QLineEdit* FinalField(int index) const { return final_[index]; }

protected:
    void OnInit() override;
    void OnEnd(int result) override;

private:
    struct Work;
    void ShowPage(int page);
    void PlayStep(int step);
    void StepPlayed(int step, bool ok, const std::string& error);
    void MeasureInputGain();
    void InputGainMeasured(bool ok, const std::string& error, const LevelFit& fit);
    void Finished(bool ok, const MeasConfig& result);
    void Failed(const std::string& error);

    CalibrationDialogHost host_;
    std::shared_ptr<Work> work_;
    QStackedWidget* pages_;
    QLabel* title_;
    QLabel* stepStatus_[3];
    QLineEdit* volts_[3];
    QLabel* gainStatus_;
    QLineEdit* final_[3];
    QPushButton* next_;
    QPushButton* finish_;
    bool busy_ = false;
    bool begun_ = false;
    bool finished_ = false;
};

}  // namespace sonbex::measurement

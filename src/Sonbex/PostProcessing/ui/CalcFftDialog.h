#pragma once
// "Compute FFT...": the settings of the impulse-to-frequency computation of
// one impulse response, shown as the impulse's settings hold them (limited
// to what can be computed) and edited in place: time window, start and stop
// frequency, points per octave, window start (Normal, Delay Free, Auto,
// Manual with its offset and "Add delay") and the window type with its half
// variants. OK refuses a start frequency that is not below the stop.
// Threads: the GUI thread only.

#include "Platform/IPrompt.h"
#include "Sonbex/PostProcessing/PIRAnalyzer.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace sonbex::postprocessing {

class CalcFftDialog : public QDialog {
    Q_OBJECT
public:
    CalcFftDialog(const PirSettings& settings, platform::IPrompt& prompt, QWidget* parent = nullptr);

    // The settings as edited (valid after accept()).
    const PirSettings& Settings() const { return settings_; }

    // The fields, for the tests.
    QLineEdit* timeWindow = nullptr;
    QLineEdit* startFreq = nullptr;
    QLineEdit* stopFreq = nullptr;
    QLineEdit* pointsPerOctave = nullptr;
    QLineEdit* startOffset = nullptr;
    QComboBox* windowStart = nullptr;
    QComboBox* windowType = nullptr;
    QCheckBox* addDelay = nullptr;

public slots:
    void accept() override;

private:
    void ModeChanged();

    PirSettings settings_;
    platform::IPrompt& prompt_;
};

}  // namespace sonbex::postprocessing

#pragma once
// "Calculate Divider Ratio": the ratio R3 / (R2 + R3) of the impedance jig's
// voltage divider from its two resistors, for the "Calibrate Impedance"
// dialog's "Calc. &Ratio". R2 and R3 (default 4700 ohms each) are kept in the
// settings section "Calc Divider Ratio", read when the dialog opens and
// written on OK.
// Threads: the GUI thread.

#include "YWin/YDial.h"

class QLineEdit;
namespace sonbex::platform {
class IPrompt;
class SettingsStore;
}  // namespace sonbex::platform

namespace sonbex::measurement {

inline constexpr const char* kDivRatioTitle = "Calculate Divider Ratio";
inline constexpr const char* kR2NotPositive = "R2 must be a positive resistor value ! ";
inline constexpr const char* kR3NotPositive = "R3 must be a positive resistor value ! ";

class CalcDivRatio : public ywin::YDial {
    Q_OBJECT
public:
    // `store` null: the values are not kept.
    CalcDivRatio(platform::IPrompt& prompt, platform::SettingsStore* store, QWidget* parent = nullptr);
    // OK: both resistors above 0 (else the message and the focus on the
    // field), then the ratio, and the values are kept.
    void accept() override;
    double Ratio() const { return ratio_; }
    QLineEdit* R2() const { return r2_; }
    QLineEdit* R3() const { return r3_; }

private:
    platform::IPrompt& prompt_;
    platform::SettingsStore* store_;
    QLineEdit* r2_;
    QLineEdit* r3_;
    double ratio_ = 0;
};

}  // namespace sonbex::measurement

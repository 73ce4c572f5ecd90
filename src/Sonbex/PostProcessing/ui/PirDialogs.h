#pragma once
// The dialogs of the impulse tools: "Adaptive PIR Filter" (the method,
// remembered under "PIR Filter"/"Method") and "Extend/Shrink PIR".
// Threads: the GUI thread only.

#include "Platform/IPrompt.h"
#include "YWin/YDial.h"

namespace sonbex::postprocessing {

inline constexpr int kIdPirMethod1 = 1310, kIdPirMethod2 = 1311;
inline constexpr int kIdPirNewLength = 1320, kIdPirFill = 1321, kIdPirOriginal = 1322;
inline constexpr int kPirCleanHelpTopic = 2070;
inline constexpr int kPirExtendHelpTopic = 2120;

class PirCleanSelector : public ywin::YDial {
    Q_OBJECT
public:
    // method: 0 or 1 (the one used last).
    explicit PirCleanSelector(int method, QWidget* parent = nullptr);
    int Method() const;
};

class PirExtendDialog : public ywin::YDial {
    Q_OBJECT
public:
    PirExtendDialog(int samples, double sampleRate, platform::IPrompt& prompt, QWidget* parent = nullptr);
    // A length that is not positive shows "The length must be a positive value ! ".
    bool Accept();
    double Seconds() const { return seconds_; }
    double Fill() const { return fill_; }

private:
    platform::IPrompt& prompt_;
    double seconds_ = 0.0;
    double fill_ = 0.0;
};

}  // namespace sonbex::postprocessing

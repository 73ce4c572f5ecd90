#pragma once
// "Tail Correction" of a frequency curve set or, with "Minimum impedance
// (Ohms)", of an impedance set: the new start and its crossover, the new
// stop and its crossover, each with a spin button.
// Threads: the GUI thread only.

#include "Sonbex/PostProcessing/TailCorrection.h"
#include "YWin/YDial.h"

namespace sonbex::postprocessing {

inline constexpr int kIdTailNewStart = 1300, kIdTailLowCrossover = 1301, kIdTailNewStop = 1302,
                     kIdTailHighCrossover = 1303, kIdTailMinimum = 1304;

// The fields a set proposes: its first frequency halved, a third of an
// octave above it, a third of an octave below its last, that doubled (up to
// 40 kHz); the floor 0.
TailSettings ProposedTailSettings(const YDoubleVec& frequency);

class TailCorrectionDialog : public ywin::YDial {
    Q_OBJECT
public:
    TailCorrectionDialog(const TailSettings& initial, bool impedance, QWidget* parent = nullptr);
    // Reads the fields; false (dialog open) when one is not a number or the floor is negative.
    bool Accept();
    const TailSettings& Settings() const { return settings_; }

private:
    bool impedance_;
    TailSettings settings_;
};

}  // namespace sonbex::postprocessing

#pragma once
// "Time Window Calculator": d1, d2, d3, the time window and the start
// frequency; "Ca&lculate" fills in what follows from the entries. It opens
// with d1 = d2 = 1 m and calculates at once.
// Threads: the GUI thread only.

#include "Sonbex/PostProcessing/TimeWindowCalc.h"
#include "YWin/YDial.h"

namespace sonbex::postprocessing {

inline constexpr int kIdTwD1 = 1330, kIdTwD2 = 1331, kIdTwD3 = 1332, kIdTwWindow = 1333, kIdTwStart = 1334,
                     kIdTwCalculate = 1335;
inline constexpr int kTimeWindowHelpTopic = 1780;

class TimeCindowCalc : public ywin::YDial {
    Q_OBJECT
public:
    explicit TimeCindowCalc(QWidget* parent = nullptr);
    void Calculate();
    TimeWindowValues Values() const;
};

}  // namespace sonbex::postprocessing

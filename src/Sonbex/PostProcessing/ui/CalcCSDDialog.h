#pragma once
// "Compute CSD (Waterfall) ...": the time window, start offset, CSD length,
// frequency range, points per octave, window type, CSD type and number of
// curves for the cumulative spectral decay of an impulse response. OK
// computes the slices on a small pool of threads (progress shown, Cancel
// stops them) and hands the CSD to `deliver`; the dialog closes when that is
// done. The choices of CSD type, curves and length are kept in the "CSD"
// settings; the time fields are written back into the impulse's settings.
// Threads: the GUI thread only (the computation reports back to it).

#include "Platform/IPrompt.h"
#include "Platform/SettingsStore.h"
#include "Sonbex/Curves/DataSets.h"
#include "Sonbex/PostProcessing/CalcCSD.h"
#include "YWin/YDial.h"

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

class QProgressBar;

namespace sonbex::postprocessing {

inline constexpr int kIdCsdTimeWindow = 1200;
inline constexpr int kIdCsdStartOffset = 1201;
inline constexpr int kIdCsdLength = 1202;
inline constexpr int kIdCsdStartFreq = 1203;
inline constexpr int kIdCsdStopFreq = 1204;
inline constexpr int kIdCsdPointsPerOctave = 1205;
inline constexpr int kIdCsdWindowType = 1206;
inline constexpr int kIdCsdType = 1207;
inline constexpr int kIdCsdCurves = 1208;
inline constexpr int kIdCsdProgress = 1209;
inline constexpr int kIdCsdOk = 1;
inline constexpr int kIdCsdCancel = 2;

inline constexpr const char* kCsdStartNotPositive = "The start frequency must be above 0 Hz ! ";

struct CalcCSDServices {
    platform::IPrompt* prompt = nullptr;       // required
    platform::SettingsStore* store = nullptr;  // the "CSD" section; null: defaults, nothing kept
    // Takes the finished CSD (a new graph window); false: it was refused.
    std::function<bool(curves::CsdSet set)> deliver;
    int threads = 0;  // the pool's size (0: as many as the machine has cores)
};

class CalcCSDDialog : public ywin::YDial {
    Q_OBJECT
public:
    // `impulse` must outlive the dialog; its settings receive the adjusted
    // time window, start offset and frequency range.
    CalcCSDDialog(curves::ImpulseRecord& impulse, CalcCSDServices services, QWidget* parent = nullptr);
    ~CalcCSDDialog() override;

    const CsdSettings& Choice() const { return csd_; }
    bool Busy() const { return worker_.joinable(); }
    // OK: checks the fields, then starts the computation.
    void accept() override;
    // Cancel: stops a running computation, else closes.
    void reject() override;

signals:
    void Finished(bool delivered);

protected:
    void OnInit() override;
    void OnEnd(int result) override;

private:
    void Done(std::optional<curves::CsdSet> set, std::string error);
    void Join();

    curves::ImpulseRecord& impulse_;
    CalcCSDServices services_;
    CsdSettings csd_;
    QProgressBar* progress_ = nullptr;
    std::atomic<bool> cancel_{false};
    std::jthread worker_;
};

}  // namespace sonbex::postprocessing

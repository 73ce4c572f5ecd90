#pragma once
// The one way the calibrations measure: "play this stimulus through the
// configured card and give back what its analysis made of the recording",
// and "play this sine and tell me the level that came back". The procedures
// (jig, linearity, level, microphone) know nothing else of how a measurement
// runs, so the runner can be the measurement engine or, as here, a plain
// duplex run of the wave engine.
//
// Threads: a runner is used by one thread at a time, the one whose message
// loop it runs (a calibration's worker, or the headless program's main
// thread).

#include "Sonbex/Measurement/MeasConfig.h"
#include "Waveform/IWaveform.h"

#include <array>
#include <functional>
#include <string>

class IWaveBackend;
namespace sonbex::platform {
class MessageLoop;
}

namespace sonbex::measurement {

class IMeasLevels;

// The card set-up of a calibration run.
struct CalibrationCard {
    int inDevice = -1, outDevice = -1;  // the wave engine's numbers, -1 the default
    double sampleRate = 48000;
    int bits = 16;
    bool dualChannel = false;  // analyse input 1 against the reference on input 2
    int averages = 1;          // periods averaged (one more is played first and left out)
    // The settings of the run (a snapshot): an engine takes its level preset,
    // input routing and output processing from it; the plain duplex run
    // uses only the fields above.
    MeasConfig record;
};

// The card of a run with these settings: their devices, rate, width and the
// record itself (one channel, one period); callers change what differs.
CalibrationCard CalibrationCardOf(const MeasConfig& config);

class ICalibrationRunner {
public:
    virtual ~ICalibrationRunner() = default;
    // `stimulus` has its format (two input and two output channels at the
    // card's rate and width) and parameters set; the runner generates it,
    // plays it as often as the averages need, and hands the recording to its
    // analysis. False with `error` saying why.
    virtual bool Measure(IWaveform& stimulus, const CalibrationCard& card, ResponseList& responses,
                         std::string& error) = 0;
    // Plays a sine of `frequency` Hz and peak `amplitude` (full scale 1.0) on
    // both outputs for `seconds`; `rms` receives the RMS of each input over the
    // settled second half, in full-scale units.
    virtual bool Tone(double frequency, double amplitude, double seconds, const CalibrationCard& card,
                      std::array<double, 2>& rms, std::string& error) = 0;
};

// The runner of a plain duplex run of the wave engine on `loop` (which it
// runs until the run ends) over `backend`. `cancelled`, polled every block,
// ends a run early (the Escape key of a dialog, Ctrl-C of the headless
// program): the run then fails with "cancelled".
class DuplexCalibrationRunner : public ICalibrationRunner {
public:
    DuplexCalibrationRunner(platform::MessageLoop& loop, IWaveBackend& backend,
                            std::function<bool()> cancelled = {});
    // The program's level control: before each measurement it selects the
    // lines and loads the level preset of the record's type (the impedance
    // one for an impedance run), as a measurement's run does. The test tones
    // leave the mixer as the caller set it. Null (the default): no mixer.
    void SetLevels(IMeasLevels* levels) { levels_ = levels; }
    bool Measure(IWaveform& stimulus, const CalibrationCard& card, ResponseList& responses,
                 std::string& error) override;
    bool Tone(double frequency, double amplitude, double seconds, const CalibrationCard& card,
              std::array<double, 2>& rms, std::string& error) override;

private:
    // Plays `pcm` (interleaved stereo at the card's width) cyclically for
    // `frames` frames and records both inputs.
    bool Run(const CalibrationCard& card, const std::uint8_t* pcm, long pcmFrames, long frames,
             std::array<std::vector<float>, 2>& recorded, std::string& error);

    platform::MessageLoop& loop_;
    IWaveBackend& backend_;
    std::function<bool()> cancelled_;
    IMeasLevels* levels_ = nullptr;
};

}  // namespace sonbex::measurement

#pragma once
// Impulse response to frequency response: the window start (Normal, Delay
// Free, Auto, Manual), the time window with its full or half window
// function, the FFT size (automatic or given), the spectrum read at the
// frequencies of the measurement's axis (magnitude, phase, group delay) and
// the minimum-phase variants. Every measurement analyzer and the "Compute
// FFT..." command run it.
//
// The settings come from the measurement record (or the settings block
// stored with an impulse response) as a PirSettings value read at the
// record's offsets; Analyse writes back what it found (the start offset of
// Auto mode). No process-wide state: a run works on its own copy.
//
// Threads: one analyzer per thread; the functions are pure.

#include "YLib/YComplexVec.h"
#include "YLib/YDoubleVec.h"

#include <cstdint>
#include <span>
#include <string>

namespace sonbex::postprocessing {

enum class WindowStart : int { Normal = 0, DelayFree = 1, Auto = 2, Manual = 3 };

// The fields of the measurement record the computation reads.
struct PirSettings {
    double sampleRate = 48000.0;
    double startHz = 20.0, stopHz = 20000.0;
    int pointsPerOctave = 96;
    int linearPoints = 100;
    bool linearAxis = false;
    std::string sweepTable;    // names a sweep-table file: the axis is read from it
    double timeWindow = 0.05;  // seconds
    WindowStart start = WindowStart::Normal;
    double startOffset = 0.0;  // seconds (Manual; the start found in Auto)
    bool addDelay = false;     // Manual: the delay up to the start stays in the phase
    bool halfWindow = false;
    int fftExponent = -1;  // below 1: automatic
    int windowType = 2;    // 0..6

    // Read at the offsets of the measurement record (at least 2720 bytes);
    // defaults for a shorter one. The values are taken as they are stored.
    static PirSettings FromRecord(std::span<const std::uint8_t> record);
    // Writes the start offset and the analyzer flags (half window, add delay)
    // back into a record.
    void StoreInto(std::span<std::uint8_t> record) const;
    // The values limited as the "Compute FFT..." dialog limits them, for
    // settings read from a file: a start frequency above 0 and below the
    // stop frequency, the stop at most 0.49896 fs, 1..4096 points per octave,
    // window 0..6, FFT exponent automatic or 10..20, a time window above 0
    // and at most `impulseSeconds`, a start mode 0..3, an offset inside the
    // impulse. False when the sample rate is unusable (nothing can help).
    bool Clamp(double impulseSeconds);
};

// The highest stop frequency of an axis at `sampleRate`: round(0.49896 fs).
double HighestStopFrequency(double sampleRate);

class YPIRAnalyzer {
public:
    virtual ~YPIRAnalyzer() = default;

    // Impulse responses of impedance measurements: linear magnitude, one
    // more doubling of the FFT size, no minimum phase.
    bool linearMagnitude = false;

    // The response of `pir` at the frequencies of `axis` (built from the
    // settings unless `axisGiven`). Magnitude in dB (linear with
    // linearMagnitude), phases in radians, group delays in seconds; the
    // optional outputs may be null. Auto mode stores the start it found in
    // `settings` and clears addDelay. False (outputs unspecified) when the
    // impulse is empty, the sample rate or the axis is unusable, or memory
    // runs out.
    bool Analyse(const YDoubleVec& pir, PirSettings& settings, YDoubleVec& axis, YDoubleVec& magnitude,
                 YDoubleVec& phase, YDoubleVec* minPhase, YDoubleVec* groupDelay, YDoubleVec* minGroupDelay,
                 bool axisGiven);

    // The FFT exponent and window length of the last Analyse.
    int LastFftExponent() const { return lastExponent_; }
    int LastWindowLength() const { return lastWindow_; }

    // The FFT exponent Analyse uses for a window of `windowSamples`.
    static int FftExponent(int requested, int windowSamples, double sampleRate, double startHz, bool linear);
    // The frequency axis of the settings; false when it cannot be built.
    static bool BuildAxis(const PirSettings& settings, YDoubleVec& axis);

private:
    bool Evaluate(const YComplexVec& spectrum, double fs, const YDoubleVec& axis, YDoubleVec* magnitude,
                  YDoubleVec* phase, YDoubleVec* groupDelay);

    YDoubleVec groupDelayWork_;
    int lastExponent_ = 0;
    int lastWindow_ = 0;
};

// 20 log10 |h| with the limits of the curve data (-760 dB for 0), rounded
// to eight decimals.
double MagnitudeDb(double linear);

}  // namespace sonbex::postprocessing

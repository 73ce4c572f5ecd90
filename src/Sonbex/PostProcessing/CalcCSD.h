#pragma once
// Cumulative spectral decay: a series of frequency responses (slices) of an
// impulse response, each computed from a later part of it.
//
// Shrinking TW: slice k starts k steps later than the first and ends where
// the first ends (its window shrinks by a step a slice), so it covers only
// the frequencies down to 1 / its window. Constant TW: the window stays where
// it is; slice k sees the response with its first k steps removed, and every
// slice has the whole axis. step = CSD length / number of curves.
//
// Every slice is the spectrum of its windowed part of the response read at
// the frequencies of a logarithmic axis (levels in dB), as the impulse
// window's own frequency analysis computes it with the window start fixed at
// the slice's start offset.
//
// The slices are independent: Compute runs them on a small pool of threads,
// each slice with its own copy of its parameters, and hands the set over
// only when all are done. Compute itself may be called from any thread; the
// progress callback runs on the pool's threads (one call at a time).

#include "Sonbex/Curves/DataSets.h"
#include "YLib/YDoubleVec.h"

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace sonbex::platform {
class SettingsStore;
}

namespace sonbex::postprocessing {

inline constexpr const char* kCsdStartNotBelowStop =
    "The start frequency must be lower than the stop frequency ! ";
inline constexpr const char* kCsdFailed = "Failed to generate a CSD ! ";
inline constexpr const char* kCsdGraphFailed = "Failed to create the CSD graph ! ";

enum class CsdType { Shrinking = 0, Constant = 1 };

// The numbers of curves the dialog offers.
inline constexpr int kCsdCurveCounts[] = {25, 50, 100, 200, 400};

// The "CSD" settings section: the choices kept between computations.
struct CsdSettings {
    CsdType type = CsdType::Shrinking;
    int curves = 50;
    double length = 0.003;  // seconds

    // "CSD Type", "Number of curves", "CSD Length" (milliseconds). A missing
    // or unusable value keeps its default; the number of curves is taken to
    // the nearest offered count and the length must be positive and finite.
    static CsdSettings Load(platform::SettingsStore& store);
    bool Save(platform::SettingsStore& store) const;
};

// The nearest offered number of curves (the lower one on a tie).
int NearestCsdCurveCount(int n);

// Everything one computation needs, in SI units.
struct CsdParams {
    double sampleRate = 48000.0;
    double startOffset = 0.0;   // s, the first slice's window start
    double timeWindow = 0.005;  // s, the first slice's window length
    double startFrequency = 200.0;
    double stopFrequency = 20000.0;
    int pointsPerOctave = 24;
    int windowType = 0;  // 0..6
    bool halfWindow = false;
    int fftExponent = 0;  // below 1: chosen from the window and the start frequency
    CsdType type = CsdType::Shrinking;
    int curves = 50;
    double length = 0.003;  // s

    double Step() const { return curves > 0 ? length / curves : 0.0; }
};

// The parameters from an impulse response's settings block and the CSD
// settings, limited as the quick CSD button does: the start offset to
// [0, 0.99 T] (T the impulse's duration), the window to what is left after
// it, the CSD length to (0, window], the stop frequency to 0.49896 fs (whole
// Hz), a start frequency that is not positive or not below the stop
// frequency to half the stop frequency, the points per octave to 1..4096.
// Empty when the block has no usable sample rate or the impulse is empty.
std::optional<CsdParams> CsdParamsFor(const curves::SettingsBlock& settings, int impulseLength,
                                      const CsdSettings& csd);

// The highest stop frequency at a sample rate: round(0.49896 fs).
double CsdStopLimit(double sampleRate);

class CalcCSD {
public:
    using Progress = std::function<void(int done, int total)>;

    struct Options {
        int threads = 0;  // 0: as many as the machine has cores (at most 8)
        Progress progress;
        const std::atomic<bool>* cancel = nullptr;  // set: the slices not begun are skipped
    };

    enum class Status { Ok, BadInput, Cancelled };

    // Computes the slices of `pir` into `slices` (replaced only on success).
    // BadInput: an axis that cannot be built, a sample rate not above 0, an
    // empty response, a window shorter than one sample or fewer than one curve.
    static Status Compute(const YDoubleVec& pir, const CsdParams& params,
                          std::vector<curves::CsdSlice>& slices, const Options& options);
    static Status Compute(const YDoubleVec& pir, const CsdParams& params,
                          std::vector<curves::CsdSlice>& slices) {
        return Compute(pir, params, slices, Options{});
    }

    // The per-slice window starts and lengths (seconds) of a computation.
    struct SliceWindow {
        double startOffset = 0.0;
        double timeWindow = 0.0;
        int zeroedSamples = 0;  // Constant TW: samples removed from the response's beginning
    };
    static std::vector<SliceWindow> SliceWindows(const CsdParams& params);

    // One slice: the level (dB) of the windowed part at every axis frequency.
    static bool AnalyseSlice(const YDoubleVec& pir, const CsdParams& params, const SliceWindow& window,
                             const YDoubleVec& axis, YDoubleVec& level);
};

// An impulse response and the CSD settings to a CSD document: the impulse's
// title, date and settings (extension area zeroed; the window type, half
// window and window start as the computation used them), the slices and the
// CSD length. Empty with `error` set to the message to show when it fails.
std::optional<curves::CsdSet> MakeCsdDocument(const curves::ImpulseRecord& impulse, const CsdSettings& csd,
                                              std::string* error = nullptr,
                                              const CalcCSD::Options& options = {});
// The same with parameters already chosen (the dialog's OK).
std::optional<curves::CsdSet> MakeCsdDocument(const curves::ImpulseRecord& impulse, const CsdParams& params,
                                              std::string* error = nullptr,
                                              const CalcCSD::Options& options = {});

}  // namespace sonbex::postprocessing

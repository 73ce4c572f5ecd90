#pragma once
// The curve calculators: complex add, subtract, multiply and divide of two
// frequency curves on a common logarithmic axis, the average of two or more
// curves (complex, or of linear magnitudes and phases), the merge of
// near-field and far-field measurements, the inversion of a curve normalised
// at a centre frequency, and the change of resolution (`Resample`) of a whole
// curve set. Results are plain vectors; `AddResult` hands one to a frequency
// graph's list as every producer of curves does.
//
// Pure functions of their arguments: safe from any thread.

#include "Sonbex/Curves/DataSets.h"
#include "Sonbex/Curves/FreqCurveList.h"
#include "Sonbex/Curves/YFreqGraphCurve.h"
#include "YLib/YComplexDomain.h"
#include "YLib/YDoubleVec.h"
#include "YLib/YFreqVec.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sonbex::postprocessing {

// Messages of the calculator dialogs (caption "Sonbex 3").
inline constexpr const char* kNeedTwoCurves = "This operation require at least 2 frequency curves ! ";
inline constexpr const char* kSelectTwoDifferent = "You must select 2 different curves ! ";
inline constexpr const char* kSelectAtLeastTwo = "You should at least select 2 curves ! ";
inline constexpr const char* kMergeSelectTwo = "You must select at least 2 curves ! ";
inline constexpr const char* kMergeSameTwice = "You may not select the same curve more than once ! ";
inline constexpr const char* kMergeNeedArea = "You must enter the area ! ";
inline constexpr const char* kMergeNeedDistance = "You must enter the distance ! ";
inline constexpr const char* kMergeNeedSplice = "You must enter the splice frequency ! ";
inline constexpr const char* kFailedToCreateWindow = "Failed to create a window ! ";
inline constexpr const char* kOutOfMemory = "Out of memory ! ";
inline constexpr const char* kCurveNotNumbers = "A selected curve holds values that are not numbers ! ";
inline constexpr const char* kOperationFailed = "Operation failed ! ";
inline constexpr const char* kRescaleStartTooLow =
    "The start frequency must be higher or equal to the original start frequency ! ";
inline constexpr const char* kRescaleStopTooHigh =
    "The stop frequency must be lower or equal to the original stop frequency ! ";
inline constexpr const char* kRescaleStartAboveStop =
    "The start frequency must be lower than the stop frequency ! ";

// A curve as the calculators read it: its axis (Hz), magnitude (dB) and a
// phase (radians, wrapped), all of one length.
struct CalcSource {
    YDoubleVec frequency;
    YDoubleVec magnitude;
    YDoubleVec phase;
};

// True when the calculators can take the curve: at least two distinct
// ascending frequencies, as many levels and phases, all of them numbers.
// A calculation of usable curves fails only for want of memory.
bool IsCalculable(const CalcSource& s);

// The curve of a set: its magnitude and, by default, its displayed phase
// turned back into wrapped radians; with minimumPhase its stored minimum
// phase instead. False when the set has no such curve.
bool SourceFromSet(const curves::YFreqGraphCurve& set, CalcSource& out, bool minimumPhase = false);

// A result: axis (Hz), level (dB), phase (radians, wrapped).
struct CalcResult {
    YDoubleVec frequency;
    YDoubleVec magnitude;
    YDoubleVec phase;
};

// 10^(dB/20) as e^x with the ends clamped: x = 0 gives exactly 1, x above
// 30 gives e^30, x below the logarithm of 1e-38 gives 1e-38.
double LevelToLinear(double dB);
// 20 log10 |m| with the logarithm clamped to -38 ... 38 (-760 ... 760 dB).
double LinearToLevel(double magnitude);

// n / log2(fmax / fmin) rounded half away from zero; 0 for an axis that is
// not usable (fewer than two distinct positive ascending frequencies).
int AxisPointsPerOctave(const YDoubleVec& frequency);

// A curve prepared for ValueAt: linear magnitudes and unwrapped phases.
struct WorkCurve {
    YDoubleVec frequency;
    YDoubleVec magnitude;     // linear
    YDoubleVec phase;         // unwrapped, radians
    YDoubleVec logFrequency;  // ln of each frequency
};

// The common axis of the sources: from the lowest first to the highest last
// frequency at the largest points per octave of the sources (at least one),
// and each source prepared as a WorkCurve. False when a source is not a
// usable curve (fewer than two distinct frequencies, equal ends, unequal
// lengths, values that are not finite) or an allocation fails.
bool CommonAxis(std::span<const CalcSource* const> sources, YFreqVec& axis, std::vector<WorkCurve>& work);

// Linear magnitude and unwrapped phase at f: interpolated linearly in log f
// between the points around f, the end values held outside the curve.
YMagPhase ValueAt(const WorkCurve& curve, double f);

// ValueAt for ascending frequencies in turn: the point found last is where
// the search for the next frequency starts, and ln f is taken once per
// frequency for every curve.
class CurveWalker {
public:
    explicit CurveWalker(const WorkCurve& curve) : curve_(&curve) {}
    YMagPhase At(double f, double logF);

private:
    const WorkCurve* curve_;
    int next_ = 0;
};

enum class CurveOperation { Add = 0, Subtract = 1, Multiply = 2, Divide = 3 };
// "Add 2 Curves" ... by the operation.
std::string_view CurveOperationCaption(CurveOperation op);

// a op b on the common axis of both.
bool CalcTwoCurves(const CalcSource& a, const CalcSource& b, CurveOperation op, CalcResult& out);

// The average of two or more curves. complex: the mean of the complex
// values. Otherwise the mean of the linear magnitudes and of the phases,
// each phase first moved by whole turns next to the first curve's at that
// frequency (two curves at +179 and -179 degrees average to 180, not 0).
bool AverageCurves(std::span<const CalcSource* const> sources, bool complex, CalcResult& out);

// One source of a merge.
struct MergeSource {
    const CalcSource* curve = nullptr;
    bool nearField = false;
    bool reversePhase = false;
    bool halfSpace = false;  // "2pi": a near-field source radiating into half space
    double value = 0.0;      // near field: the surface area (cm^2); far field: the distance (m)
};

struct MergeOptions {
    bool splice = false;  // near-field sources below, far-field ones at and above the splice frequency
    double spliceFrequency = 0.0;  // Hz
    bool smooth = false;           // interpolate one sixth of an octave either side of the splice
    double speedOfSound = 343.3;   // m/s
};

// The level correction of a source in dB: +20 log10(d) for a far-field
// source at d metres; -20 log10(K / a) for a near-field one, a the piston
// radius of its area, K = 2 in half space and 4 in full space (+-760 dB
// where the logarithm cannot be taken).
double MergeLevelCorrection(const MergeSource& source);
// The index range whose points the splice smoothing replaces: every point
// strictly between `low` and `high`. False when the axis has no point at or
// above fs / 2^(1/6).
bool SpliceRange(const YDoubleVec& axis, double spliceFrequency, int& low, int& high);
bool MergeCurves(std::span<const MergeSource> sources, const MergeOptions& options, CalcResult& out);

enum class InvertStatus { Ok, OutOfRange, Failed };
// 1 / H on the curve's own axis, less the level at the first point at or
// above the centre frequency (so the result passes 0 dB there).
InvertStatus InvertCurve(const CalcSource& source, double centre, CalcResult& out);
// "The frequency is out of range ! \n\nThe range is %.1lf to %.1lf Hz ".
std::string InvertRangeMessage(double low, double high);

// The resolution change.
struct Resolution {
    double start = 0.0;  // Hz
    double stop = 0.0;   // Hz
    int pointsPerOctave = 0;
};
// The message for a resolution the set (or an axis) cannot take, empty when it can.
std::string CheckResolution(const curves::YFreqGraphCurve& set, const Resolution& r);
std::string CheckResolution(const YDoubleVec& frequency, const Resolution& r);
// One curve resampled onto `axis`: interpolated linearly in log f (a phase
// kind unwrapped first and wrapped again), the last value held above the
// old axis. False on an empty axis or an allocation failure.
bool ResampleCurve(const YDoubleVec& oldAxis, const YDoubleVec& values, curves::CurveKind kind,
                   int oldPointsPerOctave, const YDoubleVec& axis, YDoubleVec& out);
// Resample of a set: pushes an undo snapshot, resamples every stored curve
// onto the axis of `r` and clears the saved flag. When any curve fails the
// snapshot is undone and false returned (the caller shows kOperationFailed).
bool ResampleSet(curves::YFreqGraphCurve& set, const Resolution& r);
// Resample of an impedance set: magnitudes as levels, phases as phases, the
// loaded pair too when there is one. False with the set unchanged.
bool ResampleImpedance(curves::ImpedanceSet& set, const Resolution& r);

// Hands a result to a graph's list as the calculators do: a new set with the
// title, no date, the current settings with no stimulus and no measurement
// type, keeping the phase.
bool AddResult(curves::FreqCurveList& graph, std::string_view title, const CalcResult& result,
               const curves::SettingsBlock& currentSettings);

}  // namespace sonbex::postprocessing

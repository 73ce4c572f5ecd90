#pragma once
// Tail correction of frequency curve sets and impedance sets: a curve is
// extended below its kept range down to a new start frequency and above it up
// to a new stop frequency, continuing the slopes of the kept range's outer
// third octaves; the points outside the kept range are dropped.
//
// Pure functions of their arguments (the impedance undo stack is a plain
// value): safe from any thread, one set at a time.

#include "Sonbex/Curves/CurveDocument.h"
#include "Sonbex/Curves/DataSets.h"
#include "Sonbex/Curves/YFreqGraphCurve.h"
#include "YLib/YDoubleVec.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace sonbex::platform {
class IPrompt;
}

namespace sonbex::postprocessing {

inline constexpr const char* kTailFailed = "Failed to extra polate ! \nCheck the settings...";

struct TailSettings {
    double newStart = 0.0;          // Hz
    double lowCrossover = 0.0;      // Hz: the kept range starts here
    double newStop = 0.0;           // Hz
    double highCrossover = 0.0;     // Hz: the kept range ends here
    double minimumImpedance = 0.0;  // ohms, impedance sets only (0: no floor)
};

// The kept range and the extended axis of an axis.
struct TailAxis {
    int keptStart = 0;     // index into the original axis
    int keptEnd = 0;       // index, inclusive
    int below = 0;         // new points below the kept range
    YDoubleVec frequency;  // the extended axis, ascending
};

// Builds the kept range (the first point whose frequency rounded to 0.01 Hz
// is at or above the low crossover, to the first later one at or above the
// high crossover, else the last point) and the extended axis, stepping by the
// original axis's points per octave and ending exactly on the new start and
// stop. False, with `out` untouched, when the range is empty, the new start
// is not above 0 or lies above the kept start, the new stop lies below the
// kept end, the crossovers are crossed, or the axis has no resolution.
bool MakeTailAxis(const YDoubleVec& frequency, const TailSettings& s, TailAxis& out);

enum class TailValues {
    Level,  // dB: beyond either end the level may fall but never rise
    // An impedance in dB of its ohms: below the curve it may fall but never
    // rise; above it, it follows its slope (a voice coil's inductive rise
    // goes on).
    ImpedanceLevel,
    Phase,     // radians: unwrapped, extrapolated, wrapped again
    Linear,    // group delays: linear in log f
    Positive,  // distortion (percent): linear in log f, not below 0
};

// The kept points of `values` (on the original axis) placed on the extended
// axis, the new points continued by the slope (per octave) of the kept
// range's outer third octave at each end.
bool ExtendCurve(const YDoubleVec& frequency, const YDoubleVec& values, const TailAxis& axis, TailValues kind,
                 YDoubleVec& out);

// A frequency curve set: pushes an undo snapshot, extends every stored curve
// and clears the saved flag. False with the set unchanged (and no snapshot)
// when the axis cannot be made or a curve fails.
bool TailCorrection(curves::YFreqGraphCurve& set, const TailSettings& s);

// An impedance set: the free-air curve, then the loaded curve when there is
// one; magnitude (ohms) as a level, phase wrapped; every new point below the
// minimum impedance takes the minimum and the phase of the nearest point
// above it (going down from the top) that was at or above the minimum, 0
// when there is none. False with the set unchanged.
bool ZTailCorrection(curves::ImpedanceSet& set, const TailSettings& s);

// Undo of the changes the tools make to a document that has no undo of its
// own (impedance sets): snapshots of the set and of the document's unsaved mark.
class ImpedanceUndo {
public:
    void Push(const curves::ImpedanceSet& set, bool modified);
    // Restores the newest snapshot; false when there is none.
    bool Undo(curves::ImpedanceSet& set, bool& modified);
    std::size_t Depth() const { return stack_.size(); }

private:
    struct Snapshot {
        curves::ImpedanceSet set;
        bool modified = false;
    };
    std::vector<std::unique_ptr<Snapshot>> stack_;
};

// The tail correction of the document's set `index` (frequency curve file)
// or of its impedance set, as the window's command does: on failure the
// user is told kTailFailed and nothing changes; on success an undo snapshot
// is kept (the set's own, or `impedanceUndo`) and the document is marked
// changed.
bool TailCorrectDocument(curves::CurveDocument& doc, std::size_t index, const TailSettings& s,
                         ImpedanceUndo* impedanceUndo, platform::IPrompt& prompt);

}  // namespace sonbex::postprocessing

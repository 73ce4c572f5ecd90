#pragma once
// Tools on impulse responses: the adaptive filter that low-passes the
// decaying tail more and more strongly with time (`YPIRCleaner`), and the
// extension or shortening of a response (`PirExtend`).
//
// Pure functions of their arguments: safe from any thread.

#include "YLib/YDoubleVec.h"

#include <memory>
#include <optional>
#include <vector>

namespace sonbex::platform {
class IPrompt;
}

namespace sonbex::postprocessing {

inline constexpr const char* kPirLengthNotPositive = "The length must be a positive value ! ";

// Registry section and value of the adaptive filter's method.
inline constexpr const char* kPirFilterSection = "PIR Filter";
inline constexpr const char* kPirFilterMethodValue = "Method";

class YPIRCleaner {
public:
    // Method 0 starts at 1 kHz from the peak; method 1 at a quarter of the
    // sample rate, five of its periods after the onset (the first sample
    // before the peak above 5 % of it). From there each octave lower takes
    // over one period of its cutoff later, down to 8 Hz: every part of the
    // decay is passed once through a first-order low-pass of every cutoff
    // whose stage began before it. In place. False for an empty response, a
    // sample rate not above 0 or an unknown method.
    bool Clean(YDoubleVec& samples, int method, double sampleRate) const;
};

// The new number of samples of an extension or shortening to `seconds`, or
// none when nothing changes (the lengths agree to 10 microseconds) or the
// length is not positive (see ExtendPir).
std::optional<int> PirExtendLength(int samples, double seconds, double sampleRate);

enum class PirExtendStatus { Changed, Unchanged, NotPositive, Failed };
// A shorter length cuts the response to round(seconds x rate) samples (at
// least 2); a longer one appends `fill` up to that length.
PirExtendStatus ExtendPir(YDoubleVec& samples, double seconds, double fill, double sampleRate);

// Undo of the impulse tools on a document that has no undo of its own:
// snapshots of the samples and of the document's unsaved mark.
class ImpulseUndo {
public:
    void Push(const YDoubleVec& samples, bool modified);
    // Restores the newest snapshot; false when there is none.
    bool Undo(YDoubleVec& samples, bool& modified);
    std::size_t Depth() const { return stack_.size(); }

private:
    struct Snapshot {
        YDoubleVec samples;
        bool modified = false;
    };
    std::vector<std::unique_ptr<Snapshot>> stack_;
};

}  // namespace sonbex::postprocessing

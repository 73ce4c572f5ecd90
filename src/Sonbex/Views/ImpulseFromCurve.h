#pragma once
// "Convert to Impulse Response" of the frequency graph: the impulse
// response of one frequency curve set through the inverse transform of the
// spectrum its magnitude and phase describe.
// Pure function of its inputs: safe from any thread.

#include "Sonbex/Curves/DataSets.h"

#include <string>

namespace sonbex::curves {
class YFreqGraphCurve;
}

namespace sonbex::views {

// The largest transform the conversion uses (2^22 bins, 2^21 samples).
inline constexpr int kMaxImpulseTransformBits = 22;

struct ImpulseConversion {
    curves::ImpulseRecord record;  // title, date and settings (a copy) of the set
    int transformBits = 0;
    // Set when the transform size was capped (the response is then shorter
    // than the lowest frequency needs).
    std::string note;
};

// The rate is the set's settings rate (or twice its highest frequency); the
// transform size 2^d the smallest d >= 15 with fs / 2^d <= 0.499 x the
// lowest positive frequency of the axis, capped at 2^22. The record's
// settings are a copy of the set's with that rate and the stimulus module
// and measurement type both 0xFFFF. False when the set has no usable
// magnitude and phase.
bool ConvertToImpulse(const curves::YFreqGraphCurve& set, bool phaseUnwrapped, ImpulseConversion& out);

}  // namespace sonbex::views

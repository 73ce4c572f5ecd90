#pragma once
// Two impedance curves paired as the free-air and the loaded measurement of
// a delta-mass or delta-compliance run: the free-air curve of each set, on one
// frequency axis, as one impedance set for the Thiele-Small calculation.
//
// Curves on the same axis pass unchanged. Otherwise both are resampled onto a
// logarithmic axis from the lower of the two lowest to the higher of the two
// highest frequencies, at the larger of the two densities (points per
// octave): each curve becomes a spectrum of 2^18 bins at twice the new
// highest frequency (linear magnitudes), read back interpolated at every
// frequency of the new axis.
//
// Pure functions of their arguments: safe from any thread.

#include "Sonbex/Curves/DataSets.h"
#include "YLib/YDoubleVec.h"

#include <string_view>

namespace sonbex::postprocessing {

// Equal lengths and every frequency equal within a relative 1e-9.
bool SameFrequencyAxis(const YDoubleVec& a, const YDoubleVec& b);

// `out` gets `title`, the common axis, the free-air curve of `freeAir` as its
// free-air curve and that of `loaded` as its loaded curve, the settings of
// `freeAir` marked as not measured (no stimulus, no measurement type) and an
// empty parameter record. `resampled` tells whether the curves were moved onto
// a new axis. False (out untouched) when a curve is not usable (fewer than two
// points, unequal lengths, frequencies not positive and rising, values not
// finite) or the resampling fails.
bool PairImpedanceCurves(const curves::ImpedanceSet& freeAir, const curves::ImpedanceSet& loaded,
                         std::string_view title, curves::ImpedanceSet& out, bool* resampled = nullptr);

}  // namespace sonbex::postprocessing

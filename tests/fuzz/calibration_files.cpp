// Reads arbitrary bytes as a linearity calibration (.lcl) and as a
// microphone file: decoding must never crash, a linearity calibration it
// accepts must encode to the same bytes and resample to any transform size,
// and a microphone response it accepts must have ascending, positive
// frequencies.

#include "Sonbex/Measurement/CalibrationLinearity.h"
#include "Sonbex/Measurement/MicFiles.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    using namespace sonbex::measurement;
    LinearitySpectrum s;
    if (DecodeLinearity(bytes, s)) {
        if (EncodeLinearity(s) != bytes.substr(0, EncodeLinearity(s).size())) std::abort();
        YComplexVec out;
        if (s.bins <= (1 << 16)) {
            for (int order : {3, 10, 16})
                if (!ResampleLinearity(s, order, out) || out.Size() != (1 << order)) std::abort();
        }
    }
    MicResponse r;
    if (ParseMicText(bytes, r)) {
        for (std::size_t i = 0; i < r.frequency.size(); ++i)
            if (!(r.frequency[i] > 0) || (i > 0 && !(r.frequency[i] > r.frequency[i - 1]))) std::abort();
        if (r.magnitude.size() != r.frequency.size() || r.phase.size() != r.frequency.size()) std::abort();
    }
    return 0;
}

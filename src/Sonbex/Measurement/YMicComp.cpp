/*
 * Keeps the loaded microphone response as an immutable, shared snapshot. Load reads a file through
 * the reader into a fresh MicResponse, adds the phase in degrees and the sensitivity, and
 * publishes it with an atomic store. Apply takes whichever snapshot is current and subtracts its
 * interpolated magnitude and phase from a measurement. Clear publishes an empty pointer and resets
 * the requested sensitivity, so the next Load reads its file again.
 */
#include "Sonbex/Measurement/YMicComp.h"

#include "Sonbex/Measurement/MicFiles.h"

#include <algorithm>
#include <atomic>
#include <cctype>

namespace sonbex::measurement {

namespace {

// Names of different lengths never match; each byte goes through unsigned char so tolower never
// gets a negative value.
bool SameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

}  // namespace

YMicComp::YMicComp(MicFileReader reader) : reader_(std::move(reader)) {
    // An empty reader falls back to the plain-text reader ReadMicFile.
    if (!reader_) reader_ = ReadMicFile;
}

std::shared_ptr<const MicResponse> YMicComp::Snapshot() const { return std::atomic_load(&current_); }

void YMicComp::Clear() {
    std::atomic_store(&current_, std::shared_ptr<const MicResponse>());
    requestedSensitivity_ = 0.0;
}

bool YMicComp::Load(const std::string& fileName, double sensitivity) {
    const auto now = Snapshot();
    // Only a matching name (in any case) with the same requested sensitivity keeps the current
    // snapshot; an empty name never takes this path.
    if (now && !fileName.empty() && SameName(now->fileName, fileName) && requestedSensitivity_ == sensitivity)
        return true;
    // Clearing first means any failure below leaves no compensation rather than the previous one.
    Clear();
    if (fileName.empty()) return true;
    auto r = std::make_shared<MicResponse>();
    if (!reader_(fileName, *r)) return false;
    const std::size_t n = r->frequency.size();
    // A magnitude column of another length rejects the file, while a short or missing phase column
    // is padded with zeros.
    if (r->magnitude.size() != n) return false;
    r->phase.resize(n, 0.0);
    r->phaseDeg.resize(n);
    // 57.29577951308232 is 180/π, so a phase of π/2 gives 90.
    for (std::size_t i = 0; i < n; ++i) r->phaseDeg[i] = r->phase[i] * 57.29577951308232;
    // The negated test also treats NaN as "no sensitivity" and falls back to the caller's value.
    if (!(r->sensitivity > 0.0)) r->sensitivity = sensitivity;
    r->fileName = fileName;
    requestedSensitivity_ = sensitivity;
    std::atomic_store(&current_, std::shared_ptr<const MicResponse>(std::move(r)));
    return true;
}

void YMicComp::Apply(std::span<const double> frequency, std::span<double> magnitudeDb,
                     std::span<double> phase) const {
    if (const auto r = Snapshot()) Apply(*r, frequency, magnitudeDb, phase);
}

void YMicComp::Apply(const MicResponse& r, std::span<const double> frequency, std::span<double> magnitudeDb,
                     std::span<double> phase) {
    const std::size_t count = r.frequency.size();
    if (count < kMinimumPoints || r.magnitude.size() != count || r.phase.size() != count) return;
    if (magnitudeDb.size() != frequency.size() || (!phase.empty() && phase.size() != frequency.size()))
        return;
    for (std::size_t i = 0; i < frequency.size(); ++i) {
        const double f = frequency[i];
        // The first point at or above f; the last one when none is.
        const auto it = std::lower_bound(r.frequency.begin(), r.frequency.end(), f);
        // Example: file points 100, 200, 400 Hz and f = 300 give j = 2 and t = (300-200)/(400-200)
        // = 0.5, halfway between the 200 and 400 Hz values; f = 50 holds the 100 Hz value (j = 0);
        // f = 500 reaches end and holds the 400 Hz value.
        const std::size_t j = it == r.frequency.end() ? count - 1 : std::size_t(it - r.frequency.begin());
        double m = r.magnitude[j], p = r.phase[j];
        // Inside the file's range (the last interval included) the values are
        // interpolated; only beyond its ends are they held.
        if (j > 0 && it != r.frequency.end()) {
            const double f0 = r.frequency[j - 1], f1 = r.frequency[j];
            // A non-increasing pair takes the upper point instead of dividing by zero.
            const double t = f1 > f0 ? (f - f0) / (f1 - f0) : 1.0;
            m = r.magnitude[j - 1] + t * (r.magnitude[j] - r.magnitude[j - 1]);
            p = r.phase[j - 1] + t * (r.phase[j] - r.phase[j - 1]);
        }
        // The subtraction is in dB, which removes the microphone's gain; an empty phase span
        // leaves the phase alone.
        magnitudeDb[i] -= m;
        if (!phase.empty()) phase[i] -= p;
    }
}

}  // namespace sonbex::measurement

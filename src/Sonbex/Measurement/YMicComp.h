#pragma once
// The microphone compensation: a microphone's response (frequency, magnitude
// in dB, phase) loaded from a calibration file and taken off acoustic
// measurements.
//
// The loaded response is an immutable snapshot swapped whole: Load and Clear
// (GUI thread, or a calibration's worker) build a new one and publish it;
// Apply and Snapshot may be called from any thread at any time and see either
// the old response or the new one, never a mixture.

#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace sonbex::measurement {

// A microphone response as read from a file.
struct MicResponse {
    std::vector<double> frequency;  // Hz, ascending
    std::vector<double> magnitude;  // dB
    std::vector<double> phase;      // radians
    std::vector<double> phaseDeg;   // the phase in degrees, for display
    double sensitivity = 0.0;       // V/Pa; 0 when neither the file nor the caller gave one
    std::string fileName;
};

// Reads a microphone file into `out` (frequency, magnitude dB, phase radians,
// and the file's own sensitivity in V/Pa, 0 when it states none). The default
// reads the plain-text tables of MicFiles.h.
using MicFileReader = std::function<bool(const std::filesystem::path& file, MicResponse& out)>;

class YMicComp {
public:
    // Fewer points than this leave a measurement as it is.
    static constexpr std::size_t kMinimumPoints = 4;

    explicit YMicComp(MicFileReader reader = {});

    // Nothing to do when the same file (names compared without regard to
    // case) with the same sensitivity is loaded; otherwise clears, reads the
    // file and takes the file's own sensitivity when it gives one above 0,
    // else `sensitivity`. An empty name only clears. False when the file
    // cannot be read (the compensation is then cleared).
    bool Load(const std::string& fileName, double sensitivity);
    void Clear();

    // The response in force (null when none is loaded).
    std::shared_ptr<const MicResponse> Snapshot() const;

    // Takes the microphone off a measurement: at each frequency the
    // response's magnitude (dB) and phase are subtracted, interpolated
    // linearly in frequency between the two file points around it and held at
    // the first or last point outside the file's range. Nothing happens when
    // the response has fewer than kMinimumPoints points or the sizes differ.
    void Apply(std::span<const double> frequency, std::span<double> magnitudeDb,
               std::span<double> phase) const;
    static void Apply(const MicResponse& response, std::span<const double> frequency,
                      std::span<double> magnitudeDb, std::span<double> phase);

private:
    MicFileReader reader_;
    std::shared_ptr<const MicResponse> current_;  // read and swapped with the atomic free functions
    double requestedSensitivity_ = 0.0;
};

}  // namespace sonbex::measurement

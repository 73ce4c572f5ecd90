#pragma once
// Microphone calibration files as plain text: one point a line, frequency
// (Hz), magnitude (dB) and optionally phase (degrees), separated by blanks,
// tabs, commas or semicolons; lines that do not start with a number are
// comments, and one of them may state the sensitivity ("Sensitivity = 12.5
// mV/Pa", or in V/Pa). Points are kept in ascending frequency; frequencies
// of 0 Hz or less are dropped.
//
// The calibrator's own ".DAT" files begin with the line
//   " Mic correction data: Ref Sensitivity = 20.00 MV/PA "
// and hold "frequency  magnitude  phase" lines with CR LF line ends, the
// frequency with 4 decimals below 100 Hz, 3 below 1 kHz, 2 below 10 kHz and 1
// above.
//
// Pure functions, safe from any thread.

#include "Sonbex/Measurement/YMicComp.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace sonbex::measurement {

// Files larger than this are refused before they are read.
inline constexpr std::uintmax_t kMaxMicFileBytes = 16u << 20;

bool ParseMicText(std::string_view text, MicResponse& out);
bool ReadMicFile(const std::filesystem::path& file, MicResponse& out);

// The .DAT text of a response (phase in radians, sensitivity in V/Pa).
std::string FormatMicDat(const MicResponse& response);
// Written atomically: a failed save leaves the old file.
bool WriteMicDat(const std::filesystem::path& file, const MicResponse& response);

// The highest frequency a measurement at `sampleRate` reaches:
// round(0.49896 x rate).
double HighestMeasuredFrequency(double sampleRate);
// The sample rate a file reaching `highestFrequency` needs:
// ceil(highestFrequency x 2.0041686708353375).
double RequiredSampleRate(double highestFrequency);

}  // namespace sonbex::measurement

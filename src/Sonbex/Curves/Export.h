#pragma once
// The plain exports of the data sets: the texts that other programs (and the
// importer) read back, and the impulse response as a mono PCM wave file. Each
// text is 8-bit with CR LF line ends and C-locale numbers. The encoders are
// pure functions; ExportToFile writes atomically (temporary file, every
// write checked, fsync, rename), so a failed export leaves no partial file.
// Safe from any thread.

#include "Sonbex/Curves/DataSets.h"
#include "Sonbex/Curves/YFreqGraphCurve.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace sonbex::curves {

inline constexpr const char* kCouldntExport = "Couldn't export this file !";
inline constexpr const char* kFileErrorOccured = "A file error occured !";
inline constexpr const char* kCouldntExportImpedance = "Couldn't export the impedance file !";
inline constexpr const char* kCouldntSaveLimits = "Couldn't save the limits file !";
inline constexpr const char* kCouldntSaveSweepTable = "Couldn't save the sweep table file !";
inline constexpr const char* kNotSupportedYet = "This is not supported yet !";
inline constexpr const char* kNoExportForGraph =
    "Sorry, no export for this type of graph ! \n\nTry save as instead...";

// The phase column of the frequency-response text.
enum class PhaseVariant { Measured = 0, Minimum = 1, Excess = 2, None = 3 };

// "Freq dB Phase" text of a set. The minimum or excess phase falls back to
// the measured phase when the set lacks it; empty when the set has no phase
// curve to write (or no axis).
std::optional<std::string> FrequencyResponseText(const YFreqGraphCurve& set, PhaseVariant variant);
// The all-columns table (a limits file): every kind the set holds, in
// display units, tab-separated.
std::optional<std::string> AllColumnsText(const YFreqGraphCurve& set);
// "Frequency Sweep Table" and one frequency per line; empty for no axis.
std::optional<std::string> SweepTableText(const YDoubleVec& frequency);

// "Freq Ohm Deg" text of the free-air (or with `loaded` the loaded) curve.
std::optional<std::string> ImpedanceText(const ImpedanceSet& set, bool loaded);
// The limits file of an impedance set (free-air magnitude and phase).
std::optional<std::string> ImpedanceLimitsText(const ImpedanceSet& set);
// The two file names of the "both curves" export: the name split at the last
// '.' of its file-name part, the free-air curve "(Ma=0g)" / "(Vt=0l)", the
// loaded one with the added mass in grams or the test volume in litres.
std::pair<std::filesystem::path, std::filesystem::path> BothImpedanceNames(const std::filesystem::path& path,
                                                                           bool deltaMass, double added);
// The same with the method and the added value of the set's Thiele-Small
// record (offset 512: 1 delta mass; offset 520: kg or cubic metres).
std::pair<std::filesystem::path, std::filesystem::path> BothImpedanceNames(const std::filesystem::path& path,
                                                                           const ImpedanceSet& set);
// A name without a '.' in its file-name part gets ".txt".
std::filesystem::path WithTextExtension(const std::filesystem::path& path);

// "Time[ms] Level[V]" (or Level[Pa], the samples times kVoltPerPascal) text.
std::optional<std::string> ImpulseText(const YDoubleVec& samples, double sampleRate, bool pascal);
// A mono PCM wave of 16, 24 or 32 bits, normalised to the peak (an all-zero
// response gives silence); empty for another width, no samples or a bad rate.
std::optional<std::string> ImpulseWave(const YDoubleVec& samples, double sampleRate, int bits);

// The polar text; `method` is the stimulus name ("<Unknown>" when empty).
std::optional<std::string> PolarText(const PolarSet& set, std::string_view method);

// Writes the bytes atomically; false (nothing written) on any failure.
bool ExportToFile(const std::filesystem::path& path, std::string_view bytes);

// Whether a frequency printed by FormatFrequency stands for the axis
// frequency `axis`: within half a unit of the last printed decimal.
bool PrintedFrequencyMatches(double printed, double axis);

// Whether the frequencies of a limits file (the first field of every line
// after the header) stand for `axis` point by point: as many, each within
// half a unit of its printed precision. This is how a limits file saved from
// a measurement is compared with that measurement's axis.
bool LimitsFileMatchesAxis(std::string_view limitsText, const YDoubleVec& axis);

// The export codes the export-settings dialogs store.
namespace export_code {
inline constexpr int kTextVolt = 0, kTextPascal = 1, kWave16 = 100, kWave24 = 101, kWave32 = 102;
inline constexpr int kUnloaded = 0, kLoaded = 1, kBoth = 2;
}  // namespace export_code

}  // namespace sonbex::curves

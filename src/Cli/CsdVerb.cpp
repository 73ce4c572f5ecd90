// csd: the cumulative spectral decay of an impulse response file (.SXP) into
// a CSD file, with the impulse's own analysis settings unless overridden.

#include "Cli/CliVerb.h"
#include "Cli/Verbs.h"

#include "Sonbex/Curves/CurveFiles.h"
#include "Sonbex/PostProcessing/CalcCSD.h"

#include <nlohmann/json.hpp>

#include <iostream>
#include <memory>
#include <optional>
#include <string>

namespace sonbex::cli {

namespace {

using postprocessing::CsdParams;
using postprocessing::CsdSettings;
using postprocessing::CsdType;

// Options of the csd verb. The optional fields stay empty unless given, and then the impulse's own
// analysis settings are kept. Without options the verb makes 50 shrinking slices over 3 ms.
struct CsdOptions {
    std::string input;
    std::string output;
    std::string type = "shrinking";
    int curves = 50;
    double lengthMs = 3.0;
    std::optional<double> offsetMs, windowMs, startHz, stopHz;
    std::optional<int> pointsPerOctave;
    bool json = false;
    bool quiet = false;
};

// Reads the whole file and decodes it as an impulse response. A read failure and a decode failure
// both become a VerbFailure that names the path.
curves::ImpulseRecord ReadImpulse(const std::string& path) {
    std::string bytes;
    if (!curves::ReadWholeFile(path, bytes)) throw VerbFailure(path + ": " + curves::kCouldntOpen);
    curves::ImpulseRecord record;
    if (curves::DecodeSxp(bytes, record) != curves::DecodeStatus::Ok)
        throw VerbFailure(path + ": not an impulse response file (.SXP) or damaged");
    return record;
}

// The order matters: the overrides must be in the settings before CsdParamsFor reads them, and the
// document must be computed before it is saved and summarised.
void Run(const CsdOptions& o) {
    curves::ImpulseRecord impulse = ReadImpulse(o.input);
    // An untitled impulse takes the file's stem as its title, for example "woofer.sxp" gives
    // "woofer".
    if (impulse.header.title.empty()) impulse.header.SetTitle(std::filesystem::path(o.input).stem().string());
    // Overrides go into the impulse's settings, then through the same limits
    // as the quick CSD button.
    auto& s = impulse.header.settings;
    // Each override is written into its own slot of the impulse's settings. Millisecond options
    // are stored in seconds, for example --offset-ms 2.5 becomes 0.0025.
    if (o.offsetMs) s.SetDouble(2576, *o.offsetMs / 1000.0);
    if (o.windowMs) s.SetDouble(2560, *o.windowMs / 1000.0);
    if (o.startHz) s.SetDouble(896, *o.startHz);
    if (o.stopHz) s.SetDouble(904, *o.stopHz);
    // The --ppo check limits the value to 1..4096 before this cast.
    if (o.pointsPerOctave) s.SetU32(912, static_cast<std::uint32_t>(*o.pointsPerOctave));
    // This check runs only when both limits are given on the command line. !(a < b) rejects equal
    // values as well, for example --start-hz 100 --stop-hz 100.
    if (o.startHz && o.stopHz && !(*o.startHz < *o.stopHz))
        throw VerbFailure(postprocessing::kCsdStartNotBelowStop);

    CsdSettings csd;
    // Any type other than "constant" gives Shrinking. The option's check admits only those two
    // words.
    csd.type = o.type == "constant" ? CsdType::Constant : CsdType::Shrinking;
    csd.curves = o.curves;
    csd.length = o.lengthMs / 1000.0;
    // Combines the adjusted settings, the sample count and the slice settings into the parameters
    // of the run. No result means, as the message says, that there is no sample rate or no
    // samples.
    const auto params = postprocessing::CsdParamsFor(s, impulse.samples.Size(), csd);
    if (!params) throw VerbFailure(o.input + ": the impulse response has no sample rate or no samples");

    postprocessing::CalcCSD::Options run;
    int reported = 0;
    if (!o.quiet)
        run.progress = [&reported](int done, int total) {
            const int quarter = done * 4 / total;
            if (quarter > reported) {
                reported = quarter;
                std::cerr << "csd: " << done << " of " << total << " slices\n";
            }
        };
    std::string error;
    const auto set = postprocessing::MakeCsdDocument(impulse, *params, &error, run);
    // The generic message stands in when the computation leaves no error text.
    if (!set) throw VerbFailure(error.empty() ? postprocessing::kCsdFailed : error);
    if (!curves::SaveWholeFile(o.output, curves::EncodeCsd(*set)))
        throw VerbFailure("cannot write " + o.output);

    // The summary compares the first and last slices, showing how the point count and the lowest
    // frequency change across the waterfall.
    const auto& first = set->slices.front();
    const auto& last = set->slices.back();
    if (o.json) {
        // The parameters are in seconds and are reported in ms, for example a length of 0.003
        // becomes length_ms 3.
        nlohmann::json j{{"file", o.output},
                         {"type", o.type},
                         {"curves", params->curves},
                         {"length_ms", params->length * 1000.0},
                         {"step_ms", params->Step() * 1000.0},
                         {"start_offset_ms", params->startOffset * 1000.0},
                         {"time_window_ms", params->timeWindow * 1000.0},
                         {"start_hz", params->startFrequency},
                         {"stop_hz", params->stopFrequency},
                         {"points_first", first.frequency.Size()},
                         {"points_last", last.frequency.Size()},
                         {"lowest_hz_first", first.frequency[0]},
                         {"lowest_hz_last", last.frequency[0]}};
        std::cout << j.dump(2) << "\n";
    } else {
        std::cout << o.output << ": " << params->curves << " slices over " << params->length * 1000.0
                  << " ms (step " << params->Step() * 1000.0 << " ms), " << first.frequency.Size()
                  << " points from " << first.frequency[0] << " Hz in the first, " << last.frequency.Size()
                  << " in the last\n";
    }
}

}  // namespace

// The options live in a shared_ptr that the callback captures, so the fields CLI11 fills during
// parsing are still alive when Run reads them.
void SetupCsdVerb(CLI::App& verb) {
    auto o = std::make_shared<CsdOptions>();
    // ExistingFile rejects a missing input at parse time, before Run is called.
    verb.add_option("IN", o->input, "An impulse response file (.SXP)")->required()->check(CLI::ExistingFile);
    verb.add_option("-o,--output", o->output, "The CSD file to write (.CSD)")->required();
    verb.add_option("--type", o->type, "shrinking (the window ends where the first ends) or constant")
        ->check(CLI::IsMember({"shrinking", "constant"}))
        ->capture_default_str();
    // IsMember limits the slice count to the five values listed.
    verb.add_option("--curves", o->curves, "Number of slices")
        ->check(CLI::IsMember({25, 50, 100, 200, 400}))
        ->capture_default_str();
    verb.add_option("--length-ms", o->lengthMs, "Time span of the slices in ms (at most the time window)")
        ->check(CLI::PositiveNumber)
        ->capture_default_str();
    verb.add_option("--offset-ms", o->offsetMs, "Start of the first window in ms (default: the impulse's)");
    verb.add_option("--window-ms", o->windowMs, "Time window in ms (default: the impulse's)")
        ->check(CLI::PositiveNumber);
    verb.add_option("--start-hz", o->startHz, "Lowest frequency (default: the impulse's)")
        ->check(CLI::PositiveNumber);
    verb.add_option("--stop-hz", o->stopHz, "Highest frequency (default: the impulse's)")
        ->check(CLI::PositiveNumber);
    verb.add_option("--ppo", o->pointsPerOctave, "Points per octave (default: the impulse's)")
        ->check(CLI::Range(1, 4096));
    verb.add_flag("--json", o->json, "The summary as JSON");
    verb.add_flag("-q,--quiet", o->quiet, "No progress on stderr");
    verb.callback([o] { Run(*o); });
}

}  // namespace sonbex::cli
